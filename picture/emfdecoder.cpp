#include "picture/emfdecoder.h"

#include "picture/bytereader.h"

#include <QPainter>
#include <QSvgRenderer>

#include <emf2svg.h>
#include <memory>
#include <mutex>

namespace {

constexpr quint32 HeaderRecord = 1;
constexpr quint32 Signature = 0x464D4520; // " EMF"
constexpr qint64 HeaderBytes = 88;

// The picture's size from the header's bounds, inclusive device pixels.
QSize readBounds(ByteReader &in, const QString &path)
{
    const auto type = in.u32le();
    const auto recordSize = in.u32le();
    const auto left = in.i32le();
    const auto top = in.i32le();
    const auto right = in.i32le();
    const auto bottom = in.i32le();
    if (!in.seek(40))
        throw readError(path, QStringLiteral("not an enhanced metafile"));
    const auto signature = in.u32le();
    if (!type || *type != HeaderRecord || !signature || *signature != Signature)
        throw readError(path, QStringLiteral("not an enhanced metafile"));
    if (!bottom || *recordSize < HeaderBytes - 8 || *recordSize > quint32(in.size()))
        throw readError(path, QStringLiteral("damaged enhanced metafile header"));
    // libemf2svg reads the description and the pixel format where these say, unchecked.
    in.seek(60);
    const auto descriptionChars = in.u32le();
    const auto descriptionOffset = in.u32le();
    // An offset without characters is read too, up to a terminating zero.
    if (!descriptionOffset
        || ((*descriptionChars || *descriptionOffset)
            && (!*descriptionChars || *descriptionOffset < HeaderBytes
                || *descriptionOffset + 2 * qint64(*descriptionChars) > *recordSize)))
        throw readError(path, QStringLiteral("damaged enhanced metafile header"));
    if (*recordSize >= HeaderBytes + 8 && in.seek(HeaderBytes)) {
        const auto pixelFormatBytes = in.u32le();
        const auto pixelFormatOffset = in.u32le();
        if (*pixelFormatBytes
            && (*pixelFormatOffset < HeaderBytes
                || qint64(*pixelFormatOffset) + *pixelFormatBytes > *recordSize))
            throw readError(path, QStringLiteral("damaged enhanced metafile header"));
    }
    const qint64 width = qint64(*right) - *left + 1;
    const qint64 height = qint64(*bottom) - *top + 1;
    if (width <= 0 || height <= 0)
        throw readError(path, QStringLiteral("empty enhanced metafile"));
    checkPictureSize(path, width, height);
    return QSize(int(width), int(height));
}

} // namespace

bool isEnhancedMetafile(const QByteArray &start)
{
    ByteReader in(reinterpret_cast<const uchar *>(start.constData()), start.size());
    const auto type = in.u32le();
    return type && *type == HeaderRecord && in.seek(40) && in.u32le() == Signature;
}

QSize enhancedMetafileSize(const QString &path)
{
    const WholeFile file(path);
    requireContent(file, path);
    ByteReader in = file.reader();
    return readBounds(in, path);
}

QImage decodeEnhancedMetafile(const QString &path)
{
    const WholeFile file(path);
    requireContent(file, path);
    ByteReader in = file.reader();
    const QSize size = readBounds(in, path);

    // The converter takes a writable buffer; it gets its own copy of the file.
    QByteArray contents(reinterpret_cast<const char *>(file.data()), file.size());
    generatorOptions options {};
    options.emfplus = true;
    options.svgDelimiter = true;
    char *svg = nullptr;
    size_t svgLength = 0;
    int converted = 0;
    {
        // The converter's thread safety is not documented, so one conversion runs at a time.
        static std::mutex converterLock;
        const std::lock_guard<std::mutex> guard(converterLock);
        converted = emf2svg(contents.data(), size_t(contents.size()), &svg, &svgLength, &options);
    }
    const std::unique_ptr<char, decltype(&free)> svgOwner(svg, &free);
    if (!converted || !svg || svgLength == 0)
        throw readError(path, QStringLiteral("damaged enhanced metafile"));

    QSvgRenderer renderer(QByteArray(svg, qsizetype(svgLength)));
    if (!renderer.isValid())
        throw readError(path, QStringLiteral("damaged enhanced metafile"));
    QImage image(size, QImage::Format_RGB888);
    if (image.isNull())
        throw readError(path, QStringLiteral("not enough memory"));
    image.fill(Qt::white);
    QPainter painter(&image);
    // The converter moves the bounds' corner to the origin and keeps device pixels as units.
    renderer.render(&painter, QRectF(QPointF(0, 0), renderer.viewBoxF().size()));
    painter.end();
    return image;
}
