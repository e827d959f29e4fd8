/*
 * Puts a sheet's manifest into JPEG and PNG bytes as XMP, and reads manifests back from JPEGs,
 * PNGs, PDFs and gallery pages. Writing inserts segments or a chunk near the start of the image
 * and leaves the other bytes as they are. Reading first finds the packet in its container, then
 * gathers its properties and turns them into a SheetManifest; a JPEG may spread them over a main
 * packet and an extended part. Packets and chunks are views into the file's bytes, which must
 * outlive them. Failures are reported through error and an empty result.
 */
#include "output/sheetmanifest.h"

#include "output/gallerypage.h"
#include "output/manifestxmp.h"

#include <QCryptographicHash>

#include <algorithm>
#include <array>

namespace {

// The sizes are given because the zero byte at the end belongs to each identifier, and a view made
// from the plain literal would stop before it.
constexpr QByteArrayView xmpHeader("http://ns.adobe.com/xap/1.0/\0", 29);
constexpr QByteArrayView extendedHeader("http://ns.adobe.com/xmp/extension/\0", 35);
constexpr QByteArrayView pngSignature("\x89PNG\r\n\x1a\n", 8);
constexpr QByteArrayView pngKeyword("XML:com.adobe.xmp\0", 18);

// What one APP1 segment can carry after its header, as Adobe's XMP rules put it.
constexpr qsizetype largestMainPacket = 65502;
// A segment's length field holds at most 65535 and counts its own 2 bytes. A full main packet
// comes to 2 + 29 + 65502 = 65533, a full chunk to 2 + 35 + 32 + 8 + 65400 = 65477.
constexpr qsizetype largestExtendedChunk = 65400;
constexpr qsizetype guidLength = 32;

// Writes the highest of the byteCount bytes first: 0x1234 in two bytes becomes 0x12, 0x34. Higher
// bits that do not fit are dropped.
void appendBigEndian(QByteArray &bytes, quint32 value, int byteCount)
{
    for (int shift = (byteCount - 1) * 8; shift >= 0; shift -= 8)
        bytes.append(char((value >> shift) & 0xff));
}

// Does no range check: the caller makes sure that byteCount bytes are there from at on. The cast
// to quint8 keeps bytes above 0x7f from being sign-extended into the higher bits.
quint32 bigEndian(QByteArrayView bytes, qsizetype at, int byteCount)
{
    quint32 value = 0;
    for (int i = 0; i < byteCount; ++i)
        value = (value << 8) | quint8(bytes[at + i]);
    return value;
}

// The CRC that PNG chunks use, a byte at a time from a table built at compile time. The register
// starts with all bits set and is inverted at the end, as PNG requires.
quint32 crc32(QByteArrayView bytes)
{
    static constexpr auto table = [] {
        std::array<quint32, 256> entries {};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes)
        crc = table[(crc ^ quint8(byte)) & 0xff] ^ (crc >> 8);
    return crc ^ 0xffffffffu;
}

QByteArray app1Segment(QByteArrayView payload)
{
    Q_ASSERT(payload.size() + 2 <= 0xffff);
    QByteArray segment("\xff\xe1", 2);
    // The length counts its own two bytes but not the marker, so an empty payload gives 2.
    appendBigEndian(segment, quint32(payload.size() + 2), 2);
    segment.append(payload);
    return segment;
}

// The manifest's segments for a JPEG: the packet in one, or, when it is too large, the sheet's
// numbers in the main packet and the pictures in Extended XMP chunks named by their MD5.
QByteArray manifestSegments(const SheetManifest &manifest)
{
    const QByteArray whole = manifestXmp(manifest);
    if (whole.size() <= largestMainPacket)
        return app1Segment(xmpHeader.toByteArray() + whole);
    const QByteArray extended = xmpMeta("    xmlns:vistrel=\""
        + SheetManifestNamespace.toByteArray() + "\">\n" + picturesElement(manifest));
    // The MD5 is taken over the whole extended part before it is split. The reader compares it as
    // upper-case hex, so the case matters.
    const QByteArray guid =
        QCryptographicHash::hash(extended, QCryptographicHash::Md5).toHex().toUpper();
    // The main packet names the extended part by this GUID, which is how readManifest knows that
    // there is more to fetch.
    const QByteArray main = wrappedPacket(xmpMeta(sheetAttributes(manifest)
        + "\n    xmlns:xmpNote=\"" + ManifestNoteNamespace.toByteArray()
        + "\"\n    xmpNote:HasExtendedXMP=\"" + guid + "\">\n"));
    QByteArray segments = app1Segment(xmpHeader.toByteArray() + main);
    // An extended part of 150000 bytes becomes three segments, at offsets 0, 65400 and 130800, the
    // last with 19200 bytes.
    for (qsizetype offset = 0; offset < extended.size(); offset += largestExtendedChunk) {
        QByteArray payload = extendedHeader.toByteArray() + guid;
        // Each segment repeats the full length and gives its own offset, so the reader can check
        // that the parts are complete whatever their order.
        appendBigEndian(payload, quint32(extended.size()), 4);
        appendBigEndian(payload, quint32(offset), 4);
        payload.append(QByteArrayView(extended).sliced(
            offset, std::min(largestExtendedChunk, extended.size() - offset)));
        segments += app1Segment(payload);
    }
    return segments;
}

// One extended segment as found in the file. Its numbers are taken as they stand and are checked
// in extendedPacket.
struct ExtendedChunk
{
    QByteArrayView guid;
    quint32 fullLength = 0;
    quint32 offset = 0;
    QByteArrayView data;
};

// The XMP segments of a JPEG, up to its image data.
bool jpegPackets(QByteArrayView bytes, std::optional<QByteArrayView> &main,
    QList<ExtendedChunk> &chunks, QString *error)
{
    // Starts after the two-byte start marker, which the caller has already matched.
    qsizetype at = 2;
    while (true) {
        // A marker may be preceded by any number of 0xff bytes; this stops at the last one, so
        // that the marker code is the byte after it.
        while (at < bytes.size() && quint8(bytes[at]) == 0xff && at + 1 < bytes.size()
            && quint8(bytes[at + 1]) == 0xff)
            ++at; // fill bytes
        if (at + 2 > bytes.size() || quint8(bytes[at]) != 0xff)
            return failManifest(
                error, damagedManifest(QStringLiteral("the JPEG ends before its image data")));
        const quint8 marker = quint8(bytes[at + 1]);
        // Start of scan or end of image: the metadata is over. Finding no XMP is no failure here;
        // readManifest decides that from main.
        if (marker == 0xda || marker == 0xd9)
            return true;
        // These markers stand alone, without a length field, so only their two bytes are skipped.
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
            at += 2;
            continue;
        }
        if (at + 4 > bytes.size())
            return failManifest(
                error, damagedManifest(QStringLiteral("the JPEG ends before its image data")));
        const qsizetype length = bigEndian(bytes, at + 2, 2);
        // A length below 2 could not even cover the length field itself.
        if (length < 2 || at + 2 + length > bytes.size())
            return failManifest(
                error, damagedManifest(QStringLiteral("a JPEG segment is cut short")));
        const QByteArrayView payload = bytes.sliced(at + 4, length - 2);
        at += 2 + length;
        if (marker != 0xe1)
            continue;
        if (payload.startsWith(xmpHeader)) {
            if (main)
                return failManifest(
                    error, damagedManifest(QStringLiteral("the JPEG holds two XMP packets")));
            main = payload.sliced(xmpHeader.size());
        } else if (payload.startsWith(extendedHeader)) {
            // The fixed part is the 35-byte identifier, the 32-byte GUID and two 4-byte numbers,
            // 75 bytes in all. A segment of exactly that size has empty data.
            const qsizetype fixed = extendedHeader.size() + guidLength + 8;
            if (payload.size() < fixed)
                return failManifest(
                    error, damagedManifest(QStringLiteral("an extended XMP segment is cut short")));
            ExtendedChunk chunk;
            chunk.guid = payload.sliced(extendedHeader.size(), guidLength);
            chunk.fullLength = bigEndian(payload, extendedHeader.size() + guidLength, 4);
            chunk.offset = bigEndian(payload, extendedHeader.size() + guidLength + 4, 4);
            chunk.data = payload.sliced(fixed);
            chunks.append(chunk);
        }
    }
}

// The extended part named by guid, put together from its chunks, which must cover it exactly
// once and match its MD5.
std::optional<QByteArray> extendedPacket(
    QByteArrayView guid, QList<ExtendedChunk> chunks, QString *error)
{
    // Chunks that belong to another GUID are ignored rather than refused. The list is a copy, so
    // the caller's stays whole.
    chunks.removeIf([&](const ExtendedChunk &chunk) { return chunk.guid != guid; });
    if (chunks.isEmpty()) {
        failManifest(error, damagedManifest(QStringLiteral("its extended part is missing")));
        return std::nullopt;
    }
    const quint32 fullLength = chunks.first().fullLength;
    // Checked before the length is used to reserve memory, as it is only a number read from the
    // file.
    if (fullLength > LargestManifestPacket) {
        failManifest(error, damagedManifest(QStringLiteral("it is larger than 64 MiB")));
        return std::nullopt;
    }
    // The segments may come in any order in the file; sorted by offset, each must begin where the
    // one before it ended.
    std::sort(chunks.begin(), chunks.end(),
        [](const ExtendedChunk &a, const ExtendedChunk &b) { return a.offset < b.offset; });
    qint64 covered = 0;
    for (const ExtendedChunk &chunk : chunks) {
        // A repeated chunk fails here too: with full chunks at 0, 65400 and 65400, the third is
        // met when 130800 bytes are already covered.
        if (chunk.fullLength != fullLength || chunk.offset != covered) {
            failManifest(
                error, damagedManifest(QStringLiteral("its extended parts overlap or leave gaps")));
            return std::nullopt;
        }
        covered += chunk.data.size();
    }
    // The loop finds gaps between chunks but not a missing end, which shows only in the total.
    if (covered != fullLength) {
        failManifest(error, damagedManifest(QStringLiteral("its extended part is cut short")));
        return std::nullopt;
    }
    QByteArray packet;
    packet.reserve(fullLength);
    for (const ExtendedChunk &chunk : chunks)
        packet.append(chunk.data);
    if (QCryptographicHash::hash(packet, QCryptographicHash::Md5).toHex().toUpper() != guid) {
        failManifest(
            error, damagedManifest(QStringLiteral("its extended part does not match its GUID")));
        return std::nullopt;
    }
    return packet;
}

// The text of a PNG's XMP chunk, up to its image end.
bool pngPacket(QByteArrayView bytes, std::optional<QByteArrayView> &packet, QString *error)
{
    qsizetype at = pngSignature.size();
    // A chunk has 12 bytes besides its data: 4 each for length, type and CRC.
    while (at + 12 <= bytes.size()) {
        const qsizetype length = bigEndian(bytes, at, 4);
        if (length > bytes.size() - at - 12)
            return failManifest(error, damagedManifest(QStringLiteral("a PNG chunk is cut short")));
        const QByteArrayView type = bytes.sliced(at + 4, 4);
        const QByteArrayView data = bytes.sliced(at + 8, length);
        const qsizetype chunkStart = at;
        at += 12 + length;
        if (type == "IEND")
            return true;
        // Other chunks are passed over without checking their CRC, so damage elsewhere in the
        // picture does not hide the manifest.
        if (type != "iTXt" || !data.startsWith(pngKeyword))
            continue;
        // The CRC covers type and data but not the length, hence the start 4 bytes in. As at
        // already points past the chunk, the stored value is the 4 bytes before it.
        if (crc32(bytes.sliced(chunkStart + 4, 4 + length)) != bigEndian(bytes, at - 4, 4))
            return failManifest(
                error, damagedManifest(QStringLiteral("its PNG chunk fails its CRC")));
        if (packet)
            return failManifest(
                error, damagedManifest(QStringLiteral("the PNG holds two XMP packets")));
        // After the keyword and its zero byte come the compression flag and the compression
        // method, one byte each. Only a flag of 0, plain text, is accepted.
        qsizetype textStart = pngKeyword.size() + 2;
        if (data.size() < textStart || data[pngKeyword.size()] != 0)
            return failManifest(
                error, damagedManifest(QStringLiteral("its PNG chunk is compressed or cut short")));
        for (int skipped = 0; skipped < 2; ++skipped) { // language tag and translated keyword
            const qsizetype end = data.indexOf('\0', textStart);
            if (end < 0)
                return failManifest(
                    error, damagedManifest(QStringLiteral("its PNG chunk is cut short")));
            textStart = end + 1;
        }
        // The text has no terminator; it runs to the end of the chunk.
        packet = data.sliced(textStart);
    }
    return failManifest(
        error, damagedManifest(QStringLiteral("the PNG ends before its image end")));
}

} // namespace

QByteArray jpegWithManifest(const QByteArray &jpeg, const SheetManifest &manifest)
{
    Q_ASSERT(jpeg.startsWith("\xff\xd8"));
    qsizetype at = 2;
    // A JFIF segment has to follow the start marker directly, so the manifest goes behind it. With
    // its usual length of 16 that is at 2 + 2 + 16 = 20; without one the manifest goes in at 2.
    if (jpeg.size() >= 6 && quint8(jpeg[2]) == 0xff && quint8(jpeg[3]) == 0xe0)
        at = std::min(jpeg.size(), 4 + qsizetype(bigEndian(jpeg, 4, 2)));
    return jpeg.first(at) + manifestSegments(manifest) + jpeg.sliced(at);
}

QByteArray pngWithManifest(const QByteArray &png, const SheetManifest &manifest)
{
    Q_ASSERT(png.startsWith(pngSignature) && png.size() >= 33);
    // The signature's 8 bytes, the chunk's 12 and the 13 of IHDR's data put the new chunk at 33,
    // before any image data.
    const qsizetype afterHeader = 8 + 12 + bigEndian(png, 8, 4); // IHDR comes first
    QByteArray data = pngKeyword.toByteArray();
    data.append(4, '\0'); // not compressed, no language tag, no translated keyword
    data += manifestXmp(manifest);
    QByteArray chunk;
    // The length counts the data only, while the CRC added below also covers the type; sliced(4)
    // leaves the length out of it.
    appendBigEndian(chunk, quint32(data.size()), 4);
    chunk += "iTXt" + data;
    appendBigEndian(chunk, crc32(QByteArrayView(chunk).sliced(4)), 4);
    return png.first(afterHeader) + chunk + png.sliced(afterHeader);
}

std::optional<SheetManifest> readManifest(const QByteArray &fileBytes, QString *error)
{
    std::optional<QByteArrayView> main;
    QList<ExtendedChunk> chunks;
    if (fileBytes.startsWith("\xff\xd8")) {
        if (!jpegPackets(fileBytes, main, chunks, error))
            return std::nullopt;
    } else if (fileBytes.startsWith(pngSignature)) {
        if (!pngPacket(fileBytes, main, error))
            return std::nullopt;
    } else {
        failManifest(error, QStringLiteral("The file is neither a JPEG nor a PNG"));
        return std::nullopt;
    }
    if (!main) {
        failManifest(error, QStringLiteral("The file carries no sheet manifest"));
        return std::nullopt;
    }
    // The main packet and the extended part are read into the same properties, so the manifest is
    // built from both together.
    ManifestProperties properties;
    if (!readManifestPacket(*main, properties, error))
        return std::nullopt;
    // Tested before the extended part is looked at, so a picture with somebody else's XMP is
    // reported as having no manifest, not as damaged.
    if (!properties[PropertySheet] && !properties[PropertyPictures]) {
        failManifest(error, QStringLiteral("The file carries no sheet manifest"));
        return std::nullopt;
    }
    if (const std::optional<QString> &guid = properties[PropertyHasExtendedXmp]) {
        const QByteArray guidBytes = guid->toLatin1();
        // A main packet that names an extended part is not accepted without it, even though the
        // sheet's own numbers could be read.
        if (guidBytes.size() != guidLength || chunks.isEmpty()) {
            failManifest(error, damagedManifest(QStringLiteral("its extended part is missing")));
            return std::nullopt;
        }
        const std::optional<QByteArray> extended = extendedPacket(guidBytes, chunks, error);
        if (!extended || !readManifestPacket(*extended, properties, error))
            return std::nullopt;
    }
    return manifestFromProperties(properties, error);
}

namespace {

// For packets that hold the whole manifest, as in PDFs and gallery pages; no extended part is
// looked for.
std::optional<SheetManifest> manifestOfPacket(QByteArrayView packet, QString *error)
{
    ManifestProperties properties;
    if (!readManifestPacket(packet, properties, error))
        return std::nullopt;
    return manifestFromProperties(properties, error);
}

// Every XMP packet of ours in a PDF, in file order: one per sheet.
std::optional<QList<SheetManifest>> pdfManifests(QByteArrayView bytes, QString *error)
{
    static constexpr QByteArrayView packetStart("<?xpacket begin=");
    static constexpr QByteArrayView packetEnd("<?xpacket end=");
    QList<SheetManifest> manifests;
    // The bytes are searched as they are, without parsing the PDF, so only packets stored
    // uncompressed are found.
    for (qsizetype at = bytes.indexOf(packetStart); at >= 0; at = bytes.indexOf(packetStart, at)) {
        const qsizetype endTag = bytes.indexOf(packetEnd, at);
        // The end tag has attributes of its own, so the packet ends at the first "?>" after it.
        const qsizetype end = endTag < 0 ? -1 : bytes.indexOf("?>", endTag);
        if (end < 0) {
            failManifest(error, damagedManifest(QStringLiteral("an XMP packet is cut short")));
            return std::nullopt;
        }
        const QByteArrayView packet = bytes.sliced(at, end + 2 - at);
        // Moved on before the namespace test, or the same foreign packet would be found again and
        // again.
        at = end + 2;
        if (!packet.contains(SheetManifestNamespace))
            continue;
        std::optional<SheetManifest> manifest = manifestOfPacket(packet, error);
        // One damaged manifest fails the whole file instead of giving a list with a sheet missing.
        if (!manifest)
            return std::nullopt;
        manifests.append(*manifest);
    }
    if (manifests.isEmpty()) {
        failManifest(error, QStringLiteral("The file carries no sheet manifest"));
        return std::nullopt;
    }
    return manifests;
}

// The packet of a gallery page, its "<\/" back to "</".
std::optional<SheetManifest> pageManifest(QByteArrayView bytes, QString *error)
{
    // The caller has checked that the start mark is there; without it, indexOf would give -1 and a
    // wrong start.
    const qsizetype start = bytes.indexOf(GalleryManifestStart) + GalleryManifestStart.size();
    const qsizetype end = bytes.indexOf("</script>", start);
    if (end < 0) {
        failManifest(error, damagedManifest(QStringLiteral("the page's manifest is cut short")));
        return std::nullopt;
    }
    QByteArray packet = bytes.sliced(start, end - start).toByteArray();
    // Done only after the end was found: the restored text may itself contain a closing tag, which
    // would have ended the search too early.
    packet.replace("<\\/", "</");
    return manifestOfPacket(packet, error);
}

} // namespace

// Chooses the reader by the file's first bytes, and by the start mark for a gallery page. Only a
// PDF can give more than one manifest; the others give a list of one.
std::optional<QList<SheetManifest>> readManifests(const QByteArray &fileBytes, QString *error)
{
    if (fileBytes.startsWith("%PDF-"))
        return pdfManifests(fileBytes, error);
    // Images are ruled out first, so a JPEG or PNG that happens to contain the start mark is still
    // read as an image.
    if (!fileBytes.startsWith("\xff\xd8") && !fileBytes.startsWith(pngSignature)
        && fileBytes.contains(GalleryManifestStart)) {
        if (std::optional<SheetManifest> manifest = pageManifest(fileBytes, error))
            return QList<SheetManifest> { *manifest };
        return std::nullopt;
    }
    // Whatever is left goes to readManifest, which also words the error for a file of an unknown
    // kind.
    if (std::optional<SheetManifest> manifest = readManifest(fileBytes, error))
        return QList<SheetManifest> { *manifest };
    return std::nullopt;
}
