#pragma once

#include <QByteArray>
#include <QImage>

#include <memory>

// Conversion from a picture's ICC profile to sRGB, the colour space of the sheet and the
// copies, through littleCMS. Transforms are costly to make, so the last few are kept and shared
// by every thread; any number of conversions may run at once.

// The picture in sRGB. An empty profile, one that describes sRGB itself, one that cannot be
// read and one of another colour space than the pixels' leave the picture as it is, without a
// copy: its pixels are then taken as sRGB. A converted picture comes back in RGB888, or in
// RGBA8888 when it has alpha, which it keeps.
QImage convertToSrgb(const QImage &image, const QByteArray &iccProfile);

// The same conversion row by row, for a decoder that converts each row while it is still in
// the cache.
class SrgbRowConverter
{
public:
    // What each row must hold: RGB888; grey repeated in RGB888; four bytes of plain ink
    // amounts a pixel (0 for no ink). None: the rows are taken as sRGB as they are.
    enum class Samples { None, Rgb, Grey, Cmyk };

    explicit SrgbRowConverter(const QByteArray &iccProfile);

    Samples samples() const { return m_samples; }

    // Writes RGB888; in and out may be the same row for Rgb and Grey. Throws nothing, so a
    // decoder may call it between the C library's calls.
    void convert(const unsigned char *in, unsigned char *out, int width) const noexcept;

private:
    Samples m_samples = Samples::None;
    std::shared_ptr<void> m_transform;
};
