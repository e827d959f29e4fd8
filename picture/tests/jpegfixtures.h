#pragma once

// JPEG files written with libjpeg itself, in the colour spaces and modes that the program's own
// encoder never produces.

#include <QByteArray>
#include <QImage>
#include <QList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <utility>
#include <vector>

enum class JpegColour {
    YCbCr,
    Grey,
    CmykAdobe, // inverted samples with Adobe's APP14 marker, as Photoshop writes them
    CmykPlain, // plain ink amounts, no Adobe marker
    Ycck, // stored as YCCK from inverted CMYK, with the Adobe marker
};

inline void toCmyk(QRgb rgb, bool inverted, JSAMPLE *out)
{
    const int r = qRed(rgb), g = qGreen(rgb), b = qBlue(rgb);
    const int k = 255 - std::max({ r, g, b });
    const int range = 255 - k;
    const int c = range ? (range - r) * 255 / range : 0;
    const int m = range ? (range - g) * 255 / range : 0;
    const int y = range ? (range - b) * 255 / range : 0;
    const int ink[4] = { c, m, y, k };
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<JSAMPLE>(inverted ? 255 - ink[i] : ink[i]);
}

inline QByteArray writeJpegFixture(
    const QImage &picture, JpegColour colour, bool progressive = false, int quality = 95)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(image.width());
    cinfo.image_height = static_cast<JDIMENSION>(image.height());
    const bool cmyk = colour == JpegColour::CmykAdobe || colour == JpegColour::CmykPlain
        || colour == JpegColour::Ycck;
    if (colour == JpegColour::Grey) {
        cinfo.input_components = 1;
        cinfo.in_color_space = JCS_GRAYSCALE;
    } else if (cmyk) {
        cinfo.input_components = 4;
        cinfo.in_color_space = JCS_CMYK;
    } else {
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
    }
    jpeg_set_defaults(&cinfo);
    if (colour == JpegColour::Ycck)
        jpeg_set_colorspace(&cinfo, JCS_YCCK);
    if (colour == JpegColour::CmykPlain)
        cinfo.write_Adobe_marker = FALSE;
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(image.width()) * 4);
    for (int y = 0; y < image.height(); ++y) {
        const auto *pixels = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (colour == JpegColour::Grey) {
                row[x] = static_cast<JSAMPLE>(qGray(pixels[x]));
            } else if (cmyk) {
                toCmyk(pixels[x], colour != JpegColour::CmykPlain, &row[x * 4]);
            } else {
                row[x * 3] = static_cast<JSAMPLE>(qRed(pixels[x]));
                row[x * 3 + 1] = static_cast<JSAMPLE>(qGreen(pixels[x]));
                row[x * 3 + 2] = static_cast<JSAMPLE>(qBlue(pixels[x]));
            }
        }
        JSAMPROW rows[1] = { row.data() };
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    const QByteArray jpeg(reinterpret_cast<const char *>(buffer), static_cast<qsizetype>(size));
    std::free(buffer);
    return jpeg;
}

// The marker codes (the byte after 0xFF) of the segments before the first scan.
inline QList<int> jpegMarkersBeforeScan(const QByteArray &jpeg)
{
    QList<int> markers;
    qsizetype at = 2; // after SOI
    while (at + 4 <= jpeg.size() && uchar(jpeg[at]) == 0xFF) {
        const int marker = uchar(jpeg[at + 1]);
        markers << marker;
        if (marker == 0xDA)
            break;
        at += 2 + (uchar(jpeg[at + 2]) << 8 | uchar(jpeg[at + 3]));
    }
    return markers;
}

// Where the segment with this marker starts (at its 0xFF), or -1; the nth one counting from 0.
inline qsizetype jpegSegment(const QByteArray &jpeg, int marker, int nth = 0)
{
    qsizetype at = 2;
    while (at + 4 <= jpeg.size()) {
        if (uchar(jpeg[at]) != 0xFF)
            return -1;
        const int code = uchar(jpeg[at + 1]);
        if (code == marker && nth-- == 0)
            return at;
        const qsizetype length = uchar(jpeg[at + 2]) << 8 | uchar(jpeg[at + 3]);
        at += 2 + length;
        if (code == 0xDA) {
            // Skip the entropy-coded data: up to the next marker that is not a stuffed 0xFF00
            // or a restart marker.
            while (at + 1 < jpeg.size()
                && !(uchar(jpeg[at]) == 0xFF && uchar(jpeg[at + 1]) != 0
                    && !(uchar(jpeg[at + 1]) >= 0xD0 && uchar(jpeg[at + 1]) <= 0xD7)))
                ++at;
        }
    }
    return -1;
}

// A progressive JPEG of the picture whose first scan is fine, so the header reads, and whose
// second scan's parameters are impossible (an AC band starting at the DC coefficient), which
// libjpeg only finds while decoding. Empty when the encoder wrote no second scan.
inline QByteArray jpegBrokenAfterHeader(const QImage &picture)
{
    QByteArray jpeg = writeJpegFixture(picture, JpegColour::YCbCr, true);
    const qsizetype scan = jpegSegment(jpeg, 0xDA, 1);
    if (scan <= 0)
        return {};
    const int componentsInScan = uchar(jpeg[scan + 4]);
    const qsizetype spectral = scan + 5 + 2 * componentsInScan;
    jpeg[spectral] = 0; // Ss
    jpeg[spectral + 1] = char(63); // Se
    return jpeg;
}

// A progressive JPEG whose frame header (SOF2) comes again before its second scan: the header
// reads, and libjpeg refuses the second frame header only while decoding.
inline QByteArray jpegWithSecondFrameHeader(const QImage &picture)
{
    QByteArray jpeg = writeJpegFixture(picture, JpegColour::YCbCr, true);
    const qsizetype frame = jpegSegment(jpeg, 0xC2);
    const qsizetype scan = jpegSegment(jpeg, 0xDA, 1);
    if (frame < 0 || scan < 0)
        return {};
    const qsizetype length = 2 + (uchar(jpeg[frame + 2]) << 8 | uchar(jpeg[frame + 3]));
    jpeg.insert(scan, jpeg.mid(frame, length));
    return jpeg;
}

// Where the entropy-coded data of the scan whose header starts at scan begins, and where it
// ends (at the next marker that is not a restart marker).
inline std::pair<qsizetype, qsizetype> jpegScanData(const QByteArray &jpeg, qsizetype scan)
{
    const qsizetype begin = scan + 2 + (uchar(jpeg[scan + 2]) << 8 | uchar(jpeg[scan + 3]));
    qsizetype end = begin;
    while (end + 1 < jpeg.size()
        && !(uchar(jpeg[end]) == 0xFF && uchar(jpeg[end + 1]) != 0
            && !(uchar(jpeg[end + 1]) >= 0xD0 && uchar(jpeg[end + 1]) <= 0xD7)))
        ++end;
    return { begin, end };
}

// A progressive CMYK JPEG whose first scan's data is damaged: two bytes in its middle read as a
// frame header's marker, which ends the scan early and is refused while decoding.
inline QByteArray cmykJpegWithDamagedScan(const QImage &picture)
{
    QByteArray jpeg = writeJpegFixture(picture, JpegColour::CmykAdobe, true);
    const qsizetype scan = jpegSegment(jpeg, 0xDA, 0);
    if (scan < 0)
        return {};
    const auto [begin, end] = jpegScanData(jpeg, scan);
    jpeg.insert((begin + end) / 2, QByteArray("\xff\xc0", 2));
    return jpeg;
}

// A baseline JPEG cut in the middle of its scan: the header is whole and the rows decode as far
// as the data goes.
inline QByteArray jpegCutShort(const QImage &picture)
{
    const QByteArray jpeg = writeJpegFixture(picture, JpegColour::YCbCr);
    const qsizetype scan = jpegSegment(jpeg, 0xDA, 0);
    if (scan < 0)
        return {};
    const auto [begin, end] = jpegScanData(jpeg, scan);
    return jpeg.left((begin + end) / 2);
}
