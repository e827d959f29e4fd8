/*
 * Gives --verify and --pick their view of the disk and of the sheets. RealDisk answers questions
 * about picture files, from size and time to content hashes worked out in parallel, while
 * readSheet turns one sheet file into its manifest or an error text. Failures come back as values,
 * a nullopt, a false or an error string, so one bad file does not end a run over many. The
 * remaining functions put paths and check results into the form the callers print.
 */
#include "cli/clisheetdisk.h"

#include "collect/folderwalker.h"
#include "collect/localfilenames.h"
#include "output/sheetmanifest.h"
#include "picture/contenthash.h"
#include "picture/ownsheet.h"
#include "platform/usererror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentMap>

#include <utility>

namespace {

struct HashResult
{
    std::optional<quint64> hash;
    QString error;
};

} // namespace

RealDisk::RealDisk(QString root, QString extensions)
    : m_root(std::move(root))
    , m_extensions(std::move(extensions))
{
}

std::optional<DiskFile> RealDisk::file(const QString &path) const
{
    const QFileInfo info(path);
    // A folder counts as no file here, just as a missing path does.
    if (!info.isFile())
        return std::nullopt;
    return DiskFile { info.size(), info.lastModified().toUTC() };
}

QStringList RealDisk::picturesUnderRoot() const
{
    if (m_root.isEmpty())
        return {};
    QStringList files = listFiles({ m_root, scanFilterFor(m_extensions), true, true });
    // Brought to the clean form that absoluteClean gives too.
    for (QString &file : files)
        file = QDir::cleanPath(file);
    return files;
}

QList<std::optional<quint64>> RealDisk::hashes(const QStringList &paths, QStringList *errors) const
{
    // Read in blocks, never whole, so a large file costs no more memory than a small one.
    const QList<HashResult> results =
        QtConcurrent::blockingMapped<QList<HashResult>>(paths, [](const QString &path) {
            // Caught inside the worker, so that one unreadable file costs its own hash and not the
            // whole batch.
            try {
                return HashResult { contentHashOfFile(path), QString() };
            } catch (const UserError &error) {
                return HashResult { std::nullopt, error.text() };
            }
        });
    QList<std::optional<quint64>> hashes;
    hashes.reserve(results.size());
    // blockingMapped keeps the order of its input, so entry i belongs to paths[i]. errors gets an
    // entry for each path as well, empty where the hash succeeded, which keeps the two lists in
    // step.
    for (const HashResult &result : results) {
        hashes.append(result.hash);
        if (errors)
            errors->append(result.error);
    }
    return hashes;
}

bool RealDisk::isOwnSheet(const QString &path) const
{
    QFile file(path);
    // The :: picks the free function that judges bytes; the bare name would find this method. A
    // file that cannot be opened counts as no sheet of the program's own.
    return file.open(QIODevice::ReadOnly) && ::isOwnSheet(file.read(OwnSheetHeadBytes));
}

QString absoluteClean(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

SheetInput readSheet(const QString &sheet)
{
    SheetInput input;
    input.sheet = sheet;
    const QFileInfo info(sheet);
    // A missing file passes this test and gets its reason from open() below.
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
    // An empty file cannot be mapped; it goes to readAll(), as does one whose mapping fails. With
    // a mapping, bytes only borrows the memory, which is gone once file is destroyed, so bytes
    // must not leave this function.
    uchar *mapped = size > 0 ? file.map(0, size) : nullptr;
    const QByteArray bytes = mapped
        ? QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), qsizetype(size))
        : file.readAll();
    // A PDF carries a manifest a sheet, all relative to the one file: checked as one list.
    if (const std::optional<QList<SheetManifest>> manifests = readManifests(bytes, &input.error)) {
        // The first manifest supplies all fields but two: the pictures of the later ones are
        // appended in order, and lastNumber comes from the last.
        SheetManifest whole = manifests->first();
        for (qsizetype i = 1; i < manifests->size(); ++i)
            whole.pictures += manifests->at(i).pictures;
        whole.lastNumber = manifests->last().lastNumber;
        input.manifest = whole;
    }
    return input;
}

QString terminalName(const QString &text)
{
    QString shown;
    for (const QChar c : shownFileName(text)) {
        const char16_t u = c.unicode();
        // Covers the C0 controls, DEL and the C1 controls: an escape character becomes \x1B and a
        // bell \x07, padded to two digits.
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f))
            shown += QStringLiteral("\\x")
                + QString::number(uint(u), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

QStringList checkDifferences(const PictureCheck &check)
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
