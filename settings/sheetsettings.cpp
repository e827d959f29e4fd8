#include "settings/sheetsettings.h"

#include "picture/muldiv.h"
#include "settings/profilefile.h"

#include <QPalette>

#include <algorithm>
#include <array>
#include <type_traits>
#include <variant>

namespace {

// The system colour indexes a stored colour may name, and the palette roles that play their
// part here.
constexpr std::array<QPalette::ColorRole, 31> SystemColorRoles {
    QPalette::Button, // scroll bar
    QPalette::Window, // desktop
    QPalette::Highlight, // active caption
    QPalette::Mid, // inactive caption
    QPalette::Window, // menu
    QPalette::Base, // window background
    QPalette::Shadow, // window frame
    QPalette::WindowText, // menu text
    QPalette::WindowText, // window text
    QPalette::HighlightedText, // caption text
    QPalette::Button, // active border
    QPalette::Button, // inactive border
    QPalette::Mid, // application workspace
    QPalette::Highlight, // highlight
    QPalette::HighlightedText, // highlighted text
    QPalette::Button, // button face
    QPalette::Dark, // button shadow
    QPalette::PlaceholderText, // grey text
    QPalette::ButtonText, // button text
    QPalette::WindowText, // inactive caption text
    QPalette::Light, // button highlight
    QPalette::Shadow, // 3-D dark shadow
    QPalette::Midlight, // 3-D light
    QPalette::ToolTipText, // tool-tip text
    QPalette::ToolTipBase, // tool-tip background
    QPalette::NoRole, // unused index
    QPalette::Link, // hot-tracked item
    QPalette::Highlight, // active caption gradient
    QPalette::Mid, // inactive caption gradient
    QPalette::Highlight, // menu highlight
    QPalette::Window, // menu bar
};

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// A key of "Vistrel_Settings" and the field of SheetSettings it fills; whole numbers name their
// parameter, which gives the key and the range the boxes clamp into.
struct SheetKey
{
    const char *key;
    std::variant<QString SheetSettings::*, int SheetSettings::*, bool SheetSettings::*> field;
    // A missing or unreadable key gives the built-in value, or else keeps the current one.
    bool builtInWhenMissing;
    const NumberParameter *parameter = nullptr;
};

SheetKey numberKey(const NumberParameter &parameter, int SheetSettings::*field, bool builtIn)
{
    return { parameter.key, field, builtIn, &parameter };
}

// In the order written.
const std::array<SheetKey, 14> SheetKeys { {
    { "Default", &SheetSettings::defaultImage, true },
    numberKey(SheetParameter::Width, &SheetSettings::width, true),
    numberKey(SheetParameter::Columns, &SheetSettings::columns, true),
    numberKey(SheetParameter::Spacing, &SheetSettings::spacing, true),
    numberKey(SheetParameter::Sides, &SheetSettings::sides, true),
    { "BackImage", &SheetSettings::backgroundImage, true },
    { "BackColor", &SheetSettings::backgroundColor, false },
    numberKey(SheetParameter::Quality, &SheetSettings::quality, true),
    { "MAP", &SheetSettings::mapPage, false },
    { "Browser", &SheetSettings::openPageAfterSave, false },
    numberKey(SheetParameter::PopupWidth, &SheetSettings::popupWidth, false),
    numberKey(SheetParameter::PopupHeight, &SheetSettings::popupHeight, false),
    { "Use_Back", &SheetSettings::useBackgroundImage, false },
    { "Numbers", &SheetSettings::numbers, false },
} };

// A key of "Vistrel_More": a whole number with its range and built-in value, and the field of
// SheetSettings it fills. Flags are numbers from 0 to 1, written as "0" and "1".
struct MoreSetting
{
    NumberParameter parameter;
    int (*get)(const SheetSettings &);
    void (*set)(SheetSettings &, int);
};

// In the order written and read.
const std::array<MoreSetting, 5> MoreSettings { {
    { SheetParameter::Captions, [](const SheetSettings &values) { return values.captions; },
        [](SheetSettings &values, int value) { values.captions = value; } },
    { SheetParameter::PerSheet, [](const SheetSettings &values) { return values.perSheet; },
        [](SheetSettings &values, int value) { values.perSheet = value; } },
    { SheetParameter::PageStyleChoice,
        [](const SheetSettings &values) { return int(values.pageStyle); },
        [](SheetSettings &values, int value) { values.pageStyle = PageStyle(value); } },
    { SheetParameter::PdfPaper, [](const SheetSettings &values) { return values.paper; },
        [](SheetSettings &values, int value) { values.paper = value; } },
    { SheetParameter::DotsPerInch, [](const SheetSettings &values) { return values.dotsPerInch; },
        [](SheetSettings &values, int value) { values.dotsPerInch = value; } },
} };

// Added one by one after the five above: each is written only while it differs from its
// built-in value or the file holds it, so that files written before them stay as they were.
const std::array<MoreSetting, 15> SingleMoreSettings { {
    { SheetParameter::SortOrder, [](const SheetSettings &values) { return values.sort; },
        [](SheetSettings &values, int value) { values.sort = value; } },
    { SheetParameter::ReverseOrder, [](const SheetSettings &values) { return values.reverse; },
        [](SheetSettings &values, int value) { values.reverse = value; } },
    { SheetParameter::MinimumRating,
        [](const SheetSettings &values) { return values.minimumRating; },
        [](SheetSettings &values, int value) { values.minimumRating = value; } },
    { SheetParameter::FitChoice, [](const SheetSettings &values) { return values.fit; },
        [](SheetSettings &values, int value) { values.fit = value; } },
    { SheetParameter::NumberStyleChoice,
        [](const SheetSettings &values) { return values.numberStyle; },
        [](SheetSettings &values, int value) { values.numberStyle = value; } },
    { SheetParameter::DraftChoice, [](const SheetSettings &values) { return values.draft; },
        [](SheetSettings &values, int value) { values.draft = value; } },
    { SheetParameter::TreeChoice, [](const SheetSettings &values) { return values.tree; },
        [](SheetSettings &values, int value) { values.tree = value; } },
    { SheetParameter::VideoBadgeChoice,
        [](const SheetSettings &values) { return values.videoBadge; },
        [](SheetSettings &values, int value) { values.videoBadge = value; } },
    { SheetParameter::FramesChoice, [](const SheetSettings &values) { return values.frames; },
        [](SheetSettings &values, int value) { values.frames = value; } },
    { SheetParameter::AccurateFramesChoice,
        [](const SheetSettings &values) { return values.accurateFrames; },
        [](SheetSettings &values, int value) { values.accurateFrames = value; } },
    { SheetParameter::LandscapeChoice, [](const SheetSettings &values) { return values.landscape; },
        [](SheetSettings &values, int value) { values.landscape = value; } },
    { SheetParameter::GridColumns, [](const SheetSettings &values) { return values.gridColumns; },
        [](SheetSettings &values, int value) { values.gridColumns = value; } },
    { SheetParameter::GridRows, [](const SheetSettings &values) { return values.gridRows; },
        [](SheetSettings &values, int value) { values.gridRows = value; } },
    { SheetParameter::PageMargins, [](const SheetSettings &values) { return values.marginMm; },
        [](SheetSettings &values, int value) { values.marginMm = value; } },
    { SheetParameter::CaptionSize, [](const SheetSettings &values) { return values.captionSize; },
        [](SheetSettings &values, int value) { values.captionSize = value; } },
} };

// Texts of "Vistrel_More", empty by default, each written on its own as the keys above.
struct MoreText
{
    const char *key;
    QString SheetSettings::*field;
};

const std::array<MoreText, 3> MoreTexts { {
    { "Caption", &SheetSettings::captionTemplate },
    { "Labels", &SheetSettings::labels },
    { "Keywords", &SheetSettings::keywords },
} };

// A file without the section was written before it existed, with the built-in values.
void readMoreSettings(const ProfileFile &file, SheetSettings &values)
{
    const auto readNumber = [&](const MoreSetting &setting) {
        const NumberParameter &p = setting.parameter;
        const int value = file.readInteger(MoreSection, key(p.key), p.defaultValue);
        // A value this program does not know (a later style, say) gives the built-in one.
        setting.set(values, p.clamped(value) == value ? value : p.defaultValue);
    };
    std::for_each(MoreSettings.begin(), MoreSettings.end(), readNumber);
    std::for_each(SingleMoreSettings.begin(), SingleMoreSettings.end(), readNumber);
    for (const MoreText &text : MoreTexts)
        values.*text.field = file.readString(MoreSection, key(text.key), QString());
}

void writeMoreSettings(ProfileFile &file, const SheetSettings &values)
{
    const auto changed = [&](const auto &settings) {
        return std::any_of(settings.begin(), settings.end(),
            [&](const MoreSetting &s) { return s.get(values) != s.parameter.defaultValue; });
    };
    const bool textSet = std::any_of(MoreTexts.begin(), MoreTexts.end(),
        [&](const MoreText &text) { return !(values.*text.field).isEmpty(); });
    // The section, once there, always starts with the first five.
    if (changed(MoreSettings) || changed(SingleMoreSettings) || textSet
        || file.hasSection(MoreSection))
        for (const MoreSetting &setting : MoreSettings)
            file.writeInteger(MoreSection, key(setting.parameter.key), setting.get(values));
    for (const MoreSetting &setting : SingleMoreSettings) {
        const QString name = key(setting.parameter.key);
        if (setting.get(values) != setting.parameter.defaultValue || file.hasKey(MoreSection, name))
            file.writeInteger(MoreSection, name, setting.get(values));
    }
    for (const MoreText &text : MoreTexts) {
        const QString name = key(text.key);
        if (!(values.*text.field).isEmpty() || file.hasKey(MoreSection, name))
            file.writeString(MoreSection, name, values.*text.field);
    }
}

} // namespace

qint32 storedColorValue(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return qint32(rgb.red() | rgb.green() << 8 | rgb.blue() << 16);
}

QColor colorFromStoredValue(qint32 value, const QPalette &palette)
{
    if (value < 0) {
        // An index the system does not know gives black, as the system's own lookup does.
        const int index = value & 0xFF;
        const QPalette::ColorRole role =
            index < int(SystemColorRoles.size()) ? SystemColorRoles[index] : QPalette::NoRole;
        return role == QPalette::NoRole ? QColor(Qt::black) : palette.color(role);
    }
    // The top byte of an explicit colour selects nothing on a true-colour screen.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

qint32 storedColorValue(const QColor &shown, std::optional<qint32> kept, const QPalette &palette)
{
    if (kept && colorFromStoredValue(*kept, palette) == shown)
        return *kept;
    return storedColorValue(shown);
}

QStringList settingsWords(const QString &value)
{
    QStringList words;
    for (const QString &word : value.split(u','))
        if (const QString trimmed = word.trimmed(); !trimmed.isEmpty() && !words.contains(trimmed))
            words.append(trimmed);
    return words;
}

QString settingsWordsValue(const QStringList &words)
{
    return settingsWords(words.join(u',')).join(u',');
}

Paper paperFor(int settingsValue)
{
    switch (settingsValue) {
    case 1:
        return Paper::A4;
    case 2:
        return Paper::Letter;
    case 3:
        return Paper::A3;
    case 4:
        return Paper::A5;
    case 5:
        return Paper::Legal;
    case 6:
        return Paper::Tabloid;
    default:
        return localePaper();
    }
}

SheetSettings SheetSettings::clamped() const
{
    SheetSettings values = *this;
    for (const SheetKey &sheetKey : SheetKeys)
        if (sheetKey.parameter) {
            int &value = values.*std::get<int SheetSettings::*>(sheetKey.field);
            value = sheetKey.parameter->clamped(value);
        }
    const auto clampAll = [&](const auto &settings) {
        for (const MoreSetting &setting : settings)
            setting.set(values, setting.parameter.clamped(setting.get(values)));
    };
    clampAll(MoreSettings);
    clampAll(SingleMoreSettings);
    return values;
}

SheetSettings readSheetSettings(const ProfileFile &file, const SheetSettings &current)
{
    const SheetSettings builtIn;
    SheetSettings values;
    for (const SheetKey &sheetKey : SheetKeys) {
        const SheetSettings &missing = sheetKey.builtInWhenMissing ? builtIn : current;
        const QString name = key(sheetKey.key);
        std::visit(
            [&](auto field) {
                using Value = std::remove_reference_t<decltype(values.*field)>;
                if constexpr (std::is_same_v<Value, QString>)
                    values.*field = file.readString(SheetSection, name, missing.*field);
                else if constexpr (std::is_same_v<Value, bool>)
                    values.*field = file.readBool(SheetSection, name, missing.*field);
                else
                    values.*field = file.readInteger(SheetSection, name, missing.*field);
            },
            sheetKey.field);
    }
    readMoreSettings(file, values);
    return values;
}

void writeSheetSettings(ProfileFile &file, const SheetSettings &values)
{
    for (const SheetKey &sheetKey : SheetKeys) {
        const QString name = key(sheetKey.key);
        std::visit(
            [&](auto field) {
                using Value = std::remove_cvref_t<decltype(values.*field)>;
                if constexpr (std::is_same_v<Value, QString>)
                    file.writeString(SheetSection, name, values.*field);
                else if constexpr (std::is_same_v<Value, bool>)
                    file.writeBool(SheetSection, name, values.*field);
                else
                    file.writeInteger(SheetSection, name, values.*field);
            },
            sheetKey.field);
    }
    writeMoreSettings(file, values);
}

FontSettings readFontSettings(
    const ProfileFile &file, const QString &section, const FontSettings &current)
{
    FontSettings values;
    values.name = file.readString(section, key("Name"), current.name);
    if (values.name.isEmpty())
        values.name = current.name; // an empty face would fall back to an arbitrary font
    values.charSet = file.readInteger(section, key("CharSet"), current.charSet) & 0xFF;
    values.color = file.readInteger(section, key("Color"), current.color);
    values.size = file.readInteger(section, key("Size"), current.size);
    values.style = file.readInteger(section, key("Style"), current.style) & 0xFF;
    return values;
}

void writeFontSettings(ProfileFile &file, const QString &section, const FontSettings &values)
{
    file.writeString(section, key("Name"), values.name);
    file.writeInteger(section, key("CharSet"), values.charSet);
    file.writeInteger(section, key("Color"), values.color);
    file.writeInteger(section, key("Size"), values.size);
    file.writeInteger(section, key("Style"), values.style);
}

int pointsFromPixels(int pixels, int dpi)
{
    return mulDivRounded(pixels, 72, dpi);
}

int pixelsFromPoints(int points, int dpi)
{
    return mulDivRounded(points, dpi, 72);
}
