#include "picture/picture.h"

#include "picture/colorprofile.h"
#include "picture/decoders.h"
#include "picture/jpegcodec.h"
#include "picture/orientation.h"
#include "picture/picturesource.h"
#include "picture/pngprofile.h"
#include "picture/readerror.h"
#include "picture/videodecoder.h"
#include "platform/usererror.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <optional>

namespace {

PictureFamily registeredFamily(const QString &path)
{
    const std::optional<PictureFamily> family = familyForPath(path);
    if (family)
        return *family;
    const QString extension = extensionOf(QFileInfo(path).fileName());
    if (extension.size() < 2)
        throw readError(
            path, QStringLiteral("no picture format is known for names without an extension"));
    throw readError(path,
        QStringLiteral("no picture format is registered for the extension \"%1\"").arg(extension));
}

// The same short reasons for every family, before any decoder sees the file.
void checkReadableFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw readError(path, QStringLiteral("file not found"));
    if (info.isDir())
        throw readError(path, QStringLiteral("it is a folder, not a file"));
    if (info.size() == 0)
        throw readError(path, QStringLiteral("the file is empty"));
}

// The whole picture on white, in 24 bits: transparent parts show the background they would
// have on the sheet.
QImage onWhite(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB888);
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    return flat.convertToFormat(QImage::Format_RGB888);
}

const FamilyDecoder &decoderFor(const QString &path)
{
    const FamilyDecoder *row = familyDecoder(registeredFamily(path));
    if (!row)
        throw readError(path, QStringLiteral("unsupported picture format"));
    return *row;
}

// The EXIF orientation of a family whose decoder leaves the turn to Picture.
int exifOrientation(OrientationFrom from, const QString &path, const QByteArray &jpegHead)
{
    switch (from) {
    case OrientationFrom::JpegExif:
        return jpegOrientation(jpegHead);
    case OrientationFrom::FileExif:
        return fileOrientation(path);
    case OrientationFrom::None:
    case OrientationFrom::Decoder:
        break;
    }
    return 1;
}

} // namespace

Picture Picture::load(const QString &path, Orientation orientation)
{
    checkReadableFile(path);
    const FamilyDecoder &row = decoderFor(path);
    const bool upright = orientation == Orientation::Upright;
    return fromOpened(path, row, row.open(path, upright), upright);
}

Picture Picture::loadVideoFrame(
    const QString &path, qint64 timeMs, bool accurate, Orientation orientation)
{
    checkReadableFile(path);
    const FamilyDecoder &row = decoderFor(path);
    if (row.family != PictureFamily::Video)
        throw readError(path, QStringLiteral("not a video clip"));
    const bool upright = orientation == Orientation::Upright;
    return fromOpened(path, row, openVideoFrame(path, upright, timeMs, accurate), upright);
}

Picture Picture::fromOpened(
    const QString &path, const FamilyDecoder &row, OpenedPicture opened, bool upright)
{
    if (!opened.source && opened.image.isNull())
        throw readError(path, QStringLiteral("the picture has no pixels"));
    Picture picture;
    picture.m_path = path;
    picture.m_kind = row.kind;
    picture.m_source = std::move(opened.source);
    picture.m_image = std::move(opened.image);
    picture.m_storedSize = opened.size;
    picture.m_contentHash = opened.contentHash;
    switch (row.profile) {
    case ProfileFrom::None:
    case ProfileFrom::JpegApp2: // applied by the decoder to each row as it is decoded
        break;
    case ProfileFrom::PngIccp:
        // Qt's reader also makes a colour space of the gAMA and cHRM chunks, which carry no
        // profile: such pictures are taken as sRGB, as they always were.
        picture.m_iccProfile = readPngIccProfile(path);
        break;
    case ProfileFrom::Decoder:
        picture.m_iccProfile = opened.iccProfile;
        break;
    }
    if (row.orientation == OrientationFrom::Decoder) {
        picture.m_orientation = opened.orientation;
        picture.m_size = opened.size;
    } else {
        if (upright)
            picture.m_orientation = exifOrientation(row.orientation, path, opened.jpegData);
        picture.m_size = orientedSize(opened.size, picture.m_orientation);
    }
    return picture;
}

void Picture::setJpegScale(int denominator)
{
    Q_ASSERT(denominator == 1 || denominator == 2 || denominator == 4 || denominator == 8);
    m_denominator = denominator >= 8 ? 8 : denominator >= 4 ? 4 : denominator >= 2 ? 2 : 1;
}

void Picture::setTargetSize(int width, int height)
{
    Q_ASSERT(width > 0 && height > 0);
    m_targetSize = QSize(width, height);
    if (m_kind == PictureKind::Jpeg)
        setJpegScale(jpegScaleFor(m_size, m_targetSize));
}

QImage Picture::toImage(QString *damage) const
{
    if (damage)
        damage->clear();
    // A deferred source is given the target as the picture is stored, before it is turned.
    QImage image = m_source
        ? m_source->decode({ m_orientation >= 5 ? m_targetSize.transposed() : m_targetSize,
            m_denominator, damage })
        : m_image;
    if (m_kind == PictureKind::Metafile || m_kind == PictureKind::Icon)
        image = onWhite(image);
    image = convertToSrgb(image, m_iccProfile);
    // The last step, on the pixels as they are used (a reduced JPEG stays reduced): the turn
    // only moves them.
    return applyOrientation(image, m_orientation);
}

QSize readPictureSize(const QString &path, Orientation orientation)
{
    checkReadableFile(path);
    const FamilyDecoder &row = decoderFor(path);
    const bool upright = orientation == Orientation::Upright;
    const PictureHeader header = row.header(path, upright);
    if (!upright || row.orientation == OrientationFrom::Decoder)
        return header.size;
    return orientedSize(header.size, exifOrientation(row.orientation, path, header.jpegHead));
}

int jpegScaleFor(QSize full, QSize target)
{
    Q_ASSERT(target.width() > 0 && target.height() > 0);
    const double ratio =
        std::min(double(full.width()) / target.width(), double(full.height()) / target.height());
    const int whole = int(ratio);
    if (whole >= 8)
        return 8;
    if (whole >= 4)
        return 4;
    if (whole >= 2)
        return 2;
    return 1;
}

QByteArray encodeJpeg(const QImage &image, int quality)
{
    if (image.isNull())
        throw UserError(QStringLiteral("Cannot write JPEG data: the picture is empty"));
    // libjpeg takes three 8-bit samples a pixel; a picture already in that format is passed
    // without a copy.
    return encodeJpegRgb888(onWhite(image), quality);
}

QByteArray encodePng(const QImage &image)
{
    if (image.isNull())
        throw UserError(QStringLiteral("Cannot write PNG data: the picture is empty"));
    QImage rgb = onWhite(image);
    // No colour chunk: the bytes depend on the pixels alone, as the JPEG's do.
    rgb.setColorSpace(QColorSpace());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(rgb))
        throw UserError(QStringLiteral("Cannot write PNG data: %1").arg(writer.errorString()));
    return bytes;
}
