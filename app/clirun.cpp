/*
 * Takes the command line from arguments to exit status. runCli parses the arguments, answers help
 * and version at once, and otherwise hands the options to CliRun, whose steps check, build and
 * write in a fixed order. The steps share members: m_files feeds the checks and the build, and the
 * build fills m_mapRecs and m_sheet for the writers and the report. A step fails by throwing, and
 * runCli turns the exception into a line on standard error and a status.
 */
#include "app/clirun.h"

#include "app/cliconsolehost.h"
#include "app/clioptions.h"
#include "platform/picture.h"
#include "platform/usererror.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>
#include <QTextStream>

#include <optional>

namespace {

// Stands in for a missing --default-image: at least three characters, as GO requires, and no
// extension, so no decoder claims it and a picture that cannot be loaded leaves its cell empty.
const QString NoDefaultImage = QStringLiteral("(none)");

// Replaced atomically, so a failed write leaves an earlier file as it was.
void writeFileAtomically(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    // The tests stop at the first failure, so errorString() describes that one. Until commit()
    // succeeds the data is only in a temporary file, which QSaveFile discards when the exception
    // leaves this function.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw UserError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
}

QByteArray mapRecsJson(const TMapRecs &mapRecs)
{
    // One object per record, in record order; without records the file still holds a valid, empty
    // array.
    QJsonArray array;
    for (const TMapRec &rec : mapRecs)
        array.append(QJsonObject {
            { QStringLiteral("left"), rec.Left },
            { QStringLiteral("top"), rec.Top },
            { QStringLiteral("width"), rec.Width },
            { QStringLiteral("height"), rec.Height },
            { QStringLiteral("file"), rec.FileName },
            { QStringLiteral("popWidth"), rec.PopWidth },
            { QStringLiteral("popHeight"), rec.PopHeight },
        });
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

QString canonical(const QString &path)
{
    // Resolves symbolic links and ".." parts, so that two spellings of one file compare equal.
    return QFileInfo(path).canonicalFilePath(); // empty when the file does not exist
}

// GO's three checks; the first that fails gives its message.
std::optional<QString> startRefusal(
    int fileCount, const QString &defaultPic, const CellOptions &cell)
{
    const QString missing = QStringLiteral("You must add files and allocate a default image!");
    // NoDefaultImage passes the length test, so a run without a default image is refused here only
    // when the list is empty.
    if (fileCount == 0 || defaultPic.size() < 3)
        return missing;
    // The folder must already exist; it is not created here.
    if (cell.copyFiles && !QFileInfo(cell.saveFolder).isDir())
        return QStringLiteral("You must select a destination folder if resizing!");
    return std::nullopt;
}

// The steps of one run, in order; each throws UserError to end the run.
class CliRun
{
public:
    // Only a reference to the options is kept, so they must outlive the run. Quiet turns the bar
    // off even on a terminal.
    CliRun(const CliOptions &options, bool progressBar)
        : m_options(options)
        , m_progressBar(progressBar && !options.quiet)
    {
    }

    int run()
    {
        // The overwrite check needs the collected files and must come before the steps that write.
        // The sheet is saved before the map, so a map that cannot be written ends the run with the
        // sheet already in place.
        collectFiles();
        refuseOverwritingPictures();
        build();
        saveSheet();
        writeMapJson();
        report();
        return ExitWritten;
    }

private:
    void collectFiles() { m_files = m_options.pictures; }

    // Nothing the user listed may be replaced by what this run writes.
    void refuseOverwritingPictures() const
    {
        // Listed files that do not exist have no canonical path and are left out, as there is
        // nothing to replace.
        QSet<QString> listed;
        for (const QString &file : m_files) {
            const QString path = canonical(file);
            if (!path.isEmpty())
                listed.insert(path);
        }
        // A target that does not exist yet has an empty canonical path and passes. With an
        // existing "a.jpg" in the list, "-o ./a.jpg" resolves to the same path and is refused.
        const auto refuse = [&](const QString &target, const QString &option) {
            const QString path = canonical(target);
            if (!path.isEmpty() && listed.contains(path))
                throw CliUsageError(
                    QStringLiteral("%1 would replace the listed picture %2").arg(option, target));
        };
        refuse(m_options.output, QStringLiteral("-o"));
        if (!m_options.mapJson.isEmpty())
            refuse(m_options.mapJson, QStringLiteral("--map-json"));
        // Folder and file name are simply joined, so saveFolder has to end in a separator: "out/"
        // and "pics/a.jpg" give "out/a.jpg".
        if (m_options.cell.copyFiles)
            for (const QString &file : m_files)
                refuse(m_options.cell.saveFolder + QFileInfo(file).fileName(),
                    QStringLiteral("--copy-to"));
    }

    void build()
    {
        const QString defaultPic =
            m_options.defaultImage.isEmpty() ? NoDefaultImage : m_options.defaultImage;
        if (const auto refusal = startRefusal(m_files.size(), defaultPic, m_options.cell))
            throw UserError(*refusal);
        // Sized before the build, so that there is one record for each listed file.
        m_mapRecs.resize(m_files.size());

        ConsoleHost host(m_options.cell, m_files.size(), m_options.folderText,
            m_options.sheet.sides, m_progressBar);
        try {
            BuildIndex(m_options.sheet, m_files, defaultPic, m_mapRecs, host);
        } catch (...) {
            // Erases the bar before the exception travels on, so the error that runCli prints
            // starts on an empty line.
            host.endProgress();
            throw;
        }
        host.endProgress();
        // A null sheet means the host was never given a finished one. If the abort message has
        // already been printed, the error uses another text so that the same line does not appear
        // twice.
        if (host.sheet().isNull()) {
            const QString aborted = QStringLiteral("Operation aborted");
            // A stop seen only in the last row ends the build without the message.
            throw UserError(
                host.messageShown(aborted) ? QStringLiteral("No sheet written") : aborted);
        }
        m_sheet = host.sheet();
    }

    void saveSheet() const
    {
        writeFileAtomically(m_options.output, encodeJpeg(m_sheet, m_options.quality));
    }

    void writeMapJson() const
    {
        if (!m_options.mapJson.isEmpty())
            writeFileAtomically(m_options.mapJson, mapRecsJson(m_mapRecs));
    }

    void report() const
    {
        // Quiet silences this line and the bar; messages and errors still go to standard error.
        if (m_options.quiet)
            return;
        QTextStream(stdout) << QStringLiteral("Sheet written to %1 (%2 x %3 pixels, %4 pictures)\n")
                                   .arg(QDir::toNativeSeparators(m_options.output))
                                   .arg(m_sheet.width())
                                   .arg(m_sheet.height())
                                   .arg(m_files.size());
    }

    const CliOptions &m_options;
    bool m_progressBar;
    QStringList m_files;
    TMapRecs m_mapRecs;
    QImage m_sheet;
};

} // namespace

int runCli(const QStringList &arguments, bool stderrIsTerminal)
{
    QTextStream err(stderr);
    CliOptions options;
    try {
        options = parseCliOptions(arguments);
    } catch (const CliUsageError &e) {
        err << "vistrel-cli: " << e.text() << " (see --help)\n";
        return ExitUsage;
    }
    // Help wins when both help and version are asked for.
    if (options.help) {
        QTextStream(stdout) << cliHelpText();
        return ExitWritten;
    }
    if (options.version) {
        QTextStream(stdout) << "vistrel-cli " << VISTREL_VERSION_STRING << '\n';
        return ExitWritten;
    }

    // CliUsageError derives from std::runtime_error, so its handler must stand before the one for
    // std::exception; otherwise a refused overwrite would return ExitFailed instead of ExitUsage.
    try {
        return CliRun(options, stderrIsTerminal).run();
    } catch (const CliUsageError &e) {
        err << "vistrel-cli: " << e.text() << '\n';
        return ExitUsage;
    } catch (const UserError &e) {
        err << e.text() << '\n';
        return ExitFailed;
    } catch (const std::exception &e) {
        err << QString::fromLocal8Bit(e.what()) << '\n';
        return ExitFailed;
    }
}
