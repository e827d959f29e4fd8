#pragma once

// Pictures that carry ICC profiles, and the colours they must give in sRGB, worked out by
// another route than the program's own conversion.

#include <QByteArray>
#include <QColor>
#include <QColorSpace>
#include <QColorTransform>
#include <QtEndian>

// The segment, marker and payload, inserted right after the JPEG's start marker.
inline QByteArray withJpegSegment(const QByteArray &jpeg, int marker, const QByteArray &payload)
{
    QByteArray segment(4, '\0');
    segment[0] = char(0xFF);
    segment[1] = char(marker);
    qToBigEndian(quint16(payload.size() + 2), segment.data() + 2);
    return jpeg.left(2) + segment + payload + jpeg.mid(2);
}

// The profile in APP2 "ICC_PROFILE" segments of at most chunk bytes each, numbered from 1, the
// way a profile larger than one segment is split.
inline QByteArray withIccProfile(
    const QByteArray &jpeg, const QByteArray &profile, qsizetype chunk = 65519)
{
    const int count = int((profile.size() + chunk - 1) / chunk);
    QByteArray segments;
    for (int i = count - 1; i >= 0; --i) { // each goes in front of the one after it
        QByteArray payload("ICC_PROFILE", 12);
        payload.append(char(i + 1)).append(char(count)).append(profile.mid(i * chunk, chunk));
        segments = withJpegSegment(jpeg.left(2), 0xE2, payload).mid(2) + segments;
    }
    return jpeg.left(2) + segments + jpeg.mid(2);
}

inline QByteArray profileOf(QColorSpace::NamedColorSpace space)
{
    return QColorSpace(space).iccProfile();
}

// Qt's own matrix conversion, with nothing in common with littleCMS.
inline QColor inSrgb(QColor colour, QColorSpace::NamedColorSpace from)
{
    return QColor(QColorSpace(from)
                      .transformationToColorSpace(QColorSpace(QColorSpace::SRgb))
                      .map(colour.rgb()));
}

// PNG data with a chunk inserted after the header chunk.
inline QByteArray withPngChunk(
    const QByteArray &png, const QByteArray &type, const QByteArray &data)
{
    const QByteArray typed = type + data;
    quint32 crc = 0xFFFFFFFFu;
    for (char c : typed) {
        crc ^= uchar(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    QByteArray chunk(4, '\0');
    qToBigEndian(quint32(data.size()), chunk.data());
    chunk += typed;
    QByteArray crcBytes(4, '\0');
    qToBigEndian(~crc, crcBytes.data());
    chunk += crcBytes;
    constexpr qsizetype AfterHeader = 8 + 25; // signature, IHDR
    return png.left(AfterHeader) + chunk + png.mid(AfterHeader);
}
