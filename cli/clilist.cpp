/*
 * Turns the command line's pictures into the final list of a run, by one of two paths. Picks from
 * an earlier sheet are resolved and taken as they are. Otherwise folders are expanded, the files
 * are chosen and ordered, and clips are then replaced by their frames. Each step rewrites the same
 * list, so their order matters; whatever is dropped is told on standard error, and an interrupt or
 * an empty choice ends the run by an exception.
 */
#include "cli/clilist.h"

#include "cli/cliinterrupt.h"
#include "cli/clioptions.h"
#include "cli/clipick.h"
#include "cli/clireports.h"
#include "cli/clistandarderror.h"
#include "engine/pictureselection.h"
#include "platform/usererror.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <QThreadPool>

namespace {

// Holds the options by reference, so they must outlive it. Made for one run: collect() once, then
// take() once.
class ListCollector
{
public:
    explicit ListCollector(const CliOptions &options)
        : m_options(options)
    {
    }

    void collect()
    {
        // Picks skip selection and frame planning, so the numbers stay matched to their files.
        if (!m_options.pick.isEmpty()) {
            collectPicks();
            return;
        }
        // A copy, because the expansion rewrites the pictures and the folder text while the
        // caller's options stay const.
        CliOptions expanded = m_options;
        const PictureArguments found = expandFolderArguments(expanded, InterruptCatcher::flag());
        // Checked before any report, since an interrupted walk may have found only part of the
        // files.
        if (InterruptCatcher::interrupted())
            stopInterrupted();
        m_list.files = expanded.pictures;
        m_list.folderText = expanded.folderText;
        reportSkippedNames(found.undecodableNames);
        if (!m_options.quiet)
            reportLeftOut(found.leftOut);
        // Selection comes before the frames, so ratings, labels and keywords are tested on the
        // files given and no frames are planned for a clip that is left out.
        selectFiles();
        if (m_options.frames > 0)
            planFrames();
        // GO's own message would blame the default image, which the command line may well have.
        if (m_list.files.isEmpty() && !found.emptyFolders.isEmpty()) {
            const QString which = m_options.extensions == QLatin1String("*")
                ? QStringLiteral("no picture files")
                : QStringLiteral("no files with the extensions \"%1\"").arg(m_options.extensions);
            QStringList lines;
            for (const QString &folder : found.emptyFolders)
                lines.append(
                    QStringLiteral("The folder %1 holds %2%3.")
                        .arg(QDir::toNativeSeparators(folder), which,
                            m_options.includeSubFolders ? QStringLiteral(", nor do its sub-folders")
                                                        : QString()));
            throw UserError(lines.join(QLatin1Char('\n')));
        }
    }

    // The pictures of the numbers picked, in their numbers' order and keeping them; those left
    // out are told, and the run's status says so.
    void collectPicks()
    {
        // Needs at least one entry in pictures; the first is what the picks are resolved against.
        const Picks picks =
            resolvePicks(m_options.pictures.first(), m_options.pick, m_options.force);
        for (const QString &problem : picks.problems)
            QTextStream(ownMessages()) << withProgramPrefix(problem) << '\n';
        if (picks.pictures.isEmpty())
            throw UserError(QStringLiteral("No picked picture is left to show"));
        m_list.picksLeftOut = !picks.problems.isEmpty();
        // Both lists grow together: numbers[i] belongs to files[i].
        for (const PickedPicture &picture : picks.pictures) {
            m_list.files.append(picture.path);
            m_list.numbers.append(picture.number);
        }
        m_list.folderText = m_options.folderTextSet ? m_options.folderText
                                               : QFileInfo(m_list.files.first()).absolutePath();
    }

    // Each clip's frames in place of the clip. A clip that cannot be read is told as a picture
    // that cannot be read is, and left out.
    void planFrames()
    {
        QThreadPool pool;
        if (m_options.jobs > 0)
            pool.setMaxThreadCount(m_options.jobs);
        FrameSheets sheets =
            planFrameSheets(m_list.files, m_options.frames, m_options.accurateFrames, pool);
        for (const QString &problem : std::as_const(sheets.unreadable))
            QTextStream(ownMessages()) << withProgramPrefix(problem) << '\n';
        // A list that was empty from the start passes, so that collect() can name the empty
        // folders instead.
        if (sheets.files.isEmpty() && !m_list.files.isEmpty())
            throw UserError(QStringLiteral("No video clip could be read"));
        m_list.unreadable += sheets.unreadable;
        // Copied before the move below, which leaves sheets without its files.
        m_list.files = sheets.files;
        m_list.frames = std::move(sheets);
    }

    // The order and the choices, before anything is numbered.
    void selectFiles()
    {
        const PictureSelection &selection = m_options.selection;
        // With nothing to choose or order, the files keep the order they were given in and no
        // threads are started.
        if (m_list.files.isEmpty() || (!selection.chooses() && !selection.orders()))
            return;
        QThreadPool pool;
        if (m_options.jobs > 0)
            pool.setMaxThreadCount(m_options.jobs);
        const SelectedPictures selected =
            selectPictures(m_list.files, selection, pool, InterruptCatcher::flag());
        // A stopped selection is incomplete, so its warnings and files are not used.
        if (selected.stopped || InterruptCatcher::interrupted())
            stopInterrupted();
        for (const QString &warning : selected.warnings)
            QTextStream(ownMessages()) << withProgramPrefix(warning) << '\n';
        const QString leftOut = leftOutText(selected, QStringLiteral("--min-rating"),
            QStringLiteral("--label"), QStringLiteral("--keyword"));
        // This error is thrown even in a quiet run; only the note about a partly reduced list is
        // held back.
        if (selected.files.isEmpty())
            throw UserError(QStringLiteral("No picture is left: %1").arg(leftOut));
        if (!m_options.quiet && !leftOut.isEmpty())
            QTextStream(ownMessages()) << withProgramPrefix(leftOut) << '\n';
        m_list.files = selected.files;
    }

    // Moves the list out, leaving the collector without a usable one.
    CliList take() { return std::move(m_list); }

private:
    const CliOptions &m_options;
    CliList m_list;
};

} // namespace

CliList collectCliList(const CliOptions &options)
{
    ListCollector collector(options);
    collector.collect();
    return collector.take();
}
