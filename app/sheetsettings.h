#pragma once

#include <QColor>
#include <QString>

class ProfileFile;
class QPalette;

// The values of the settings file, without the window: the window's settings store and
// vistrel-cli read the same keys through these.

inline const QString SheetSection = QStringLiteral("Vistrel_Settings");
inline const QString HeaderFontSection = QStringLiteral("Headerfont");

// Colour values as stored: 0x00BBGGRR, or a system colour with the top byte 0xFF and the
// system colour's index in the lowest byte.
constexpr qint32 WindowTextColor = qint32(0xFF000008);
qint32 storedColorValue(const QColor &color); // always an explicit colour
// System colours take their colour from the palette; the window-text colour is WindowText.
QColor colorFromStoredValue(qint32 value, const QPalette &palette);

// The 14 sheet parameters in the order they are written and read.
struct SheetSettings
{
    QString defaultImage; // "Default"
    int width = 1500; // "Width"
    int columns = 8; // "Cols"
    int spacing = 10; // "Spacer"
    int sides = 200; // "Sides"
    QString backgroundImage; // "BackImage"
    qint32 backgroundColor = 0x00FFFFFF; // "BackColor"
    int quality = 60; // "Quality"
    bool mapPage = true; // "MAP"
    bool openPageAfterSave = true; // "Browser"
    int popupWidth = 800; // "PopWidth"
    int popupHeight = 600; // "PopHeight"
    bool useBackgroundImage = false; // "Use_Back"
    bool numbers = true; // "Numbers"
};

// A missing or unreadable key gives its fixed default ("Default", "Width", "Cols", "Spacer",
// "Sides", "BackImage", "Quality") or, for the others, the value in current. Nothing is
// clamped here: the boxes that receive the numbers do that.
SheetSettings readSheetSettings(const ProfileFile &file, const SheetSettings &current);
// Stops at the first key the file refuses (UserError "Unable to write to %s").
void writeSheetSettings(ProfileFile &file, const SheetSettings &values);

// The five keys of a font section; each missing key keeps the value in current.
struct FontSettings
{
    QString name; // "Name"; an empty value keeps the current face
    int charSet = 0; // "CharSet", 0 to 255
    qint32 color = WindowTextColor; // "Color"
    int size = 18; // "Size", in points
    int style = 0; // "Style": 1 bold, 2 italic, 4 underline, 8 strike-out
};

enum FontStyleBit { StyleBold = 1, StyleItalic = 2, StyleUnderline = 4, StyleStrikeOut = 8 };

FontSettings readFontSettings(
    const ProfileFile &file, const QString &section, const FontSettings &current);
void writeFontSettings(ProfileFile &file, const QString &section, const FontSettings &values);

// Points and pixel heights at a screen's pixels per inch, rounded to the nearest, halves away
// from zero; -1 when the result does not fit.
int pointsFromPixels(int pixels, int dpi);
int pixelsFromPoints(int points, int dpi);
