#include "cli/clihidpi.h"

#include "cli/cliinterrupt.h"
#include "engine/memorybudget.h"
#include "output/sheetwriter.h"
#include "picture/jpegcodec.h"
#include "platform/usererror.h"

#include <QThreadPool>

#include <memory>
#include <utility>

namespace {

SheetOptions hidpiOptions(SheetOptions sheet, const SheetSeries &series)
{
    sheet.pixelScale = 2;
    // The limit that made the series at 1 keeps its sheets; one taller than a JPEG file holds
    // is refused before the build rather than split otherwise.
    sheet.perSheet = series.perSheet;
    return sheet;
}

// Each sheet encoded as its rows come, so that no sheet at twice the size is held whole.
class HidpiSheets : public BuildProgress
{
public:
    HidpiSheets(SheetWriter &writer, int quality)
        : m_writer(writer)
        , m_quality(quality)
    {
    }

    void setComposer(const SheetComposer *composer) { m_composer = composer; }

    void sheetStarted(int, QSize size) override
    {
        m_encoder.reset();
        m_encoder = std::make_unique<JpegRowEncoder>(size.width(), size.height(), m_quality);
    }
    void sheetRows(const QImage &rows, int rowCount) override { m_encoder->write(rows, rowCount); }
    void sheetFinished(int sheetIndex, bool) override
    {
        const BuildResult &sofar = m_composer->result();
        m_writer.addHidpiSheet(sheetIndex, std::exchange(m_encoder, nullptr)->finish(),
            sheetPictures(sofar.pictures.first(sofar.placed), sheetIndex));
    }

    void showMessage(const QString &) override { }
    void setStatus(const QString &) override { }
    void stepProgress() override { }

private:
    SheetWriter &m_writer;
    const int m_quality;
    const SheetComposer *m_composer = nullptr;
    std::unique_ptr<JpegRowEncoder> m_encoder;
};

} // namespace

void checkHidpiSheets(const SheetOptions &sheet, const SheetSeries &series, int fileCount)
{
    const SheetOptions doubled = hidpiOptions(sheet, series);
    const SheetGeometry first = sheetGeometry(doubled, series.countOn(0, fileCount));
    const SheetSeries split = sheetSeries(doubled, fileCount);
    if (first.width <= MaxSheetHeight && first.height <= MaxSheetHeight
        && split.sheets == series.sheets)
        return;
    throw UserError(QStringLiteral("The sheet at twice the size for --hidpi would be %1 x %2 "
                                   "pixels, more than the %3 a JPEG file can hold: give fewer "
                                   "pictures a sheet (--per-sheet) or a narrower sheet.")
                        .arg(first.width)
                        .arg(first.height)
                        .arg(MaxSheetHeight));
}

void addHidpiSheets(const BuildRequest &request, const LiveBuildValues &live,
    const SheetSeries &series, const CliOptions &options, SheetWriter &writer)
{
    BuildRequest doubled = request;
    doubled.sheet = hidpiOptions(request.sheet, series);
    LiveBuildValues values = live;
    values.cell.copyFiles = false; // made by the build at 1
    MemoryBudget memory(
        options.memory > 0 ? qint64(options.memory) * 1024 * 1024 : defaultMemoryBudget());
    QThreadPool pool; // waits for its jobs before the budget goes
    if (options.jobs > 0)
        pool.setMaxThreadCount(options.jobs);
    HidpiSheets sheets(writer, options.quality);
    SheetComposer composer(doubled, values, sheets, pool, memory);
    sheets.setComposer(&composer);
    composer.start();
    composer.runToEnd();
    const BuildResult &result = composer.result();
    if (result.error)
        throw UserError(errorText(result.error));
    if (!result.complete)
        stopInterrupted(); // this build's own stop message went nowhere
}
