/*
 * Turns the Exif, IPTC and XMP data that exiv2 has parsed into PictureMetadata. The three builders
 * at the end each start from a fresh PictureMetadata and fill the fields their kind of block can
 * supply. Text runs through findKey and boundedText, numbers through findKey and numberOf, which
 * are followed by a range check for the field. A missing, malformed or implausible tag yields an
 * empty text, an invalid date or an empty optional, so one bad field does not spoil the others. No
 * state is shared between calls apart from constant patterns and keys, and no exception from exiv2
 * is caught here.
 */
#include "picture/metadatafields.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

constexpr qsizetype MaxTextLength = 200;

// One line for a caption: control characters out, line breaks as spaces, cut at a character.
QString boundedText(const QString &raw)
{
    // Leading blanks are trimmed only after the loop, so a text that starts with one is read to
    // its end: 500 spaces before a word must not hide the word.
    QString text;
    text.reserve(std::min(raw.size(), 4 * MaxTextLength));
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (c == u'\r' && i + 1 < raw.size() && raw.at(i + 1) == u'\n')
            continue; // CR LF is one break
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == u'\v' || c == u'\f'
            || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            text += u' ';
        else if (c.category() != QChar::Other_Control)
            text += c;
        // The rest cannot reach the kept length once it is well past it.
        if (text.size() > 2 * MaxTextLength && !text.at(0).isSpace())
            break;
    }
    // Trimming comes before the length test, so that outer blanks do not use up any of the 200
    // characters.
    text = text.trimmed();
    if (text.size() > MaxTextLength) {
        // If the 200th unit is the first half of a surrogate pair, the cut falls at 199, because
        // half a pair is not a valid character.
        qsizetype length = MaxTextLength;
        if (text.at(length - 1).isHighSurrogate())
            --length;
        text.truncate(length);
        // The cut may have landed just after a space.
        text = text.trimmed();
    }
    return text;
}

// The size is passed along, so a NUL inside the string does not end it; the overload above then
// drops it as a control character.
QString boundedText(const std::string &raw)
{
    return boundedText(QString::fromUtf8(raw.data(), qsizetype(raw.size())));
}

// Compares whole key strings one by one, which works alike for all three containers. The first
// match wins when a key is repeated, and a name that no entry has gives data.end().
template <typename Data> auto findKey(const Data &data, const char *key)
{
    return std::find_if(
        data.begin(), data.end(), [key](const auto &datum) { return datum.key() == key; });
}

QString exifText(const Exiv2::ExifData &exif, const char *key)
{
    const auto found = findKey(exif, key);
    return found == exif.end() ? QString() : boundedText(found->toString());
}

QString iptcText(const Exiv2::IptcData &iptc, const char *key)
{
    const auto found = findKey(iptc, key);
    return found == iptc.end() ? QString() : boundedText(found->toString());
}

// A language alternative gives its default language (else its first), an array its items
// joined, anything else its text.
QString xmpValueText(const Exiv2::Value &value)
{
    if (const auto *alternative = dynamic_cast<const Exiv2::LangAltValue *>(&value)) {
        const auto found = alternative->value_.find("x-default");
        if (found != alternative->value_.end())
            return boundedText(found->second);
        // The map may be empty, and then begin() must not be dereferenced.
        return alternative->value_.empty() ? QString()
                                           : boundedText(alternative->value_.begin()->second);
    }
    if (const auto *array = dynamic_cast<const Exiv2::XmpArrayValue *>(&value)) {
        QStringList items;
        for (long i = 0; i < array->count(); ++i) {
            const QString item = boundedText(array->toString(i));
            if (!item.isEmpty())
                items += item;
        }
        // Each item is already bounded, but the joined line may not be: three items of 90
        // characters make 274 with their separators, and are cut to 200.
        return boundedText(items.join(QStringLiteral(", ")));
    }
    return boundedText(value.toString());
}

QString xmpText(const Exiv2::XmpData &xmp, const char *key)
{
    const auto found = findKey(xmp, key);
    return found == xmp.end() ? QString() : xmpValueText(found->value());
}

// A number as written: a rational, a whole number, or text ("4", "0.004", "1/250").
std::optional<double> numberOf(const Exiv2::Value &value)
{
    // front() on an empty list of values would be undefined, so the count is tested first.
    if (value.count() < 1)
        return {};
    double number = 0;
    if (const auto *ratio = dynamic_cast<const Exiv2::URationalValue *>(&value)) {
        const Exiv2::URational r = ratio->value_.front();
        // A zero denominator means no value; the division would give infinity or NaN.
        if (r.second == 0)
            return {};
        number = double(r.first) / double(r.second);
    } else if (const auto *signedRatio = dynamic_cast<const Exiv2::RationalValue *>(&value)) {
        const Exiv2::Rational r = signedRatio->value_.front();
        if (r.second == 0)
            return {};
        number = double(r.first) / double(r.second);
    } else if (value.typeId() == Exiv2::xmpText || value.typeId() == Exiv2::asciiString
        || value.typeId() == Exiv2::string) {
        const QString text = QString::fromStdString(value.toString()).trimmed();
        const qsizetype slash = text.indexOf(u'/');
        bool ok = false, denominatorOk = false;
        if (slash < 0) {
            number = text.toDouble(&ok);
            denominatorOk = true;
        } else {
            // "1/250" splits into 1 and 250 and gives 0.004. A denominator of "0" parses well, and
            // its infinite or undefined quotient is caught by the finite test at the end.
            const double denominator = text.sliced(slash + 1).toDouble(&denominatorOk);
            number = text.first(slash).toDouble(&ok) / denominator;
        }
        if (!ok || !denominatorOk)
            return {};
    } else {
        // Other types, whole numbers among them, are read by their first component.
        number = double(value.toFloat(0));
    }
    if (!std::isfinite(number))
        return {};
    return number;
}

// A number within (0, most]: zero and what no camera writes stay without value.
template <typename Data>
std::optional<double> positiveNumber(const Data &data, const char *key, double most)
{
    // The upper limit is inclusive and the lower one is not: with most at 1000, 1000 passes while
    // 0 and 1000.1 give no value.
    const auto found = findKey(data, key);
    if (found == data.end())
        return {};
    const std::optional<double> number = numberOf(found->value());
    if (!number || *number <= 0 || *number > most)
        return {};
    return number;
}

template <typename Data> std::optional<int> ratingIn(const Data &data, const char *key)
{
    const auto found = findKey(data, key);
    if (found == data.end())
        return {};
    const std::optional<double> number = numberOf(found->value());
    // The bound keeps the rounded value well inside an int before it is converted.
    if (!number || std::abs(*number) > 1e6)
        return {};
    const int rating = int(std::lround(*number));
    // -1 is kept as a value of its own, while other numbers are forced into 0 to 5: 3.6 becomes 4,
    // 7 becomes 5 and -3 becomes 0.
    return rating == -1 ? -1 : std::clamp(rating, 0, 5);
}

// "+02:00" as seconds ahead of UTC.
std::optional<int> offsetSeconds(const QString &text)
{
    static const QRegularExpression offset(QStringLiteral("^([+-])(\\d\\d):(\\d\\d)$"));
    const QRegularExpressionMatch match = offset.match(text.trimmed());
    if (!match.hasMatch())
        return {};
    // "+05:30" gives 5 * 3600 + 30 * 60 = 19800, and "-05:30" the same with a minus. The limit of
    // 14 hours applies in both directions, so "+14:30" is refused.
    const int seconds = match.captured(2).toInt() * 3600 + match.captured(3).toInt() * 60;
    if (seconds > 14 * 3600 || match.captured(3).toInt() >= 60)
        return {};
    return match.captured(1) == u'-' ? -seconds : seconds;
}

QDateTime exifCaptured(const Exiv2::ExifData &exif)
{
    // "YYYY:MM:DD HH:MM:SS"; cameras without a clock write blanks or zeros, which do not parse.
    // Date and time apart, so that a time in a daylight-saving gap of this machine still
    // stands with the file's own offset.
    const QString text = exifText(exif, "Exif.Photo.DateTimeOriginal");
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy:MM:dd"));
    // sliced() must not start beyond the end, so a text shorter than 11 characters yields an empty
    // time, which is invalid.
    const QTime time = QTime::fromString(
        text.sliced(std::min(text.size(), qsizetype(11))), QStringLiteral("HH:mm:ss"));
    // The length test comes before at(10), which needs it, and also refuses anything written after
    // the seconds.
    if (!date.isValid() || !time.isValid() || text.size() != 19 || text.at(10) != u' ')
        return {};
    QDateTime taken(date, time);
    // Digits of a fraction of a second: "5" is 500 ms, "0456" 45 ms.
    static const QRegularExpression digits(QStringLiteral("^\\d+"));
    const QString fraction =
        digits.match(exifText(exif, "Exif.Photo.SubSecTimeOriginal")).captured(0);
    // At most three digits are used, so no more than 999 ms are added and the time cannot run into
    // the next second.
    if (!fraction.isEmpty())
        taken.setTime(time.addMSecs(fraction.left(3).leftJustified(3, u'0').toInt()));
    // Without a usable offset the value stays in this machine's local time, as a QDateTime made
    // from a bare date and time is.
    if (const auto offset = offsetSeconds(exifText(exif, "Exif.Photo.OffsetTimeOriginal")))
        taken = QDateTime(taken.date(), taken.time(), Qt::OffsetFromUTC, *offset);
    return taken.isValid() ? taken : QDateTime();
}

QDateTime xmpCaptured(const Exiv2::XmpData &xmp)
{
    // Tried in this order; a key that is missing or does not parse passes the turn to the next
    // one.
    for (const char *key :
        { "Xmp.exif.DateTimeOriginal", "Xmp.photoshop.DateCreated", "Xmp.xmp.CreateDate" }) {
        const QDateTime taken = QDateTime::fromString(xmpText(xmp, key), Qt::ISODateWithMs);
        if (taken.isValid())
            return taken;
    }
    return {};
}

QDateTime iptcCaptured(const Exiv2::IptcData &iptc)
{
    // exiv2 writes them as "2023-04-05" and "10:11:12+02:00".
    const QString date = iptcText(iptc, "Iptc.Application2.DateCreated");
    const QString time = iptcText(iptc, "Iptc.Application2.TimeCreated");
    const QDateTime taken =
        QDateTime::fromString(time.isEmpty() ? date : date + u'T' + time, Qt::ISODateWithMs);
    // A time that spoils the parse is given up and the date is read alone, which gives the start
    // of that day. An empty date leaves the result invalid.
    return taken.isValid() ? taken : QDateTime::fromString(date, Qt::ISODate);
}

// Trimmed and bounded, without empty or repeated words, in the order written.
void addKeyword(QStringList &keywords, const std::string &raw)
{
    // Words are compared after bounding and with regard to case: "Sea" and "sea" both stay, while
    // two long words that agree in their first 200 characters count as one.
    const QString keyword = boundedText(raw);
    if (!keyword.isEmpty() && !keywords.contains(keyword))
        keywords += keyword;
}

std::optional<double> fraction(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Both ends belong to the range. Empty text fails to parse, which is how focusIn notices a
    // coordinate that was not written.
    if (!ok || !std::isfinite(value) || value < 0 || value > 1)
        return {};
    return value;
}

// The centre of the first face region, else of the first focus region, else of the first
// region (MWG regions give centres as fractions), else of the crop.
std::optional<QPointF> focusIn(const Exiv2::XmpData &xmp)
{
    struct Region
    {
        QString type, x, y, unit;
    };
    static const QByteArray listKey("Xmp.mwg-rs.Regions/mwg-rs:RegionList[");
    // Each property of a region arrives as an entry of its own, so they are gathered by the number
    // in brackets: "[2]/mwg-rs:Type" and "[2]/mwg-rs:Area/stArea:x" both go to region 2. The map
    // is ordered, so the first region is the one with the lowest number, whatever the order of the
    // entries.
    std::map<int, Region> regions;
    for (const Exiv2::Xmpdatum &datum : xmp) {
        const std::string key = datum.key();
        if (key.compare(0, size_t(listKey.size()), listKey.constData()) != 0)
            continue;
        const QString rest = QString::fromStdString(key.substr(size_t(listKey.size())));
        const qsizetype close = rest.indexOf(u']');
        bool ok = false;
        // With no closing bracket, or nothing before it, ok stays false and the entry is skipped.
        const int index = close > 0 ? rest.first(close).toInt(&ok) : 0;
        if (!ok)
            continue;
        const QString field = rest.sliced(close + 1);
        Region &region = regions[index];
        const QString value = QString::fromStdString(datum.toString()).trimmed();
        if (field == u"/mwg-rs:Type")
            region.type = value;
        else if (field == u"/mwg-rs:Area/stArea:x")
            region.x = value;
        else if (field == u"/mwg-rs:Area/stArea:y")
            region.y = value;
        else if (field == u"/mwg-rs:Area/stArea:unit")
            region.unit = value;
    }
    std::optional<QPointF> face, focus, first;
    for (const auto &[index, region] : regions) {
        const auto x = fraction(region.x), y = fraction(region.y);
        // A region lacking a coordinate is passed over, and so is one in a unit other than
        // fractions; a missing unit is taken as fractions.
        if (!x || !y || (!region.unit.isEmpty() && region.unit != u"normalized"))
            continue;
        const QPointF centre(*x, *y);
        if (!face && region.type == u"Face")
            face = centre;
        if (!focus && region.type == u"Focus")
            focus = centre;
        if (!first)
            first = centre;
    }
    // Kind counts before position: a face in region 3 wins over a focus region in region 1.
    if (face || focus || first)
        return face ? face : focus ? focus : first;

    if (xmpText(xmp, "Xmp.crs.HasCrop").compare(u"True", Qt::CaseInsensitive) != 0)
        return {};
    const auto left = fraction(xmpText(xmp, "Xmp.crs.CropLeft"));
    const auto top = fraction(xmpText(xmp, "Xmp.crs.CropTop"));
    const auto right = fraction(xmpText(xmp, "Xmp.crs.CropRight"));
    const auto bottom = fraction(xmpText(xmp, "Xmp.crs.CropBottom"));
    // All four edges are needed. Left 0.2, right 0.6, top 0.1 and bottom 0.5 give the centre (0.4,
    // 0.3).
    if (!left || !top || !right || !bottom)
        return {};
    return QPointF((*left + *right) / 2, (*top + *bottom) / 2);
}

} // namespace

PictureMetadata fromExif(const Exiv2::ExifData &exif)
{
    PictureMetadata metadata;
    metadata.captured = exifCaptured(exif);
    metadata.make = exifText(exif, "Exif.Image.Make");
    metadata.model = exifText(exif, "Exif.Image.Model");
    metadata.lens = exifText(exif, "Exif.Photo.LensModel");
    metadata.focalLength = positiveNumber(exif, "Exif.Photo.FocalLength", 10000);
    metadata.aperture = positiveNumber(exif, "Exif.Photo.FNumber", 1000);
    metadata.exposureTime = positiveNumber(exif, "Exif.Photo.ExposureTime", 24 * 3600);
    // The tag holds 16 bits; above 65535 cameras write the full value as ISOSpeed.
    std::optional<double> iso = positiveNumber(exif, "Exif.Photo.ISOSpeedRatings", 65535);
    if (!iso)
        iso = positiveNumber(exif, "Exif.Photo.PhotographicSensitivity", 65535);
    // A value of exactly 65535 may stand for something higher, so ISOSpeed replaces it when
    // present; otherwise 65535 stays. Any lower value stands without a look at ISOSpeed.
    if (!iso || *iso == 65535) {
        if (const auto full = positiveNumber(exif, "Exif.Photo.ISOSpeed", 1e8))
            iso = full;
    }
    // positiveNumber lets fractions such as 0.3 through, which would round to an ISO of 0. The
    // limit of 1e8 above keeps the result within an int.
    if (iso && *iso >= 1)
        metadata.iso = int(std::lround(*iso));
    metadata.rating = ratingIn(exif, "Exif.Image.Rating");
    metadata.description = exifText(exif, "Exif.Image.ImageDescription");
    metadata.artist = exifText(exif, "Exif.Image.Artist");
    metadata.copyright = exifText(exif, "Exif.Image.Copyright");
    return metadata;
}

PictureMetadata fromIptc(const Exiv2::IptcData &iptc)
{
    PictureMetadata metadata;
    metadata.captured = iptcCaptured(iptc);
    metadata.title = iptcText(iptc, "Iptc.Application2.ObjectName");
    metadata.description = iptcText(iptc, "Iptc.Application2.Caption");
    // Every keyword is an entry of its own under the same key, so findKey, which stops at the
    // first, would lose the rest.
    for (const Exiv2::Iptcdatum &datum : iptc) {
        if (datum.key() == "Iptc.Application2.Keywords")
            addKeyword(metadata.keywords, datum.toString());
    }
    metadata.artist = iptcText(iptc, "Iptc.Application2.Byline");
    metadata.copyright = iptcText(iptc, "Iptc.Application2.Copyright");
    return metadata;
}

PictureMetadata fromXmp(const Exiv2::XmpData &xmp)
{
    PictureMetadata metadata;
    metadata.captured = xmpCaptured(xmp);
    metadata.lens = xmpText(xmp, "Xmp.aux.Lens");
    metadata.rating = ratingIn(xmp, "Xmp.xmp.Rating");
    metadata.label = xmpText(xmp, "Xmp.xmp.Label");
    metadata.title = xmpText(xmp, "Xmp.dc.title");
    metadata.description = xmpText(xmp, "Xmp.dc.description");
    // The subject is not read through xmpText, which would join the words into one line and cut
    // that at 200 characters.
    const auto subject = findKey(xmp, "Xmp.dc.subject");
    if (subject != xmp.end()) {
        const Exiv2::Value &value = subject->value();
        if (const auto *array = dynamic_cast<const Exiv2::XmpArrayValue *>(&value)) {
            for (long i = 0; i < array->count(); ++i)
                addKeyword(metadata.keywords, array->toString(i));
        } else {
            // A plain value counts as a single keyword, even if it contains commas.
            addKeyword(metadata.keywords, value.toString());
        }
    }
    metadata.artist = xmpText(xmp, "Xmp.dc.creator");
    metadata.copyright = xmpText(xmp, "Xmp.dc.rights");
    metadata.focus = focusIn(xmp);
    return metadata;
}
