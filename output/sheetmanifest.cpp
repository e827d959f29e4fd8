#include "output/sheetmanifest.h"

#include "platform/usererror.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <xxhash.h>

namespace {

constexpr QByteArrayView manifestNamespace("http://ns.vistrel.org/manifest/1/");
constexpr QByteArrayView rdfNamespace("http://www.w3.org/1999/02/22-rdf-syntax-ns#");
constexpr QByteArrayView noteNamespace("http://ns.adobe.com/xmp/note/");
constexpr QByteArrayView xmpHeader("http://ns.adobe.com/xap/1.0/\0", 29);
constexpr QByteArrayView extendedHeader("http://ns.adobe.com/xmp/extension/\0", 35);
constexpr QByteArrayView pngSignature("\x89PNG\r\n\x1a\n", 8);
constexpr QByteArrayView pngKeyword("XML:com.adobe.xmp\0", 18);

// What one APP1 segment can carry after its header, as Adobe's XMP rules put it.
constexpr qsizetype largestMainPacket = 65502;
constexpr qsizetype largestExtendedChunk = 65400;
constexpr qsizetype guidLength = 32;

// Bounds on what a manifest may claim, far above what a real sheet holds (~3,800 pictures, a
// few hundred KB), so that a hostile file costs little.
constexpr qsizetype largestPacket = 64 * 1024 * 1024;
constexpr qsizetype mostPictures = 10'000'000;
constexpr int deepestNesting = 16;
constexpr int pictureFieldCount = 6;

// The packet's properties by their names in our namespace (and xmpNote's HasExtendedXMP).
constexpr std::array<QLatin1String, 6> propertyNames = { QLatin1String("Sheet"),
    QLatin1String("SheetCount"), QLatin1String("FirstNumber"), QLatin1String("LastNumber"),
    QLatin1String("Pictures"), QLatin1String("HasExtendedXMP") };
enum Property { Sheet, SheetCount, FirstNumber, LastNumber, Pictures, HasExtendedXmp };
using Properties = std::array<std::optional<QString>, 6>;

void appendBigEndian(QByteArray &bytes, quint32 value, int byteCount)
{
    for (int shift = (byteCount - 1) * 8; shift >= 0; shift -= 8)
        bytes.append(char((value >> shift) & 0xff));
}

quint32 bigEndian(QByteArrayView bytes, qsizetype at, int byteCount)
{
    quint32 value = 0;
    for (int i = 0; i < byteCount; ++i)
        value = (value << 8) | quint8(bytes[at + i]);
    return value;
}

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

void appendUtf8(QByteArray &bytes, char32_t c)
{
    if (c >= 0xd800 && c <= 0xdfff)
        c = 0xfffd; // a lone surrogate has no UTF-8 form
    if (c < 0x80) {
        bytes.append(char(c));
    } else if (c < 0x800) {
        bytes.append(char(0xc0 | (c >> 6)));
        bytes.append(char(0x80 | (c & 0x3f)));
    } else if (c < 0x10000) {
        bytes.append(char(0xe0 | (c >> 12)));
        bytes.append(char(0x80 | ((c >> 6) & 0x3f)));
        bytes.append(char(0x80 | (c & 0x3f)));
    } else {
        bytes.append(char(0xf0 | (c >> 18)));
        bytes.append(char(0x80 | ((c >> 12) & 0x3f)));
        bytes.append(char(0x80 | ((c >> 6) & 0x3f)));
        bytes.append(char(0x80 | (c & 0x3f)));
    }
}

// A path as UTF-8 that XML 1.0 can carry and a line of tab-separated fields can hold: controls,
// '%' and the two non-characters XML refuses are percent-encoded; &, < and > are escaped.
QByteArray encodedPath(const QString &path)
{
    QByteArray bytes;
    bytes.reserve(path.size() + 8);
    for (const char32_t c : path.toUcs4()) {
        const bool encode =
            c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == '%' || c == 0xfffe || c == 0xffff;
        if (c == '&') {
            bytes.append("&amp;");
        } else if (c == '<') {
            bytes.append("&lt;");
        } else if (c == '>') {
            bytes.append("&gt;");
        } else if (encode) {
            QByteArray utf8;
            appendUtf8(utf8, c);
            for (const char byte : utf8)
                bytes.append('%').append(QByteArray(1, byte).toHex().toUpper());
        } else {
            appendUtf8(bytes, c);
        }
    }
    return bytes;
}

QByteArray pictureLines(const QList<ManifestPicture> &pictures)
{
    QByteArray lines;
    for (const ManifestPicture &picture : pictures) {
        Q_ASSERT(picture.number > 0 && picture.size >= 0 && !picture.path.isEmpty()
            && !picture.path.startsWith(QLatin1Char('/')));
        // A time ISO 8601 cannot write (past the year 9999) and an empty size are unknown.
        QByteArray modified = picture.modified.toUTC().toString(Qt::ISODateWithMs).toLatin1();
        if (modified.isEmpty())
            modified = "-";
        const QByteArray pixelSize = picture.pixelSize.isEmpty()
            ? QByteArray("-")
            : QByteArray::number(picture.pixelSize.width()) + 'x'
                + QByteArray::number(picture.pixelSize.height());
        lines += QByteArray::number(picture.number) + '\t' + QByteArray::number(picture.size) + '\t'
            + modified + '\t' + pixelSize + '\t'
            + QByteArray::number(picture.hash, 16).rightJustified(16, '0') + '\t'
            + encodedPath(picture.path) + '\n';
    }
    return lines;
}

QByteArray sheetAttributes(const SheetManifest &manifest)
{
    return "    xmlns:vistrel=\"" + manifestNamespace.toByteArray() + "\"\n    vistrel:Sheet=\""
        + QByteArray::number(manifest.sheet) + "\"\n    vistrel:SheetCount=\""
        + QByteArray::number(manifest.sheetCount) + "\"\n    vistrel:FirstNumber=\""
        + QByteArray::number(manifest.firstNumber) + "\"\n    vistrel:LastNumber=\""
        + QByteArray::number(manifest.lastNumber) + "\"";
}

QByteArray xmpMeta(const QByteArray &description)
{
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n <rdf:RDF xmlns:rdf=\""
        + rdfNamespace.toByteArray() + "\">\n  <rdf:Description rdf:about=\"\"\n" + description
        + "  </rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n";
}

QByteArray wrappedPacket(const QByteArray &meta)
{
    return "<?xpacket begin=\"\xef\xbb\xbf\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n" + meta
        + "<?xpacket end=\"w\"?>";
}

QByteArray picturesElement(const SheetManifest &manifest)
{
    return "   <vistrel:Pictures>" + pictureLines(manifest.pictures) + "</vistrel:Pictures>\n";
}

QByteArray app1Segment(QByteArrayView payload)
{
    Q_ASSERT(payload.size() + 2 <= 0xffff);
    QByteArray segment("\xff\xe1", 2);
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
    const QByteArray extended = xmpMeta("    xmlns:vistrel=\"" + manifestNamespace.toByteArray()
        + "\">\n" + picturesElement(manifest));
    const QByteArray guid =
        QCryptographicHash::hash(extended, QCryptographicHash::Md5).toHex().toUpper();
    const QByteArray main =
        wrappedPacket(xmpMeta(sheetAttributes(manifest) + "\n    xmlns:xmpNote=\""
            + noteNamespace.toByteArray() + "\"\n    xmpNote:HasExtendedXMP=\"" + guid + "\">\n"));
    QByteArray segments = app1Segment(xmpHeader.toByteArray() + main);
    for (qsizetype offset = 0; offset < extended.size(); offset += largestExtendedChunk) {
        QByteArray payload = extendedHeader.toByteArray() + guid;
        appendBigEndian(payload, quint32(extended.size()), 4);
        appendBigEndian(payload, quint32(offset), 4);
        payload.append(QByteArrayView(extended).sliced(
            offset, std::min(largestExtendedChunk, extended.size() - offset)));
        segments += app1Segment(payload);
    }
    return segments;
}

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

QString damaged(const QString &reason)
{
    return QStringLiteral("The sheet manifest is damaged: %1").arg(reason);
}

std::optional<QString> strictUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Reads our properties out of one packet, given as attributes of an rdf:Description or as its
// simple child elements; each may appear once over all the packets read into properties.
bool readPacket(QByteArrayView packet, Properties &properties, QString *error)
{
    if (packet.size() > largestPacket)
        return fail(error, damaged(QStringLiteral("it is larger than 64 MiB")));
    const std::optional<QString> text = strictUtf8(packet);
    if (!text)
        return fail(error, damaged(QStringLiteral("it is not valid UTF-8")));
    const QString ours = QString::fromLatin1(manifestNamespace);
    const QString rdf = QString::fromLatin1(rdfNamespace);
    const QString note = QString::fromLatin1(noteNamespace);
    const auto propertyIndex = [&](QStringView namespaceUri, QStringView name) -> int {
        for (int i = 0; i < int(propertyNames.size()); ++i) {
            if (name == propertyNames[i] && namespaceUri == (i == HasExtendedXmp ? note : ours))
                return i;
        }
        return -1;
    };
    const auto keep = [&](int index, const QString &value) {
        if (properties[index])
            return fail(
                error, damaged(QStringLiteral("%1 appears twice").arg(propertyNames[index])));
        properties[index] = value;
        return true;
    };

    QXmlStreamReader reader(*text);
    QList<bool> descriptions; // for each open element, whether it is an rdf:Description
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            return fail(error, damaged(QStringLiteral("it holds a document type declaration")));
        case QXmlStreamReader::EntityReference:
            return fail(error, damaged(QStringLiteral("it refers to an unknown entity")));
        case QXmlStreamReader::StartElement: {
            if (descriptions.size() >= deepestNesting)
                return fail(error, damaged(QStringLiteral("its elements are nested too deeply")));
            const int index = propertyIndex(reader.namespaceUri(), reader.name());
            if (index >= 0 && !descriptions.isEmpty() && descriptions.last()) {
                const QString value =
                    reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
                if (reader.hasError())
                    break;
                if (!keep(index, value))
                    return false;
                continue; // the element's end is read
            }
            const bool description =
                reader.namespaceUri() == rdf && reader.name() == QLatin1String("Description");
            if (description) {
                for (const QXmlStreamAttribute &attribute : reader.attributes()) {
                    const int attributeIndex =
                        propertyIndex(attribute.namespaceUri(), attribute.name());
                    if (attributeIndex >= 0 && !keep(attributeIndex, attribute.value().toString()))
                        return false;
                }
            }
            descriptions.append(description);
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!descriptions.isEmpty())
                descriptions.removeLast();
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        return fail(error,
            damaged(QStringLiteral("it is not well-formed XML (%1)").arg(reader.errorString())));
    return true;
}

// A decimal count without sign or spaces, no larger than largest.
std::optional<qint64> parseCount(QByteArrayView text, qint64 largest)
{
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > largest)
        return std::nullopt;
    return value;
}

std::optional<QString> decodedPath(QByteArrayView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            bytes.append(text[i]);
            continue;
        }
        if (i + 2 >= text.size() || !isxdigit(quint8(text[i + 1]))
            || !isxdigit(quint8(text[i + 2])))
            return std::nullopt;
        bytes.append(char(QByteArray::fromHex(text.sliced(i + 1, 2).toByteArray()).at(0)));
        i += 2;
    }
    std::optional<QString> path = strictUtf8(bytes);
    if (!path || path->isEmpty() || path->startsWith(QLatin1Char('/')) || path->contains(QChar(0)))
        return std::nullopt;
    return path;
}

std::optional<ManifestPicture> parsePicture(QByteArrayView line)
{
    QList<QByteArrayView> fields;
    for (qsizetype start = 0;;) {
        const qsizetype tab = line.indexOf('\t', start);
        fields.append(line.sliced(start, (tab < 0 ? line.size() : tab) - start));
        if (tab < 0 || fields.size() > pictureFieldCount)
            break;
        start = tab + 1;
    }
    if (fields.size() != pictureFieldCount)
        return std::nullopt;
    ManifestPicture picture;
    const std::optional<qint64> number = parseCount(fields[0], INT_MAX);
    const std::optional<qint64> size = parseCount(fields[1], LLONG_MAX);
    if (!number || !size)
        return std::nullopt;
    picture.number = int(*number);
    picture.size = *size;
    if (fields[2] != "-") {
        const QString text = QString::fromLatin1(fields[2]);
        picture.modified = QDateTime::fromString(text, Qt::ISODateWithMs).toUTC();
        // Only the form we write: UTC with milliseconds.
        if (!picture.modified.isValid() || picture.modified.toString(Qt::ISODateWithMs) != text)
            return std::nullopt;
    }
    if (fields[3] != "-") {
        const qsizetype x = fields[3].indexOf('x');
        const std::optional<qint64> width =
            parseCount(fields[3].first(std::max<qsizetype>(x, 0)), INT_MAX);
        const std::optional<qint64> height = parseCount(fields[3].sliced(x + 1), INT_MAX);
        if (x < 0 || !width || !height || *width == 0 || *height == 0)
            return std::nullopt;
        picture.pixelSize = QSize(int(*width), int(*height));
    }
    if (fields[4].size() != 16 || !std::all_of(fields[4].begin(), fields[4].end(), [](char c) {
            return isxdigit(quint8(c));
        }))
        return std::nullopt;
    picture.hash = fields[4].toULongLong(nullptr, 16);
    const std::optional<QString> path = decodedPath(fields[5]);
    if (!path)
        return std::nullopt;
    picture.path = *path;
    return picture;
}

std::optional<SheetManifest> manifestFromProperties(const Properties &properties, QString *error)
{
    for (int i = Sheet; i <= Pictures; ++i) {
        if (!properties[i]) {
            fail(error, damaged(QStringLiteral("%1 is missing").arg(propertyNames[i])));
            return std::nullopt;
        }
    }
    std::array<qint64, 4> numbers {};
    for (int i = Sheet; i <= LastNumber; ++i) {
        const std::optional<qint64> number = parseCount(properties[i]->toLatin1(), INT_MAX);
        if (!number) {
            fail(error,
                damaged(QStringLiteral("%1 is not a number in range").arg(propertyNames[i])));
            return std::nullopt;
        }
        numbers[i] = *number;
    }
    SheetManifest manifest;
    manifest.sheet = int(numbers[Sheet]);
    manifest.sheetCount = int(numbers[SheetCount]);
    manifest.firstNumber = int(numbers[FirstNumber]);
    manifest.lastNumber = int(numbers[LastNumber]);
    if (manifest.sheet < 1 || manifest.sheetCount < manifest.sheet || manifest.firstNumber < 1
        || manifest.lastNumber < manifest.firstNumber - 1) {
        fail(error, damaged(QStringLiteral("its sheet numbers do not agree")));
        return std::nullopt;
    }
    const QByteArray lines = properties[Pictures]->toUtf8();
    if (lines.count('\n') > mostPictures) {
        fail(error, damaged(QStringLiteral("it lists more than 10,000,000 pictures")));
        return std::nullopt;
    }
    for (qsizetype start = 0; start < lines.size();) {
        qsizetype end = lines.indexOf('\n', start);
        if (end < 0)
            end = lines.size();
        const QByteArrayView line = QByteArrayView(lines).sliced(start, end - start);
        start = end + 1;
        if (line.isEmpty())
            continue;
        const std::optional<ManifestPicture> picture = parsePicture(line);
        if (!picture) {
            fail(error,
                damaged(QStringLiteral("picture line %1 is not valid")
                            .arg(manifest.pictures.size() + 1)));
            return std::nullopt;
        }
        if (picture->number < manifest.firstNumber || picture->number > manifest.lastNumber) {
            fail(error,
                damaged(QStringLiteral("picture %1 is outside the sheet's numbers")
                            .arg(picture->number)));
            return std::nullopt;
        }
        manifest.pictures.append(*picture);
    }
    return manifest;
}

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
    qsizetype at = 2;
    while (true) {
        while (at < bytes.size() && quint8(bytes[at]) == 0xff && at + 1 < bytes.size()
            && quint8(bytes[at + 1]) == 0xff)
            ++at; // fill bytes
        if (at + 2 > bytes.size() || quint8(bytes[at]) != 0xff)
            return fail(error, damaged(QStringLiteral("the JPEG ends before its image data")));
        const quint8 marker = quint8(bytes[at + 1]);
        if (marker == 0xda || marker == 0xd9)
            return true;
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
            at += 2;
            continue;
        }
        if (at + 4 > bytes.size())
            return fail(error, damaged(QStringLiteral("the JPEG ends before its image data")));
        const qsizetype length = bigEndian(bytes, at + 2, 2);
        if (length < 2 || at + 2 + length > bytes.size())
            return fail(error, damaged(QStringLiteral("a JPEG segment is cut short")));
        const QByteArrayView payload = bytes.sliced(at + 4, length - 2);
        at += 2 + length;
        if (marker != 0xe1)
            continue;
        if (payload.startsWith(xmpHeader)) {
            if (main)
                return fail(error, damaged(QStringLiteral("the JPEG holds two XMP packets")));
            main = payload.sliced(xmpHeader.size());
        } else if (payload.startsWith(extendedHeader)) {
            const qsizetype fixed = extendedHeader.size() + guidLength + 8;
            if (payload.size() < fixed)
                return fail(error, damaged(QStringLiteral("an extended XMP segment is cut short")));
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
    chunks.removeIf([&](const ExtendedChunk &chunk) { return chunk.guid != guid; });
    if (chunks.isEmpty()) {
        fail(error, damaged(QStringLiteral("its extended part is missing")));
        return std::nullopt;
    }
    const quint32 fullLength = chunks.first().fullLength;
    if (fullLength > largestPacket) {
        fail(error, damaged(QStringLiteral("it is larger than 64 MiB")));
        return std::nullopt;
    }
    std::sort(chunks.begin(), chunks.end(),
        [](const ExtendedChunk &a, const ExtendedChunk &b) { return a.offset < b.offset; });
    qint64 covered = 0;
    for (const ExtendedChunk &chunk : chunks) {
        if (chunk.fullLength != fullLength || chunk.offset != covered) {
            fail(error, damaged(QStringLiteral("its extended parts overlap or leave gaps")));
            return std::nullopt;
        }
        covered += chunk.data.size();
    }
    if (covered != fullLength) {
        fail(error, damaged(QStringLiteral("its extended part is cut short")));
        return std::nullopt;
    }
    QByteArray packet;
    packet.reserve(fullLength);
    for (const ExtendedChunk &chunk : chunks)
        packet.append(chunk.data);
    if (QCryptographicHash::hash(packet, QCryptographicHash::Md5).toHex().toUpper() != guid) {
        fail(error, damaged(QStringLiteral("its extended part does not match its GUID")));
        return std::nullopt;
    }
    return packet;
}

// The text of a PNG's XMP chunk, up to its image end.
bool pngPacket(QByteArrayView bytes, std::optional<QByteArrayView> &packet, QString *error)
{
    qsizetype at = pngSignature.size();
    while (at + 12 <= bytes.size()) {
        const qsizetype length = bigEndian(bytes, at, 4);
        if (length > bytes.size() - at - 12)
            return fail(error, damaged(QStringLiteral("a PNG chunk is cut short")));
        const QByteArrayView type = bytes.sliced(at + 4, 4);
        const QByteArrayView data = bytes.sliced(at + 8, length);
        const qsizetype chunkStart = at;
        at += 12 + length;
        if (type == "IEND")
            return true;
        if (type != "iTXt" || !data.startsWith(pngKeyword))
            continue;
        if (crc32(bytes.sliced(chunkStart + 4, 4 + length)) != bigEndian(bytes, at - 4, 4))
            return fail(error, damaged(QStringLiteral("its PNG chunk fails its CRC")));
        if (packet)
            return fail(error, damaged(QStringLiteral("the PNG holds two XMP packets")));
        qsizetype textStart = pngKeyword.size() + 2;
        if (data.size() < textStart || data[pngKeyword.size()] != 0)
            return fail(error, damaged(QStringLiteral("its PNG chunk is compressed or cut short")));
        for (int skipped = 0; skipped < 2; ++skipped) { // language tag and translated keyword
            const qsizetype end = data.indexOf('\0', textStart);
            if (end < 0)
                return fail(error, damaged(QStringLiteral("its PNG chunk is cut short")));
            textStart = end + 1;
        }
        packet = data.sliced(textStart);
    }
    return fail(error, damaged(QStringLiteral("the PNG ends before its image end")));
}

} // namespace

quint64 contentHash(QByteArrayView bytes)
{
    return XXH3_64bits(bytes.data(), size_t(bytes.size()));
}

struct ContentHasher::State
{
    std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> state { XXH3_createState(),
        &XXH3_freeState };
};

ContentHasher::ContentHasher()
    : m_state(std::make_unique<State>())
{
    if (!m_state->state)
        throw std::bad_alloc();
    XXH3_64bits_reset(m_state->state.get());
}

ContentHasher::~ContentHasher() = default;

void ContentHasher::add(QByteArrayView bytes)
{
    XXH3_64bits_update(m_state->state.get(), bytes.data(), size_t(bytes.size()));
}

quint64 ContentHasher::result() const
{
    return XXH3_64bits_digest(m_state->state.get());
}

quint64 contentHashOfFile(const QString &path)
{
    QFile file(path);
    const auto readError = [&] {
        return UserError(QStringLiteral("Cannot read %1: %2")
                             .arg(QDir::toNativeSeparators(path), file.errorString()));
    };
    if (!file.open(QIODevice::ReadOnly))
        throw readError();
    ContentHasher hasher;
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    while (true) {
        const qint64 read = file.read(block.data(), block.size());
        if (read < 0)
            throw readError();
        if (read == 0)
            return hasher.result();
        hasher.add(QByteArrayView(block).first(read));
    }
}

QByteArray manifestXmp(const SheetManifest &manifest)
{
    return wrappedPacket(xmpMeta(sheetAttributes(manifest) + ">\n" + picturesElement(manifest)));
}

QByteArray jpegWithManifest(const QByteArray &jpeg, const SheetManifest &manifest)
{
    Q_ASSERT(jpeg.startsWith("\xff\xd8"));
    qsizetype at = 2;
    if (jpeg.size() >= 6 && quint8(jpeg[2]) == 0xff && quint8(jpeg[3]) == 0xe0)
        at = std::min(jpeg.size(), 4 + qsizetype(bigEndian(jpeg, 4, 2)));
    return jpeg.first(at) + manifestSegments(manifest) + jpeg.sliced(at);
}

QByteArray pngWithManifest(const QByteArray &png, const SheetManifest &manifest)
{
    Q_ASSERT(png.startsWith(pngSignature) && png.size() >= 33);
    const qsizetype afterHeader = 8 + 12 + bigEndian(png, 8, 4); // IHDR comes first
    QByteArray data = pngKeyword.toByteArray();
    data.append(4, '\0'); // not compressed, no language tag, no translated keyword
    data += manifestXmp(manifest);
    QByteArray chunk;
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
        fail(error, QStringLiteral("The file is neither a JPEG nor a PNG"));
        return std::nullopt;
    }
    if (!main) {
        fail(error, QStringLiteral("The file carries no sheet manifest"));
        return std::nullopt;
    }
    Properties properties;
    if (!readPacket(*main, properties, error))
        return std::nullopt;
    if (!properties[Sheet] && !properties[Pictures]) {
        fail(error, QStringLiteral("The file carries no sheet manifest"));
        return std::nullopt;
    }
    if (const std::optional<QString> &guid = properties[HasExtendedXmp]) {
        const QByteArray guidBytes = guid->toLatin1();
        if (guidBytes.size() != guidLength || chunks.isEmpty()) {
            fail(error, damaged(QStringLiteral("its extended part is missing")));
            return std::nullopt;
        }
        const std::optional<QByteArray> extended = extendedPacket(guidBytes, chunks, error);
        if (!extended || !readPacket(*extended, properties, error))
            return std::nullopt;
    }
    return manifestFromProperties(properties, error);
}

bool isOwnSheet(const QByteArray &firstBytes)
{
    return (firstBytes.startsWith("\xff\xd8\xff") || firstBytes.startsWith(pngSignature))
        && firstBytes.contains(manifestNamespace);
}
