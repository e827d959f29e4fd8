/*
 * Decodes a picture whole through Qt's image reader; a failed read becomes a UserError that
 * carries the path and the reader's reason.
 */
#include "platform/picture.h"

#include "platform/usererror.h"

#include <QDir>
#include <QImageReader>

// Placeholder until the decoders land.
Picture Picture::load(const QString &path)
{
    QImageReader reader(path);
    Picture picture;
    picture.m_path = path;
    picture.m_image = reader.read();
    if (picture.m_image.isNull())
        throw UserError(QStringLiteral("Cannot read %1: %2")
                            .arg(QDir::toNativeSeparators(path), reader.errorString()));
    picture.m_size = picture.m_image.size();
    return picture;
}

void Picture::setJpegScale(int denominator)
{
    m_denominator = denominator;
}

QImage Picture::toImage() const
{
    return m_image;
}

// Decodes all pixels just to learn the size, so it costs as much as Picture::load() and throws the
// same UserError.
QSize readPictureSize(const QString &path)
{
    const Picture picture = Picture::load(path);
    return { picture.width(), picture.height() };
}

QByteArray encodeJpeg(const QImage &, int)
{
    throw UserError(QStringLiteral("JPEG encoding is not available yet"));
}
