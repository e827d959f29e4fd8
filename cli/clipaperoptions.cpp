/*
 * Reads the options that shape a PDF for paper into options.pdfLayout and options.paperChoice.
 * They are judged together: the layout is read first, then the paper-only options are refused
 * where they cannot apply, and only then are their values parsed. The caller must have filled
 * options.tree and options.output before, because these decide whether a PDF is made at all.
 */
#include "cli/clipaperoptions.h"

#include "cli/clioptions.h"

#include <QRegularExpression>

namespace {

const QString LayoutOption = QStringLiteral("pdf-layout");
const QStringList PaperOnlyOptions { QStringLiteral("landscape"), QStringLiteral("grid"),
    QStringLiteral("margins"), QStringLiteral("caption-size") };

// A number of millimetres or points, decimals allowed.
double measure(const QCommandLineParser &parser, const QString &name, double minimum,
    double maximum, double fallback)
{
    if (!parser.isSet(name))
        return fallback;
    const QString text = parser.value(name);
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !(value >= minimum && value <= maximum))
        throw CliUsageError(QStringLiteral("--%1 takes a number from %2 to %3, not \"%4\"")
                                .arg(name)
                                .arg(minimum)
                                .arg(maximum)
                                .arg(text));
    return value;
}

// "4x6" (columns by rows), or "4" for as many rows as fit.
void readGrid(const QCommandLineParser &parser, PaperChoice &choice)
{
    if (!parser.isSet(QStringLiteral("grid")))
        return;
    const QString text = parser.value(QStringLiteral("grid"));
    // Three digits at most keep toInt from overflowing; "1000" does not match and is refused like
    // any other bad text.
    static const QRegularExpression Grid(QStringLiteral("^\\s*(\\d{1,3})\\s*(?:[xX×]\\s*(\\d{1,3}))?\\s*$"));
    const QRegularExpressionMatch match = Grid.match(text);
    const int columns = match.hasMatch() ? match.captured(1).toInt() : 0;
    const int rows = match.hasMatch() && match.hasCaptured(2) ? match.captured(2).toInt() : 0;
    // Text that does not match has 0 columns by now and fails here too, so one message serves both
    // cases. As 0 rows stands for "as many as fit", a typed "4x0" must be refused or it would pass
    // for "4".
    if (columns < 1 || columns > 50 || rows > 50 || (match.hasCaptured(2) && rows < 1))
        throw CliUsageError(QStringLiteral("--grid takes COLUMNSxROWS from 1x1 to 50x50, such as "
                                           "4x6, or COLUMNS alone, not \"%1\"")
                                .arg(text));
    choice.columns = columns;
    choice.rows = rows;
}

} // namespace

void readPaperOptions(const QCommandLineParser &parser, CliOptions &options)
{
    if (parser.isSet(LayoutOption)) {
        const QString text = parser.value(LayoutOption).trimmed().toLower();
        if (text == QStringLiteral("paper"))
            options.pdfLayout = PdfLayout::Paper;
        else if (text == QStringLiteral("sheet"))
            options.pdfLayout = PdfLayout::Sheet;
        else
            throw CliUsageError(QStringLiteral("--pdf-layout takes paper or sheet, not \"%1\"")
                                    .arg(parser.value(LayoutOption)));
    }
    // With --tree the output is a folder, so a name ending in .pdf does not count there.
    const bool pdf = options.tree.isEmpty() && isPdfSheetPath(options.output);
    for (const QString &name : PaperOnlyOptions) {
        if (!parser.isSet(name))
            continue;
        if (!pdf)
            throw CliUsageError(
                QStringLiteral("--%1 is for a PDF: give -o a name ending in .pdf").arg(name));
        // This relies on the layout having been read above, wherever --pdf-layout stood among the
        // arguments.
        if (options.pdfLayout == PdfLayout::Sheet)
            throw CliUsageError(
                QStringLiteral("--%1 lays out a PDF for paper, not with --pdf-layout sheet")
                    .arg(name));
    }
    PaperChoice &choice = options.paperChoice;
    if (parser.isSet(QStringLiteral("landscape")))
        choice.landscape = true;
    readGrid(parser, choice);
    // The present value is passed as the fallback, so an option not given leaves its field
    // unchanged.
    choice.marginMm = measure(parser, QStringLiteral("margins"), 0, 50, choice.marginMm);
    choice.captionSize = measure(parser, QStringLiteral("caption-size"), 4, 24, choice.captionSize);
}
