#include "cli/clihidpi.h"

#include "cli/cliconsolehost.h"
#include "cli/cliinterrupt.h"
#include "cli/clioutputplan.h"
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
class HidpiSheets : public SheetOutput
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
        if (m_failed)
            return;
        m_encoder.reset(); // an unfinished sheet before goes first
        m_encoder = std::make_unique<JpegRowEncoder>(size.width(), size.height(), m_quality);
    }
    void sheetRows(const QImage &rows, int rowCount) override
    {
        if (!m_failed)
            guarded([&] { m_encoder->write(rows, rowCount); });
    }
    // A failed build's sheet is handed on too; the group it would join is never committed.
    void sheetFinished(int sheetIndex, bool) override
    {
        if (m_failed)
            return;
        const BuildResult &sofar = m_composer->result();
        guarded([&] {
            m_writer.addHidpiSheet(sheetIndex, std::exchange(m_encoder, nullptr)->finish(),
                sheetPictures(sofar.pictures.first(sofar.placed), sheetIndex));
        });
    }

private:
    template <typename Step> void guarded(Step step)
    {
        try {
            step();
        } catch (const FileWriteError &error) {
            m_failed = true;
            throw cannotWrite(error);
        } catch (...) {
            m_failed = true;
            throw;
        }
    }

    SheetWriter &m_writer;
    const int m_quality;
    const SheetComposer *m_composer = nullptr;
    std::unique_ptr<JpegRowEncoder> m_encoder;
    bool m_failed = false;
};

// The progress bar of the second build; the pictures' messages were said by the first.
class QuietConsoleHost : public ConsoleHost
{
public:
    using ConsoleHost::ConsoleHost;
    void showMessage(const QString &) override { }
    void pictureProblem(const PictureProblem &) override { }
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
    const SheetSeries &series, const CliOptions &options, bool progressBar, SheetWriter &writer)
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
    QuietConsoleHost host(progressBar, sheets);
    SheetComposer composer(doubled, values, host, pool, memory);
    sheets.setComposer(&composer);
    host.start(int(doubled.files.size()));
    try {
        composer.start();
        composer.runToEnd();
    } catch (...) {
        host.endProgress();
        throw;
    }
    host.endProgress();
    const BuildResult &result = composer.result();
    if (result.error)
        throw UserError(errorText(result.error));
    if (!result.complete)
        stopInterrupted(); // this build's own stop message went nowhere
}
