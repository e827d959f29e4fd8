#pragma once

#include <QByteArray>
#include <QString>

// Settings files as bytes: UTF-16LE with its byte-order mark, as they stand on disk.
inline QByteArray utf16(const QString &text)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar c : text) {
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    return bytes;
}
