/*
 * Walks the blocks of a Paint Shop Pro file to find its size and its merged picture. openBlocks
 * checks the header and leaves the reader at the first block, and nextBlock then hands out one
 * block at a time, for the file and for the composite bank inside it alike. Decoding needs the
 * image block before the bank, since the JPEG must match the size given there.
 */
#include "picture/paintshopdecoder.h"

#include "picture/bytereader.h"
#include "picture/jpegcodec.h"

namespace {

// These are 27 of the 32 signature bytes; the other five are read past without being compared.
const QByteArray Signature = QByteArrayLiteral("Paint Shop Pro Image File\n\x1a");
constexpr qint64 SignatureBytes = 32;
constexpr quint32 ImageBlock = 0;
constexpr quint32 CompositeBankBlock = 16;
constexpr quint32 CompositeAttributesBlock = 17;
constexpr quint32 JpegBlock = 18;
constexpr quint32 MergedPicture = 0; // the other composite type is the thumbnail
constexpr int MaxSubBlocks = 1000;

struct Block
{
    quint32 id = 0;
    ByteReader data { nullptr, 0 };
};

// The next block of the file format 4 and later: "~BK\0", a 16-bit id, a 32-bit length.
std::optional<Block> nextBlock(ByteReader &in, const QString &path)
{
    // Ending exactly between two blocks is the normal end; a partial block header throws.
    if (in.remaining() == 0)
        return std::nullopt;
    const uchar *marker = in.take(4);
    const auto id = in.u16le();
    const auto length = in.u32le();
    // Testing the length covers the id too: where two bytes are lacking, four are as well.
    if (!marker || memcmp(marker, "~BK\0", 4) != 0 || !length)
        throw readError(path, QStringLiteral("damaged Paint Shop Pro file"));
    // Taking the whole body moves the reader to the next block, however little of this one the
    // caller reads.
    const uchar *data = in.take(*length);
    if (!data)
        throw readError(path, QStringLiteral("truncated file"));
    return Block { *id, ByteReader(data, *length) };
}

// Opens the file past its header; versions before 6 have another block layout.
ByteReader openBlocks(const WholeFile &file, const QString &path)
{
    ByteReader in = file.reader();
    const uchar *signature = in.take(SignatureBytes);
    if (!signature || memcmp(signature, Signature.constData(), size_t(Signature.size())) != 0)
        throw readError(path, QStringLiteral("not a Paint Shop Pro file"));
    const auto major = in.u16le();
    // The minor version is read only to step over it, and its presence proves that the major one
    // was there.
    if (!in.u16le())
        throw readError(path, QStringLiteral("truncated file"));
    if (*major < 4) // format 3 was written by Paint Shop Pro 5, the earlier ones by 3 and 4
        throw readError(
            path, QStringLiteral("unsupported Paint Shop Pro version %1").arg(*major < 3 ? 4 : 5));
    return in;
}

QSize imageSize(Block &block, const QString &path)
{
    block.data.skip(4); // chunk length
    const auto width = block.data.i32le();
    const auto height = block.data.i32le();
    if (!height)
        throw readError(path, QStringLiteral("damaged Paint Shop Pro file"));
    checkPictureSize(path, *width, *height);
    return QSize(*width, *height);
}

QImage decodeMergedJpeg(ByteReader &data, const QSize &size, const QString &path)
{
    // Chunk length, compressed and uncompressed length, image type; then the JPEG stream.
    const auto chunk = data.u32le();
    // The chunk length serves as the position in the block where the JPEG begins, so fields added
    // to the chunk are skipped as well.
    if (!chunk || !data.seek(*chunk))
        throw readError(path, QStringLiteral("damaged Paint Shop Pro file"));
    const qint64 length = data.remaining();
    // fromRawData does not copy, so the file's bytes must stay in place until decodeJpeg has
    // returned.
    const QByteArray jpeg =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data.take(length)), length);
    // Only the JPEG's header is read for this test, so a picture of the wrong size is refused
    // before it is decoded.
    if (readJpegHeader(path, jpeg).size != size)
        throw readError(path, QStringLiteral("damaged Paint Shop Pro file"));
    return decodeJpeg(path, jpeg, 1);
}

} // namespace

QSize paintShopSize(const QString &path)
{
    const WholeFile file(path);
    requireContent(file, path);
    ByteReader in = openBlocks(file, path);
    while (std::optional<Block> block = nextBlock(in, path)) {
        if (block->id == ImageBlock)
            return imageSize(*block, path);
    }
    throw readError(path, QStringLiteral("damaged Paint Shop Pro file"));
}

QImage decodePaintShop(const QString &path)
{
    const WholeFile file(path);
    requireContent(file, path);
    ByteReader in = openBlocks(file, path);
    QSize size;
    while (std::optional<Block> block = nextBlock(in, path)) {
        if (block->id == ImageBlock)
            size = imageSize(*block, path);
        // A bank that comes before the image block is passed over, as there is no size yet to
        // check against.
        if (block->id != CompositeBankBlock || size.isEmpty())
            continue;
        // The bank holds pairs: the attributes of a composite, then the composite itself.
        ByteReader &bank = block->data;
        const auto chunk = bank.u32le();
        if (!chunk || !bank.seek(*chunk))
            throw readError(path, QStringLiteral("damaged Paint Shop Pro file"));
        // Holds the type from the latest attributes block. While it is empty it does not equal
        // MergedPicture, so a JPEG without attributes before it is not taken.
        std::optional<quint32> type;
        for (int i = 0; i < MaxSubBlocks; ++i) {
            std::optional<Block> sub = nextBlock(bank, path);
            if (!sub)
                break;
            if (sub->id == CompositeAttributesBlock) {
                // The type lies 22 bytes into the attributes.
                sub->data.skip(4 + 4 + 4 + 2 + 2 + 2 + 4); // up to the composite's type
                type = sub->data.u16le();
            } else if (sub->id == JpegBlock && type == MergedPicture) {
                return decodeMergedJpeg(sub->data, size, path);
            }
        }
    }
    throw readError(
        path, QStringLiteral("unsupported Paint Shop Pro file: no merged picture stored as JPEG"));
}
