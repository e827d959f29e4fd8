#include "picture/emfdecoder.h"

#include "picture/bytereader.h"
#include "picture/magickdecoder.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include <emf2svg.h>
#include <memory>
#include <mutex>

namespace {

// Both metafile kinds share one family: the header, not the extension, tells them apart.
bool isEnhanced(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && isEnhancedMetafile(file.read(44));
}

constexpr quint32 HeaderRecord = 1;
constexpr quint32 Signature = 0x464D4520; // " EMF"
constexpr qint64 HeaderBytes = 88;

// Whether count bytes at offset lie inside the header record. An offset of 0 means "none".
bool insideRecord(quint32 offset, qint64 count, quint32 recordSize)
{
    return offset == 0
        ? count == 0
        : offset >= HeaderBytes && offset < recordSize && offset + count <= qint64(recordSize);
}

// Whether a 0 character ends the text at the reader's place before the file does.
bool endedInside(ByteReader &in)
{
    while (const auto character = in.u16le()) {
        if (*character == 0)
            return true;
    }
    return false;
}

// The description holds two names, each ended by a 0 character. The converter looks for the
// first one's end without a limit, then reads the full description length again from the
// second name on (without a limit, up to its 0, when the length is 0), so every read must end
// inside the file.
bool secondNameInside(ByteReader in, quint32 offset, quint32 length)
{
    if (!in.seek(offset) || !endedInside(in))
        return false;
    return length == 0 ? endedInside(in) : in.skip(qint64(length) * 2);
}

// The converter trusts the header's description and pixel format offsets and reads the file
// wherever they point, so both must lie inside the header record before it sees the file.
void checkHeaderParts(ByteReader &in, quint32 recordSize, const QString &path)
{
    const QString damaged = QStringLiteral("damaged enhanced metafile header");
    if (!in.seek(60))
        throw readError(path, damaged);
    const auto descriptionLength = in.u32le(); // UTF-16 characters
    const auto descriptionOffset = in.u32le();
    if (!descriptionOffset
        || !insideRecord(*descriptionOffset, qint64(*descriptionLength) * 2, recordSize))
        throw readError(path, damaged);
    if (*descriptionOffset != 0 && !secondNameInside(in, *descriptionOffset, *descriptionLength))
        throw readError(path, damaged);
    // The pixel format fields follow the basic header only where a description does not.
    const qint64 headerEnd =
        *descriptionOffset != 0 ? qMin(*descriptionOffset, recordSize) : recordSize;
    if (headerEnd < HeaderBytes + 12 || !in.seek(HeaderBytes))
        return;
    const auto pixelFormatLength = in.u32le();
    const auto pixelFormatOffset = in.u32le();
    if (!pixelFormatOffset || !insideRecord(*pixelFormatOffset, *pixelFormatLength, recordSize))
        throw readError(path, damaged);
}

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
    checkHeaderParts(in, *recordSize, path);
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

QImage decodeMetafile(const QString &path)
{
    return isEnhanced(path) ? decodeEnhancedMetafile(path)
                            : decodeWithMagick(path, PictureFamily::Metafile);
}

QSize metafileSize(const QString &path)
{
    return isEnhanced(path) ? enhancedMetafileSize(path)
                            : magickPictureSize(path, PictureFamily::Metafile);
}
