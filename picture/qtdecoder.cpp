#include "picture/qtdecoder.h"

#include "picture/magickdecoder.h"
#include "picture/readerror.h"
#include "platform/usererror.h"

#include <QColorSpace>
#include <QImageReader>

#include <mutex>

namespace {

// Qt refuses pictures over 128 MB decoded by default. The limit is raised once, for the whole
// process, to what MaxPicturePixels needs at four bytes a pixel; the size check before each
// read is what keeps to the pixel limit itself.
void raiseQtAllocationLimit()
{
    static std::once_flag once;
    std::call_once(once, [] {
        constexpr qint64 MiB = 1024 * 1024;
        QImageReader::setAllocationLimit(int((MaxPicturePixels * 4 + MiB - 1) / MiB));
    });
}

QByteArray qtFormat(const FamilyDecoder &row, const QString &path)
{
    const QByteArray format(row.qtFormat);
    return format.isEmpty() ? extensionOf(path).mid(1).toLower().toLatin1() : format;
}

void openReader(QImageReader &reader, const QString &path, const QByteArray &format)
{
    raiseQtAllocationLimit();
    reader.setFileName(path);
    reader.setFormat(format);
    reader.setAutoDetectImageFormat(false);
}

QString qtReason(const QImageReader &reader)
{
    switch (reader.error()) {
    case QImageReader::InvalidDataError:
    case QImageReader::UnsupportedFormatError:
        return QStringLiteral("damaged or not a %1 picture")
            .arg(QString::fromLatin1(reader.format()).toUpper());
    default:
        return reader.errorString();
    }
}

// Reads the current image of the reader after checking its size from the header.
QImage readChecked(QImageReader &reader, const QString &path)
{
    const QSize size = reader.size();
    if (size.isValid())
        checkPictureSize(path, size.width(), size.height());
    QImage image = reader.read();
    if (image.isNull())
        throw readError(path, qtReason(reader));
    return image;
}

QImage readIcon(const QString &path)
{
    QImageReader reader;
    openReader(reader, path, "ico");
    QImage best = readChecked(reader, path);
    for (int i = 1; i < reader.imageCount() && reader.jumpToImage(i); ++i) {
        const QImage image = readChecked(reader, path);
        if (qint64(image.width()) * image.height() > qint64(best.width()) * best.height())
            best = image;
    }
    return best;
}

bool isFax(const QString &path)
{
    return extensionOf(path).compare(QLatin1String(".fax"), Qt::CaseInsensitive) == 0;
}

} // namespace

PictureHeader qtPictureHeader(const QString &path, const FamilyDecoder &row, bool upright)
{
    QImageReader reader;
    openReader(reader, path, qtFormat(row, path));
    const QSize size = reader.size();
    if (size.isValid()) {
        checkPictureSize(path, size.width(), size.height());
        return { size };
    }
    // No size in the header that Qt can give: decoding tells the size or the reason.
    return { row.open(path, upright).image.size() };
}

OpenedPicture openWithQt(const QString &path, const FamilyDecoder &row, bool)
{
    QImageReader reader;
    openReader(reader, path, qtFormat(row, path));
    OpenedPicture opened;
    opened.image = readChecked(reader, path);
    opened.size = opened.image.size();
    opened.iccProfile = opened.image.colorSpace().iccProfile();
    return opened;
}

OpenedPicture openTiff(const QString &path, const FamilyDecoder &row, bool upright)
{
    if (!isFax(path))
        return openWithQt(path, row, upright);
    try {
        return openWithQt(path, row, upright);
    } catch (const UserError &) {
        OpenedPicture opened;
        opened.image = decodeWithMagick(path, row.family);
        opened.size = opened.image.size();
        return opened;
    }
}

PictureHeader iconHeader(const QString &path, const FamilyDecoder &, bool)
{
    return { readIcon(path).size() };
}

OpenedPicture openIcon(const QString &path, const FamilyDecoder &, bool)
{
    OpenedPicture opened;
    opened.image = readIcon(path);
    opened.size = opened.image.size();
    return opened;
}
