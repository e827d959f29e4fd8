/*
 * Opens a JPEG file either whole, for decoding later, or only far enough to learn its size. Both
 * paths load bytes through readFile and leave parsing to readJpegHeader. The full path also hashes
 * the bytes and hands them to a source that decodes from memory.
 */
#include "picture/jpegpicture.h"

#include "picture/contenthash.h"
#include "picture/jpegcodec.h"
#include "picture/readerror.h"
#include "platform/usererror.h"

#include <QFile>

namespace {

// A negative maxSize reads to the end; otherwise a result shorter than maxSize means the file
// ended first.
QByteArray readFile(const QString &path, qint64 maxSize = -1)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw readError(path, file.errorString());
    QByteArray data = maxSize < 0 ? file.readAll() : file.read(maxSize);
    // A failed read just returns fewer bytes, so without this check it would pass for a short
    // file.
    if (file.error() != QFileDevice::NoError)
        throw readError(path, file.errorString());
    return data;
}

class JpegSource : public PictureSource
{
public:
    JpegSource(QString path, QByteArray data, QByteArray iccProfile)
        : m_path(std::move(path))
        , m_data(std::move(data))
        , m_iccProfile(std::move(iccProfile))
    {
    }

    QImage decode(const DecodeRequest &request) const override
    {
        return decodeJpeg(m_path, m_data, request.denominator, m_iccProfile, request.damage);
    }

private:
    QString m_path;
    QByteArray m_data;
    QByteArray m_iccProfile;
};

} // namespace

OpenedPicture openJpegPicture(const QString &path)
{
    OpenedPicture opened;
    opened.jpegData = readFile(path);
    opened.contentHash = contentHash(opened.jpegData);
    const JpegHeader header = readJpegHeader(path, opened.jpegData);
    opened.size = header.size;
    // QByteArray shares its data, so the source and jpegData hold one buffer.
    opened.source = std::make_shared<JpegSource>(path, opened.jpegData, header.iccProfile);
    return opened;
}

PictureHeader jpegPictureHeader(const QString &path)
{
    // The markers before the first scan sit at the start; only a file with unusually large
    // metadata needs reading in full.
    constexpr qint64 HeadBytes = 256 * 1024;
    PictureHeader header;
    header.jpegHead = readFile(path, HeadBytes);
    // The whole file is here, 100,000 bytes for instance, so a parse failure is final; exactly
    // 262,144 bytes goes on below.
    if (header.jpegHead.size() < HeadBytes) {
        header.size = readJpegHeader(path, header.jpegHead).size;
        return header;
    }
    try {
        header.size = readJpegHeader(path, header.jpegHead).size;
    } catch (const UserError &) {
        header.jpegHead = readFile(path);
        header.size = readJpegHeader(path, header.jpegHead).size;
    }
    return header;
}
