#pragma once

// Small files whose headers claim far more than their bytes hold. Each must fail quickly, in
// little memory, with the reader's own "Cannot read" reason. bench/hostile-files runs them
// through the whole program.

#include "picture/tests/jpegfixtures.h"
#include "picture/tests/metafilefixtures.h"
#include "testsupport/formatbytes.h"

#include <QByteArray>
#include <QImage>

// A progressive JPEG of 16 x 16 pixels whose frame header claims 12000 x 12000, every
// component at full resolution: libjpeg would keep 2 bytes a sample for the whole picture
// (864 MB; 1.15 GB for CMYK) to read its scans.
inline QByteArray hugeProgressiveJpeg(bool cmyk)
{
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray jpeg =
        writeJpegFixture(picture, cmyk ? JpegColour::CmykAdobe : JpegColour::YCbCr, true, 50);
    const qsizetype frame = jpegSegment(jpeg, 0xC2);
    if (frame < 0)
        return {};
    jpeg.replace(frame + 5, 4, be16(12000) + be16(12000));
    const int components = uchar(jpeg[frame + 9]);
    for (int i = 0; i < components; ++i)
        jpeg[frame + 10 + 3 * i + 1] = char(0x11);
    return jpeg;
}

inline QByteArray photoshopHeaderBytes(
    int channels, quint32 width, quint32 height, int depth, int mode)
{
    return "8BPS" + be16(1) + QByteArray(6, '\0') + be16(channels) + be32(height) + be32(width)
        + be16(depth) + be16(mode);
}

// CMYK 12247 x 12247 (just under the pixel limit), raw, with no pixel data at all.
inline QByteArray photoshopWithoutPixels()
{
    return photoshopHeaderBytes(4, 12247, 12247, 8, 4) + be32(0) + be32(0) + be32(0) + be16(0);
}

// RGB 16,777,236 x 6 in PackBits whose rows are 17 or 18 bytes long: no row can fill its
// 16 MB, as a 16-bit row length could not even count what it would need.
inline QByteArray photoshopShortPackBitsRows()
{
    QByteArray file = photoshopHeaderBytes(3, 16'777'236, 6, 8, 3) + be32(0) + be32(0) + be32(0);
    file += be16(1);
    for (int row = 0; row < 18; ++row)
        file += be16(row < 12 ? 17 : 18);
    return file + QByteArray(12 * 17 + 6 * 18, '\x81');
}

// An EPS whose bounding box is 100000 points square: ten gigapixels at 72 dpi.
inline QByteArray postScriptHugeBoundingBox()
{
    return QByteArrayLiteral("%!PS-Adobe-3.0 EPSF-3.0\n"
                             "%%BoundingBox: 0 0 100000 100000\n"
                             "%%EndComments\n"
                             "newpath 0 0 moveto 100 100 lineto stroke\n"
                             "showpage\n"
                             "%%EOF\n");
}

// An enhanced metafile whose header says its description, 8 characters, lies at the very end
// of the file.
inline QByteArray metafileDescriptionAtEnd()
{
    QByteArray emf = enhancedMetafile(39, 19);
    emf.replace(60, 8, le32(8) + le32(quint32(emf.size())));
    return emf;
}
