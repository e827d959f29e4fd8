/*
 * Lays the values of a settings file over options that are already filled. Current values go into
 * a SheetSettings as fallbacks, the file is read against them, and the clamped result is copied
 * back field by field; the header font then follows in the same way. A UserError raised on the way
 * becomes a CliUsageError, so a bad settings file counts as a wrong command line.
 */
#include "app/clisettingsfile.h"

#include "app/profilefile.h"
#include "app/sheetsettings.h"
#include "collect/localfilenames.h"
#include "platform/usererror.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

using namespace SheetParameter;

void applySettingsFile(CliOptions &options, const QString &path)
{
    // Tested before existence, so that such a name is reported for its encoding and not as a
    // missing file.
    if (hasUndecodableBytes(path))
        throw CliUsageError(QStringLiteral("--settings names %1, which is not valid UTF-8")
                                .arg(shownFileName(path)));
    // Opening creates a missing file; a mistyped name must not leave one behind.
    if (!QFileInfo(path).isFile())
        throw CliUsageError(QStringLiteral("--settings names no file: \"%1\"").arg(path));
    SheetOptions &sheet = options.sheet;
    CellOptions &cell = options.cell;
    const QPalette palette = QGuiApplication::palette();
    const QScreen *screen = QGuiApplication::primaryScreen();
    // The font settings count in points while headerFont holds pixels, and this value converts
    // between them: at 96 dots per inch, 12 points are 16 pixels. Without a screen 96 is assumed.
    const int dpi = screen ? qRound(screen->logicalDotsPerInchY()) : 96;
    try {
        const ProfileFile file(path);
        SheetSettings current;
        current.defaultImage = options.defaultImage;
        current.backgroundImage = sheet.backgroundImage;
        current.backgroundColor = storedColorValue(sheet.backgroundColor);
        current.popupWidth = cell.popupWidth;
        current.popupHeight = cell.popupHeight;
        current.useBackgroundImage = sheet.useBackgroundImage;
        current.numbers = cell.numbers;
        current.captions = int(sheet.captions);
        current.perSheet = sheet.perSheet;
        // Clamping comes after the merge, so a fallback taken from the options is limited as well
        // as a number from the file.
        const SheetSettings values = readSheetSettings(file, current).clamped();
        options.defaultImage = values.defaultImage;
        sheet.width = values.width;
        sheet.columns = values.columns;
        sheet.spacing = values.spacing;
        sheet.sides = values.sides;
        sheet.backgroundImage = values.backgroundImage;
        sheet.backgroundColor = colorFromStoredValue(values.backgroundColor, palette);
        options.quality = values.quality;
        cell.popupWidth = values.popupWidth;
        cell.popupHeight = values.popupHeight;
        sheet.useBackgroundImage = values.useBackgroundImage;
        cell.numbers = values.numbers;
        sheet.captions = CaptionMode(values.captions);
        sheet.perSheet = values.perSheet;
        options.pageStyle = values.pageStyle;
        options.paper = paperFor(values.paper);
        options.dotsPerInch = values.dotsPerInch;

        QFont &font = sheet.headerFont;
        FontSettings currentFont;
        currentFont.name = font.family();
        currentFont.color = WindowTextColor;
        currentFont.size = pointsFromPixels(font.pixelSize(), dpi);
        const FontSettings header = readFontSettings(file, HeaderFontSection, currentFont);
        font.setFamily(header.name);
        // An unchanged size is not converted back, because rounding could shift it: 14 pixels at
        // 96 dots per inch are 10.5 points, and neither 10 nor 11 whole points give 14 pixels
        // again.
        if (header.size != currentFont.size) {
            const int pixels = pixelsFromPoints(header.size, dpi);
            // A size that converts to zero or less leaves the font's pixel size alone.
            if (pixels > 0)
                font.setPixelSize(HeaderSize.clamped(pixels));
        }
        // A cleared bit switches its attribute off, whatever the font had before.
        font.setBold(header.style & StyleBold);
        font.setItalic(header.style & StyleItalic);
        font.setUnderline(header.style & StyleUnderline);
        font.setStrikeOut(header.style & StyleStrikeOut);
        sheet.headerColor = colorFromStoredValue(header.color, palette);
    } catch (const UserError &error) {
        throw CliUsageError(QStringLiteral("--settings: %1").arg(error.text()));
    }
}
