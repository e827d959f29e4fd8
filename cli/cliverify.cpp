/*
 * Checks sheets against the pictures on disk and prints what differs, as text or as JSON.
 * runVerify reads each sheet's manifest, settles the root folder, lets verifySheets compare
 * everything through a RealDisk, and passes the report to one of the two printers. Both printers
 * work from the same report, and the exit status comes from its allMatch(), so the choice of
 * format does not affect the result. Paths are compared in absolute form, but files on no sheet
 * are shown under the root as the user typed it.
 */
#include "cli/cliverify.h"

#include "cli/clioptions.h"
#include "cli/clirun.h"
#include "cli/clisheetdisk.h"
#include "cli/clistandarderror.h"
#include "collect/localfilenames.h"
#include "output/manifestcheck.h"
#include "output/sheetmanifest.h"
#include "platform/usererror.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <utility>

namespace {


// A path under the root as the user named the root.
QString shownUnderRoot(const QString &file, const QString &root, const QString &rootGiven)
{
    // With the root given as "pics" and resolved to /home/u/pics, the file /home/u/pics/a/b.jpg is
    // shown as pics/a/b.jpg. cleanPath drops the "./" that a root of "." would put in front.
    return QDir::cleanPath(QDir(rootGiven).filePath(QDir(root).relativeFilePath(file)));
}

QString pictureLine(const QString &sheet, const PictureCheck &check)
{
    QString line = QStringLiteral("%1 #%2 %3: %4")
                       .arg(terminalName(sheet))
                       .arg(check.number)
                       .arg(terminalName(check.path), statusName(check.status));
    // Adds the detail that the status word lacks: the differing fields, the new place or the
    // reason. Names and reasons pass through terminalName, as they may carry control characters.
    switch (check.status) {
    case PictureStatus::Changed:
        return line + QStringLiteral(" (%1)").arg(checkDifferences(check).join(QStringLiteral(", ")));
    case PictureStatus::Moved:
        return line + QStringLiteral(" to %1").arg(terminalName(check.movedTo));
    case PictureStatus::Unreadable:
    case PictureStatus::Refused:
        return line + QStringLiteral(" (%1)").arg(terminalName(check.reason));
    // Present does not arrive from printText, which skips such pictures, but the switch still
    // covers it.
    case PictureStatus::Present:
    case PictureStatus::Missing:
        break;
    }
    return line;
}

QString pictures(int count)
{
    return count == 1 ? QStringLiteral("1 picture") : QStringLiteral("%1 pictures").arg(count);
}

QString summaryLine(const VerifyCounts &counts)
{
    QString line = QStringLiteral("%1: %2 present, %3 missing, %4 changed, %5 moved, %6 not on any "
                                  "sheet")
                       .arg(pictures(counts.pictures))
                       .arg(counts.present)
                       .arg(counts.missing)
                       .arg(counts.changed)
                       .arg(counts.moved)
                       .arg(counts.unlisted);
    // These two appear only when they are not 0, while the five counts above are printed even at
    // 0.
    if (counts.unreadable > 0)
        line += QStringLiteral(", %1 unreadable").arg(counts.unreadable);
    if (counts.refused > 0)
        line += QStringLiteral(", %1 refused").arg(counts.refused);
    return line;
}

void printText(const VerifyReport &report, const QString &root, const QString &rootGiven)
{
    QTextStream out(ownOutput());
    // Pictures that are present get no line of their own and show up just in the summary's count,
    // so a full match prints the summary alone.
    for (const SheetCheck &sheet : report.sheets)
        for (const PictureCheck &check : sheet.pictures)
            if (check.status != PictureStatus::Present)
                out << pictureLine(sheet.sheet, check) << '\n';
    for (const QString &file : report.unlisted)
        out << terminalName(shownUnderRoot(file, root, rootGiven)) << ": not on any sheet\n";
    out << summaryLine(report.counts) << '\n';
}

QJsonObject pictureObject(const PictureCheck &check)
{
    // Paths are stored as they are and not through terminalName, so a program reading the JSON
    // gets the name itself and no \xNN form.
    QJsonObject object { { QStringLiteral("number"), check.number },
        { QStringLiteral("path"), check.path },
        { QStringLiteral("status"), statusName(check.status) } };
    if (check.status == PictureStatus::Changed)
        object.insert(QStringLiteral("differs"), QJsonArray::fromStringList(checkDifferences(check)));
    if (check.status == PictureStatus::Moved)
        object.insert(QStringLiteral("movedTo"), check.movedTo);
    // Depends on the text and not on the status, unlike the two fields above.
    if (!check.reason.isEmpty())
        object.insert(QStringLiteral("reason"), check.reason);
    return object;
}

void printJson(const VerifyReport &report, const QString &root, const QString &rootGiven)
{
    QJsonArray sheets;
    for (const SheetCheck &sheet : report.sheets) {
        QJsonObject object { { QStringLiteral("sheet"), sheet.sheet } };
        // A sheet with an error stays in the list, with "pictures" beside the "error", so a reader
        // finds that array in each entry.
        if (!sheet.error.isEmpty())
            object.insert(QStringLiteral("error"), sheet.error);
        QJsonArray pictures;
        for (const PictureCheck &check : sheet.pictures)
            pictures.append(pictureObject(check));
        object.insert(QStringLiteral("pictures"), pictures);
        sheets.append(object);
    }
    QJsonArray unlisted;
    for (const QString &file : report.unlisted)
        unlisted.append(shownUnderRoot(file, root, rootGiven));
    const VerifyCounts &counts = report.counts;
    // All counts are written, zeros included, so the keys are the same in each run.
    // unreadableSheets has no place in the text summary; there the messages from runVerify tell of
    // such sheets.
    const QJsonObject summary { { QStringLiteral("pictures"), counts.pictures },
        { QStringLiteral("present"), counts.present },
        { QStringLiteral("missing"), counts.missing },
        { QStringLiteral("changed"), counts.changed }, { QStringLiteral("moved"), counts.moved },
        { QStringLiteral("notOnAnySheet"), counts.unlisted },
        { QStringLiteral("unreadable"), counts.unreadable },
        { QStringLiteral("refused"), counts.refused },
        { QStringLiteral("unreadableSheets"), report.unreadableSheets },
        { QStringLiteral("allMatch"), report.allMatch() } };
    const QJsonObject document { { QStringLiteral("sheets"), sheets },
        { QStringLiteral("notOnAnySheet"), unlisted }, { QStringLiteral("summary"), summary } };
    QTextStream(ownOutput()) << QJsonDocument(document).toJson(QJsonDocument::Indented);
}

} // namespace

int runVerify(const CliOptions &options)
{
    QList<SheetInput> sheets;
    QStringList sheetFiles;
    QTextStream err(ownMessages());
    for (const QString &sheet : options.pictures) {
        // A sheet without a manifest is reported and still appended: the two lists stay in step,
        // and verifySheets gets to see it.
        sheets.append(readSheet(sheet));
        sheetFiles.append(absoluteClean(sheet));
        if (!sheets.last().manifest)
            err << withProgramPrefix(
                QStringLiteral("Cannot verify %1: %2").arg(terminalName(sheet), terminalName(sheets.last().error)))
                << '\n';
    }
    // Without --root the first sheet's folder serves: "out/a.png" gives "out" and "a.png" gives
    // ".". At least one sheet must have been named, as first() needs an entry.
    const QString rootGiven = options.verifyRoot.isEmpty()
        ? QFileInfo(options.pictures.first()).path()
        : options.verifyRoot;
    // Only a folder the user gave is tested, so the message can name --root.
    if (!options.verifyRoot.isEmpty() && !QFileInfo(rootGiven).isDir()) {
        err << withProgramPrefix(
            QStringLiteral("The folder for --root does not exist: %1").arg(terminalName(rootGiven)))
            << '\n';
        return ExitFailed;
    }
    // The absolute form goes to the disk and the comparison; rootGiven is kept for display.
    const QString root = absoluteClean(rootGiven);
    const RealDisk disk(root, options.extensions);
    const VerifyReport report = verifySheets(sheets, sheetFiles, disk);
    if (options.json)
        printJson(report, root, rootGiven);
    else
        printText(report, root, rootGiven);
    // ExitWritten serves as the success status here, although no sheet is written.
    return report.allMatch() ? ExitWritten : ExitFailed;
}
