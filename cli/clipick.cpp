/*
 * Turns picture numbers from a sheet back into files, then lists their paths or copies them to a
 * folder. The text is parsed into ranges, the manifests of the sheets concerned are read, and the
 * pictures picked are checked against the disk, which splits them into usable paths and problem
 * lines. runPick reports the problems first and then delivers the rest. A number outside the
 * series or an unreadable sheet ends the run, while a missing or changed picture costs only its
 * own line and a different exit status.
 */
#include "cli/clipick.h"

#include "cli/clioptions.h"
#include "cli/clirun.h"
#include "cli/clisheetdisk.h"
#include "cli/clistandarderror.h"
#include "output/manifestcheck.h"
#include "output/mappage.h"
#include "output/sheetwriter.h"
#include "picture/contenthash.h"
#include "platform/filewrite.h"
#include "platform/usererror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

#include <algorithm>
#include <map>
#include <optional>

namespace {

const QString PageSuffix = QStringLiteral("_index.html");

// One sheet of the series and what its manifest lists.
struct SeriesSheet
{
    QString path; // as given, or beside it
    SheetManifest manifest;
};

// The role follows the path in the message and tells which sheet of the series failed; it is empty
// for the sheet the user named.
SheetManifest readManifestOf(const QString &path, const QString &role)
{
    const SheetInput input = readSheet(path);
    if (!input.manifest)
        throw UserError(QStringLiteral("Cannot pick from %1%2: %3")
                            .arg(terminalName(path), role, terminalName(input.error)));
    return *input.manifest;
}

// The file of sheet index (from 0) of the series whose sheet `number` (from 1) is at path: a
// sheet's image, or its page, named as the writers name a series.
QString seriesSibling(const QString &path, int number, int index)
{
    const bool page = path.endsWith(PageSuffix, Qt::CaseInsensitive);
    QString image = page ? path.chopped(PageSuffix.size()) : path;
    // Sheets after the first carry "-N", which is taken off to get back to the series' base name:
    // sheet 3 at "/a/trip-3.jpg" gives "/a/trip.jpg", and its page "/a/trip-3_index.html" gives
    // "/a/trip". A name without the expected suffix is left as it is.
    if (number > 1) {
        const QString suffix = QStringLiteral("-%1").arg(number);
        const qsizetype nameStart = image.lastIndexOf(u'/') + 1;
        // Once the page suffix is off, a dot belongs to the name itself: "/a/v1.2-3" ends in "-3"
        // only when read whole.
        const qsizetype dot = page ? -1 : image.lastIndexOf(u'.');
        // A dot before the last slash is part of a folder's name, as in "/a.b/trip-2", and does
        // not start an extension.
        const qsizetype end = dot >= nameStart ? dot : image.size();
        if (image.left(end).endsWith(suffix))
            image.remove(end - suffix.size(), suffix.size());
    }
    const QString sibling = seriesSheetPath(image, index);
    return page ? sibling + PageSuffix : sibling;
}

// The sheets that hold the numbers wanted: the one given, and the rest of its series only when
// a number is not on it. A PDF holds its whole series.
QList<SeriesSheet> seriesFor(const QString &sheet, const QList<NumberRange> &wanted)
{
    QList<SeriesSheet> series { { sheet, readManifestOf(sheet, QString()) } };
    const SheetManifest given = series.first().manifest; // series grows below
    // A range counts only if it lies wholly on the given sheet: with numbers 1 to 10 there, "8-12"
    // makes the other sheets be read as well.
    const bool allHere = std::all_of(wanted.begin(), wanted.end(), [&](const NumberRange &range) {
        return range.first >= given.firstNumber && range.last <= given.lastNumber;
    });
    if (allHere || isPdfSheetPath(sheet) || given.sheetCount <= 1)
        return series;
    for (int index = 0; index < given.sheetCount; ++index) {
        // The given sheet is already first in the list, so the list need not follow the sheets'
        // order: given sheet 2 of 3, it holds 2, 1, 3. Listed::sheet is a position in this list
        // and not a sheet number.
        if (index + 1 == given.sheet)
            continue;
        const QString path = seriesSibling(sheet, given.sheet, index);
        series.append({ path,
            readManifestOf(path,
                QStringLiteral(", sheet %1 of %2 of the series").arg(index + 1).arg(given.sheetCount)) });
    }
    return series;
}

// Where a picked number is listed: the sheet and its entry.
struct Listed
{
    int sheet = 0; // in the series list
    ManifestPicture picture;
};

QString pickedLine(const SeriesSheet &sheet, const ManifestPicture &picture, const QString &what)
{
    return QStringLiteral("%1 #%2 %3: %4")
        .arg(terminalName(QFileInfo(sheet.path).fileName()))
        .arg(picture.number)
        .arg(terminalName(picture.path), what);
}

} // namespace

QList<NumberRange> parsePickNumbers(const QString &text)
{
    const auto refuse = [&] {
        return CliUsageError(
            QStringLiteral("--pick takes numbers and ranges such as \"3,17,42-45\", not \"%1\"")
                .arg(text));
    };
    QString normal = text;
    normal.replace(QChar(0x2013), u'-'); // an en dash, as typeset text writes a range
    static const QRegularExpression aroundDash(QStringLiteral("\\s*-\\s*"));
    // Whitespace separates items, so the spaces around a dash have to go before the split;
    // otherwise "42 - 45" would fall into three parts and be refused.
    normal.replace(aroundDash, QStringLiteral("-"));
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    // Nine digits at most, so that toInt cannot overflow.
    static const QRegularExpression item(QStringLiteral("^(\\d{1,9})(?:-(\\d{1,9}))?$"));
    QList<NumberRange> ranges;
    for (const QString &part : normal.split(separators, Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = item.match(part);
        if (!match.hasMatch())
            throw refuse();
        NumberRange range;
        range.first = match.captured(1).toInt();
        range.last = match.captured(2).isEmpty() ? range.first : match.captured(2).toInt();
        // Numbers start at 1, and a backward range such as "45-42" is refused rather than turned
        // round.
        if (range.first < 1 || range.last < range.first)
            throw refuse();
        ranges.append(range);
    }
    // Empty parts are skipped, so "3,,17," is accepted, but text made of separators alone would
    // leave nothing to pick.
    if (ranges.isEmpty())
        throw refuse();
    return ranges;
}

QString numberRangesText(QList<int> numbers)
{
    std::sort(numbers.begin(), numbers.end());
    // Repeats must go before runs are sought, since a repeated number would break the "one more
    // than the last" test. For 7, 3, 5, 4, 9, 10 the result is "3-5, 7, 9, 10".
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    QStringList parts;
    for (qsizetype i = 0; i < numbers.size();) {
        qsizetype j = i;
        while (j + 1 < numbers.size() && numbers.at(j + 1) == numbers.at(j) + 1)
            ++j;
        // As the gallery's "Copy picks" writes them: a range from three numbers on.
        if (j - i >= 2) {
            parts.append(QStringLiteral("%1-%2").arg(numbers.at(i)).arg(numbers.at(j)));
        } else {
            for (qsizetype k = i; k <= j; ++k)
                parts.append(QString::number(numbers.at(k)));
        }
        i = j + 1;
    }
    return parts.join(QStringLiteral(", "));
}

Picks resolvePicks(const QString &sheet, const QString &numbers, bool force)
{
    const QList<NumberRange> wanted = parsePickNumbers(numbers);
    const QList<SeriesSheet> series = seriesFor(sheet, wanted);

    std::map<int, Listed> listed;
    QList<NumberRange> held; // each sheet's numbers, listed or not
    for (qsizetype s = 0; s < series.size(); ++s) {
        const SheetManifest &manifest = series.at(s).manifest;
        held.append({ manifest.firstNumber, manifest.lastNumber });
        // try_emplace keeps the first entry for a number, so if two sheets list the same one, the
        // sheet the user gave wins, being first in the series.
        for (const ManifestPicture &picture : manifest.pictures)
            listed.try_emplace(picture.number, Listed { int(s), picture });
    }
    int lowest = INT_MAX;
    int highest = 0;
    for (const NumberRange &range : std::as_const(held)) {
        lowest = std::min(lowest, range.first);
        highest = std::max(highest, range.last);
    }
    const auto isHeld = [&](int number) {
        return std::any_of(held.begin(), held.end(), [&](const NumberRange &range) {
            return number >= range.first && number <= range.last;
        });
    };

    // Only the series' own span is walked, however wide a range asked for.
    QSet<int> picked;
    QList<int> notHeld;
    QList<int> unlisted;
    QList<NumberRange> outside;
    // With a span of 1 to 40, "38-45" puts 41-45 into outside and walks 38 to 40. A range wholly
    // beyond the span, such as "50-60", goes into outside unchanged and the loop does not run.
    for (const NumberRange &range : wanted) {
        if (range.first < lowest)
            outside.append({ range.first, std::min(range.last, lowest - 1) });
        if (range.last > highest)
            outside.append({ std::max(range.first, highest + 1), range.last });
        for (int number = std::max(range.first, lowest); number <= std::min(range.last, highest);
             ++number) {
            // Three outcomes: an entry exists and is picked; a sheet's range covers the number but
            // has no entry for it, which becomes a problem line; or the number falls in a gap
            // between sheets, which ends the run.
            if (listed.count(number) > 0)
                picked.insert(number);
            else if (isHeld(number))
                unlisted.append(number);
            else
                notHeld.append(number);
        }
    }
    // A single number that no sheet holds refuses the whole request, before the disk is checked or
    // a file copied.
    if (!outside.isEmpty() || !notHeld.isEmpty()) {
        QStringList parts;
        for (const NumberRange &range : std::as_const(outside))
            parts.append(range.first == range.last
                    ? QString::number(range.first)
                    : QStringLiteral("%1-%2").arg(range.first).arg(range.last));
        if (!notHeld.isEmpty())
            parts.append(numberRangesText(notHeld));
        throw CliUsageError(QStringLiteral("No sheet of the series of %1 holds %2")
                                .arg(terminalName(sheet), parts.join(QStringLiteral(", "))));
    }

    // The pictures picked, checked against the disk as --verify checks them.
    QList<int> order(picked.begin(), picked.end());
    std::sort(order.begin(), order.end());
    QList<SheetInput> inputs;
    for (const SeriesSheet &seriesSheet : series) {
        // Each sheet gets an input, even one without picks, so that positions here match those in
        // series; entry.sheet below and the loop over the report depend on that. The copied
        // manifest keeps its other fields and loses only its pictures.
        SheetManifest only = seriesSheet.manifest;
        only.pictures.clear();
        inputs.append({ seriesSheet.path, only, QString() });
    }
    for (const int number : std::as_const(order)) {
        const Listed &entry = listed.at(number);
        inputs[entry.sheet].manifest->pictures.append(entry.picture);
    }
    QStringList sheetFiles;
    for (const SeriesSheet &seriesSheet : series)
        sheetFiles.append(absoluteClean(seriesSheet.path));
    const VerifyReport report = verifySheets(inputs, sheetFiles, RealDisk(QString(), QString()));

    Picks picks;
    // Keyed by number, so the result comes out in number order even when the given sheet is not
    // the first of its series.
    std::map<int, PickedPicture> found;
    for (qsizetype s = 0; s < report.sheets.size(); ++s) {
        const QDir folder(QFileInfo(series.at(s).path).absolutePath());
        for (const PictureCheck &check : report.sheets.at(s).pictures) {
            const ManifestPicture &picture = listed.at(check.number).picture;
            // A relative path is resolved against the folder of the sheet that lists it, not the
            // working directory; an absolute one stays as it is.
            const QString path = QDir::cleanPath(folder.absoluteFilePath(check.path));
            QString problem;
            switch (check.status) {
            case PictureStatus::Present:
                break;
            case PictureStatus::Changed:
                // With force the problem stays empty, so the changed file is taken below like one
                // that is present.
                if (!force)
                    problem = QStringLiteral("changed (%1) since the sheet was made, left out "
                                             "(--force takes it)")
                                  .arg(checkDifferences(check).join(QStringLiteral(", ")));
                break;
            case PictureStatus::Missing:
            // A moved picture is left out just as a missing one is, and reported with the same
            // word.
            case PictureStatus::Moved:
                problem = QStringLiteral("missing");
                break;
            case PictureStatus::Unreadable:
            case PictureStatus::Refused:
                problem = statusName(check.status) + QStringLiteral(": ") + terminalName(check.reason);
                break;
            }
            if (!problem.isEmpty())
                picks.problems.append(pickedLine(series.at(s), picture, problem));
            else
                found.emplace(check.number, PickedPicture { check.number, path });
        }
    }
    if (!unlisted.isEmpty())
        picks.problems.append(
            QStringLiteral("%1 lists no picture numbered %2")
                .arg(terminalName(QFileInfo(sheet).fileName()), numberRangesText(unlisted)));
    for (const auto &[number, picture] : found)
        picks.pictures.append(picture);
    return picks;
}

namespace {

// The destination of each copy: the picture's own name, made unique within the run and against
// the folder's files of other content; nothing when the folder holds the same bytes already.
std::optional<QString> copyTarget(
    const QString &folder, const QString &source, QSet<QString> &taken)
{
    const QFileInfo info(source);
    // Only the last extension is split off, so a second "a.tar.gz" becomes "a.tar-2.gz".
    const QString stem = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? info.fileName() : QStringLiteral("%1-%2%3").arg(stem).arg(n).arg(suffix);
        // Names are compared without regard to case, so "IMG.jpg" and "img.jpg" do not meet in one
        // file on a file system that ignores case.
        if (taken.contains(name.toCaseFolded()))
            continue;
        const QString target = QDir(folder).filePath(name);
        const QFileInfo existing(target);
        // exists() follows links and is false for a broken one, so the link test is needed to keep
        // such a name from looking free.
        if (existing.exists() || existing.isSymLink()) {
            // The sizes are compared first, so both files are hashed only when they could be
            // equal.
            if (existing.isFile() && !existing.isSymLink() && existing.size() == info.size()
                && contentHashOfFile(target) == contentHashOfFile(source)) {
                // The name is claimed although nothing is copied: a later pick with the same file
                // name goes on to "-2", even if its bytes are the same.
                taken.insert(name.toCaseFolded());
                return std::nullopt;
            }
            continue;
        }
        taken.insert(name.toCaseFolded());
        return target;
    }
}

} // namespace

// The sheet must be the first entry of options.pictures, as first() needs a list that is not
// empty.
int runPick(const CliOptions &options)
{
    const Picks picks = resolvePicks(options.pictures.first(), options.pick, options.force);
    QTextStream err(ownMessages());
    for (const QString &problem : picks.problems)
        err << withProgramPrefix(problem) << '\n';
    // The status depends on the problems alone; pictures already in the folder do not change it.
    const int status = picks.problems.isEmpty() ? ExitWritten : ExitWrittenWithUnreadable;
    if (options.pickCopyTo.isEmpty()) {
        // Names as they are, a line each, for a script to read.
        QFile out;
        if (!out.open(ownOutput(), QIODevice::WriteOnly))
            throw UserError(QStringLiteral("Cannot write to standard output"));
        // encodeName gives the bytes the file system uses, without the terminalName treatment that
        // messages get, so a line can be used as a path.
        for (const PickedPicture &picture : picks.pictures)
            out.write(QFile::encodeName(picture.path) + '\n');
        return status;
    }
    const QFileInfo folder(options.pickCopyTo);
    // The folder is not created here, so a mistyped name is an error. Problems have been reported
    // by this point, even if the run then ends.
    if (!folder.isDir())
        throw UserError(QStringLiteral("The folder for --copy-to does not exist: %1")
                            .arg(QDir::toNativeSeparators(options.pickCopyTo)));
    // Shared by all the copies, so that two picks with the same file name get different targets.
    QSet<QString> taken;
    int copied = 0;
    int already = 0;
    for (const PickedPicture &picture : picks.pictures) {
        const std::optional<QString> target = copyTarget(options.pickCopyTo, picture.path, taken);
        if (!target) {
            ++already;
            continue;
        }
        // A link at the name is replaced, never written through to a file elsewhere.
        writeFileCopyAtomically(*target, picture.path, std::nullopt, LinkAtTarget::Replace);
        ++copied;
    }
    // --quiet drops only this summary; the problem lines above are written regardless.
    if (!options.quiet) {
        const QString folderName = terminalName(QDir::toNativeSeparators(options.pickCopyTo));
        // The singular is for exactly one, so a run that found everything in place says "0
        // pictures copied to" and then how many were already there.
        QString summary = copied == 1
            ? QStringLiteral("1 picture copied to %1").arg(folderName)
            : QStringLiteral("%1 pictures copied to %2").arg(copied).arg(folderName);
        if (already > 0)
            summary += QStringLiteral(", %1 already there").arg(already);
        err << withProgramPrefix(summary) << '\n';
    }
    return status;
}
