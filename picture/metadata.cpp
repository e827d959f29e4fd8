#include "picture/metadata.h"

#include "picture/exiv2access.h"
#include "picture/metadatafields.h"
#include "picture/pictureformats.h"
#include "picture/videodecoder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <libheif/heif.h>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr qint64 MaxSidecarSize = 1024 * 1024;
// A HEIF metadata block is a header's worth of bytes; one larger than this is not read.
constexpr size_t MaxHeifBlockSize = 4 * 1024 * 1024;
// FFmpeg's codec names are short; a longer one is cut as any text from a file is bounded.
constexpr qsizetype MaxVideoCodecLength = 200;

template <typename T> void fill(T &value, const T &source)
{
    if (!value)
        value = source;
}

void fill(QString &value, const QString &source)
{
    if (value.isEmpty())
        value = source;
}

// Every value target lacks taken from source.
void fillEmpty(PictureMetadata &target, const PictureMetadata &source)
{
    if (!target.captured.isValid())
        target.captured = source.captured;
    fill(target.make, source.make);
    fill(target.model, source.model);
    fill(target.lens, source.lens);
    fill(target.focalLength, source.focalLength);
    fill(target.aperture, source.aperture);
    fill(target.exposureTime, source.exposureTime);
    fill(target.iso, source.iso);
    fill(target.rating, source.rating);
    fill(target.label, source.label);
    fill(target.title, source.title);
    fill(target.description, source.description);
    if (target.keywords.isEmpty())
        target.keywords = source.keywords;
    fill(target.artist, source.artist);
    fill(target.copyright, source.copyright);
    fill(target.focus, source.focus);
    target.warnings += source.warnings;
}

// XMP laid over what the other blocks said: what a user sets in an organiser (rating, label,
// title, keywords) is newer than the camera's word; the rest only fills gaps.
void layOver(PictureMetadata &target, PictureMetadata xmp)
{
    if (xmp.rating)
        target.rating = xmp.rating;
    if (!xmp.label.isEmpty())
        target.label = xmp.label;
    if (!xmp.title.isEmpty())
        target.title = xmp.title;
    if (!xmp.keywords.isEmpty())
        target.keywords = xmp.keywords;
    fillEmpty(target, xmp);
}

// A document type declaration is where entities are declared; XMP never needs one, and the
// XML parser under the toolkit would expand internal entities (an expansion bomb) if allowed.
// UTF-16 and UTF-32 packets put zero bytes between the letters, so those are left out first.
bool declaresEntities(const char *data, size_t size)
{
    QByteArray text;
    text.reserve(qsizetype(size));
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != '\0')
            text += data[i];
    }
    text = text.toUpper();
    return text.contains("<!DOCTYPE") || text.contains("<!ENTITY");
}

// The packet's properties, or none when it does not parse or declares entities.
Exiv2::XmpData decodeXmp(const char *data, size_t size)
{
    Exiv2::XmpData xmp;
    if (size == 0 || declaresEntities(data, size))
        return xmp;
    try {
        if (Exiv2::XmpParser::decode(xmp, std::string(data, size)) != 0)
            xmp.clear();
    } catch (...) {
        xmp.clear();
    }
    return xmp;
}

bool isHeifName(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == u"heic" || suffix == u"heif" || suffix == u"avif" || suffix == u"hif";
}

void initializeHeif()
{
    static std::once_flag once;
    std::call_once(once, [] { heif_init(nullptr); });
}

// The primary picture's metadata blocks of one type ("Exif", "mime"), each whole.
std::vector<QByteArray> heifBlocks(const heif_image_handle *handle, const char *type)
{
    std::vector<QByteArray> blocks;
    const int count = heif_image_handle_get_number_of_metadata_blocks(handle, type);
    std::vector<heif_item_id> ids(size_t(std::max(count, 0)));
    heif_image_handle_get_list_of_metadata_block_IDs(handle, type, ids.data(), count);
    for (const heif_item_id id : ids) {
        const char *contentType = heif_image_handle_get_metadata_content_type(handle, id);
        if (qstrcmp(type, "mime") == 0 && qstrcmp(contentType, "application/rdf+xml") != 0)
            continue;
        const size_t size = heif_image_handle_get_metadata_size(handle, id);
        if (size == 0 || size > MaxHeifBlockSize)
            continue;
        QByteArray block(qsizetype(size), '\0');
        if (heif_image_handle_get_metadata(handle, id, block.data()).code == heif_error_Ok)
            blocks.push_back(block);
    }
    return blocks;
}

// exiv2 0.27 reads no HEIF: its EXIF and XMP come through libheif, which reads the file's boxes
// only, not the coded pictures.
void readHeifMetadata(const QString &path, Exiv2::ExifData &exif, Exiv2::XmpData &xmp)
{
    initializeHeif();
    const std::unique_ptr<heif_context, decltype(&heif_context_free)> context(
        heif_context_alloc(), &heif_context_free);
    if (!context
        || heif_context_read_from_file(context.get(), QFile::encodeName(path).constData(), nullptr)
                .code
            != heif_error_Ok)
        return;
    heif_image_handle *primary = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &primary).code != heif_error_Ok)
        return;
    const std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(
        primary, &heif_image_handle_release);
    for (const QByteArray &block : heifBlocks(handle.get(), "Exif")) {
        // A big-endian count of bytes before the TIFF header comes first.
        if (block.size() < 4)
            continue;
        const quint32 skip = (quint32(uchar(block[0])) << 24) | (quint32(uchar(block[1])) << 16)
            | (quint32(uchar(block[2])) << 8) | quint32(uchar(block[3]));
        if (skip > quint32(block.size() - 4))
            continue;
        const qsizetype start = 4 + qsizetype(skip);
        try {
            Exiv2::ExifParser::decode(exif,
                reinterpret_cast<const Exiv2::byte *>(block.constData()) + start,
                uint32_t(block.size() - start));
        } catch (...) {
            exif.clear();
        }
        if (!exif.empty())
            break;
    }
    for (const QByteArray &block : heifBlocks(handle.get(), "mime")) {
        xmp = decodeXmp(block.constData(), size_t(block.size()));
        if (!xmp.empty())
            break;
    }
}

void readFileMetadata(
    const QString &path, Exiv2::ExifData &exif, Exiv2::IptcData &iptc, Exiv2::XmpData &xmp)
{
    if (isHeifName(path)) {
        readHeifMetadata(path, exif, xmp);
        return;
    }
    QFile file(path);
    const auto image = openMapped(file);
    if (!image)
        return;
    try {
        image->readMetadata();
    } catch (...) {
        // A damaged file still gives what was read before the damage.
    }
    exif = image->exifData();
    iptc = image->iptcData();
    const std::string &packet = image->xmpPacket();
    if (!declaresEntities(packet.data(), packet.size()))
        xmp = image->xmpData();
}

void readSidecar(PictureMetadata &metadata, const QString &sidecar)
{
    const QString shown = QDir::toNativeSeparators(sidecar);
    QFile file(sidecar);
    // One byte past the limit is read, so that a file that grew since it was found is caught.
    const QByteArray packet =
        file.open(QIODevice::ReadOnly) ? file.read(MaxSidecarSize + 1) : QByteArray();
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        metadata.warnings += QStringLiteral("The sidecar %1 cannot be read and was ignored: %2")
                                 .arg(shown, file.errorString());
        return;
    }
    if (packet.size() > MaxSidecarSize) {
        metadata.warnings +=
            QStringLiteral("The sidecar %1 is over 1 MB and was ignored").arg(shown);
        return;
    }
    applyXmpPacket(metadata, packet);
}

// A clip's EXIF and XMP, where a camera writes them at all, are not read: its container says
// when it was recorded.
PictureMetadata videoMetadata(const QString &path)
{
    PictureMetadata metadata;
    try {
        const VideoInfo info = readVideoInfo(path);
        metadata.captured = info.created;
        if (info.durationMs > 0)
            metadata.durationMs = info.durationMs;
        if (info.framesPerSecond > 0)
            metadata.framesPerSecond = info.framesPerSecond;
        metadata.videoCodec = info.videoCodec.left(MaxVideoCodecLength);
    } catch (...) {
        // A clip that cannot be read has no values; its cell says why.
    }
    return metadata;
}

} // namespace

PictureMetadata readPictureMetadata(const QString &path)
{
    if (isVideoPath(path)) {
        PictureMetadata metadata = videoMetadata(path);
        const QString sidecar = xmpSidecarPath(path);
        if (!sidecar.isEmpty())
            readSidecar(metadata, sidecar);
        return metadata;
    }
    prepareExiv2();
    PictureMetadata metadata;
    try {
        Exiv2::ExifData exif;
        Exiv2::IptcData iptc;
        Exiv2::XmpData xmp;
        readFileMetadata(path, exif, iptc, xmp);
        metadata = fromExif(exif);
        const PictureMetadata fromOwnXmp = fromXmp(xmp);
        layOver(metadata, fromOwnXmp);
        if (!fromOwnXmp.description.isEmpty()) // XMP's description comes before EXIF's
            metadata.description = fromOwnXmp.description;
        fillEmpty(metadata, fromIptc(iptc));
    } catch (...) {
        // What exiv2 or the allocator refuse leaves the values read so far.
    }
    const QString sidecar = xmpSidecarPath(path);
    if (!sidecar.isEmpty())
        readSidecar(metadata, sidecar);
    return metadata;
}

QString xmpSidecarPath(const QString &path)
{
    const QFileInfo info(path);
    const QString stem = info.dir().filePath(info.completeBaseName());
    for (const QString &candidate : { stem + QStringLiteral(".xmp"), stem + QStringLiteral(".XMP"),
             path + QStringLiteral(".xmp") }) {
        if (candidate != path && QFileInfo(candidate).isFile())
            return candidate;
    }
    return {};
}

void applyXmpPacket(PictureMetadata &metadata, const QByteArray &xmp)
{
    prepareExiv2();
    try {
        const Exiv2::XmpData data = decodeXmp(xmp.constData(), size_t(xmp.size()));
        if (!data.empty())
            layOver(metadata, fromXmp(data));
    } catch (...) {
        // A packet that cannot be taken in changes nothing.
    }
}
