#include "platform/magickdecoder.h"

#include "platform/readerror.h"

#include <QFile>
#include <QPainter>
#include <QStandardPaths>

#include <Magick++.h>
#include <mutex>

namespace {

// Input files beyond this are refused before they are read into memory: no picture of these
// formats within the pixel limit comes near it.
constexpr qint64 MaxMagickFileBytes = qint64(1) << 30;

void initializeMagick()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Magick::InitializeMagick(nullptr);
        // One picture's worth of pixels at GraphicsMagick's 8 bytes per pixel (16-bit RGBA).
        const MagickLib::magick_int64_t bytes = MaxPicturePixels * 8;
        MagickLib::SetMagickResourceLimit(MagickLib::PixelsResource, MaxPicturePixels);
        MagickLib::SetMagickResourceLimit(MagickLib::WidthResource, MaxPicturePixels);
        MagickLib::SetMagickResourceLimit(MagickLib::HeightResource, MaxPicturePixels);
        MagickLib::SetMagickResourceLimit(MagickLib::MemoryResource, bytes);
        MagickLib::SetMagickResourceLimit(MagickLib::MapResource, bytes);
        MagickLib::SetMagickResourceLimit(MagickLib::DiskResource, bytes);
    });
}

const char *coderFor(const QString &path, PictureFamily family)
{
    switch (family) {
    case PictureFamily::Targa:
        return "TGA";
    case PictureFamily::Pcx:
        return "PCX";
    case PictureFamily::Sgi:
        return "SGI"; // without it .rgb would be read as raw samples
    case PictureFamily::DrHaloCut:
        return "CUT";
    case PictureFamily::KodakPhotoCd:
        return "PCD";
    case PictureFamily::AliasWavefront:
        return "RLA";
    case PictureFamily::Metafile:
        return "WMF";
    case PictureFamily::Tiff:
        return "FAX"; // a .fax file that is no TIFF: raw Group 3 data
    case PictureFamily::EncapsulatedPostScript:
        return "EPS";
    default:
        throw readError(path, QStringLiteral("unsupported picture format"));
    }
}

// GraphicsMagick's messages end in the coder's source location, of no use to the user.
QString reasonOf(const std::exception &error)
{
    QString text = QString::fromLocal8Bit(error.what());
    if (text.startsWith(QLatin1String("Magick: ")))
        text.remove(0, 8);
    const qsizetype reported = text.indexOf(QLatin1String(" reported by"));
    if (reported > 0)
        text.truncate(reported);
    const qsizetype source = text.indexOf(QLatin1String(" ("));
    if (source > 0 && text.endsWith(QLatin1Char(')')))
        text.truncate(source);
    return text.trimmed().isEmpty() ? QStringLiteral("damaged file") : text.trimmed();
}

Magick::Blob readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw readError(path, file.errorString());
    if (file.size() == 0)
        throw readError(path, QStringLiteral("empty file"));
    if (file.size() > MaxMagickFileBytes)
        throw readError(path, QStringLiteral("file too large"));
    const QByteArray bytes = file.readAll();
    if (bytes.size() != file.size())
        throw readError(path, file.errorString());
    return Magick::Blob(bytes.constData(), size_t(bytes.size()));
}

// Sets up an image to read the family's format, as PCD's base picture where it has several.
void prepare(Magick::Image &image, const QString &path, PictureFamily family)
{
    image.quiet(true); // warnings (a truncated file read in part) keep what was decoded
    image.magick(coderFor(path, family));
    if (family == PictureFamily::KodakPhotoCd)
        image.size(Magick::Geometry(768, 512)); // the coder picks its resolution by this size
    if (family == PictureFamily::EncapsulatedPostScript
        && QStandardPaths::findExecutable(QStringLiteral("gs")).isEmpty())
        throw readError(path, QStringLiteral("Encapsulated PostScript needs Ghostscript"));
}

QSize pingedSize(Magick::Image &image, const Magick::Blob &blob, const QString &path)
{
    try {
        image.ping(blob);
    } catch (const Magick::Warning &) {
        // the size is known even when the data that follows is damaged
    } catch (const std::exception &error) {
        throw readError(path, reasonOf(error));
    }
    checkPictureSize(path, image.columns(), image.rows());
    return QSize(int(image.columns()), int(image.rows()));
}

} // namespace

QSize magickPictureSize(const QString &path, PictureFamily family)
{
    initializeMagick();
    const Magick::Blob blob = readFile(path);
    Magick::Image image;
    prepare(image, path, family);
    return pingedSize(image, blob, path);
}

QImage decodeWithMagick(const QString &path, PictureFamily family)
{
    initializeMagick();
    const Magick::Blob blob = readFile(path);
    {
        // The header's size is checked before any pixel is allocated.
        Magick::Image header;
        prepare(header, path, family);
        pingedSize(header, blob, path);
    }
    Magick::Image image;
    prepare(image, path, family);
    try {
        image.read(blob);
    } catch (const Magick::Warning &) {
    } catch (const std::exception &error) {
        throw readError(path, reasonOf(error));
    }
    const qint64 width = image.columns();
    const qint64 height = image.rows();
    if (width == 0 || height == 0)
        throw readError(path, QStringLiteral("damaged file"));
    checkPictureSize(path, width, height);

    // Vector pictures are drawn on white; rasters keep their colours and drop any alpha.
    const bool onWhite =
        family == PictureFamily::Metafile || family == PictureFamily::EncapsulatedPostScript;
    QImage pixels(
        int(width), int(height), onWhite ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (pixels.isNull())
        throw readError(path, QStringLiteral("not enough memory"));
    try {
        for (int y = 0; y < pixels.height(); ++y)
            image.write(0, y, unsigned(width), 1, onWhite ? "RGBA" : "RGB", Magick::CharPixel,
                pixels.scanLine(y));
    } catch (const std::exception &error) {
        throw readError(path, reasonOf(error));
    }
    if (!onWhite)
        return pixels;
    QImage drawn(pixels.size(), QImage::Format_RGB888);
    drawn.fill(Qt::white);
    QPainter painter(&drawn);
    painter.drawImage(0, 0, pixels);
    painter.end();
    return drawn;
}
