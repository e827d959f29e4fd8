#pragma once

#include "picture/readerror.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <optional>

// Bounds-checked reading of a file's bytes for our own decoders. Every read past the end
// returns nothing, so a hostile length or offset cannot reach outside the data.
class ByteReader
{
public:
    ByteReader(const uchar *data, qint64 size)
        : m_data(data)
        , m_size(size)
    {
    }

    qint64 size() const { return m_size; }
    qint64 pos() const { return m_pos; }
    qint64 remaining() const { return m_size - m_pos; }
    bool seek(qint64 pos)
    {
        if (pos < 0 || pos > m_size)
            return false;
        m_pos = pos;
        return true;
    }
    bool skip(qint64 count) { return count >= 0 && count <= remaining() && seek(m_pos + count); }

    // The next count bytes, or null when fewer remain.
    const uchar *take(qint64 count)
    {
        if (count < 0 || count > remaining())
            return nullptr;
        const uchar *p = m_data + m_pos;
        m_pos += count;
        return p;
    }

    std::optional<quint32> u8() { return read(1, false); }
    std::optional<quint32> u16be() { return read(2, false); }
    std::optional<quint32> u32be() { return read(4, false); }
    std::optional<quint32> u16le() { return read(2, true); }
    std::optional<quint32> u32le() { return read(4, true); }
    std::optional<qint32> i32le()
    {
        const auto v = u32le();
        if (!v)
            return std::nullopt;
        return static_cast<qint32>(*v);
    }

private:
    std::optional<quint32> read(int bytes, bool littleEndian)
    {
        const uchar *p = take(bytes);
        if (!p)
            return std::nullopt;
        quint32 v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= quint32(p[littleEndian ? i : bytes - 1 - i]) << (8 * i);
        return v;
    }

    const uchar *m_data;
    qint64 m_size;
    qint64 m_pos = 0;
};

// A whole file read into memory. Not mapped: a file that shrinks or a share that goes away
// while mapped would end the program with SIGBUS instead of a read error.
class WholeFile
{
public:
    explicit WholeFile(const QString &path)
        : m_file(path)
    {
        if (!m_file.open(QIODevice::ReadOnly))
            return;
        m_open = true;
        m_bytes = m_file.readAll();
        m_data = reinterpret_cast<const uchar *>(m_bytes.constData());
        m_size = m_bytes.size();
    }
    WholeFile(const WholeFile &) = delete;
    WholeFile &operator=(const WholeFile &) = delete;

    bool isOpen() const { return m_open; }
    QString errorString() const { return m_file.errorString(); }
    const uchar *data() const { return m_data; }
    qint64 size() const { return m_size; }
    ByteReader reader() const { return ByteReader(m_data, m_size); }

private:
    QFile m_file;
    QByteArray m_bytes;
    const uchar *m_data = nullptr;
    qint64 m_size = 0;
    bool m_open = false;
};

// Throws the reader's error for a file that cannot be opened or holds no bytes.
inline void requireContent(const WholeFile &file, const QString &path)
{
    if (!file.isOpen())
        throw readError(path, file.errorString());
    if (file.size() == 0 || !file.data())
        throw readError(path, QStringLiteral("empty file"));
}
