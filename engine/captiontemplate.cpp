/*
 * Turns a caption template such as "{name} {date:yyyy}" into lines of text for one picture. The
 * constructor parses the template once into lines of parts, either literal text or a field with
 * the function that reads its value, and throws CaptionTemplateError on a brace or field it cannot
 * accept. CaptionTemplate::lines then runs those functions on a picture's CaptionValues. One table
 * of fields serves the parser, the error messages and the list of names. A field without a usable
 * value gives an empty string, and lines tidies or drops the line on that sign.
 */
#include "engine/captiontemplate.h"

#include "picture/videodecoder.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <utility>

namespace {

constexpr qsizetype MaxValueLength = 200;
const QString DateFormat = QStringLiteral("yyyy-MM-dd HH:mm");

// A value no camera or clip gives is not shown: the file's data is damaged or made up.
bool plausible(const std::optional<double> &value)
{
    // NaN fails both comparisons and is refused too. The bounds also protect the callers: 1 /
    // seconds in shutter stays below 1e9, and the casts to qint64 stay in range.
    return value && *value > 1e-9 && *value < 1e9;
}

// A number as photographers write it: no decimals when whole, else one.
QString shortNumber(double value)
{
    // Rounding comes before the test for a whole number, so 49.96 becomes 50 and is written "50",
    // not "50.0".
    const double rounded = std::round(value * 10) / 10;
    return rounded == std::floor(rounded) ? QString::number(qint64(rounded))
                                          : QString::number(rounded, 'f', 1);
}

QString focal(const CaptionValues &values)
{
    return plausible(values.focalLength) ? shortNumber(*values.focalLength) + QStringLiteral(" mm")
                                         : QString();
}

QString aperture(const CaptionValues &values)
{
    return plausible(values.aperture) ? QStringLiteral("f/") + shortNumber(*values.aperture)
                                      : QString();
}

QString shutter(const CaptionValues &values)
{
    if (!plausible(values.exposureTime))
        return {};
    const double seconds = *values.exposureTime;
    if (seconds >= 1)
        return shortNumber(seconds) + QStringLiteral(" s");
    // Times under a second are written as a fraction with a whole denominator: 0.004 gives 1 /
    // 0.004 = 250, so "1/250 s".
    return QStringLiteral("1/%1 s").arg(qint64(std::round(1 / seconds)));
}

QString iso(const CaptionValues &values)
{
    return values.iso && *values.iso > 0 ? QStringLiteral("ISO %1").arg(*values.iso) : QString();
}

// Make and model, without the make said twice ("Canon Canon EOS R5", "NIKON CORPORATION NIKON
// D850").
QString camera(const CaptionValues &values)
{
    const QString make = values.make.simplified();
    const QString model = values.model.simplified();
    if (make.isEmpty() || model.isEmpty())
        return make.isEmpty() ? model : make;
    // Only the first word of the make is looked for, as the model seldom repeats the rest; a model
    // that starts with it is shown alone.
    const QString firstWord = make.section(u' ', 0, 0);
    if (model.startsWith(firstWord, Qt::CaseInsensitive))
        return model;
    return make + u' ' + model;
}

QString fileSize(const CaptionValues &values)
{
    if (!values.fileSize || *values.fileSize < 0)
        return {};
    // Units are decimal, in steps of 1000: 1,234,567 bytes give "1.2 MB", and 45,600 bytes give
    // "46 KB", rounded to whole kilobytes.
    const qint64 bytes = *values.fileSize;
    if (bytes < 1000)
        return QStringLiteral("%1 B").arg(bytes);
    if (bytes < 1000 * 1000)
        return QStringLiteral("%1 KB").arg(qint64(std::round(bytes / 1e3)));
    if (bytes < qint64(1000) * 1000 * 1000)
        return QString::number(bytes / 1e6, 'f', 1) + QStringLiteral(" MB");
    return QString::number(bytes / 1e9, 'f', 1) + QStringLiteral(" GB");
}

QString rating(const CaptionValues &values)
{
    // Zero counts as not rated and shows nothing, while a negative rating is a mark of its own.
    if (!values.rating || *values.rating == 0)
        return {};
    if (*values.rating < 0)
        return QStringLiteral("Rejected");
    // Ratings above 5 are capped, which keeps the count of hollow stars below from going negative;
    // 3 gives three filled and two hollow.
    const int stars = std::min(*values.rating, 5);
    return QString(stars, QChar(0x2605)) + QString(5 - stars, QChar(0x2606));
}

QString duration(const CaptionValues &values)
{
    return plausible(values.duration)
        ? videoDurationText(qint64(std::llround(*values.duration * 1000)))
        : QString();
}

// "25", "29.97", "23.98": at most two decimals, none that are zeros.
QString framesPerSecond(const CaptionValues &values)
{
    if (!plausible(values.framesPerSecond))
        return {};
    QString text = QString::number(*values.framesPerSecond, 'f', 2);
    // Two decimals are always written first, so this loop stops at the point at the latest and
    // cannot eat zeros of the whole part: "30.00" becomes "30.", then "30".
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

// A frame's time as video players show it: always hours, minutes and seconds ("00:12:34").
QString frameTime(const CaptionValues &values)
{
    // Zero is a valid time here, that of a clip's first frame, and gives "00:00:00"; plausible
    // would refuse it.
    if (!values.frameTime || *values.frameTime < 0)
        return {};
    // Parts of a second are cut off, not rounded: 754,900 ms are 754 s, so 0 hours, 754 / 60 % 60
    // = 12 minutes and 754 % 60 = 34 seconds.
    const qint64 seconds = *values.frameTime / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

struct Field
{
    const char *name;
    // A plain function pointer, so the lambdas in the table must capture nothing; all they need
    // comes in through values.
    QString (*value)(const CaptionValues &values);
};

const QList<Field> &fields()
{
    // A new row is enough for the parser to accept a field and for the error messages to list it,
    // in this order. The table is built once and never changes, so the pointers findField returns
    // stay valid.
    static const QList<Field> table {
        { "name", [](const CaptionValues &v) { return QFileInfo(v.path).fileName(); } },
        { "stem", [](const CaptionValues &v) { return QFileInfo(v.path).completeBaseName(); } },
        { "ext", [](const CaptionValues &v) { return QFileInfo(v.path).suffix(); } },
        { "folder", [](const CaptionValues &v) { return QFileInfo(v.path).dir().dirName(); } },
        { "number",
            [](const CaptionValues &v) {
                return v.number > 0 ? QString::number(v.number) : QString();
            } },
        { "date",
            [](const CaptionValues &v) {
                return v.date.isValid() ? v.date.toString(DateFormat) : QString();
            } },
        { "camera", camera },
        { "lens", [](const CaptionValues &v) { return v.lens; } },
        { "focal", focal },
        { "aperture", aperture },
        { "shutter", shutter },
        { "iso", iso },
        { "exposure",
            [](const CaptionValues &v) {
                QStringList parts { focal(v), aperture(v), shutter(v), iso(v) };
                // Missing parts go before the join, or they would leave double blanks: without an
                // aperture the text is "50 mm 1/250 s ISO 100".
                parts.removeAll(QString());
                return parts.join(u' ');
            } },
        { "size",
            [](const CaptionValues &v) {
                return v.pixelSize.isValid() && !v.pixelSize.isEmpty()
                    ? QStringLiteral("%1 \u00D7 %2")
                          .arg(v.pixelSize.width())
                          .arg(v.pixelSize.height())
                    : QString();
            } },
        { "filesize", fileSize },
        { "rating", rating },
        { "label", [](const CaptionValues &v) { return v.label; } },
        { "title", [](const CaptionValues &v) { return v.title; } },
        { "description", [](const CaptionValues &v) { return v.description; } },
        { "keywords",
            [](const CaptionValues &v) { return v.keywords.join(QStringLiteral(", ")); } },
        { "artist", [](const CaptionValues &v) { return v.artist; } },
        { "copyright", [](const CaptionValues &v) { return v.copyright; } },
        { "fps", framesPerSecond },
        { "codec", [](const CaptionValues &v) { return v.videoCodec; } },
        { "duration", duration },
        { "time", frameTime },
    };
    return table;
}

const Field *findField(const QString &name)
{
    // The comparison is exact, so "{Name}" or "{ name }" is an unknown field.
    for (const Field &field : fields())
        if (name == QLatin1String(field.name))
            return &field;
    return nullptr;
}

// What comes from a file is shown as text of one line and bounded length.
QString bounded(QString value)
{
    // Control characters are removed, not replaced by a blank, so "a", line break, "b" becomes
    // "ab". This runs before the cut, so they do not use up the length.
    value.removeIf([](QChar c) {
        return c.category() == QChar::Other_Control || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator;
    });
    if (value.size() > MaxValueLength) {
        qsizetype cut = MaxValueLength;
        // The limit counts UTF-16 units; a cut between the two halves of a surrogate pair would
        // leave a broken character, so the whole pair goes.
        if (value.at(cut - 1).isHighSurrogate())
            --cut;
        value.truncate(cut);
    }
    return value;
}

// The name's parts come from the file system, not from the file's data.
bool isNameField(const QString &name)
{
    return name == QLatin1String("name") || name == QLatin1String("stem")
        || name == QLatin1String("ext") || name == QLatin1String("folder");
}

QString fieldList()
{
    QStringList names;
    for (const QString &name : captionFieldNames())
        names.append(u'{' + name + u'}');
    names.append(QStringLiteral("{date:FORMAT}"));
    return names.join(QStringLiteral(", "));
}

} // namespace

QStringList captionFieldNames()
{
    QStringList names;
    for (const Field &field : fields())
        names.append(QLatin1String(field.name));
    return names;
}

CaptionTemplate::CaptionTemplate(const QString &text)
{
    // There is a line from the start, so m_lines.last() is valid throughout the parse, even for an
    // empty template.
    m_lines.append(QList<Part>());
    QString literal;
    // Literal text gathers until a field, a line break or the end; it must be flushed before any
    // of these is added, or it would land after the field or on the wrong line.
    const auto flushLiteral = [&] {
        if (!literal.isEmpty())
            m_lines.last().append(
                { std::exchange(literal, QString()), QString(), nullptr, QString() });
    };
    const auto newLine = [&] {
        flushLiteral();
        m_lines.append(QList<Part>());
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
        if (c == u'\n') {
            newLine();
        } else if (c == u'\r') {
            continue;
        } else if (c == u'\\' && next == u'n') {
            newLine();
            ++i;
        } else if ((c == u'{' || c == u'}') && next == c) {
            // Tested before the single braces below, so "{{name}}" comes out as the text "{name}"
            // and not as a field.
            literal += c;
            ++i;
        } else if (c == u'}') {
            throw CaptionTemplateError(
                QStringLiteral("The caption template has a } without its { at character %1; "
                               "the fields are %2")
                    .arg(i + 1)
                    .arg(fieldList()));
        } else if (c == u'{') {
            const qsizetype close = text.indexOf(u'}', i + 1);
            const qsizetype open = text.indexOf(u'{', i + 1);
            // Another { before the next } means this one was never closed, as in "{name {date}". A
            // date format therefore cannot hold a brace.
            if (close < 0 || (open >= 0 && open < close))
                throw CaptionTemplateError(
                    QStringLiteral("The caption template has a { without its } at character %1; "
                                   "the fields are %2")
                        .arg(i + 1)
                        .arg(fieldList()));
            const QString inBraces = text.mid(i + 1, close - i - 1);
            // The first colon splits name and format, so later ones belong to the format:
            // "date:HH:mm" gives "date" and "HH:mm".
            const qsizetype colon = inBraces.indexOf(u':');
            const QString name = colon < 0 ? inBraces : inBraces.left(colon);
            const bool formatted = colon >= 0;
            const Field *field = findField(name);
            // Both texts enter the message in one arg call, so a %2 typed inside the braces is not
            // itself replaced.
            if (!field || (formatted && name != QLatin1String("date")))
                throw CaptionTemplateError(QStringLiteral(
                    "The caption template has an unknown field {%1}; the fields are %2")
                                               .arg(inBraces, fieldList()));
            flushLiteral();
            // "{date:}" stores an empty format, which lines treats like a plain "{date}".
            m_lines.last().append(
                { QString(), formatted ? inBraces.mid(colon + 1) : QString(), field->value, name });
            // The closing brace is passed over here and cannot pair with one after it: in
            // "{name}}}" the last two braces become a literal }.
            i = close;
        } else {
            literal += c;
        }
    }
    flushLiteral();
}

QStringList CaptionTemplate::lines(const CaptionValues &values) const
{
    QStringList lines;
    for (const QList<Part> &parts : m_lines) {
        QString line;
        bool emptied = false; // a field gave nothing: the blanks around it go
        for (const Part &part : parts) {
            QString value;
            if (!part.field)
                value = part.text;
            else if (!part.format.isEmpty())
                value =
                    values.date.isValid() ? bounded(values.date.toString(part.format)) : QString();
            else if (isNameField(part.name))
                value = part.field(values); // shown whole, as the sheet always showed names
            else
                value = bounded(part.field(values));
            // Only a field can set this, so a line whose fields all have values keeps the blanks
            // typed at its ends.
            emptied = emptied || (part.field && value.isEmpty());
            line += value;
        }
        // Just the ends are trimmed: "{focal} {aperture}" without a focal length gives "f/2.8",
        // but blanks in the middle of a line stay.
        if (emptied)
            line = line.trimmed();
        // Blank lines are dropped, so the result can be shorter than the template, or empty. A
        // line with its own text stays: "Lens: {lens}" without a lens gives "Lens:".
        if (!line.trimmed().isEmpty())
            lines.append(line);
    }
    return lines;
}

QStringList CaptionTemplate::fieldNames() const
{
    QStringList names;
    for (const QList<Part> &parts : m_lines)
        for (const Part &part : parts)
            if (part.field && !names.contains(part.name))
                names.append(part.name);
    return names;
}

CaptionValues captionValuesFrom(const QString &path, const PictureMetadata &metadata)
{
    // The number, date, pixel size, file size and frame time are not set here; a caller whose
    // template uses them has to fill them in.
    CaptionValues values;
    values.path = path;
    values.make = metadata.make;
    values.model = metadata.model;
    values.lens = metadata.lens;
    values.focalLength = metadata.focalLength;
    values.aperture = metadata.aperture;
    values.exposureTime = metadata.exposureTime;
    values.iso = metadata.iso;
    values.rating = metadata.rating;
    values.label = metadata.label;
    values.title = metadata.title;
    values.description = metadata.description;
    values.keywords = metadata.keywords;
    values.artist = metadata.artist;
    values.copyright = metadata.copyright;
    // Kept in seconds, so 12,500 ms become 12.5, which duration turns back into milliseconds.
    // Without a duration the value stays unset and the field is empty.
    if (metadata.durationMs)
        values.duration = double(*metadata.durationMs) / 1000;
    values.framesPerSecond = metadata.framesPerSecond;
    values.videoCodec = metadata.videoCodec;
    return values;
}
