#include "app/sheetsettings.h"

#include "app/profilefile.h"
#include "picture/muldiv.h"

#include <QPalette>

#include <algorithm>
#include <array>

namespace {

// The classic system colour indexes and the palette roles that play their part here.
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

// A missing or unreadable key gives the parameter's built-in value.
int readNumber(const ProfileFile &file, const NumberParameter &parameter)
{
    return file.readInteger(SheetSection, key(parameter.key), parameter.defaultValue);
}

// A missing or unreadable key keeps the current value.
int readNumber(const ProfileFile &file, const NumberParameter &parameter, int current)
{
    return file.readInteger(SheetSection, key(parameter.key), current);
}

void writeNumber(ProfileFile &file, const NumberParameter &parameter, int value)
{
    file.writeInteger(SheetSection, key(parameter.key), value);
}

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
    { { "Page_Style", nullptr, 0, 1, int(PageStyle::Classic) },
        [](const SheetSettings &values) { return int(values.pageStyle); },
        [](SheetSettings &values, int value) { values.pageStyle = PageStyle(value); } },
    { SheetParameter::PdfPaper, [](const SheetSettings &values) { return values.paper; },
        [](SheetSettings &values, int value) { values.paper = value; } },
    { SheetParameter::DotsPerInch, [](const SheetSettings &values) { return values.dotsPerInch; },
        [](SheetSettings &values, int value) { values.dotsPerInch = value; } },
} };

// A file without the section was written before it existed, with the built-in values.
void readMoreSettings(const ProfileFile &file, SheetSettings &values)
{
    for (const MoreSetting &setting : MoreSettings) {
        const NumberParameter &p = setting.parameter;
        const int value = file.readInteger(MoreSection, key(p.key), p.defaultValue);
        // A value this program does not know (a later style, say) gives the built-in one.
        setting.set(values, p.clamped(value) == value ? value : p.defaultValue);
    }
}

void writeMoreSettings(ProfileFile &file, const SheetSettings &values)
{
    const bool changed = std::any_of(MoreSettings.begin(), MoreSettings.end(),
        [&](const MoreSetting &s) { return s.get(values) != s.parameter.defaultValue; });
    if (!changed && !file.hasSection(MoreSection))
        return;
    for (const MoreSetting &setting : MoreSettings)
        file.writeInteger(MoreSection, key(setting.parameter.key), setting.get(values));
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
        // An index the system does not know gives black, as the classic lookup does.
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

Paper paperFor(int settingsValue)
{
    switch (settingsValue) {
    case 1:
        return Paper::A4;
    case 2:
        return Paper::Letter;
    case 3:
        return Paper::A3;
    default:
        return localePaper();
    }
}

SheetSettings SheetSettings::clamped() const
{
    using namespace SheetParameter;
    SheetSettings values = *this;
    values.width = Width.clamped(width);
    values.columns = Columns.clamped(columns);
    values.spacing = Spacing.clamped(spacing);
    values.sides = Sides.clamped(sides);
    values.quality = Quality.clamped(quality);
    values.popupWidth = PopupWidth.clamped(popupWidth);
    values.popupHeight = PopupHeight.clamped(popupHeight);
    values.captions = Captions.clamped(captions);
    values.perSheet = PerSheet.clamped(perSheet);
    values.paper = PdfPaper.clamped(paper);
    values.dotsPerInch = DotsPerInch.clamped(dotsPerInch);
    return values;
}

SheetSettings readSheetSettings(const ProfileFile &file, const SheetSettings &current)
{
    using namespace SheetParameter;
    const QString &s = SheetSection;
    SheetSettings values;
    values.defaultImage = file.readString(s, key("Default"), QString());
    values.width = readNumber(file, Width);
    values.columns = readNumber(file, Columns);
    values.spacing = readNumber(file, Spacing);
    values.sides = readNumber(file, Sides);
    values.backgroundImage = file.readString(s, key("BackImage"), QString());
    values.backgroundColor = file.readInteger(s, key("BackColor"), current.backgroundColor);
    values.quality = readNumber(file, Quality);
    values.mapPage = file.readBool(s, key("MAP"), current.mapPage);
    values.openPageAfterSave = file.readBool(s, key("Browser"), current.openPageAfterSave);
    values.popupWidth = readNumber(file, PopupWidth, current.popupWidth);
    values.popupHeight = readNumber(file, PopupHeight, current.popupHeight);
    values.useBackgroundImage = file.readBool(s, key("Use_Back"), current.useBackgroundImage);
    values.numbers = file.readBool(s, key("Numbers"), current.numbers);
    readMoreSettings(file, values);
    return values;
}

void writeSheetSettings(ProfileFile &file, const SheetSettings &values)
{
    using namespace SheetParameter;
    const QString &s = SheetSection;
    file.writeString(s, key("Default"), values.defaultImage);
    writeNumber(file, Width, values.width);
    writeNumber(file, Columns, values.columns);
    writeNumber(file, Spacing, values.spacing);
    writeNumber(file, Sides, values.sides);
    file.writeString(s, key("BackImage"), values.backgroundImage);
    file.writeInteger(s, key("BackColor"), values.backgroundColor);
    writeNumber(file, Quality, values.quality);
    file.writeBool(s, key("MAP"), values.mapPage);
    file.writeBool(s, key("Browser"), values.openPageAfterSave);
    writeNumber(file, PopupWidth, values.popupWidth);
    writeNumber(file, PopupHeight, values.popupHeight);
    file.writeBool(s, key("Use_Back"), values.useBackgroundImage);
    file.writeBool(s, key("Numbers"), values.numbers);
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
