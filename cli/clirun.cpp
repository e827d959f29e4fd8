#include "cli/clirun.h"

#include "cli/cliconsolehost.h"
#include "cli/clihidpi.h"
#include "cli/cliinterrupt.h"
#include "cli/clilist.h"
#include "cli/clioptions.h"
#include "cli/clioutputplan.h"
#include "cli/clipick.h"
#include "cli/clistandarderror.h"
#include "cli/clitree.h"
#include "cli/cliverify.h"
#include "collect/localfilenames.h"
#include "engine/buildcontroller.h"
#include "engine/cellcache.h"
#include "engine/sheetassembler.h"
#include "engine/sheetcomposer.h"
#include "output/mappage.h"
#include "output/pagestyle.h"
#include "output/papercells.h"
#include "output/printlayout.h"
#include "output/sheetpdf.h"
#include "output/sheetsave.h"
#include "picture/jpegcodec.h"
#include "picture/picture.h"
#include "platform/filewrite.h"
#include "platform/usererror.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <QThreadPool>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// Stands in for a missing --default-image: at least three characters, as GO requires, and no
// extension, so no decoder claims it and a picture that cannot be loaded leaves its cell empty.
const QString NoDefaultImage = QStringLiteral("(none)");

// Ends a run whose reason is already on standard error.
struct AlreadyReported
{
};

// A folder as the user gave it: --copy-to's value carries a separator added for the build.
QString withoutTrailingSeparators(QString folder)
{
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

// The steps of one run, in order; each throws UserError to end the run. The sheets' rows come
// here as the build makes them and are encoded at once.
class CliRun : private SheetOutput
{
public:
    CliRun(const CliOptions &options, bool progressBar)
        : m_options(options)
        , m_progressBar(progressBar && !options.quiet)
    {
    }

    int run()
    {
        collectFiles();
        m_series = sheetSeries(m_options.sheet, int(m_files.size()));
        SheetFiles files;
        files.imagePath = m_options.output;
        files.quality = m_options.quality;
        files.mapPage = !m_options.noMap && !isPdfSheetPath(m_options.output);
        files.pageStyle = m_options.pageStyle;
        files.paper = m_options.paper;
        files.dotsPerInch = m_options.dotsPerInch;
        files.pdfLayout = m_options.pdfLayout;
        files.paperChoice = m_options.paperChoice;
        files.mapJson = m_options.mapJson;
        files.hidpiSheets = m_options.hidpi;
        // On paper the pages are the document's own, whatever sheets the build makes.
        m_writer.emplace(files, isPaperPdf(files) ? 1 : m_series.sheets);
        checkCopyFolder();
        const CliOutputPlan outputs(m_options, m_files, m_writer->targets());
        outputs.refuseClashes();
        outputs.refuseReplacingInputs();
        outputs.checkPlaces();
        if (m_options.hidpi)
            checkHidpiSheets(m_options.sheet, m_series, int(m_files.size()));
        build();
        // A Ctrl+C that came after the last row start still keeps the earlier outputs.
        if (InterruptCatcher::interrupted())
            stopInterrupted();
        if (m_options.hidpi)
            addHidpiSheets(m_request, m_live, m_series, m_options, m_progressBar, *m_writer);
        writeOutputs();
        report();
        // A default image given is the user's choice of stand-in: such a run is as good as
        // any, and scripts that ask for it keep their status.
        const bool placeholders = reportUnreadable() && m_options.defaultImage.isEmpty();
        return placeholders || m_list.picksLeftOut ? ExitWrittenWithUnreadable : ExitWritten;
    }

private:
    void collectFiles()
    {
        refuseUndecodableNames();
        m_list = collectCliList(m_options);
        m_unreadable += m_list.unreadable;
    }

    // Qt opens files by names in UTF-8: one that is not would be looked for under another name
    // and reported missing, or an output written under another name.
    void refuseUndecodableNames() const
    {
        const auto refuseOption = [](const QString &name, const QString &option) {
            if (hasUndecodableBytes(name))
                throw CliUsageError(QStringLiteral("%1 names %2, which is not valid UTF-8")
                                        .arg(option, shownFileName(name)));
        };
        refuseOption(m_options.output, QStringLiteral("-o"));
        refuseOption(m_options.mapJson, QStringLiteral("--map-json"));
        refuseOption(m_options.defaultImage, QStringLiteral("--default-image"));
        refuseOption(m_options.cell.destinationFolder, QStringLiteral("--copy-to"));
        refuseOption(m_options.sheet.backgroundImage, QStringLiteral("--background-image"));
        QStringList lines;
        for (const QString &picture : m_options.pictures) {
            if (!hasUndecodableBytes(picture))
                continue;
            lines.append(fileNameExists(picture)
                    ? QStringLiteral("Cannot read %1: its name is not valid UTF-8; rename it to "
                                     "list it")
                          .arg(shownFileName(picture))
                    : QStringLiteral("Cannot read %1: No such file or directory")
                          .arg(shownFileName(picture)));
        }
        if (!lines.isEmpty())
            throw UserError(lines.join(QLatin1Char('\n')));
    }

    // GO's own message speaks of resizing, which may not have been asked for.
    void checkCopyFolder() const
    {
        if (!m_options.cell.copyFiles)
            return;
        const QString given = withoutTrailingSeparators(m_options.cell.destinationFolder);
        const QFileInfo folder(given); // with the separator, a file would not exist
        const QString shown = QDir::toNativeSeparators(given);
        if (!folder.exists())
            throw UserError(
                QStringLiteral("The folder for --copy-to does not exist: %1").arg(shown));
        if (!folder.isDir())
            throw UserError(QStringLiteral("--copy-to names a file, not a folder: %1").arg(shown));
    }

    // Presses GO once, with its checks, and waits for the build to end.
    void build()
    {
        BuildInputs inputs;
        inputs.files = m_files;
        inputs.defaultImage =
            m_options.defaultImage.isEmpty() ? NoDefaultImage : m_options.defaultImage;
        inputs.copyFiles = m_options.cell.copyFiles;
        inputs.destinationFolder = m_options.cell.destinationFolder;
        inputs.sheet = m_options.sheet;
        if (!m_list.frames.sheetHeaders.isEmpty()) // the band, with each sheet's own text
            inputs.sheet.header = m_list.frames.sheetHeaders.first();
        ConsoleHost host(m_progressBar, *this);
        if (const QString problem = buildInputProblem(inputs); !problem.isEmpty()) {
            host.showMessage(problem);
            throw AlreadyReported();
        }
        const int count = int(m_files.size());
        if (m_writer->writesPaperPdf()) {
            m_paperCells.emplace(*m_writer, inputs.sheet, m_files, m_list.frames.sheetHeaders,
                m_list.folderText);
            inputs.sheet = m_paperCells->buildOptions();
        }
        m_live = { m_options.cell, count, m_list.folderText, m_options.sheet.sides };
        const LiveBuildValues &live = m_live;
        BuildRequest &request = m_request;
        request = { inputs.sheet, inputs.files, inputs.defaultImage, {},
            InterruptCatcher::flag(),
            m_options.cacheFolder.isEmpty()
                ? nullptr
                : std::make_shared<CellCache>(m_options.cacheFolder, m_options.cacheBytes) };
        request.frameTimes = m_list.frames.frameTimes;
        request.accurateFrames = m_options.accurateFrames;
        request.sheetHeaders = m_list.frames.sheetHeaders;
        request.numbers = m_list.numbers;
        request.cellsOnly = m_writer->writesPaperPdf();
        MemoryBudget memory(
            m_options.memory > 0 ? qint64(m_options.memory) * 1024 * 1024 : defaultMemoryBudget());
        QThreadPool pool; // waits for its jobs before the budget goes
        if (m_options.jobs > 0)
            pool.setMaxThreadCount(m_options.jobs);
        SheetComposer composer(request, live, host, pool, memory);
        m_composer = &composer;
        host.start(count);
        try {
            composer.start();
            composer.runToEnd();
        } catch (...) {
            m_composer = nullptr;
            host.endProgress();
            throw;
        }
        m_composer = nullptr;
        host.endProgress();
        const BuildResult &result = composer.result();
        if (!m_options.quiet && !result.cacheProblem.isEmpty())
            QTextStream(ownMessages()) << withProgramPrefix(result.cacheProblem) << '\n';
        m_mapAreas = result.mapAreas;
        for (const PictureProblem &problem : result.problems)
            if (problem.kind == PictureProblem::Kind::Unreadable)
                m_unreadable.append(problem.path);
        if (result.error) {
            const QString failure = errorText(result.error);
            // With --strict, a picture that cannot be loaded ends the build as soon as placed.
            // With a default image, only its copy can have ended the build.
            if (m_options.strict && result.endedByUnreadable)
                throw UserError(failure
                    + (m_options.defaultImage.isEmpty()
                            ? QStringLiteral("\nGive --default-image, or leave out --strict, to "
                                             "build past pictures that cannot be loaded.")
                            : QStringLiteral("\nLeave out --strict to build past pictures that "
                                             "cannot be loaded.")));
            throw UserError(failure);
        }
        if (!result.complete) {
            // A stop seen only in the last row ends the build without the message.
            if (!result.stopped)
                stopInterrupted();
            throw Interrupted();
        }
    }

    void cellPlaced(const PlacedCell &cell) override
    {
        if (!m_paperCells || m_addFailed)
            return;
        try {
            m_paperCells->add(cell);
        } catch (...) {
            m_addFailed = true;
            throw;
        }
    }

    void sheetStarted(int, QSize size) override
    {
        if (m_addFailed)
            return;
        if (m_writer->writesPaperPdf())
            return;
        m_encoder.reset(); // an unfinished sheet before goes first
        // JPEG is encoded row by row; PNG and a PDF's pages are kept whole until encoded.
        if (m_writer->writesJpeg())
            m_encoder =
                std::make_unique<JpegRowEncoder>(size.width(), size.height(), m_options.quality);
        else
            m_assembler.start(size);
        m_sheetSize = size;
    }

    void sheetRows(const QImage &rows, int rowCount) override
    {
        if (m_addFailed || m_writer->writesPaperPdf())
            return;
        try {
            if (m_encoder)
                m_encoder->write(rows, rowCount);
            else
                m_assembler.add(rows, rowCount);
        } catch (...) {
            m_addFailed = true;
            throw;
        }
    }

    // A sheet of the group as it completes, with its page: it is written to its temporary file
    // at once, so a series never stays in memory. A failed build hands on its sheet so far,
    // which is written too but never committed.
    void sheetFinished(int sheetIndex, bool) override
    {
        if (m_addFailed || m_writer->writesPaperPdf())
            return;
        const QSize size = m_sheetSize;
        // Pictures named relative to the current folder are linked from where they are, not
        // from the sheet's folder. Only the cells placed so far have their areas.
        const BuildResult &sofar = m_composer->result();
        const MapAreas areas =
            absolute(sheetMapAreas(sofar.mapAreas.first(sofar.placed), sheetIndex));
        const PictureIdentities listed =
            sheetPictures(sofar.pictures.first(sofar.placed), sheetIndex);
        const int pictures = m_series.countOn(sheetIndex, int(m_files.size()));
        try {
            if (m_encoder)
                m_writer->addEncodedSheet(
                    size, std::exchange(m_encoder, nullptr)->finish(), areas, listed);
            else
                m_writer->addSheet(m_assembler.take(), areas, listed);
            if (m_writer->writesPdf())
                m_sheets.append({ m_options.output, size, pictures, m_writer->sheetsAdded() });
            else
                m_sheets.append({ seriesSheetPath(m_options.output, sheetIndex), size, pictures });
        } catch (const FileWriteError &error) {
            m_addFailed = true;
            throw cannotWrite(error);
        } catch (...) {
            m_addFailed = true;
            throw;
        }
    }

    // The sheets, their pages, the PDF and the JSON map as one group: every file is written and
    // checked before the first replaces an earlier one, so they are all of this run or all
    // earlier.
    void writeOutputs()
    {
        try {
            m_writer->commit(m_mapAreas);
        } catch (const FileWriteError &error) {
            throw cannotWrite(error);
        }
    }

    static QString shownPaper(Paper paper)
    {
        QString name = paperName(paper);
        name[0] = name[0].toUpper();
        return name;
    }

    static MapAreas absolute(MapAreas areas)
    {
        for (MapArea &area : areas)
            if (!area.fileName.isEmpty())
                area.fileName = QFileInfo(area.fileName).absoluteFilePath();
        return areas;
    }

    void report() const
    {
        if (m_options.quiet)
            return;
        const auto pictures = [](qsizetype count) {
            return count == 1 ? QStringLiteral("1 picture")
                              : QStringLiteral("%1 pictures").arg(count);
        };
        QTextStream out(ownOutput());
        if (m_writer->writesPaperPdf()) {
            const int pages = m_writer->paperLayout().pageCount;
            out << QStringLiteral("Sheet written to %1 (%2 of %3, %4)\n")
                       .arg(QDir::toNativeSeparators(m_options.output),
                           pages == 1 ? QStringLiteral("1 page")
                                      : QStringLiteral("%1 pages").arg(pages),
                           shownPaper(m_options.paper), pictures(m_files.size()));
        }
        for (const WrittenSheet &sheet : m_sheets) {
            const qsizetype count = sheet.pictures;
            const QString place = sheet.page == 0 ? QDir::toNativeSeparators(sheet.path)
                                                  : QStringLiteral("page %1 of %2")
                                                        .arg(sheet.page)
                                                        .arg(QDir::toNativeSeparators(sheet.path));
            out << QStringLiteral("Sheet written to %1 (%2 x %3 pixels, %4)\n")
                       .arg(place)
                       .arg(sheet.size.width())
                       .arg(sheet.size.height())
                       .arg(pictures(count));
            if (m_options.hidpi)
                out << QStringLiteral("Sheet at twice the size written to %1 (%2 x %3 pixels)\n")
                           .arg(QDir::toNativeSeparators(hidpiSheetPath(sheet.path)))
                           .arg(2 * sheet.size.width())
                           .arg(2 * sheet.size.height());
        }
        for (const QString &pagePath : m_writer->pagePaths())
            out << QStringLiteral("Map page written to %1\n")
                       .arg(QDir::toNativeSeparators(pagePath));
    }

    // Said even with --quiet, as it explains the exit status; each picture's reason came
    // with its own line as it was placed.
    bool reportUnreadable() const
    {
        if (m_unreadable.isEmpty())
            return false;
        const qsizetype count = m_unreadable.size();
        QTextStream(ownMessages()) << withProgramPrefix(count == 1
                ? QStringLiteral("Written with 1 picture that could not be read")
                : QStringLiteral("Written with %1 pictures that could not be read").arg(count))
                                   << '\n';
        return true;
    }

    struct WrittenSheet
    {
        QString path;
        QSize size;
        int pictures = 0;
        int page = 0; // of a PDF, from 1; 0 for a file of its own
    };

    const CliOptions &m_options;
    bool m_progressBar;
    CliList m_list;
    const QStringList &m_files = m_list.files;
    MapAreas m_mapAreas;
    BuildRequest m_request; // of the build, made again at twice the size for --hidpi
    LiveBuildValues m_live;
    const SheetComposer *m_composer = nullptr; // while the build runs
    SheetSeries m_series;
    std::optional<SheetWriter> m_writer; // known once the list is
    bool m_addFailed = false;
    std::unique_ptr<JpegRowEncoder> m_encoder; // of the JPEG sheet being made
    SheetAssembler m_assembler; // of the PNG sheet or PDF page being made
    QSize m_sheetSize;
    QList<WrittenSheet> m_sheets;
    std::optional<PaperCells> m_paperCells; // of a PDF laid out for paper
    QStringList m_unreadable; // listed pictures that something else stood in for
};

} // namespace

int runCli(const QStringList &arguments, bool stderrIsTerminal)
{
    QTextStream err(ownMessages());
    CliOptions options;
    try {
        options = parseCliOptions(arguments);
    } catch (const CliUsageError &e) {
        err << "vistrel-cli: " << e.text() << " (see --help)\n";
        return ExitUsage;
    }
    if (options.help) {
        QTextStream(ownOutput()) << cliHelpText();
        return ExitWritten;
    }
    if (options.version) {
        QTextStream(ownOutput()) << "vistrel-cli " << VISTREL_VERSION_STRING << '\n';
        return ExitWritten;
    }
    if (options.verify)
        return runVerify(options);

    // Caught from the folder walk to the last write, so no Ctrl+C ends a write halfway.
    const InterruptCatcher interrupts;
    try {
        if (!options.tree.isEmpty())
            return runTree(options, stderrIsTerminal);
        if (!options.pick.isEmpty() && options.output.isEmpty())
            return runPick(options);
        return CliRun(options, stderrIsTerminal).run();
    } catch (const CliUsageError &e) {
        err << "vistrel-cli: " << e.text() << '\n';
        return ExitUsage;
    } catch (const UserError &e) {
        err << withProgramPrefix(e.text()) << '\n';
        return ExitFailed;
    } catch (const AlreadyReported &) {
        return ExitFailed;
    } catch (const Interrupted &) {
        return ExitInterrupted;
    } catch (const std::exception &e) {
        err << withProgramPrefix(QString::fromLocal8Bit(e.what())) << '\n';
        return ExitFailed;
    }
}
