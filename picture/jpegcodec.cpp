#include "picture/jpegcodec.h"

#include "picture/colorprofile.h"
#include "picture/jpegerrors.h"
#include "picture/pictureformats.h"
#include "picture/readerror.h"
#include "platform/usererror.h"

#include <QDir>

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

// jpeglib.h expects FILE and size_t to be declared already.
#include <jerror.h>
#include <jpeglib.h>

using namespace jpegerrors;

namespace {

// Each scan of a progressive file is a pass over the whole picture; a hostile file can hold
// thousands of tiny ones. Real encoders write about ten.
constexpr int MaxProgressiveScans = 1000;

void limitScans(j_common_ptr cinfo)
{
    auto *decompressor = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (decompressor->input_scan_number > MaxProgressiveScans) {
        auto *errors = reinterpret_cast<ErrorManager *>(cinfo->err);
        std::snprintf(errors->message, sizeof errors->message, "too many scans (over %d)",
            MaxProgressiveScans);
        std::longjmp(errors->jump, 1);
    }
}

// What decompress() is asked and what it answers: plain data only (see ErrorManager).
struct DecodeJob
{
    const unsigned char *data = nullptr;
    unsigned long size = 0;
    int denominator = 0; // 0: read the header only
    // Called once the output size is known and before any pixel is decoded; gives the first
    // RGB888 row and the distance between rows, or nullptr when it cannot have the memory.
    unsigned char *(*allocate)(
        void *context, int width, int height, std::ptrdiff_t *stride) = nullptr;
    void *context = nullptr;
    bool readIccProfile = false; // with the header
    // Converts the rows to sRGB; nullptr keeps them as decoded. Its convert() throws nothing
    // and returns normally, so calling it leaves only C frames for a longjmp to cross.
    const SrgbRowConverter *toSrgb = nullptr;

    int width = 0; // full size
    int height = 0;
    int components = 0;
    JOCTET *iccProfile = nullptr; // malloc'd by libjpeg; the caller frees it
    unsigned int iccProfileSize = 0;
    char message[JMSG_LENGTH_MAX] = {};
    char damage[JMSG_LENGTH_MAX] = {}; // libjpeg's first warning: the data is damaged
};

void convertCmykRow(const JSAMPLE *cmyk, unsigned char *rgb, JDIMENSION width, bool inverted)
{
    // Adobe's encoders store CMYK inverted (0 is full ink) and say so with their APP14
    // marker; without it the values are taken as plain ink amounts.
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        unsigned c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        rgb[0] = static_cast<unsigned char>((c * k + 127) / 255);
        rgb[1] = static_cast<unsigned char>((m * k + 127) / 255);
        rgb[2] = static_cast<unsigned char>((y * k + 127) / 255);
    }
}

// The full size and components; false with job->message set for a picture over the limit.
bool readHeader(j_decompress_ptr cinfo, DecodeJob *job)
{
    if (job->readIccProfile)
        jpeg_save_markers(cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(cinfo, TRUE);
    job->width = static_cast<int>(cinfo->image_width);
    job->height = static_cast<int>(cinfo->image_height);
    job->components = cinfo->num_components;
    if (static_cast<long long>(cinfo->image_width) * cinfo->image_height > MaxPicturePixels) {
        std::snprintf(job->message, sizeof job->message,
            "picture too large (%u x %u pixels; at most %lld megapixels are read)",
            cinfo->image_width, cinfo->image_height,
            static_cast<long long>(MaxPicturePixels / 1000000));
        return false;
    }
    // A profile that is damaged or split wrongly is left out; the picture is then taken as
    // sRGB.
    if (job->readIccProfile
        && !jpeg_read_icc_profile(cinfo, &job->iccProfile, &job->iccProfileSize))
        job->iccProfile = nullptr;
    return true;
}

// The converter when it takes the samples this picture decodes to, else nullptr.
const SrgbRowConverter *fittingConverter(j_decompress_ptr cinfo, const SrgbRowConverter *toSrgb)
{
    if (!toSrgb)
        return nullptr;
    switch (cinfo->jpeg_color_space) {
    case JCS_GRAYSCALE:
        return toSrgb->samples() == SrgbRowConverter::Samples::Grey ? toSrgb : nullptr;
    case JCS_YCbCr:
    case JCS_RGB:
        return toSrgb->samples() == SrgbRowConverter::Samples::Rgb ? toSrgb : nullptr;
    case JCS_CMYK:
    case JCS_YCCK:
        return toSrgb->samples() == SrgbRowConverter::Samples::Cmyk ? toSrgb : nullptr;
    default:
        return nullptr;
    }
}

void invertInk(JSAMPLE *cmyk, JDIMENSION width)
{
    for (JDIMENSION i = 0; i < width * 4; ++i)
        cmyk[i] = static_cast<JSAMPLE>(255 - cmyk[i]);
}

// Decodes every row into the RGB888 rows that start at first, converted to sRGB by toSrgb when
// it is set; rows the data does not reach are grey.
void readScanlines(j_decompress_ptr cinfo, bool cmyk, const SrgbRowConverter *toSrgb,
    unsigned char *first, std::ptrdiff_t stride)
{
    JSAMPARRAY cmykRow = nullptr;
    if (cmyk) {
        cmykRow = (*cinfo->mem->alloc_sarray)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, cinfo->output_width * 4, 1);
    }
    const bool inverted = cinfo->saw_Adobe_marker;
    constexpr JDIMENSION RowsPerCall = 16;
    JSAMPROW rows[RowsPerCall];
    while (cinfo->output_scanline < cinfo->output_height) {
        const JDIMENSION y = cinfo->output_scanline;
        JDIMENSION read = 0;
        if (cmyk) {
            read = jpeg_read_scanlines(cinfo, cmykRow, 1);
            if (read == 1 && toSrgb) {
                if (inverted)
                    invertInk(cmykRow[0], cinfo->output_width); // the profile takes plain ink
                toSrgb->convert(cmykRow[0], first + stride * y, int(cinfo->output_width));
            } else if (read == 1) {
                convertCmykRow(cmykRow[0], first + stride * y, cinfo->output_width, inverted);
            }
        } else {
            const JDIMENSION count = std::min(RowsPerCall, cinfo->output_height - y);
            for (JDIMENSION i = 0; i < count; ++i)
                rows[i] = first + stride * (y + i);
            read = jpeg_read_scanlines(cinfo, rows, count);
            for (JDIMENSION i = 0; toSrgb && i < read; ++i)
                toSrgb->convert(rows[i], rows[i], int(cinfo->output_width));
        }
        if (read == 0)
            break; // memory input never suspends; guards against a loop without progress
    }
    for (JDIMENSION y = cinfo->output_scanline; y < cinfo->output_height; ++y)
        std::memset(first + stride * y, 128, std::size_t(cinfo->output_width) * 3);
}

// The pixels at the job's scale; false with job->message set when they cannot be allocated.
bool readPixels(j_decompress_ptr cinfo, DecodeJob *job)
{
    const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    cinfo->scale_num = 1;
    cinfo->scale_denom = static_cast<unsigned>(job->denominator);
    jpeg_calc_output_dimensions(cinfo);
    std::ptrdiff_t stride = 0;
    unsigned char *first = job->allocate(job->context, static_cast<int>(cinfo->output_width),
        static_cast<int>(cinfo->output_height), &stride);
    if (!first) {
        std::snprintf(job->message, sizeof job->message, "not enough memory for %u x %u pixels",
            cinfo->output_width, cinfo->output_height);
        return false;
    }
    // Only the pixels' data tells a picture that decodes in part: a warning about the markers
    // before them leaves every row whole.
    auto *errors = reinterpret_cast<ErrorManager *>(cinfo->err);
    errors->firstWarning[0] = '\0';
    cinfo->err->num_warnings = 0;
    // The picture's memory is not touched before its rows are decoded, so a file whose working
    // memory is refused here costs none of it.
    jpeg_start_decompress(cinfo);
    readScanlines(cinfo, cmyk, fittingConverter(cinfo, job->toSrgb), first, stride);
    // Every row is in; reading on to the end marker would only find trailing data to complain
    // about.
    return true;
}

// The one function that runs the decompressor. Returns false with job->message set.
bool decompress(DecodeJob *job)
{
    jpeg_decompress_struct cinfo;
    ErrorManager errors;
    jpeg_progress_mgr progress;
    std::memset(&cinfo, 0, sizeof cinfo);
    std::memset(&progress, 0, sizeof progress);
    initErrors(&errors);
    cinfo.err = &errors.pub;
    if (setjmp(errors.jump)) {
        std::memcpy(job->message, errors.message, sizeof job->message);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = WorkingMemoryMegabytes * 1024 * 1024;
    progress.progress_monitor = limitScans;
    cinfo.progress = &progress;
    jpeg_mem_src(&cinfo, job->data, job->size);
    // A denominator of 0 asks for the header only.
    const bool done = readHeader(&cinfo, job) && (job->denominator == 0 || readPixels(&cinfo, job));
    std::memcpy(job->damage, errors.firstWarning, sizeof job->damage);
    jpeg_destroy_decompress(&cinfo);
    return done;
}

// The last large picture this thread decoded. Once nobody holds it any more, the next decode
// of the same size writes into it: a fresh buffer of tens of megabytes for every photograph is
// mapped anew by the allocator and faults in page by page, which costs about as much as the
// decode itself.
thread_local QImage reusablePicture;
constexpr qint64 ReusedFromBytes = 8 * 1024 * 1024;

unsigned char *allocateImage(void *context, int width, int height, std::ptrdiff_t *stride)
{
    auto *image = static_cast<QImage *>(context);
    QImage &reusable = reusablePicture;
    const bool large = qint64(width) * height * 3 >= ReusedFromBytes;
    if (large && reusable.isDetached() && reusable.size() == QSize(width, height)) {
        unsigned char *bits = reusable.bits(); // not shared: no copy is made
        *image = reusable;
        *stride = image->bytesPerLine();
        return bits;
    }
    *image = QImage(width, height, QImage::Format_RGB888);
    if (image->isNull())
        return nullptr;
    *stride = image->bytesPerLine();
    unsigned char *bits = image->bits();
    if (large)
        reusable = *image;
    return bits;
}

} // namespace

JpegHeader readJpegHeader(const QString &path, const QByteArray &jpeg)
{
    DecodeJob job;
    job.data = reinterpret_cast<const unsigned char *>(jpeg.constData());
    job.size = static_cast<unsigned long>(jpeg.size());
    job.readIccProfile = true;
    const bool read = decompress(&job);
    const std::unique_ptr<JOCTET, decltype(&std::free)> iccProfile(job.iccProfile, &std::free);
    if (!read)
        throw readError(path, QString::fromUtf8(job.message));
    JpegHeader header { QSize(job.width, job.height), job.components, {} };
    if (iccProfile) {
        header.iccProfile = QByteArray(
            reinterpret_cast<const char *>(iccProfile.get()), qsizetype(job.iccProfileSize));
    }
    return header;
}

qint64 keptDecodeBufferBytes()
{
    return reusablePicture.sizeInBytes();
}

void releaseKeptDecodeBuffer()
{
    reusablePicture = QImage();
}

QImage decodeJpeg(const QString &path, const QByteArray &jpeg, int denominator,
    const QByteArray &iccProfile, QString *damage)
{
    Q_ASSERT(denominator == 1 || denominator == 2 || denominator == 4 || denominator == 8);
    QImage image;
    DecodeJob job;
    job.data = reinterpret_cast<const unsigned char *>(jpeg.constData());
    job.size = static_cast<unsigned long>(jpeg.size());
    job.denominator = denominator;
    job.allocate = allocateImage;
    job.context = &image;
    std::optional<SrgbRowConverter> toSrgb;
    if (!iccProfile.isEmpty()) {
        toSrgb.emplace(iccProfile);
        if (toSrgb->samples() != SrgbRowConverter::Samples::None)
            job.toSrgb = &*toSrgb;
    }
    if (!decompress(&job))
        throw readError(path, QString::fromUtf8(job.message));
    if (damage)
        *damage = QString::fromUtf8(job.damage);
    return image;
}
