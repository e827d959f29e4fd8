#include "cli/cliverify.h"

#include "cli/clioptions.h"
#include "cli/clirun.h"
#include "cli/clistandarderror.h"
#include "collect/folderwalker.h"
#include "collect/localfilenames.h"
#include "output/manifestcheck.h"
#include "output/sheetmanifest.h"
#include "picture/contenthash.h"
#include "picture/ownsheet.h"
#include "platform/usererror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <QtConcurrent/QtConcurrentMap>

#include <utility>

namespace {

struct HashResult
{
    std::optional<quint64> hash;
    QString error;
};

// The disk as it is, with the check's hashing spread over the cores.
class RealDisk : public DiskView
{
public:
    RealDisk(QString root, QString extensions)
        : m_root(std::move(root))
        , m_extensions(std::move(extensions))
    {
    }

    std::optional<DiskFile> file(const QString &path) const override
    {
        const QFileInfo info(path);
        if (!info.isFile())
            return std::nullopt;
        return DiskFile { info.size(), info.lastModified().toUTC() };
    }

    QStringList picturesUnderRoot() const override
    {
        QStringList files = listFiles({ m_root, scanFilterFor(m_extensions), true, true });
        for (QString &file : files)
            file = QDir::cleanPath(file);
        return files;
    }

    QList<std::optional<quint64>> hashes(
        const QStringList &paths, QStringList *errors) const override
    {
        // Read in blocks, never whole, so a large file costs no more memory than a small one.
        const QList<HashResult> results =
            QtConcurrent::blockingMapped<QList<HashResult>>(paths, [](const QString &path) {
                try {
                    return HashResult { contentHashOfFile(path), QString() };
                } catch (const UserError &error) {
                    return HashResult { std::nullopt, error.text() };
                }
            });
        QList<std::optional<quint64>> hashes;
        hashes.reserve(results.size());
        for (const HashResult &result : results) {
            hashes.append(result.hash);
            if (errors)
                errors->append(result.error);
        }
        return hashes;
    }

    bool isOwnSheet(const QString &path) const override
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) && ::isOwnSheet(file.read(OwnSheetHeadBytes));
    }

private:
    QString m_root;
    QString m_extensions;
};

QString absoluteClean(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The manifest of one sheet, or why there is none. The file is mapped, not read: a sheet may
// be large and its manifest is near its start.
SheetInput readSheet(const QString &sheet)
{
    SheetInput input;
    input.sheet = sheet;
    const QFileInfo info(sheet);
    if (info.exists() && !info.isFile()) {
        input.error = QStringLiteral("It is not a file");
        return input;
    }
    QFile file(sheet);
    if (!file.open(QIODevice::ReadOnly)) {
        input.error = file.errorString();
        return input;
    }
    const qint64 size = file.size();
    uchar *mapped = size > 0 ? file.map(0, size) : nullptr;
    const QByteArray bytes = mapped
        ? QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), qsizetype(size))
        : file.readAll();
    // A PDF carries a manifest a sheet, all relative to the one file: checked as one list.
    if (const std::optional<QList<SheetManifest>> manifests = readManifests(bytes, &input.error)) {
        SheetManifest whole = manifests->first();
        for (qsizetype i = 1; i < manifests->size(); ++i)
            whole.pictures += manifests->at(i).pictures;
        whole.lastNumber = manifests->last().lastNumber;
        input.manifest = whole;
    }
    return input;
}

// A name as the terminal may show it: bytes that are not UTF-8 and control characters (which
// could move the cursor or recolour the screen) written as \xNN.
QString safe(const QString &text)
{
    QString shown;
    for (const QChar c : shownFileName(text)) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f))
            shown += QStringLiteral("\\x")
                + QString::number(uint(u), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

QStringList differences(const PictureCheck &check)
{
    QStringList fields;
    if (check.sizeDiffers)
        fields.append(QStringLiteral("size"));
    if (check.timeDiffers)
        fields.append(QStringLiteral("time"));
    if (check.hashDiffers)
        fields.append(QStringLiteral("hash"));
    return fields;
}

// A path under the root as the user named the root.
QString shownUnderRoot(const QString &file, const QString &root, const QString &rootGiven)
{
    return QDir::cleanPath(QDir(rootGiven).filePath(QDir(root).relativeFilePath(file)));
}

QString pictureLine(const QString &sheet, const PictureCheck &check)
{
    QString line = QStringLiteral("%1 #%2 %3: %4")
                       .arg(safe(sheet))
                       .arg(check.number)
                       .arg(safe(check.path), statusName(check.status));
    switch (check.status) {
    case PictureStatus::Changed:
        return line + QStringLiteral(" (%1)").arg(differences(check).join(QStringLiteral(", ")));
    case PictureStatus::Moved:
        return line + QStringLiteral(" to %1").arg(safe(check.movedTo));
    case PictureStatus::Unreadable:
    case PictureStatus::Refused:
        return line + QStringLiteral(" (%1)").arg(safe(check.reason));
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
    if (counts.unreadable > 0)
        line += QStringLiteral(", %1 unreadable").arg(counts.unreadable);
    if (counts.refused > 0)
        line += QStringLiteral(", %1 refused").arg(counts.refused);
    return line;
}

void printText(const VerifyReport &report, const QString &root, const QString &rootGiven)
{
    QTextStream out(ownOutput());
    for (const SheetCheck &sheet : report.sheets)
        for (const PictureCheck &check : sheet.pictures)
            if (check.status != PictureStatus::Present)
                out << pictureLine(sheet.sheet, check) << '\n';
    for (const QString &file : report.unlisted)
        out << safe(shownUnderRoot(file, root, rootGiven)) << ": not on any sheet\n";
    out << summaryLine(report.counts) << '\n';
}

QJsonObject pictureObject(const PictureCheck &check)
{
    QJsonObject object { { QStringLiteral("number"), check.number },
        { QStringLiteral("path"), check.path },
        { QStringLiteral("status"), statusName(check.status) } };
    if (check.status == PictureStatus::Changed)
        object.insert(QStringLiteral("differs"), QJsonArray::fromStringList(differences(check)));
    if (check.status == PictureStatus::Moved)
        object.insert(QStringLiteral("movedTo"), check.movedTo);
    if (!check.reason.isEmpty())
        object.insert(QStringLiteral("reason"), check.reason);
    return object;
}

void printJson(const VerifyReport &report, const QString &root, const QString &rootGiven)
{
    QJsonArray sheets;
    for (const SheetCheck &sheet : report.sheets) {
        QJsonObject object { { QStringLiteral("sheet"), sheet.sheet } };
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
        sheets.append(readSheet(sheet));
        sheetFiles.append(absoluteClean(sheet));
        if (!sheets.last().manifest)
            err << withProgramPrefix(
                QStringLiteral("Cannot verify %1: %2").arg(safe(sheet), safe(sheets.last().error)))
                << '\n';
    }
    const QString rootGiven = options.verifyRoot.isEmpty()
        ? QFileInfo(options.pictures.first()).path()
        : options.verifyRoot;
    if (!options.verifyRoot.isEmpty() && !QFileInfo(rootGiven).isDir()) {
        err << withProgramPrefix(
            QStringLiteral("The folder for --root does not exist: %1").arg(safe(rootGiven)))
            << '\n';
        return ExitFailed;
    }
    const QString root = absoluteClean(rootGiven);
    const RealDisk disk(root, options.extensions);
    const VerifyReport report = verifySheets(sheets, sheetFiles, disk);
    if (options.json)
        printJson(report, root, rootGiven);
    else
        printText(report, root, rootGiven);
    return report.allMatch() ? ExitWritten : ExitFailed;
}
