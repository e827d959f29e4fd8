/*
 * Lays a settings file over a run's options by a round trip: the options become a SheetSettings
 * value, what the file holds replaces parts of it, and the clamped result is written back into the
 * options. The header font is handled after that, in points rather than pixels, with the font
 * already in the options as its fallback. A UserError raised on the way leaves as a CliUsageError
 * that names --settings.
 */
#include "cli/clisettingsfile.h"

#include "collect/localfilenames.h"
#include "platform/usererror.h"
#include "settings/buildsettings.h"
#include "settings/profilefile.h"
#include "settings/settingsstore.h"
#include "settings/sheetsettings.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>

using namespace SheetParameter;

SheetSettings cliSettings(const CliOptions &options)
{
    SheetSettings values = pictureSelectionSettingsFrom(
        options.selection, sheetSettingsFrom(options.sheet, options.cell));
    values.defaultImage = options.defaultImage;
    values.quality = options.quality;
    // The keys of "Vistrel_More" (page style, paper, resolution, the paper's layout) never fall
    // back on a current value.
    return values;
}

void applyCliSettings(const SheetSettings &values, const QPalette &palette, CliOptions &options)
{
    options.sheet = sheetOptionsFrom(values, palette, options.sheet);
    options.cell = cellOptionsFrom(values, options.cell);
    options.defaultImage = values.defaultImage;
    options.quality = values.quality;
    options.pageStyle = values.pageStyle;
    options.paper = paperFor(values.paper);
    options.dotsPerInch = values.dotsPerInch;
    // The file stores landscape as a number; any value but 0 turns the page.
    options.paperChoice = { values.landscape != 0, values.gridColumns, values.gridRows,
        double(values.marginMm), double(values.captionSize) };
    options.selection = pictureSelectionFrom(values);
}

void applySettingsFile(CliOptions &options, const QString &path)
{
    if (hasUndecodableBytes(path))
        throw CliUsageError(QStringLiteral("--settings names %1, which is not valid UTF-8")
                                .arg(shownFileName(path)));
    // Opening creates a missing file; a mistyped name must not leave one behind.
    if (!QFileInfo(path).isFile())
        throw CliUsageError(QStringLiteral("--settings names no file: \"%1\"").arg(path));
    SheetOptions &sheet = options.sheet;
    const QPalette palette = QGuiApplication::palette();
    const int dpi = screenDpi(QGuiApplication::primaryScreen());
    try {
        const ProfileFile file(path);
        applyCliSettings(readSheetSettings(file, cliSettings(options)).clamped(), palette, options);

        // Taken after applyCliSettings, which assigns options.sheet as a whole; done earlier, the
        // font changes below would be overwritten.
        QFont &font = sheet.headerFont;
        FontSettings currentFont;
        currentFont.name = font.family();
        currentFont.color = WindowTextColor;
        currentFont.size = pointsFromPixels(font.pixelSize(), dpi);
        const FontSettings header = readFontSettings(file, HeaderFontSection, currentFont);
        font.setFamily(header.name);
        // Equal sizes leave the pixel size untouched, so a size the file does not change is not
        // put through the conversion to points and back.
        if (header.size != currentFont.size) {
            // A result of 0 or less keeps the present size; any other is brought into HeaderSize's
            // range.
            const int pixels = pixelsFromPoints(header.size, dpi);
            if (pixels > 0)
                font.setPixelSize(HeaderSize.clamped(pixels));
        }
        font.setBold(header.style & StyleBold);
        font.setItalic(header.style & StyleItalic);
        font.setUnderline(header.style & StyleUnderline);
        font.setStrikeOut(header.style & StyleStrikeOut);
        sheet.headerColor = colorFromStoredValue(header.color, palette);
    } catch (const UserError &error) {
        throw CliUsageError(QStringLiteral("--settings: %1").arg(error.text()));
    }
}
