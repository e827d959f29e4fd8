#pragma once

// Metafiles built record by record, as the drawing programs of their time wrote them.

#include "testsupport/formatbytes.h"

#include <QByteArray>
#include <QList>

inline QByteArray emfRecord(quint32 type, const QByteArray &body)
{
    return le32(type) + le32(quint32(8 + body.size())) + body;
}

// An enhanced metafile of the given bounds holding one red rectangle 0,0 to 20,10.
inline QByteArray enhancedMetafile(qint32 right, qint32 bottom)
{
    QByteArray records;
    records += emfRecord(39, le32(1) + le32(0) + le32(0x0000ff) + le32(0)); // red solid brush
    records += emfRecord(37, le32(1)); // select it
    records += emfRecord(43, le32(0) + le32(0) + le32(20) + le32(10)); // rectangle
    records += emfRecord(14, le32(0) + le32(16) + le32(20)); // end of file
    QByteArray header = le32(0) + le32(0) + le32(quint32(right)) + le32(quint32(bottom));
    header += le32(0) + le32(0) + le32(1058) + le32(529); // frame, 0.01 mm
    header += le32(0x464D4520) + le32(0x10000);
    header += le32(quint32(88 + records.size())) + le32(5) + le16(2) + le16(0);
    header += le32(0) + le32(0) + le32(0);
    header += le32(1920) + le32(1080) + le32(508) + le32(286);
    return emfRecord(1, header) + records;
}

inline QByteArray wmfRecord(int function, const QList<int> &params)
{
    QByteArray record = le32(quint32(3 + params.size())) + le16(function);
    for (int p : params)
        record += le16(p);
    return record;
}

// A placeable Windows metafile, 40 x 20 units at 96 per inch, holding one red rectangle from
// 0,0 to right,bottom.
inline QByteArray windowsMetafile(int right, int bottom)
{
    QByteArray body = le32(7) + le16(0x02FC) + le16(0) + le32(0x0000ff) + le16(0); // red brush
    body += wmfRecord(0x012D, { 0 }); // select it
    body += wmfRecord(0x041B, { bottom, right, 0, 0 }); // rectangle: bottom, right, top, left
    body += wmfRecord(0x0000, {}); // end of file
    const QByteArray standard = le16(1) + le16(9) + le16(0x300)
        + le32(quint32((18 + body.size()) / 2)) + le16(1) + le32(7) + le16(0);
    QByteArray placeable =
        le32(0x9AC6CDD7) + le16(0) + le16(0) + le16(0) + le16(40) + le16(20) + le16(96) + le32(0);
    int checksum = 0;
    for (int i = 0; i < placeable.size(); i += 2)
        checksum ^= uchar(placeable[i]) | (uchar(placeable[i + 1]) << 8);
    return placeable + le16(checksum) + standard + body;
}
