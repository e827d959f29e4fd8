#include "engine/sheetcomposer.h"
#include "picture/bitmap.h"
#include "platform/usererror.h"

// What the sheet options come to before anything is drawn: the geometry, the captions and
// where copies go.

std::optional<CaptionTemplate> captionTemplateOf(const SheetOptions &options)
{
    const QString text = captionTemplateText(options);
    if (text.isEmpty())
        return std::nullopt;
    try {
        return CaptionTemplate(text);
    } catch (const CaptionTemplateError &) {
        return std::nullopt;
    }
}

SheetGeometry sheetGeometry(const SheetOptions &options, int fileCount)
{
    const std::optional<CaptionTemplate> caption = captionTemplateOf(options);
    const int captionLineCount = caption ? caption->lineCount() : 0;
    const SheetGeometry geometry = sheetGeometry(options.width, options.columns, options.sides,
        options.spacing, characterHeight(options.headerFont), !options.header.isEmpty(),
        fileCount, captionBandHeight(captionLineCount, characterHeight(options.windowFont)));
    // Scaled whole rather than from scaled options, whose rounding and fixed gaps would
    // shift every row a little further.
    return options.pixelScale > 1 ? scaledGeometry(geometry, options.pixelScale) : geometry;
}

QFont scaledFont(QFont font, int scale)
{
    if (scale == 1)
        return font;
    if (font.pixelSize() > 0)
        font.setPixelSize(font.pixelSize() * scale);
    else
        font.setPointSizeF(font.pointSizeF() * scale);
    return font;
}

SheetOptions sheetOptionsForThumbnails(SheetOptions options, int columns, int maximumSide)
{
    options.columns = columns;
    options.width = 2 * options.sides + columns * (maximumSide + options.spacing);
    return options;
}

SheetSeries sheetSeries(const SheetOptions &options, int fileCount)
{
    return sheetSeries(sheetGeometry(options, fileCount), fileCount, options.perSheet);
}

QString sheetProblem(const SheetOptions &options, int fileCount)
{
    try {
        if (const QString text = captionTemplateText(options); !text.isEmpty())
            CaptionTemplate { text };
    } catch (const CaptionTemplateError &error) {
        return error.text();
    }
    // Only the first sheet matters: every later one holds as many pictures or fewer.
    return sheetGeometryProblem(
        sheetGeometry(options, sheetSeries(options, fileCount).countOn(0, fileCount)));
}

QString captionTemplateText(const SheetOptions &options)
{
    switch (options.captions) {
    case CaptionMode::None:
        return {};
    case CaptionMode::Name:
        return QStringLiteral("{stem}");
    case CaptionMode::NameAndDate:
        return QStringLiteral("{stem}\n{date}");
    case CaptionMode::Template:
        return options.captionTemplate;
    }
    return {};
}

QString elidedInMiddle(const QString &text, const QFont &font, int width)
{
    if (textWidth(text, font) <= width)
        return text;
    const QString ellipsis(QChar(0x2026));
    // The most characters the two ends keep around the ellipsis, the start one more than the
    // end when they cannot share evenly; found by halving, as the width grows with them.
    const auto cut = [&](qsizetype kept) {
        const qsizetype head = (kept + 1) / 2;
        return text.left(head) + ellipsis + text.right(kept - head);
    };
    qsizetype fits = 0;
    qsizetype tooMany = text.size();
    while (tooMany - fits > 1) {
        const qsizetype middle = (fits + tooMany) / 2;
        if (textWidth(cut(middle), font) <= width)
            fits = middle;
        else
            tooMany = middle;
    }
    const QString shown = cut(fits);
    return textWidth(shown, font) <= width ? shown : QString();
}

QString copyDestination(const QString &destinationFolder, const QString &name)
{
    // A folder typed by hand may lack the separator that the folder picker supplies.
    if (destinationFolder.isEmpty())
        throw UserError(QStringLiteral("You must select a destination folder if resizing!"));
    return destinationFolder.endsWith(QLatin1Char('/'))
        ? destinationFolder + name
        : destinationFolder + QLatin1Char('/') + name;
}
