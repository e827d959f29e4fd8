/*
 * Turns what a folder walk passed over into at most one message per call on the program's own
 * message stream, with no state kept between calls.
 */
#include "cli/clireports.h"

#include "cli/clistandarderror.h"
#include "collect/localfilenames.h"

#include <QDir>
#include <QTextStream>

void reportSkippedNames(const QStringList &paths)
{
    // Without this return an empty list would still be reported, as "Skipped 0 files or folders".
    if (paths.isEmpty())
        return;
    QStringList shown;
    for (const QString &path : paths)
        shown.append(QDir::toNativeSeparators(shownFileName(path)));
    const QString count = paths.size() == 1
        ? QStringLiteral("1 file or folder")
        : QStringLiteral("%1 files or folders").arg(paths.size());
    // Both values go into one arg() call, which fills the places in a single pass, so a "%1" or
    // "%2" inside a file name stays as it is.
    QTextStream(ownMessages()) << withProgramPrefix(
        QStringLiteral("Skipped %1 whose name is not valid UTF-8 (rename to list): %2")
            .arg(count, shown.join(QStringLiteral(", "))))
                               << '\n';
}

void reportLeftOut(const WalkLeftOut &leftOut)
{
    QStringList parts;
    // A count of 0 matches neither branch and adds no part.
    if (leftOut.outsideFilter == 1)
        parts.append(QStringLiteral("1 file of a format vistrel-cli reads was left out by "
                                    "--extensions (--extensions '*' takes it)"));
    else if (leftOut.outsideFilter > 1)
        parts.append(QStringLiteral("%1 files of formats vistrel-cli reads were left out by "
                                    "--extensions (--extensions '*' takes them)")
                         .arg(leftOut.outsideFilter));
    if (leftOut.subFolders == 1)
        parts.append(QStringLiteral("1 sub-folder was not entered (--subs enters it)"));
    else if (leftOut.subFolders > 1)
        parts.append(QStringLiteral("%1 sub-folders were not entered (--subs enters them)")
                         .arg(leftOut.subFolders));
    if (leftOut.ownSheets > 0)
        parts.append(ownSheetsText(leftOut.ownSheets));
    // With 3 files filtered out and 1 sub-folder, the two parts share one message, parted by "; ".
    if (!parts.isEmpty())
        QTextStream(ownMessages())
            << withProgramPrefix(parts.join(QStringLiteral("; "))) << '\n';
}
