#pragma once

#include <QByteArray>

// Integers as picture and document files store them, for fixtures built byte by byte.

inline QByteArray be16(int v)
{
    const char bytes[] = { char((v >> 8) & 0xff), char(v & 0xff) };
    return QByteArray(bytes, 2);
}

inline QByteArray be32(quint32 v)
{
    return be16(int(v >> 16)) + be16(int(v & 0xffff));
}

inline QByteArray le16(int v)
{
    const char bytes[] = { char(v & 0xff), char((v >> 8) & 0xff) };
    return QByteArray(bytes, 2);
}

inline QByteArray le32(quint32 v)
{
    return le16(int(v & 0xffff)) + le16(int(v >> 16));
}
