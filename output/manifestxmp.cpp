/*
 * Turns a sheet's manifest into an XMP packet and back. For writing, manifestXmp joins the sheet's
 * attributes and its tab-separated picture lines in one rdf:Description and wraps them as a
 * packet. Reading takes two steps: readManifestPacket collects the raw property texts of one or
 * more packets in a shared ManifestProperties, then manifestFromProperties, called once they are
 * all in, checks and converts them. Both report the first problem through failManifest and stop
 * there. The reader is strict about form, so a change to how a field is written needs the same
 * change in its parser.
 */
#include "output/manifestxmp.h"

#include "picture/ownsheet.h"

#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <cctype>
#include <climits>

namespace {

// Used both to write the packet and to recognise rdf:Description when reading, so the two cannot
// drift apart.
constexpr QByteArrayView rdfNamespace("http://www.w3.org/1999/02/22-rdf-syntax-ns#");

// Bounds on what a manifest may claim, far above what a real sheet holds (~3,800 pictures, a
// few hundred KB), so that a hostile file costs little.
constexpr qsizetype mostPictures = 10'000'000;
constexpr int deepestNesting = 16;
// Number, byte size, modified time, pixel size, hash and path, in the order pictureLines writes
// them and parsePicture reads them.
constexpr int pictureFieldCount = 6;

// Appends one code point as one to four bytes: the first byte's high bits give the length, and
// each later byte carries six bits under 0x80. U+00E9 becomes C3 A9, since 0xE9 >> 6 is 3 and 0xE9
// & 0x3F is 0x29.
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
            // The code point's UTF-8 bytes are encoded one by one, so a tab becomes %09 and U+0085
            // becomes %C2%85. Encoding '%' itself as %25 is what lets decodedPath take every '%'
            // as the start of an escape.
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

// One line per picture, each ended by a newline. Tabs and newlines can separate fields and lines
// because encodedPath leaves none in a path.
QByteArray pictureLines(const QList<ManifestPicture> &pictures)
{
    QByteArray lines;
    for (const ManifestPicture &picture : pictures) {
        // The reader refuses a negative size, a number below 1 and an empty or absolute path, so a
        // picture that breaks these rules would make a manifest that cannot be read back.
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
        // The hash is padded to 16 digits because parsePicture accepts no other length: 255 is
        // written as 00000000000000ff.
        lines += QByteArray::number(picture.number) + '\t' + QByteArray::number(picture.size) + '\t'
            + modified + '\t' + pixelSize + '\t'
            + QByteArray::number(picture.hash, 16).rightJustified(16, '0') + '\t'
            + encodedPath(picture.path) + '\n';
    }
    return lines;
}

// Decodes the bytes, or returns nothing if any of them are not valid UTF-8, where a plain
// conversion would put in replacement characters.
std::optional<QString> strictUtf8(QByteArrayView bytes)
{
    // Stateless makes a sequence cut off at the end an error instead of something kept for a next
    // call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion to QString is what runs the decoder, so hasError means something only after
    // this line.
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// A decimal count without sign or spaces, no larger than largest.
std::optional<qint64> parseCount(QByteArrayView text, qint64 largest)
{
    // Eighteen digits stay below 10^18, which fits a qint64, so the sum below cannot overflow
    // before it is compared with largest.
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

// Undoes the percent-encoding of encodedPath; the XML escapes are already resolved by the XML
// reader. Gives nothing for a broken escape, bytes that are not UTF-8, or a path that is empty,
// starts with '/' or holds a NUL.
std::optional<QString> decodedPath(QByteArrayView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            bytes.append(text[i]);
            continue;
        }
        // Both hex digits must lie inside the text: "%41" passes, while "%4" at the end is refused
        // before text[i + 2] is read.
        if (i + 2 >= text.size() || !isxdigit(quint8(text[i + 1]))
            || !isxdigit(quint8(text[i + 2])))
            return std::nullopt;
        bytes.append(char(QByteArray::fromHex(text.sliced(i + 1, 2).toByteArray()).at(0)));
        i += 2;
    }
    // The check runs on the decoded bytes, so a '/' or NUL written as %2F or %00 is caught as
    // well.
    std::optional<QString> path = strictUtf8(bytes);
    if (!path || path->isEmpty() || path->startsWith(QLatin1Char('/')) || path->contains(QChar(0)))
        return std::nullopt;
    return path;
}

// Parses one line without its newline; a single bad field refuses the whole line.
std::optional<ManifestPicture> parsePicture(QByteArrayView line)
{
    QList<QByteArrayView> fields;
    for (qsizetype start = 0;;) {
        const qsizetype tab = line.indexOf('\t', start);
        fields.append(line.sliced(start, (tab < 0 ? line.size() : tab) - start));
        // Stops at the seventh field, so a line full of tabs does not grow the list; the count
        // check below then refuses it.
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
    // For "640x480" x is 3, giving 640 and 480. Without an 'x' the index is -1: max keeps first()
    // in range, sliced(0) takes the whole text, and the x < 0 test refuses the field.
    if (fields[3] != "-") {
        const qsizetype x = fields[3].indexOf('x');
        const std::optional<qint64> width =
            parseCount(fields[3].first(std::max<qsizetype>(x, 0)), INT_MAX);
        const std::optional<qint64> height = parseCount(fields[3].sliced(x + 1), INT_MAX);
        if (x < 0 || !width || !height || *width == 0 || *height == 0)
            return std::nullopt;
        picture.pixelSize = QSize(int(*width), int(*height));
    }
    // With exactly 16 hex digits the value fits 64 bits, so toULongLong needs no error check.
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

// Only what is set, so a sheet built without them keeps the bytes it always had.
QByteArray optionalAttributes(const SheetManifest &manifest)
{
    QByteArray attributes;
    if (!manifest.optionsDigest.isEmpty())
        attributes += "\n    vistrel:OptionsDigest=\"" + manifest.optionsDigest + "\"";
    // An unset or unwritable time gives an empty text and so no attribute.
    const auto addTime = [&](const char *name, const QDateTime &value) {
        const QByteArray text = value.toUTC().toString(Qt::ISODateWithMs).toLatin1();
        if (!text.isEmpty())
            attributes += "\n    vistrel:" + QByteArray(name) + "=\"" + text + "\"";
    };
    addTime("EarliestCapture", manifest.earliestCapture);
    addTime("LatestCapture", manifest.latestCapture);
    return attributes;
}

// A time as optionalAttributes writes it; nothing for any other text.
std::optional<QDateTime> parseTime(const QString &text)
{
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs).toUTC();
    if (!time.isValid() || time.toString(Qt::ISODateWithMs) != text)
        return std::nullopt;
    return time;
}

} // namespace

// The attributes only, without the '>' that ends the start tag: the caller adds it, as manifestXmp
// does, and may put further attributes before it.
QByteArray sheetAttributes(const SheetManifest &manifest)
{
    return "    xmlns:vistrel=\"" + SheetManifestNamespace.toByteArray()
        + "\"\n    vistrel:Sheet=\"" + QByteArray::number(manifest.sheet)
        + "\"\n    vistrel:SheetCount=\"" + QByteArray::number(manifest.sheetCount)
        + "\"\n    vistrel:FirstNumber=\"" + QByteArray::number(manifest.firstNumber)
        + "\"\n    vistrel:LastNumber=\"" + QByteArray::number(manifest.lastNumber) + "\""
        + optionalAttributes(manifest);
}

// The rdf:Description start tag is still open where description begins, so description must hold
// any attributes, the closing '>' and then the child elements.
QByteArray xmpMeta(const QByteArray &description)
{
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n <rdf:RDF xmlns:rdf=\""
        + rdfNamespace.toByteArray() + "\">\n  <rdf:Description rdf:about=\"\"\n" + description
        + "  </rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n";
}

// The begin value holds the UTF-8 byte order mark, and end="w" marks the packet as writable in
// place. No padding is added.
QByteArray wrappedPacket(const QByteArray &meta)
{
    return "<?xpacket begin=\"\xef\xbb\xbf\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n" + meta
        + "<?xpacket end=\"w\"?>";
}

// The list is an element, not an attribute, because XML parsers turn tabs and newlines in
// attribute values into spaces. The lines need no further escaping: encodedPath has done the only
// field that could need it.
QByteArray picturesElement(const SheetManifest &manifest)
{
    return "   <vistrel:Pictures>" + pictureLines(manifest.pictures) + "</vistrel:Pictures>\n";
}

// Returns false whatever happens, so a bool function can report and leave in one statement. The
// error pointer may be null.
bool failManifest(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

QString damagedManifest(const QString &reason)
{
    return QStringLiteral("The sheet manifest is damaged: %1").arg(reason);
}

// Reads our properties out of one packet, given as attributes of an rdf:Description or as its
// simple child elements; each may appear once over all the packets read into properties.
bool readManifestPacket(QByteArrayView packet, ManifestProperties &properties, QString *error)
{
    // Checked before decoding, which would make a second, larger copy of the packet.
    if (packet.size() > LargestManifestPacket)
        return failManifest(error, damagedManifest(QStringLiteral("it is larger than 64 MiB")));
    const std::optional<QString> text = strictUtf8(packet);
    if (!text)
        return failManifest(error, damagedManifest(QStringLiteral("it is not valid UTF-8")));
    const QString ours = QString::fromLatin1(SheetManifestNamespace);
    const QString rdf = QString::fromLatin1(rdfNamespace);
    const QString note = QString::fromLatin1(ManifestNoteNamespace);
    // Maps a qualified name to its index in ManifestPropertyNames, which is also its slot in
    // properties, or to -1. HasExtendedXmp is looked for in the note namespace, the others in
    // ours.
    const auto propertyIndex = [&](QStringView namespaceUri, QStringView name) -> int {
        for (int i = 0; i < int(ManifestPropertyNames.size()); ++i) {
            if (name == ManifestPropertyNames[i]
                && namespaceUri == (i == PropertyHasExtendedXmp ? note : ours))
                return i;
        }
        return -1;
    };
    // An empty value still fills its slot, so a second one counts as a duplicate.
    const auto keep = [&](int index, const QString &value) {
        if (properties[index])
            return failManifest(error,
                damagedManifest(
                    QStringLiteral("%1 appears twice").arg(ManifestPropertyNames[index])));
        properties[index] = value;
        return true;
    };

    QXmlStreamReader reader(*text);
    // Its size is also the current depth, which is what the nesting limit tests.
    QList<bool> descriptions; // for each open element, whether it is an rdf:Description
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        // Without a document type a packet cannot declare entities of its own, so none can expand
        // into huge text.
        case QXmlStreamReader::DTD:
            return failManifest(
                error, damagedManifest(QStringLiteral("it holds a document type declaration")));
        case QXmlStreamReader::EntityReference:
            return failManifest(
                error, damagedManifest(QStringLiteral("it refers to an unknown entity")));
        case QXmlStreamReader::StartElement: {
            if (descriptions.size() >= deepestNesting)
                return failManifest(
                    error, damagedManifest(QStringLiteral("its elements are nested too deeply")));
            const int index = propertyIndex(reader.namespaceUri(), reader.name());
            // Only a direct child of an rdf:Description counts; the same name deeper down or
            // elsewhere is treated as an ordinary element.
            if (index >= 0 && !descriptions.isEmpty() && descriptions.last()) {
                const QString value =
                    reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
                // This leaves only the switch. After an error atEnd() is true, so the loop ends
                // and the check below it reports the problem.
                if (reader.hasError())
                    break;
                if (!keep(index, value))
                    return false;
                // readElementText has consumed the end tag, so the element must not go on the
                // stack; its EndElement will never come to take it off.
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
        return failManifest(error,
            damagedManifest(
                QStringLiteral("it is not well-formed XML (%1)").arg(reader.errorString())));
    return true;
}

// Converts the collected texts once all packets are read. The sheet's numbers are settled before
// the picture lines, because each picture's number is checked against them.
std::optional<SheetManifest> manifestFromProperties(
    const ManifestProperties &properties, QString *error)
{
    // Relies on the required properties standing together from PropertySheet to PropertyPictures.
    // Once this has passed, they can be dereferenced without a test.
    for (int i = PropertySheet; i <= PropertyPictures; ++i) {
        if (!properties[i]) {
            failManifest(error,
                damagedManifest(QStringLiteral("%1 is missing").arg(ManifestPropertyNames[i])));
            return std::nullopt;
        }
    }
    // Indexed by the property itself, so the four number properties must have the indexes 0 to 3.
    std::array<qint64, 4> numbers {};
    for (int i = PropertySheet; i <= PropertyLastNumber; ++i) {
        const std::optional<qint64> number = parseCount(properties[i]->toLatin1(), INT_MAX);
        if (!number) {
            failManifest(error,
                damagedManifest(
                    QStringLiteral("%1 is not a number in range").arg(ManifestPropertyNames[i])));
            return std::nullopt;
        }
        numbers[i] = *number;
    }
    SheetManifest manifest;
    manifest.sheet = int(numbers[PropertySheet]);
    manifest.sheetCount = int(numbers[PropertySheetCount]);
    manifest.firstNumber = int(numbers[PropertyFirstNumber]);
    manifest.lastNumber = int(numbers[PropertyLastNumber]);
    if (const std::optional<QString> &digest = properties[PropertyOptionsDigest]) {
        // One to 128 hex digits. The test for ASCII comes first because isxdigit is undefined for
        // values beyond an unsigned char.
        if (digest->isEmpty() || digest->size() > 128
            || !std::all_of(digest->begin(), digest->end(),
                [](QChar c) { return c.unicode() < 0x80 && isxdigit(c.unicode()); })) {
            failManifest(error, damagedManifest(QStringLiteral("OptionsDigest is not valid")));
            return std::nullopt;
        }
        manifest.optionsDigest = digest->toLatin1();
    }
    for (const int i : { PropertyEarliestCapture, PropertyLatestCapture }) {
        if (!properties[i])
            continue;
        const std::optional<QDateTime> time = parseTime(*properties[i]);
        if (!time) {
            failManifest(error,
                damagedManifest(QStringLiteral("%1 is not a time").arg(ManifestPropertyNames[i])));
            return std::nullopt;
        }
        (i == PropertyEarliestCapture ? manifest.earliestCapture : manifest.latestCapture) = *time;
    }
    // parseCount lets zero through, so it is refused here. A last number one below the first is
    // allowed and means a sheet without pictures, such as first 1 and last 0.
    if (manifest.sheet < 1 || manifest.sheetCount < manifest.sheet || manifest.firstNumber < 1
        || manifest.lastNumber < manifest.firstNumber - 1) {
        failManifest(error, damagedManifest(QStringLiteral("its sheet numbers do not agree")));
        return std::nullopt;
    }
    const QByteArray lines = properties[PropertyPictures]->toUtf8();
    // Counting newlines first refuses an oversized list before any picture is parsed or stored.
    if (lines.count('\n') > mostPictures) {
        failManifest(
            error, damagedManifest(QStringLiteral("it lists more than 10,000,000 pictures")));
        return std::nullopt;
    }
    for (qsizetype start = 0; start < lines.size();) {
        qsizetype end = lines.indexOf('\n', start);
        // The last line may lack its newline.
        if (end < 0)
            end = lines.size();
        const QByteArrayView line = QByteArrayView(lines).sliced(start, end - start);
        start = end + 1;
        if (line.isEmpty())
            continue;
        const std::optional<ManifestPicture> picture = parsePicture(line);
        if (!picture) {
            // Blank lines are skipped, so the number reported counts picture lines and not raw
            // lines.
            failManifest(error,
                damagedManifest(QStringLiteral("picture line %1 is not valid")
                                    .arg(manifest.pictures.size() + 1)));
            return std::nullopt;
        }
        if (picture->number < manifest.firstNumber || picture->number > manifest.lastNumber) {
            failManifest(error,
                damagedManifest(QStringLiteral("picture %1 is outside the sheet's numbers")
                                    .arg(picture->number)));
            return std::nullopt;
        }
        manifest.pictures.append(*picture);
    }
    return manifest;
}

// The ">\n" between the two parts closes the rdf:Description start tag that xmpMeta opens and
// sheetAttributes fills.
QByteArray manifestXmp(const SheetManifest &manifest)
{
    return wrappedPacket(xmpMeta(sheetAttributes(manifest) + ">\n" + picturesElement(manifest)));
}
