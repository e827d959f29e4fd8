#include "picture/heifdecoder.h"

#include "picture/readerror.h"

#include <QFile>

#include <algorithm>
#include <cstdlib>
#include <libheif/heif.h>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// The longest side a HEIF picture may have: panoramas of phones stay within it.
constexpr int MaxHeifSide = 16384;

using Context = std::unique_ptr<heif_context, decltype(&heif_context_free)>;
using Handle = std::unique_ptr<const heif_image_handle, decltype(&heif_image_handle_release)>;
using Image = std::unique_ptr<const heif_image, decltype(&heif_image_release)>;
using DecodingOptions =
    std::unique_ptr<heif_decoding_options, decltype(&heif_decoding_options_free)>;

// Loads the decoder plugins once for the whole process; never undone, as pictures may be
// decoded until the program ends.
void initializeHeif()
{
    static std::once_flag once;
    std::call_once(once, [] { heif_init(nullptr); });
}

void check(const QString &path, const heif_error &error)
{
    if (error.code != heif_error_Ok)
        throw readError(path,
            error.message && *error.message ? QString::fromUtf8(error.message)
                                            : QStringLiteral("damaged file"));
}

QByteArray readWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw readError(path, file.errorString());
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw readError(path, file.errorString());
    return data;
}

// The size a handle's picture is decoded at: with the file's transformations or as stored.
QSize sizeOf(const heif_image_handle *handle, bool upright)
{
    return upright
        ? QSize(heif_image_handle_get_width(handle), heif_image_handle_get_height(handle))
        : QSize(
            heif_image_handle_get_ispe_width(handle), heif_image_handle_get_ispe_height(handle));
}

// One parse of the file's boxes; the context keeps a reference to data, which must outlive it.
struct ParsedFile
{
    Context context { nullptr, &heif_context_free };
    Handle primary { nullptr, &heif_image_handle_release };
};

// Parses the file's boxes from data, or from the file itself (its boxes only, not the coded
// pictures) when data is null.
ParsedFile parse(const QString &path, const QByteArray *data)
{
    initializeHeif();
    ParsedFile file;
    file.context.reset(heif_context_alloc());
    if (!file.context)
        throw readError(path, QStringLiteral("not enough memory"));
    // Workers already decode one picture each on every core.
    heif_context_set_max_decoding_threads(file.context.get(), 0);
    // A grid's own description of its size is believed without a look at its tiles: without a
    // tighter limit than the library's, a few hundred bytes make it allocate gigabytes.
    heif_context_set_maximum_image_size_limit(file.context.get(), MaxHeifSide);
    check(path,
        data ? heif_context_read_from_memory_without_copy(
            file.context.get(), data->constData(), size_t(data->size()), nullptr)
             : heif_context_read_from_file(
                 file.context.get(), QFile::encodeName(path).constData(), nullptr));
    heif_image_handle *primary = nullptr;
    check(path, heif_context_get_primary_image_handle(file.context.get(), &primary));
    file.primary.reset(primary);
    return file;
}

QByteArray iccProfileOf(const heif_image_handle *handle)
{
    const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle);
    if (type != heif_color_profile_type_prof && type != heif_color_profile_type_rICC)
        return {};
    QByteArray profile(qsizetype(heif_image_handle_get_raw_color_profile_size(handle)), '\0');
    if (profile.isEmpty()
        || heif_image_handle_get_raw_color_profile(handle, profile.data()).code != heif_error_Ok)
        return {};
    return profile;
}

// Proportions equal within the rounding of a reduced side.
bool sameAspect(QSize a, QSize b)
{
    const qint64 cross = qint64(a.width()) * b.height() - qint64(a.height()) * b.width();
    return std::abs(cross) <= 2 * qint64(std::max(b.width(), b.height()));
}

class HeifSource : public PictureSource
{
public:
    HeifSource(QString path, QByteArray data, bool upright)
        : m_path(std::move(path))
        , m_data(std::move(data))
        , m_upright(upright)
    {
    }

    QImage decode(const DecodeRequest &request) const override
    {
        const QSize target = request.target;
        const ParsedFile file = parse(m_path, &m_data);
        const QSize full = sizeOf(file.primary.get(), m_upright);
        Handle chosen = target.isValid() ? thumbnailFor(file.primary.get(), full, target)
                                         : Handle(nullptr, &heif_image_handle_release);
        return decodeHandle(chosen ? chosen.get() : file.primary.get());
    }

private:
    // The first thumbnail that gives the target in the picture's proportions, if any.
    Handle thumbnailFor(const heif_image_handle *primary, QSize full, QSize target) const
    {
        const int count = heif_image_handle_get_number_of_thumbnails(primary);
        std::vector<heif_item_id> ids(size_t(std::max(count, 0)));
        heif_image_handle_get_list_of_thumbnail_IDs(primary, ids.data(), count);
        for (const heif_item_id id : ids) {
            heif_image_handle *thumbnail = nullptr;
            if (heif_image_handle_get_thumbnail(primary, id, &thumbnail).code != heif_error_Ok)
                continue;
            Handle handle(thumbnail, &heif_image_handle_release);
            const QSize size = sizeOf(thumbnail, m_upright);
            if (size.width() >= target.width() && size.height() >= target.height()
                && sameAspect(size, full))
                return handle;
        }
        return Handle(nullptr, &heif_image_handle_release);
    }

    QImage decodeHandle(const heif_image_handle *handle) const
    {
        const QSize size = sizeOf(handle, m_upright);
        checkPictureSize(m_path, size.width(), size.height());
        const bool alpha = heif_image_handle_has_alpha_channel(handle);
        DecodingOptions options(heif_decoding_options_alloc(), &heif_decoding_options_free);
        if (!options)
            throw readError(m_path, QStringLiteral("not enough memory"));
        options->ignore_transformations = m_upright ? 0 : 1;
        options->convert_hdr_to_8bit = 1;
        heif_image *decoded = nullptr;
        check(m_path,
            heif_decode_image(handle, &decoded, heif_colorspace_RGB,
                alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get()));
        const Image image(decoded, &heif_image_release);
        const int width = heif_image_get_width(decoded, heif_channel_interleaved);
        const int height = heif_image_get_height(decoded, heif_channel_interleaved);
        checkPictureSize(m_path, width, height);
        int stride = 0;
        const uint8_t *pixels =
            heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
        if (!pixels)
            throw readError(m_path, QStringLiteral("damaged file"));
        const QImage::Format format = !alpha             ? QImage::Format_RGB888
            : heif_image_is_premultiplied_alpha(decoded) ? QImage::Format_RGBA8888_Premultiplied
                                                         : QImage::Format_RGBA8888;
        // A deep copy: the pixels belong to the decoded image, released on return.
        QImage result = QImage(pixels, width, height, stride, format).copy();
        if (result.isNull())
            throw readError(m_path, QStringLiteral("not enough memory"));
        return result;
    }

    QString m_path;
    QByteArray m_data;
    bool m_upright;
};

} // namespace

OpenedPicture openHeifPicture(const QString &path, bool upright)
{
    QByteArray data = readWholeFile(path);
    const ParsedFile file = parse(path, &data);
    OpenedPicture opened;
    opened.size = sizeOf(file.primary.get(), upright);
    checkPictureSize(path, opened.size.width(), opened.size.height());
    opened.iccProfile = iccProfileOf(file.primary.get());
    opened.source = std::make_shared<HeifSource>(path, std::move(data), upright);
    return opened;
}

QSize heifPictureSize(const QString &path, bool upright)
{
    const ParsedFile file = parse(path, nullptr);
    const QSize size = sizeOf(file.primary.get(), upright);
    checkPictureSize(path, size.width(), size.height());
    return size;
}
