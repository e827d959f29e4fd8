/*
 * Carries settings between the widgets of a window and a profile file, using plain SheetSettings
 * and FontSettings values as the step between. Loading snapshots the controls first, so that the
 * reader has fallbacks for absent keys, then pushes the result back; saving takes the same
 * snapshot and writes it. Facts a widget cannot show, such as the raw stored colour and the
 * character set, travel as dynamic properties on the swatch and the font label, set on loading and
 * consulted on saving. A separate function picks the path for the file.
 */
#include "app/settingsstore.h"

#include "app/colorswatch.h"
#include "app/globals.h"
#include "app/numberbox.h"
#include "app/sheetsettings.h"
#include "app/profilefile.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStandardPaths>

#include <optional>

namespace {

// Both names are written by the setters below and read back by storedColor and fontValues, so each
// pair must use the same name.
const char ColorValueProperty[] = "colorValue";
const char CharSetProperty[] = "charSet";

// Searches the window's children recursively. The name must belong to a child of exactly the
// requested kind: the assertion checks this in debug builds only, and the result is dereferenced
// either way.
template <typename T> T &control(QWidget &window, const char *name)
{
    auto *widget = window.findChild<T *>(QLatin1String(name));
    Q_ASSERT_X(widget, "settings store", name);
    return *widget;
}

// The stored value behind a shown colour: the value last read while it still gives that
// colour, so a system colour stays one; otherwise the explicit colour.
qint32 storedColor(const QObject &holder, const QColor &shown, std::optional<qint32> builtIn)
{
    // The property is invalid until a load has set it; the built-in value, if the caller has one,
    // then stands in.
    const QVariant kept = holder.property(ColorValueProperty);
    const std::optional<qint32> value = kept.isValid() ? kept.toInt() : builtIn;
    if (value && colorFromStoredValue(*value, QGuiApplication::palette()) == shown)
        return *value;
    // Red 255, green 128, blue 0 gives 255 + 128 * 256 = 33023.
    return storedColorValue(shown);
}

int screenDpi(const QWidget &widget)
{
    const QScreen *screen = widget.screen();
    return screen ? qRound(screen->logicalDotsPerInchY()) : 96;
}

int pixelHeight(const QFont &font, int dpi)
{
    // A font from the font dialog is sized in points.
    return font.pixelSize() > 0 ? font.pixelSize() : qRound(font.pointSizeF() * dpi / 72);
}

SheetSettings controlValues(QWidget &window)
{
    SheetSettings values;
    values.defaultImage = control<QLineEdit>(window, "DefaultPic").text();
    values.width = control<NumberBox>(window, "iWidth").number();
    values.columns = control<NumberBox>(window, "iCols").number();
    values.spacing = control<NumberBox>(window, "Space").number();
    values.sides = control<NumberBox>(window, "Sides").number();
    values.backgroundImage = control<QLineEdit>(window, "BackPic").text();
    const auto &swatch = control<ColorSwatch>(window, "BackColor");
    // With no built-in value, a swatch that was never loaded is stored as its explicit colour.
    values.backgroundColor = storedColor(swatch, swatch.color(), std::nullopt);
    values.quality = control<NumberBox>(window, "Quality").number();
    values.mapPage = control<QCheckBox>(window, "SaveMap").isChecked();
    values.openPageAfterSave = control<QCheckBox>(window, "Browser").isChecked();
    values.popupWidth = control<NumberBox>(window, "PopWidth").number();
    values.popupHeight = control<NumberBox>(window, "PopHeight").number();
    values.useBackgroundImage = control<QCheckBox>(window, "UseBack").isChecked();
    values.numbers = control<QCheckBox>(window, "AddNumbers").isChecked();
    return values;
}

// Number boxes clamp what they are given; a check box whose state changes runs its rule
// through its toggled signal.
void setControlValues(QWidget &window, const SheetSettings &values)
{
    control<QLineEdit>(window, "DefaultPic").setText(values.defaultImage);
    control<NumberBox>(window, "iWidth").setValue(values.width);
    control<NumberBox>(window, "iCols").setValue(values.columns);
    control<NumberBox>(window, "Space").setValue(values.spacing);
    control<NumberBox>(window, "Sides").setValue(values.sides);
    control<QLineEdit>(window, "BackPic").setText(values.backgroundImage);
    auto &swatch = control<ColorSwatch>(window, "BackColor");
    swatch.setColor(colorFromStoredValue(values.backgroundColor, QGuiApplication::palette()));
    // The raw number is kept beside the resolved colour, because the colour alone does not tell
    // which system index it came from.
    swatch.setProperty(ColorValueProperty, values.backgroundColor);
    control<NumberBox>(window, "Quality").setValue(values.quality);
    control<QCheckBox>(window, "SaveMap").setChecked(values.mapPage);
    control<QCheckBox>(window, "Browser").setChecked(values.openPageAfterSave);
    control<NumberBox>(window, "PopWidth").setValue(values.popupWidth);
    control<NumberBox>(window, "PopHeight").setValue(values.popupHeight);
    control<QCheckBox>(window, "UseBack").setChecked(values.useBackgroundImage);
    control<QCheckBox>(window, "AddNumbers").setChecked(values.numbers);
}

FontSettings fontValues(const QLabel &fontLabel)
{
    const QFont font = fontLabel.font();
    FontSettings values;
    values.name = font.family();
    // A label without the property gives 0; the mask keeps the value within one byte.
    values.charSet = fontLabel.property(CharSetProperty).toInt() & 0xFF;
    values.color =
        storedColor(fontLabel, fontLabel.palette().color(QPalette::WindowText), WindowTextColor);
    const int dpi = screenDpi(fontLabel);
    // The file holds whole points, so this can lose precision: 14 pixels at 96 dpi is 10.5 points,
    // and neither 10 nor 11 converts back to 14.
    values.size = pointsFromPixels(pixelHeight(font, dpi), dpi);
    values.style = (font.bold() ? StyleBold : 0) | (font.italic() ? StyleItalic : 0)
        | (font.underline() ? StyleUnderline : 0) | (font.strikeOut() ? StyleStrikeOut : 0);
    return values;
}

// Expects current to be what fontValues gave for this same label before any change, since the size
// is compared with it. A size that converts to zero or fewer pixels is ignored.
void setFontValues(QLabel &fontLabel, const FontSettings &values, const FontSettings &current)
{
    QFont font = fontLabel.font();
    font.setFamily(values.name);
    // An unchanged size keeps its pixels: a trip through whole points may round them away.
    const int pixels = pixelsFromPoints(values.size, screenDpi(fontLabel));
    if (values.size != current.size && pixels > 0)
        font.setPixelSize(pixels);
    // Only a changed bit is applied, so a semi-bold face stays semi-bold.
    if (font.bold() != bool(values.style & StyleBold))
        font.setBold(values.style & StyleBold);
    font.setItalic(values.style & StyleItalic);
    font.setUnderline(values.style & StyleUnderline);
    font.setStrikeOut(values.style & StyleStrikeOut);
    fontLabel.setFont(font);

    QPalette palette = fontLabel.palette();
    palette.setColor(
        QPalette::WindowText, colorFromStoredValue(values.color, QGuiApplication::palette()));
    fontLabel.setPalette(palette);
    fontLabel.setProperty(ColorValueProperty, values.color);
    // QFont has no field for the character set, so it is only carried along for the next save.
    fontLabel.setProperty(CharSetProperty, values.charSet);
}

} // namespace

void loadSettings(QWidget &window)
{
    {
        // The inner scope ends this use of the file before loadFont opens the same path again. All
        // values are read before the first control changes, so an exception while reading leaves
        // the controls as they were.
        ProfileFile file(program::settingsPath);
        setControlValues(window, readSheetSettings(file, controlValues(window)));
        file.close();
    }
    loadFont(program::settingsPath, HeaderFontSection, control<QLabel>(window, "Fontlabel"));
}

// Leaves the header font out; saveFont writes that separately.
void saveSettings(QWidget &window)
{
    ProfileFile file(program::settingsPath);
    writeSheetSettings(file, controlValues(window));
    file.close();
}

void loadFont(const QString &path, const QString &section, QLabel &fontLabel)
{
    ProfileFile file(path);
    // Serves twice: as the fallback for missing keys and as the reference that tells whether the
    // size changed.
    const FontSettings current = fontValues(fontLabel);
    setFontValues(fontLabel, readFontSettings(file, section, current), current);
    file.close();
}

void saveFont(const QString &path, const QString &section, const QLabel &fontLabel)
{
    ProfileFile file(path);
    writeFontSettings(file, section, fontValues(fontLabel));
    file.close();
}

QString settingsFilePath(const QString &programPath)
{
    // A dot counts as the start of an extension only after the last slash: "/opt/tool.exe" gives
    // "/opt/tool.dat", while "/opt/app.d/run" gives "/opt/app.d/run.dat". With neither character
    // both indexes are -1 and the suffix is simply appended.
    const qsizetype slash = programPath.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = programPath.lastIndexOf(QLatin1Char('.'));
    const QString besideProgram =
        (dot > slash ? programPath.left(dot) : programPath) + QStringLiteral(".dat");
    const QFileInfo folder(QFileInfo(besideProgram).absolutePath());
    // Root may write anywhere: a folder whose owner may not write is taken as not meant for it.
    if (folder.isWritable() && (folder.permissions() & QFileDevice::WriteOwner))
        return besideProgram;
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(config); // a failure shows when the file cannot be created
    return config + QLatin1Char('/') + QFileInfo(besideProgram).fileName();
}
