/*
 * Takes the XMP out of a JPEG or PNG by stepping from one length field to the next and copying
 * every block that is not XMP. Where a walk stops, the remaining bytes are copied as they are.
 */
#include "testsupport/manifestbytes.h"

#include <QtEndian>

namespace {

QByteArray jpegWithoutXmp(const QByteArray &file)
{
    QByteArray kept = file.first(2);
    qsizetype at = 2;
    // The big-endian length counts its own two bytes but not the 0xff and marker before it: a
    // length of 16 means 18 bytes to copy or skip.
    while (at + 4 <= file.size() && quint8(file[at]) == 0xff) {
        const quint8 marker = quint8(file[at + 1]);
        if (marker == 0xda) // the scan: everything from here on is image data
            break;
        const qsizetype length = qFromBigEndian<quint16>(file.constData() + at + 2);
        const QByteArray segment = file.mid(at, 2 + length);
        const QByteArray payload = segment.mid(4);
        const bool xmp = marker == 0xe1
            && (payload.startsWith(QByteArray("http://ns.adobe.com/xap/1.0/\0", 29))
                || payload.startsWith(QByteArray("http://ns.adobe.com/xmp/extension/\0", 35)));
        if (!xmp)
            kept += segment;
        at += 2 + length;
    }
    return kept + file.mid(at);
}

QByteArray pngWithoutXmp(const QByteArray &file)
{
    QByteArray kept = file.first(8);
    qsizetype at = 8;
    // Length, type and CRC add 12 bytes to the data, so 13 bytes of data make a chunk of 25.
    while (at + 12 <= file.size()) {
        const qsizetype length = qFromBigEndian<quint32>(file.constData() + at);
        const QByteArray chunk = file.mid(at, 12 + length);
        if (!(chunk.mid(4, 4) == "iTXt" && chunk.mid(8).startsWith("XML:com.adobe.xmp")))
            kept += chunk;
        at += 12 + length;
    }
    return kept + file.mid(at);
}

} // namespace

QByteArray withoutManifest(const QByteArray &file)
{
    if (file.startsWith("\xff\xd8"))
        return jpegWithoutXmp(file);
    if (file.startsWith("\x89PNG\r\n\x1a\n"))
        return pngWithoutXmp(file);
    return file;
}
