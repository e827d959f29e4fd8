/*
 * Compresses RGB888 rows into a JPEG in memory, either fed in batches or as one whole picture
 * through the same encoder. The constructor starts the compressor, write() feeds rows from top to
 * bottom, and finish() completes the stream and copies the bytes out, so the calls must come in
 * that order. The plain functions between them and libjpeg turn its jumps into a false result, and
 * the members throw only after those have returned. Compressor, error manager and output block
 * share one State, which keeps its address because cinfo points into it.
 */
#include "picture/jpegcodec.h"
#include "picture/jpegerrors.h"
#include "platform/usererror.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace jpegerrors;

namespace {

// The encoder's output grows in a malloc'd block that the caller frees (also on failure).
struct OutputBuffer
{
    jpeg_destination_mgr pub; // first, so that libjpeg's pointer is also ours
    unsigned char *data;
    std::size_t capacity;
};

void startOutput(j_compress_ptr cinfo)
{
    auto *out = reinterpret_cast<OutputBuffer *>(cinfo->dest);
    out->pub.next_output_byte = out->data;
    out->pub.free_in_buffer = out->capacity;
}

// libjpeg calls this when the block is full, so all of capacity counts as used. Doubling 65536
// bytes gives 131072, with writing resumed at offset 65536 and 65536 bytes free.
boolean growOutput(j_compress_ptr cinfo)
{
    auto *out = reinterpret_cast<OutputBuffer *>(cinfo->dest);
    const std::size_t used = out->capacity;
    auto *grown = static_cast<unsigned char *>(std::realloc(out->data, used * 2));
    // A failed realloc leaves the old block in out->data, where ~State still finds and frees it.
    if (!grown)
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 1);
    out->data = grown;
    out->capacity = used * 2;
    out->pub.next_output_byte = grown + used;
    out->pub.free_in_buffer = out->capacity - used;
    return TRUE;
}

// Nothing to flush: the bytes stay in the block until JpegRowEncoder::finish() copies them.
void endOutput(j_compress_ptr)
{
}

} // namespace

// A compressor kept between calls; each step sets its own jump and only C frames lie between.
struct JpegRowEncoder::State
{
    jpeg_compress_struct cinfo;
    ErrorManager errors;
    OutputBuffer out;
    bool created = false;

    // Also when the encoder's constructor throws, so a refused picture leaks nothing.
    ~State()
    {
        if (created)
            jpeg_destroy_compress(&cinfo);
        std::free(out.data);
    }
};

namespace {

bool startRows(JpegRowEncoder::State *state, int width, int height, int quality)
{
    jpeg_compress_struct &cinfo = state->cinfo;
    state->errors.pub.error_exit = jumpBack;
    // Set before jpeg_create_compress, which can already report an error.
    cinfo.err = &state->errors.pub;
    if (setjmp(state->errors.jump))
        return false;
    jpeg_create_compress(&cinfo);
    state->created = true;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // A quarter byte per pixel, within 64 KiB and 16 MiB: 4000 x 3000 pixels start with 3000000
    // bytes, 100 x 100 with 65536.
    state->out.capacity = std::clamp<std::size_t>(pixels / 4, 65536, 16 * 1024 * 1024);
    state->out.data = static_cast<unsigned char *>(std::malloc(state->out.capacity));
    if (!state->out.data)
        ERREXIT1(&cinfo, JERR_OUT_OF_MEMORY, 0);
    state->out.pub.init_destination = startOutput;
    state->out.pub.empty_output_buffer = growOutput;
    state->out.pub.term_destination = endOutput;
    cinfo.dest = &state->out.pub;
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, std::clamp(quality, 1, 100), TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    return true;
}

bool writeRows(
    JpegRowEncoder::State *state, const unsigned char *pixels, std::ptrdiff_t stride, int rowCount)
{
    // The jump set by startRows() died when that function returned, so it must be set anew before
    // libjpeg can fail here.
    if (setjmp(state->errors.jump))
        return false;
    for (int y = 0; y < rowCount; ++y) {
        auto *row = const_cast<JSAMPROW>(pixels + stride * y);
        jpeg_write_scanlines(&state->cinfo, &row, 1);
    }
    return true;
}

bool finishRows(JpegRowEncoder::State *state)
{
    // libjpeg also reports an error here when fewer rows than image_height were written.
    if (setjmp(state->errors.jump))
        return false;
    jpeg_finish_compress(&state->cinfo);
    return true;
}

UserError encoderError(const JpegRowEncoder::State &state)
{
    return UserError(
        QStringLiteral("Cannot write JPEG data: %1").arg(QString::fromUtf8(state.errors.message)));
}

} // namespace

JpegRowEncoder::JpegRowEncoder(int width, int height, int quality)
    : m_state(std::make_unique<State>())
{
    std::memset(&m_state->cinfo, 0, sizeof m_state->cinfo);
    // The null data pointer lets ~State call free() even if the size check below throws before
    // anything is allocated.
    std::memset(&m_state->out, 0, sizeof m_state->out);
    initErrors(&m_state->errors);
    if (width <= 0 || height <= 0)
        throw UserError(QStringLiteral("Cannot write JPEG data: the picture is empty"));
    if (!startRows(m_state.get(), width, height, quality))
        throw encoderError(*m_state);
}

JpegRowEncoder::~JpegRowEncoder() = default;

void JpegRowEncoder::write(const QImage &rows, int rowCount)
{
    Q_ASSERT(rows.format() == QImage::Format_RGB888);
    Q_ASSERT(rows.width() == int(m_state->cinfo.image_width) && rowCount <= rows.height());
    if (!writeRows(m_state.get(), rows.constBits(), rows.bytesPerLine(), rowCount))
        throw encoderError(*m_state);
}

QByteArray JpegRowEncoder::finish()
{
    if (!finishRows(m_state.get()))
        throw encoderError(*m_state);
    // Only the filled part is copied: a capacity of 131072 with 31072 free gives 100000 bytes.
    return QByteArray(reinterpret_cast<const char *>(m_state->out.data),
        static_cast<qsizetype>(m_state->out.capacity - m_state->out.pub.free_in_buffer));
}

QByteArray encodeJpegRgb888(const QImage &rgb888, int quality)
{
    Q_ASSERT(rgb888.format() == QImage::Format_RGB888);
    if (rgb888.isNull())
        throw UserError(QStringLiteral("Cannot write JPEG data: the picture is empty"));
    // The whole picture is the row encoder's rows at once: one encoder, the same bytes.
    JpegRowEncoder encoder(rgb888.width(), rgb888.height(), quality);
    encoder.write(rgb888, rgb888.height());
    return encoder.finish();
}
