#include "picture/rawdecoder.h"

#include "picture/bitmap.h"
#include "picture/jpegcodec.h"
#include "picture/picture.h"
#include "picture/readerror.h"
#include "platform/usererror.h"

#include <QFile>

#include <algorithm>
#include <cstdlib>
#include <libraw/libraw.h>
#include <memory>

namespace {

// LibRaw's own handlers would print damaged data and failed allocations on stderr; the error
// codes tell the same.
constexpr unsigned QuietOptions =
    LIBRAW_OPIONS_NO_MEMERR_CALLBACK | LIBRAW_OPIONS_NO_DATAERR_CALLBACK;

// The largest preview we keep in memory, far above any camera's full-size JPEG.
constexpr unsigned MaxPreviewBytes = 256 * 1024 * 1024;

QString reasonOf(int code)
{
    if (code > 0) // an errno value from opening or reading the file
        return qt_error_string(code);
    return QString::fromLatin1(libraw_strerror(code));
}

// LibRaw fixes the sizes it develops at when it opens the file, so halfSize is given here.
std::unique_ptr<LibRaw> openFile(const QString &path, bool halfSize = false)
{
    auto raw = std::make_unique<LibRaw>(QuietOptions);
    raw->imgdata.params.half_size = halfSize;
    const int code = raw->open_file(QFile::encodeName(path).constData());
    if (code != LIBRAW_SUCCESS)
        throw readError(path, reasonOf(code));
    return raw;
}

// dcraw's flip numbers the eight orientations in its own order.
int exifOrientation(int flip)
{
    static constexpr int Exif[8] = { 1, 2, 4, 3, 5, 8, 6, 7 };
    return Exif[flip & 7];
}

struct RawSizes
{
    QSize stored; // the developed picture before it is turned
    int orientation = 1;
};

// Must come last on an opened file: LibRaw needs a new open to process after it.
RawSizes developedSizes(const QString &path, LibRaw &raw)
{
    // The sensor's own size, margins included, matters only when the raw data is unpacked.
    const libraw_image_sizes_t &sizes = raw.imgdata.sizes;
    const int code = raw.adjust_sizes_info_only();
    if (code != LIBRAW_SUCCESS)
        throw readError(path, reasonOf(code));
    RawSizes result;
    result.orientation = exifOrientation(sizes.flip);
    result.stored = QSize(sizes.iwidth, sizes.iheight);
    if (result.orientation >= 5) // the size LibRaw gives is turned
        result.stored.transpose();
    checkPictureSize(path, result.stored.width(), result.stored.height());
    return result;
}

QSize turned(QSize stored, int orientation, bool upright)
{
    return upright && orientation >= 5 ? stored.transposed() : stored;
}

// Proportions equal within the rounding of a reduced side.
bool sameAspect(QSize a, QSize b)
{
    const qint64 cross = qint64(a.width()) * b.height() - qint64(a.height()) * b.width();
    return std::abs(cross) <= 2 * qint64(std::max(b.width(), b.height()));
}

bool covers(QSize size, QSize target)
{
    return size.width() >= target.width() && size.height() >= target.height();
}

class RawSource : public PictureSource
{
public:
    RawSource(QString path, QSize full, QByteArray preview, QSize previewSize)
        : m_path(std::move(path))
        , m_full(full)
        , m_preview(std::move(preview))
        , m_previewSize(previewSize)
    {
    }

    QImage decode(const DecodeRequest &request) const override
    {
        QSize target = request.target;
        const bool whole = !target.isValid();
        if (whole)
            target = m_full;
        if (!m_preview.isEmpty() && covers(m_previewSize, target))
            return fromPreview(target, whole);
        return developed(target);
    }

private:
    QImage fromPreview(QSize target, bool whole) const
    {
        QImage image = decodeJpeg(m_path, m_preview, jpegScaleFor(m_previewSize, target));
        if (whole && image.size() != m_full) {
            // A preview a little larger than the picture: the whole picture has its own size.
            QImage exact = newBitmap(m_full.width(), m_full.height());
            areaAverageScale(image, exact);
            image = exact;
        }
        return image;
    }

    QImage developed(QSize target) const
    {
        const bool halfSize =
            covers(QSize((m_full.width() + 1) / 2, (m_full.height() + 1) / 2), target);
        const std::unique_ptr<LibRaw> raw = openFile(m_path, halfSize);
        const libraw_image_sizes_t &sizes = raw->imgdata.sizes;
        checkPictureSize(m_path, sizes.raw_width, sizes.raw_height);
        checkPictureSize(m_path, m_full.width(), m_full.height());
        libraw_output_params_t &params = raw->imgdata.params;
        params.use_camera_wb = 1;
        params.user_flip = 0; // as stored: the orientation is applied after decoding
        params.output_bps = 8;
        int code = raw->unpack();
        if (code == LIBRAW_SUCCESS)
            code = raw->dcraw_process();
        if (code != LIBRAW_SUCCESS)
            throw readError(m_path, reasonOf(code));
        std::unique_ptr<libraw_processed_image_t, decltype(&LibRaw::dcraw_clear_mem)> processed(
            raw->dcraw_make_mem_image(&code), &LibRaw::dcraw_clear_mem);
        if (!processed)
            throw readError(m_path, reasonOf(code));
        if (processed->type != LIBRAW_IMAGE_BITMAP || processed->bits != 8
            || (processed->colors != 3 && processed->colors != 1))
            throw readError(m_path, QStringLiteral("unsupported raw picture"));
        const int width = processed->width;
        const int height = processed->height;
        const int bytesPerLine = width * processed->colors;
        if (qint64(bytesPerLine) * height > qint64(processed->data_size))
            throw readError(m_path, QStringLiteral("damaged file"));
        const QImage view(processed->data, width, height, bytesPerLine,
            processed->colors == 3 ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
        QImage image = view.copy(); // the data is released with processed
        if (image.isNull())
            throw readError(m_path, QStringLiteral("not enough memory"));
        return image;
    }

    QString m_path;
    QSize m_full; // as stored
    QByteArray m_preview; // empty when there is no preview in the picture's proportions
    QSize m_previewSize;
};

} // namespace

OpenedPicture openRawPicture(const QString &path, bool upright)
{
    const std::unique_ptr<LibRaw> raw = openFile(path);
    QByteArray preview;
    QSize previewSize;
    const libraw_thumbnail_t &thumbnail = raw->imgdata.thumbnail;
    // The preview's format is known only once it is read.
    if (thumbnail.tlength > 0 && thumbnail.tlength <= MaxPreviewBytes
        && raw->unpack_thumb() == LIBRAW_SUCCESS && thumbnail.tformat == LIBRAW_THUMBNAIL_JPEG
        && thumbnail.thumb) {
        preview = QByteArray(thumbnail.thumb, qsizetype(thumbnail.tlength));
        try {
            previewSize = readJpegHeader(path, preview).size;
        } catch (const UserError &) {
            preview.clear(); // the raw data may still develop
        }
    }
    const RawSizes sizes = developedSizes(path, *raw);
    if (!preview.isEmpty() && !sameAspect(previewSize, sizes.stored))
        preview.clear();
    OpenedPicture opened;
    opened.size = turned(sizes.stored, sizes.orientation, upright);
    opened.orientation = upright ? sizes.orientation : 1;
    opened.source =
        std::make_shared<RawSource>(path, sizes.stored, std::move(preview), previewSize);
    return opened;
}

QSize rawPictureSize(const QString &path, bool upright)
{
    const std::unique_ptr<LibRaw> raw = openFile(path);
    const RawSizes sizes = developedSizes(path, *raw);
    return turned(sizes.stored, sizes.orientation, upright);
}
