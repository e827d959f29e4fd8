#include "picture/magickdecoder.h"

#include "picture/ghostscriptguard.h"
#include "picture/orientation.h"
#include "picture/readerror.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <Magick++.h>
#include <mutex>

namespace {

void initializeMagick()
{
    static std::once_flag once;
    std::call_once(once, [] {
        privateMagickFolder();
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
    const FamilyDecoder *row = familyDecoder(family);
    if (!row || !row->magickCoder)
        throw readError(path, QStringLiteral("unsupported picture format"));
    return row->magickCoder;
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

// GraphicsMagick chooses its coder by content when it reads from memory, and reads more into
// a file name than the name (a trailing "[1]" picks a frame). So it gets the family's prefix
// and a plain name of ours: a link, made per call, to the user's file.
class CoderSpec
{
public:
    CoderSpec(const QString &path, PictureFamily family)
        : m_dir(linkFolderTemplate())
    {
        const QFileInfo info(path);
        if (!info.exists())
            throw readError(path, QStringLiteral("No such file or directory"));
        if (!info.isFile() || !info.isReadable())
            throw readError(path, QStringLiteral("not a readable file"));
        if (info.size() == 0)
            throw readError(path, QStringLiteral("empty file"));
        const QString coder = QLatin1String(coderFor(path, family));
        const QString link = m_dir.filePath(QStringLiteral("picture.") + coder.toLower());
        if (!m_dir.isValid() || !QFile::link(info.absoluteFilePath(), link))
            throw readError(path, QStringLiteral("cannot prepare the file for its decoder"));
        if (family == PictureFamily::DrHaloCut)
            linkPalette(info);
        m_coderPath = QStringLiteral("%1:%2").arg(coder, link).toStdString();
    }
    const std::string &coderPath() const { return m_coderPath; }

private:
    // Inside the process's own folder, so a program killed while decoding leaves no folder that
    // the next start cannot tell as stale.
    static QString linkFolderTemplate()
    {
        const QString folder = privateMagickFolder();
        return folder.isEmpty() ? QDir(QDir::tempPath())
                                      .filePath(QStringLiteral("vistrel-magick-%1-XXXXXX")
                                                    .arg(QCoreApplication::applicationPid()))
                                : folder + QStringLiteral("/picture-XXXXXX");
    }

    // A Dr. Halo picture keeps its colours in a palette file of the same name beside it,
    // which the coder looks for beside the name it reads; without one it shows grey levels.
    void linkPalette(const QFileInfo &picture)
    {
        for (const QString &suffix : { QStringLiteral(".pal"), QStringLiteral(".PAL") }) {
            const QFileInfo palette(picture.dir(), picture.completeBaseName() + suffix);
            if (palette.isFile()) {
                QFile::link(
                    palette.absoluteFilePath(), m_dir.filePath(QStringLiteral("picture.pal")));
                return;
            }
        }
    }

    QTemporaryDir m_dir;
    std::string m_coderPath;
};

// libjxl reports a file that is no JPEG XL on stderr; the signature is checked first.
void checkJpegXlSignature(const QString &path)
{
    QFile file(path);
    const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(12) : QByteArray();
    const bool codestream = head.startsWith(QByteArray("\xff\x0a", 2));
    const bool container = head == QByteArray("\0\0\0\x0cJXL \x0d\x0a\x87\x0a", 12);
    if (!codestream && !container)
        throw readError(path, QStringLiteral("not a JPEG XL file"));
}

// Sets up an image to read the family's format, and Photo CD's 768 x 512 base picture.
void prepare(Magick::Image &image, const QString &path, PictureFamily family)
{
    image.quiet(true); // warnings (a truncated file read in part) keep what was decoded
    if (family == PictureFamily::JpegXl)
        checkJpegXlSignature(path);
    if (family == PictureFamily::KodakPhotoCd) {
        // Numbered from 192 x 128 up; without it Magick++ asks for the smallest.
        image.subImage(3);
        image.subRange(1);
    }
    if (family == PictureFamily::Metafile)
        image.density(Magick::Geometry(96, 96)); // a desktop's own size for metafile units
    if (family == PictureFamily::EncapsulatedPostScript)
        checkPostScriptBounds(path); // before Ghostscript renders a page of that size
    if (family == PictureFamily::EncapsulatedPostScript
        && QStandardPaths::findExecutable(QStringLiteral("gs")).isEmpty())
        throw readError(path, QStringLiteral("Encapsulated PostScript needs Ghostscript"));
}

// GraphicsMagick's orientation types are numbered as EXIF numbers its values.
int orientationOf(Magick::Image &image)
{
    const int value = int(image.orientation());
    return value >= 1 && value <= 8 ? value : 1;
}

UserError outOfTime(const QString &path)
{
    return readError(path,
        QStringLiteral("Ghostscript did not finish within %1 seconds")
            .arg(GhostscriptTime.count()));
}

QSize pingedSize(
    Magick::Image &image, const CoderSpec &file, const QString &path, ChildTimeBudget &time)
{
    try {
        const BoundedChildren bounded(time); // Ghostscript renders even to tell the size
        image.ping(file.coderPath());
    } catch (const Magick::Warning &) {
        // the size is known even when the data that follows is damaged
    } catch (const std::exception &error) {
        throw time.spent() ? outOfTime(path) : readError(path, reasonOf(error));
    }
    // The picture would need the time once more to be drawn.
    if (time.spent())
        throw outOfTime(path);
    checkPictureSize(path, image.columns(), image.rows());
    return QSize(int(image.columns()), int(image.rows()));
}

} // namespace

QSize magickPictureSize(const QString &path, PictureFamily family, int *orientation)
{
    // Raw fax data has no header: its rows are known only once they are decoded.
    if (family == PictureFamily::Tiff)
        return decodeWithMagick(path, family, orientation).size();
    initializeMagick();
    const CoderSpec file(path, family);
    Magick::Image image;
    prepare(image, path, family);
    ChildTimeBudget time;
    const QSize size = pingedSize(image, file, path, time);
    if (orientation)
        *orientation = orientationOf(image);
    return size;
}

QImage decodeWithMagick(
    const QString &path, PictureFamily family, int *orientation, QByteArray *iccProfile)
{
    initializeMagick();
    const CoderSpec file(path, family);
    ChildTimeBudget time; // one for both renders
    {
        // The header's size is checked before any pixel is allocated.
        Magick::Image header;
        prepare(header, path, family);
        pingedSize(header, file, path, time);
    }
    Magick::Image image;
    prepare(image, path, family);
    try {
        const BoundedChildren bounded(time);
        image.read(file.coderPath());
    } catch (const Magick::Warning &) {
        if (time.spent() && (image.columns() == 0 || image.rows() == 0))
            throw outOfTime(path);
    } catch (const std::exception &error) {
        throw time.spent() ? outOfTime(path) : readError(path, reasonOf(error));
    }
    const qint64 width = image.columns();
    const qint64 height = image.rows();
    if (width == 0 || height == 0)
        throw readError(path, QStringLiteral("damaged file"));
    checkPictureSize(path, width, height);
    if (orientation)
        *orientation = orientationOf(image);
    if (iccProfile) {
        const Magick::Blob profile = image.iccColorProfile();
        *iccProfile =
            QByteArray(static_cast<const char *>(profile.data()), qsizetype(profile.length()));
    }

    // Vector pictures are drawn on white; rasters keep their colours and drop any alpha, except
    // JPEG XL, whose alpha is kept to be laid on white like that of other modern formats.
    const bool onWhite =
        family == PictureFamily::Metafile || family == PictureFamily::EncapsulatedPostScript;
    const bool alpha = onWhite || (family == PictureFamily::JpegXl && image.matte());
    QImage pixels(int(width), int(height), alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (pixels.isNull())
        throw readError(path, QStringLiteral("not enough memory"));
    try {
        for (int y = 0; y < pixels.height(); ++y)
            image.write(0, y, unsigned(width), 1, alpha ? "RGBA" : "RGB", Magick::CharPixel,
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

PictureHeader magickPictureHeader(const QString &path, const FamilyDecoder &row, bool)
{
    return { magickPictureSize(path, row.family) };
}

OpenedPicture openWithMagick(const QString &path, const FamilyDecoder &row, bool)
{
    OpenedPicture opened;
    opened.image = decodeWithMagick(path, row.family);
    opened.size = opened.image.size();
    return opened;
}

PictureHeader jpegXlPictureHeader(const QString &path, const FamilyDecoder &row, bool upright)
{
    int stored = 1;
    const QSize size = magickPictureSize(path, row.family, &stored);
    return { upright && stored >= 5 ? size.transposed() : size };
}

OpenedPicture openJpegXl(const QString &path, const FamilyDecoder &row, bool upright)
{
    OpenedPicture opened;
    int stored = 1;
    opened.image = decodeWithMagick(path, row.family, &stored, &opened.iccProfile);
    opened.orientation = upright ? stored : 1;
    opened.size = orientedSize(opened.image.size(), opened.orientation);
    return opened;
}
