#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

// JPEG through libjpeg-turbo's libjpeg API. Every function keeps its state on the stack, so
// any number of them may run at once on different threads. Errors are UserError("Cannot read
// <file>: <reason>") with the path given, or a "Cannot write" text for the encoder.

struct JpegHeader
{
    QSize size; // full size, as the frame header gives it
    int components = 0;
    QByteArray iccProfile; // from the APP2 segments; empty when there is none
};

// Reads the markers up to the first scan; no pixel is decoded. Refuses pictures over
// MaxPicturePixels.
JpegHeader readJpegHeader(const QString &path, const QByteArray &jpeg);

// Decodes at 1/denominator of each side (1, 2, 4 or 8, rounded up) into Format_RGB888:
// greyscale becomes RGB, CMYK and YCCK are converted here. Each row is converted from the
// picture's ICC profile to sRGB as it is decoded (see convertToSrgb; CMYK through its profile
// too); without one, or with one that does not fit the picture, the colours are taken as sRGB.
// A truncated file decodes as far as its data goes, the rest grey; damage, when given, then
// receives libjpeg's first warning ("Premature end of JPEG file"), and is empty for a picture
// that decoded whole.
QImage decodeJpeg(const QString &path, const QByteArray &jpeg, int denominator,
    const QByteArray &iccProfile = {}, QString *damage = nullptr);

// decodeJpeg keeps the last large picture of the calling thread for the next one of the same
// size; these tell its bytes (0: none) and give it up, for callers that count memory.
qint64 keptDecodeBufferBytes();
void releaseKeptDecodeBuffer();

// Baseline, libjpeg's defaults, three components, quality clamped to 1..100.
QByteArray encodeJpegRgb888(const QImage &rgb888, int quality);

// The same encoding fed a few rows at a time, so a sheet need not be held whole: the bytes are
// those encodeJpegRgb888 gives for the whole picture. Errors are UserError ("Cannot write JPEG
// data: <reason>").
class JpegRowEncoder
{
public:
    JpegRowEncoder(int width, int height, int quality);
    ~JpegRowEncoder();
    JpegRowEncoder(const JpegRowEncoder &) = delete;
    JpegRowEncoder &operator=(const JpegRowEncoder &) = delete;

    // The first rowCount rows of rows (Format_RGB888, the picture's width) are the next ones.
    void write(const QImage &rows, int rowCount);
    // After the last row: the whole file.
    QByteArray finish();

    struct State; // libjpeg's compressor, driven by plain functions in the source

private:
    std::unique_ptr<State> m_state;
};
