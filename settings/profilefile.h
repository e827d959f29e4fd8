#pragma once

#include <QString>
#include <QStringList>

// A settings file in the INI layout: UTF-16LE with a byte-order mark, CR LF line ends,
// sections and keys matched without regard to case. Opening creates a missing file holding
// only the byte-order mark; writes are kept in memory and reach the disk when the file is
// released, through a temporary file renamed over the old one, so a crash or a full disk never
// leaves a truncated file. Errors are thrown as UserError with the messages the user sees.
class ProfileFile
{
public:
    explicit ProfileFile(const QString &path); // throws "Cannot create file "%s". %s"
    ~ProfileFile(); // flushes; a failure there is lost, so callers release with close()
    ProfileFile(const ProfileFile &) = delete;
    ProfileFile &operator=(const ProfileFile &) = delete;

    QString readString(const QString &section, const QString &key, const QString &def) const;
    int readInteger(const QString &section, const QString &key, int def) const;
    bool readBool(const QString &section, const QString &key, bool def) const;
    bool hasSection(const QString &section) const { return findSection(section) >= 0; }
    bool hasKey(const QString &section, const QString &key) const
    {
        const qsizetype sectionLine = findSection(section);
        return sectionLine >= 0 && findKey(sectionLine, key) >= 0;
    }

    // Each throws "Unable to write to %s" when the file cannot take the value.
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);

    void close(); // writes pending changes; throws "Unable to write to %s"

    static constexpr int MaxValueLength = 2047;

private:
    qsizetype findSection(const QString &section) const;
    qsizetype findKey(qsizetype sectionLine, const QString &key) const;
    void checkWritable() const;

    QString m_path;
    QStringList m_lines;
    bool m_dirty = false;
    bool m_closed = false;
};

// The integer reading rule of settings files: optional blanks and sign, then decimal digits
// within the signed 32-bit range, or up to 8 significant hexadecimal digits after "$", "x",
// "X", "0x" or "0X"; anything else gives def.
int parseProfileInteger(const QString &text, int def);
