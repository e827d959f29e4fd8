/*
 * Converts file names between the bytes the file system holds and a QString that loses none of
 * them, and finds the names Qt's listing passes over. fileNameFromBytes turns each byte outside
 * valid UTF-8 into one lone surrogate and fileNameBytes turns it back, so a name can travel as a
 * QString and still reach stat or opendir with its exact bytes. undecodableEntries reads a folder
 * through POSIX calls, decodes each name this way and keeps those in which such a surrogate turned
 * up.
 */
#include "collect/localfilenames.h"

#include "collect/extensionfilter.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace {

// Bytes 0x80 to 0xFF map to U+DC80 to U+DCFF. Valid UTF-8 never decodes to a surrogate, so a kept
// byte cannot be taken for a real character.
constexpr char16_t FirstKeptByte = 0xDC80;

bool isKeptByte(QChar c)
{
    return c.unicode() >= FirstKeptByte && c.unicode() <= 0xDCFF;
}

// Length of the valid UTF-8 sequence at data[i], or 0 when there is none.
int validSequenceLength(const unsigned char *data, qsizetype size, qsizetype i)
{
    const unsigned char lead = data[i];
    if (lead < 0x80)
        return 1;
    int length = 0;
    unsigned char low = 0x80, high = 0xBF; // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // overlong
        if (lead == 0xED)
            high = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90; // overlong
        if (lead == 0xF4)
            high = 0x8F; // past U+10FFFF
    } else {
        return 0;
    }
    // The length is tested first, so a sequence cut off by the end is never read past it: E5 86 at
    // the end needs 3 bytes, has 2, and gives 0.
    if (i + length > size || data[i + 1] < low || data[i + 1] > high)
        return 0;
    for (int k = 2; k < length; ++k)
        if (data[i + k] < 0x80 || data[i + k] > 0xBF)
            return 0;
    return length;
}

} // namespace

QString fileNameFromBytes(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    QString name;
    qsizetype start = 0; // of the valid run not yet converted
    qsizetype i = 0;
    while (i < bytes.size()) {
        const int length = validSequenceLength(data, bytes.size(), i);
        if (length > 0) {
            i += length;
            continue;
        }
        name += QString::fromUtf8(bytes.constData() + start, i - start);
        name += QChar(char16_t(FirstKeptByte + (data[i] - 0x80)));
        // Only the one bad byte is consumed. In "b\xE9.jpg" the E9 needs a continuation byte but
        // meets '.', so it becomes U+DCE9 and ".jpg" is converted as usual.
        start = ++i;
    }
    name += QString::fromUtf8(bytes.constData() + start, bytes.size() - start);
    return name;
}

QByteArray fileNameBytes(const QString &name)
{
    QByteArray bytes;
    qsizetype start = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (!isKeptByte(name.at(i)))
            continue;
        bytes += QStringView(name).mid(start, i - start).toUtf8();
        bytes += char(name.at(i).unicode() - FirstKeptByte + 0x80);
        start = i + 1;
    }
    bytes += QStringView(name).mid(start).toUtf8();
    return bytes;
}

bool hasUndecodableBytes(const QString &name)
{
    return std::any_of(name.begin(), name.end(), isKeptByte);
}

QString shownFileName(const QString &name)
{
    QString shown;
    for (const QChar c : name) {
        if (isKeptByte(c))
            shown += QStringLiteral("\\x")
                + QString::number(c.unicode() - FirstKeptByte + 0x80, 16).toUpper();
        else
            shown += c;
    }
    return shown;
}

bool fileNameExists(const QString &name)
{
    struct stat info;
    return ::stat(fileNameBytes(name).constData(), &info) == 0;
}

QStringList undecodableEntries(
    const QString &folder, const QString &lowerCaseFilter, bool includeSubFolders)
{
    QStringList found;
    const std::unique_ptr<DIR, int (*)(DIR *)> dir(
        ::opendir(fileNameBytes(folder).constData()), &::closedir);
    if (!dir)
        return found;
    while (const dirent *entry = ::readdir(dir.get())) {
        const QByteArray bytes(entry->d_name);
        if (bytes.startsWith('.'))
            continue;
        const QString name = fileNameFromBytes(bytes);
        if (!hasUndecodableBytes(name))
            continue;
        struct stat info;
        // Flags of 0 follow links: a link to a folder counts as a folder, and a dangling one fails
        // here and is passed over.
        if (::fstatat(::dirfd(dir.get()), entry->d_name, &info, 0) != 0)
            continue;
        if (S_ISDIR(info.st_mode)
                ? includeSubFolders
                : S_ISREG(info.st_mode) && extensionInFilter(name.toLower(), lowerCaseFilter))
            found.append(name);
    }
    // readdir promises no order, so sorting keeps the result the same from run to run.
    std::sort(found.begin(), found.end());
    return found;
}
