/*
 * Runs a finished build's pictures through SheetComposer once more, this time for their cells
 * alone. The list is rebuilt from the last result, the composer reports to PaperCellHost, and the
 * host passes each cell on to PaperCells, which was set up with the writer. The call looks
 * synchronous to its caller: a local event loop runs until the composer has ended, while Stop sets
 * a flag shared with the request.
 */
#include "app/paperpdfsave.h"

#include "engine/memorybudget.h"
#include "output/papercells.h"
#include "output/sheetwriter.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>
#include <QThreadPool>

namespace {

// Receives the cells as they are placed; the sheet itself is not drawn.
class PaperCellHost : public BuildProgress
{
public:
    // Holds references only, so the cells and the dialog must outlive the host; composePaperCells
    // declares both before it.
    PaperCellHost(PaperCells &cells, QProgressDialog &progress)
        : m_cells(cells)
        , m_progress(progress)
    {
    }

    void sheetStarted(int, QSize) override { }
    void sheetRows(const QImage &, int) override { }
    void sheetFinished(int, bool) override { }
    void showMessage(const QString &) override { } // GO told each one already
    void setStatus(const QString &) override { }
    void stepProgress() override { m_progress.setValue(m_progress.value() + 1); }
    void cellPlaced(const PlacedCell &cell) override { m_cells.add(cell); }

private:
    PaperCells &m_cells;
    QProgressDialog &m_progress;
};

} // namespace

bool composePaperCells(QWidget &window, const BuildResult &last, const BuildInputs &inputs,
    const LiveBuildValues &live, SheetWriter &writer)
{
    // The pictures the build placed, as it numbered them; a frame sheet's frames keep their
    // times.
    QStringList files;
    QList<int> numbers;
    QList<qint64> frameTimes;
    bool frames = false;
    // One index reads both lists, so the loop ends with the shorter one.
    for (qsizetype index = 0; index < last.pictures.size() && index < last.mapAreas.size();
         ++index) {
        const PictureIdentity &picture = last.pictures[index];
        // An unnumbered picture is left out of all three lists together, which keeps them
        // parallel: numbers 1, 0, 2 give two entries each.
        if (picture.number <= 0)
            continue;
        files.append(picture.path);
        numbers.append(picture.number);
        frameTimes.append(last.mapAreas[index].frameTime);
        // Time 0 is a frame too; only a negative time means none. One frame is enough for the
        // whole list of times to be sent.
        frames = frames || frameTimes.last() >= 0;
    }
    const int count = int(files.size());
    PaperCells cells(writer, inputs.sheet, files, {}, live.footerFolder);
    SheetOptions sheet = cells.buildOptions();
    sheet.unreadable = UnreadablePictures::Placeholder;
    // Shared ownership, since the request and the dialog's handler each keep a copy of the flag.
    auto stop = std::make_shared<std::atomic_bool>(false);
    BuildRequest request { sheet, files, inputs.defaultImage, {}, stop, nullptr };
    request.numbers = numbers;
    if (frames)
        request.frameTimes = frameTimes;
    request.accurateFrames = inputs.accurateFrames;
    request.cellsOnly = true;
    LiveBuildValues values = live;
    values.cell.copyFiles = false; // GO made the copies
    values.fileCount = count;

    QProgressDialog progress(QObject::tr("Laying out the PDF for its paper..."),
        QObject::tr("Stop"), 0, count, &window);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    progress.setValue(0);
    QObject::connect(&progress, &QProgressDialog::canceled, &progress, [stop] { *stop = true; });
    PaperCellHost host(cells, progress);
    MemoryBudget memory(defaultMemoryBudget());
    QThreadPool pool; // waits for its jobs before the budget goes
    SheetComposer composer(request, values, host, pool, memory);
    QEventLoop loop;
    QObject::connect(&composer, &SheetComposer::ended, &loop, &QEventLoop::quit);
    composer.start();
    // The composer may have ended within start; its signal would then be past, and the loop would
    // wait for a quit that no longer comes.
    if (!composer.hasEnded())
        loop.exec();
    const BuildResult &result = composer.result();
    // A failure is carried in the result and thrown again here, on the caller's own stack.
    if (result.error)
        std::rethrow_exception(result.error);
    return result.complete && !result.stopped;
}
