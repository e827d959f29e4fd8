#include "app/sheetsettings.h"

#include "picture/muldiv.h"
#include "app/profilefile.h"

#include <QPalette>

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

SheetSettings readSheetSettings(const ProfileFile &file, const SheetSettings &current)
{
    const QString &s = SheetSection;
    SheetSettings values;
    values.defaultImage = file.readString(s, key("Default"), QString());
    values.width = file.readInteger(s, key("Width"), 1500);
    values.columns = file.readInteger(s, key("Cols"), 8);
    values.spacing = file.readInteger(s, key("Spacer"), 10);
    values.sides = file.readInteger(s, key("Sides"), 200);
    values.backgroundImage = file.readString(s, key("BackImage"), QString());
    values.backgroundColor = file.readInteger(s, key("BackColor"), current.backgroundColor);
    values.quality = file.readInteger(s, key("Quality"), 60);
    values.mapPage = file.readBool(s, key("MAP"), current.mapPage);
    values.openPageAfterSave = file.readBool(s, key("Browser"), current.openPageAfterSave);
    values.popupWidth = file.readInteger(s, key("PopWidth"), current.popupWidth);
    values.popupHeight = file.readInteger(s, key("PopHeight"), current.popupHeight);
    values.useBackgroundImage = file.readBool(s, key("Use_Back"), current.useBackgroundImage);
    values.numbers = file.readBool(s, key("Numbers"), current.numbers);
    return values;
}

void writeSheetSettings(ProfileFile &file, const SheetSettings &values)
{
    const QString &s = SheetSection;
    file.writeString(s, key("Default"), values.defaultImage);
    file.writeInteger(s, key("Width"), values.width);
    file.writeInteger(s, key("Cols"), values.columns);
    file.writeInteger(s, key("Spacer"), values.spacing);
    file.writeInteger(s, key("Sides"), values.sides);
    file.writeString(s, key("BackImage"), values.backgroundImage);
    file.writeInteger(s, key("BackColor"), values.backgroundColor);
    file.writeInteger(s, key("Quality"), values.quality);
    file.writeBool(s, key("MAP"), values.mapPage);
    file.writeBool(s, key("Browser"), values.openPageAfterSave);
    file.writeInteger(s, key("PopWidth"), values.popupWidth);
    file.writeInteger(s, key("PopHeight"), values.popupHeight);
    file.writeBool(s, key("Use_Back"), values.useBackgroundImage);
    file.writeBool(s, key("Numbers"), values.numbers);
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
