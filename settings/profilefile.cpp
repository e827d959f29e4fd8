/*
 * Keeps a settings file as a list of text lines and answers reads and writes by searching that
 * list. The constructor decodes the file into m_lines, writeString() edits single lines there and
 * sets m_dirty, and close() encodes the whole list back. Working on lines rather than parsed
 * entries carries comments, blank lines, unknown keys and their order through a rewrite. The
 * integer and boolean calls go through readString() and writeString().
 */
#include "settings/profilefile.h"

#include "platform/filewrite.h"
#include "platform/usererror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

const char utf16Mark[] = "\xFF\xFE";

QString unwritable(const QString &path)
{
    return QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(path));
}

// Files written by other tools may lack the mark: take them as UTF-8 when they are valid
// UTF-8, else as Latin-1. They are written back as UTF-16LE with the mark.
QString decode(const QByteArray &bytes)
{
    if (bytes.startsWith(QByteArrayView(utf16Mark, 2))) {
        // The mark is taken off here; a second one is text of the file, kept as it is, or it
        // would be lost at each writing and the line after it would change meaning.
        auto decoder =
            QStringDecoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::ConvertInitialBom);
        return decoder.decode(QByteArrayView(bytes).sliced(2));
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(QByteArrayView(bytes).sliced(3));
    // Stateless makes a sequence cut off at the end of the data count as an error instead of being
    // held for more input. A lone byte E9, an é in Latin-1, thus falls through to Latin-1, which
    // can decode any bytes.
    auto utf8 = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

QString sectionName(const QString &line)
{
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(QLatin1Char('[')))
        return {};
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    // A header without its closing bracket still counts: both "[Sheet" and "[ Sheet ]" give
    // "Sheet".
    return close < 0 ? trimmed.mid(1).trimmed() : trimmed.mid(1, close - 1).trimmed();
}

bool isSection(const QString &line)
{
    return line.trimmed().startsWith(QLatin1Char('['));
}

// The value as a key gives it: blanks around it dropped, and one pair of matching quotes
// around the whole value removed.
QString cleanValue(QStringView value)
{
    value = value.trimmed();
    // The size check keeps a lone quote character from being its own pair. Blanks inside the
    // quotes stay, as trimming happens only before.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'')
        && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value.left(ProfileFile::MaxValueLength).toString();
}

} // namespace

ProfileFile::ProfileFile(const QString &path)
    : m_path(path)
{
    QFile file(path);
    if (!file.exists()) {
        writeFileAtomically(path, QByteArray(utf16Mark, 2)); // "Cannot create file ..."
        return;
    }
    if (!file.open(QIODevice::ReadOnly))
        throw UserError(QStringLiteral("Cannot create file \"%1\". %2")
                            .arg(QDir::toNativeSeparators(path), file.errorString()));
    QString text = decode(file.readAll());
    // CR LF goes first, or each pair would become two line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_lines = text.split(QLatin1Char('\n'));
    // split() leaves an empty entry after the last line break; kept, it would add a blank line to
    // the file at each rewrite.
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
}

ProfileFile::~ProfileFile()
{
    if (!m_closed) {
        try {
            close();
        } catch (const UserError &) {
        }
    }
}

qsizetype ProfileFile::findSection(const QString &section) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        // sectionName() gives an empty name for ordinary lines too, so without isSection() an
        // empty section name would match the first of them.
        if (isSection(m_lines.at(i))
            && sectionName(m_lines.at(i)).compare(section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

qsizetype ProfileFile::findKey(qsizetype sectionLine, const QString &key) const
{
    for (qsizetype i = sectionLine + 1; i < m_lines.size() && !isSection(m_lines.at(i)); ++i) {
        const QString &line = m_lines.at(i);
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        if (QStringView(line).left(equals).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString ProfileFile::readString(
    const QString &section, const QString &key, const QString &def) const
{
    const qsizetype sectionLine = findSection(section);
    const qsizetype keyLine = sectionLine < 0 ? -1 : findKey(sectionLine, key);
    // Only a missing key gives def; "Key=" with nothing after it gives an empty string.
    if (keyLine < 0)
        return def.left(MaxValueLength);
    const QString &line = m_lines.at(keyLine);
    return cleanValue(QStringView(line).mid(line.indexOf(QLatin1Char('=')) + 1));
}

int ProfileFile::readInteger(const QString &section, const QString &key, int def) const
{
    // The empty default stands for a missing key, so missing, empty and malformed values all end
    // in def.
    return parseProfileInteger(readString(section, key, QString()), def);
}

bool ProfileFile::readBool(const QString &section, const QString &key, bool def) const
{
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void ProfileFile::checkWritable() const
{
    // Honour a file marked read-only even for a user who could override the mode bits.
    const QFileInfo info(m_path);
    if (info.exists() && !(info.permissions() & QFileDevice::WriteOwner))
        throw UserError(unwritable(m_path));
}

void ProfileFile::writeString(const QString &section, const QString &key, const QString &value)
{
    // Checked before the edit, so a refused write leaves the lines as they were.
    checkWritable();
    const QString line = key + QLatin1Char('=') + value;
    const qsizetype sectionLine = findSection(section);
    if (sectionLine < 0) {
        m_lines << QLatin1Char('[') + section + QLatin1Char(']') << line;
    } else if (const qsizetype keyLine = findKey(sectionLine, key); keyLine >= 0) {
        m_lines[keyLine] = line;
    } else {
        // With the lines [A], x=1, a blank and [B], end runs to 3, steps back over the blank to 2,
        // and the new key lands right after x=1.
        qsizetype end = sectionLine + 1;
        while (end < m_lines.size() && !isSection(m_lines.at(end)))
            ++end;
        while (end > sectionLine + 1 && m_lines.at(end - 1).trimmed().isEmpty())
            --end; // a new key goes after the section's last entry, before blank lines
        m_lines.insert(end, line);
    }
    m_dirty = true;
}

void ProfileFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void ProfileFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void ProfileFile::close()
{
    // Set before anything can throw, so the destructor does not try again after a failed close().
    // A write made after close() needs another close() to reach the disk.
    m_closed = true;
    if (!m_dirty)
        return;
    m_dirty = false;
    // The rename below would replace a file marked read-only since the last write.
    checkWritable();
    QString text;
    for (const QString &line : std::as_const(m_lines))
        text += line + QStringLiteral("\r\n");
    QByteArray bytes(utf16Mark, 2);
    // The encoder writes no mark by default, which is why bytes already starts with it.
    auto encoder = QStringEncoder(QStringEncoder::Utf16LE);
    bytes += encoder.encode(text);
    try {
        writeFileAtomically(m_path, bytes);
    } catch (const FileWriteError &) {
        throw UserError(unwritable(m_path));
    }
}

int parseProfileInteger(const QString &text, int def)
{
    QStringView s = QStringView(text);
    while (!s.isEmpty() && (s.front() == u' ' || s.front() == u'\t'))
        s = s.mid(1);
    bool negative = false;
    if (!s.isEmpty() && (s.front() == u'+' || s.front() == u'-')) {
        negative = s.front() == u'-';
        s = s.mid(1);
    }
    if (s.isEmpty())
        return def;

    int base = 10;
    if (s.front() == u'$' || s.front() == u'x' || s.front() == u'X') {
        base = 16;
        s = s.mid(1);
    } else if (s.size() > 1 && s.front() == u'0' && (s.at(1) == u'x' || s.at(1) == u'X')) {
        base = 16;
        s = s.mid(2);
    }
    if (s.isEmpty())
        return def;

    quint64 value = 0;
    int significant = 0;
    for (const QChar c : s) {
        const int digit = c.isDigit() && c.unicode() < 128 ? c.unicode() - '0'
            : base == 16 && c.toLower() >= u'a' && c.toLower() <= u'f'
            ? c.toLower().unicode() - 'a' + 10
            : -1;
        if (digit < 0 || digit >= base)
            return def;
        // Leading zeros do not use up the 8 hexadecimal digits: $000000001F is 31.
        if (value != 0 || digit != 0)
            ++significant;
        value = value * base + digit;
        // Checking at each digit keeps value far from overflowing 64 bits. 2147483648 must pass
        // here because it is the magnitude of the lowest int; without a minus sign it is turned
        // down below.
        if (base == 16 ? significant > 8 : value > 2147483648ULL)
            return def;
    }
    if (base == 16) {
        // Hexadecimal digits give the bit pattern, so $FFFFFFFF is -1. Negating as unsigned avoids
        // a signed overflow for -$80000000, which stays -2147483648.
        const auto bits = static_cast<qint32>(static_cast<quint32>(value));
        return negative ? static_cast<int>(0u - static_cast<quint32>(bits)) : bits;
    }
    if (!negative && value > 2147483647ULL)
        return def;
    return negative ? static_cast<int>(-static_cast<qint64>(value)) : static_cast<int>(value);
}
