/*
 * Turns one decoded video frame into an sRGB image in a single pass for standard video and two for
 * HDR. The frame's colour tags pick the transfer curve, the YUV matrix and the range, and
 * libswscale then scales and converts to RGB in one step. Standard video is finished there; PQ and
 * HLG come out as 16-bit values still coded with their curve, which a second pass turns into
 * light, compresses and encodes as sRGB. Each call builds and frees its own scaler, so nothing is
 * kept between frames.
 */
#include "picture/videocolour.h"

#include "picture/readerror.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace {

struct ScalerFreer
{
    void operator()(SwsContext *context) const { sws_freeContext(context); }
};

// Transfer curves of high-dynamic-range video, which are drawn down to a screen's range.
enum class Transfer { Standard, PerceptualQuantizer, HybridLogGamma };

Transfer transferOf(const AVFrame &frame)
{
    switch (frame.color_trc) {
    case AVCOL_TRC_SMPTE2084:
        return Transfer::PerceptualQuantizer;
    case AVCOL_TRC_ARIB_STD_B67:
        return Transfer::HybridLogGamma;
    default:
        return Transfer::Standard;
    }
}

int swsColorspace(const AVFrame &frame)
{
    switch (frame.colorspace) {
    case AVCOL_SPC_BT709:
        return SWS_CS_ITU709;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
        return SWS_CS_ITU601;
    case AVCOL_SPC_SMPTE240M:
        return SWS_CS_SMPTE240M;
    case AVCOL_SPC_FCC:
        return SWS_CS_FCC;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return SWS_CS_BT2020;
    default:
        // Unmarked streams: high definition is BT.709, standard definition BT.601.
        return frame.height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    }
}

bool fullRange(const AVFrame &frame)
{
    if (frame.color_range == AVCOL_RANGE_JPEG)
        return true;
    // The YUVJ formats mean full range by themselves, even when the frame's range is left
    // unmarked.
    const auto format = AVPixelFormat(frame.format);
    return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P
        || format == AV_PIX_FMT_YUVJ444P || format == AV_PIX_FMT_YUVJ440P;
}

// Linear light, relative to the reference white of 203 cd/m², of one coded HDR value.
double hdrLinear(double coded, Transfer transfer)
{
    if (transfer == Transfer::PerceptualQuantizer) {
        constexpr double m1 = 2610.0 / 16384, m2 = 2523.0 / 4096 * 128;
        constexpr double c1 = 3424.0 / 4096, c2 = 2413.0 / 4096 * 32, c3 = 2392.0 / 4096 * 32;
        const double p = std::pow(std::max(coded, 0.0), 1 / m2);
        // Coded 1.0 gives p = 1 and a quotient of 1, so 10000 / 203, about 49.3 times reference
        // white. Near black p falls below c1, and without the max a negative base would make pow
        // return NaN.
        return 10000 / 203.0 * std::pow(std::max(p - c1, 0.0) / (c2 - c3 * p), 1 / m1);
    }
    // Hybrid log-gamma's inverse OETF, and its system gamma of 1.2 on a 1000 cd/m² display.
    constexpr double a = 0.17883277, b = 0.28466892, c = 0.55991073;
    // The two branches meet at 0.5, where both give 1/12; coded 1.0 gives scene light 1, so 1000 /
    // 203, about 4.93.
    const double scene = coded <= 0.5 ? coded * coded / 3 : (std::exp((coded - c) / a) + b) / 12;
    return 1000 / 203.0 * std::pow(scene, 1.2);
}

double srgbEncoded(double linear)
{
    // The change of primaries leaves colours outside sRGB below 0 or above 1; clamping keeps pow
    // defined and the byte within 0 to 255.
    linear = std::clamp(linear, 0.0, 1.0);
    return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

// A simple tone map of BT.2020 HDR pixels (16 bits a channel) to sRGB: each channel's light
// compressed by an extended Reinhard curve whose white is the 1000 cd/m² of most grading, then
// BT.2020's primaries to sRGB's.
QImage toneMapped(const QImage &wide, Transfer transfer)
{
    constexpr double White = 1000 / 203.0;
    // Light equal to White comes out as exactly 1, and reference white (1.0) as about 0.52. PQ
    // light beyond White exceeds 1 and is clipped when encoded.
    const auto compress = [](double light) {
        return light * (1 + light / (White * White)) / (1 + light);
    };
    // The curves are computed once per code, not per pixel: a 16-bit channel shifted right by 6
    // indexes the 1024 entries, 65535 giving 1023.
    std::array<double, 1024> table {};
    for (int i = 0; i < 1024; ++i)
        table[size_t(i)] = compress(hdrLinear(i / 1023.0, transfer));
    QImage image(wide.size(), QImage::Format_RGB888);
    for (int y = 0; y < wide.height(); ++y) {
        const auto *in = reinterpret_cast<const quint16 *>(wide.constScanLine(y));
        uchar *out = image.scanLine(y);
        for (int x = 0; x < wide.width(); ++x) {
            const double r = table[in[4 * x] >> 6];
            const double g = table[in[4 * x + 1] >> 6];
            const double b = table[in[4 * x + 2] >> 6];
            // Each row sums to about 1, so greys stay grey.
            const double rgb[3] = { 1.6605 * r - 0.5876 * g - 0.0728 * b,
                -0.1246 * r + 1.1329 * g - 0.0083 * b, -0.0182 * r - 0.1006 * g + 1.1187 * b };
            for (int c = 0; c < 3; ++c)
                out[3 * x + c] = uchar(std::lround(255 * srgbEncoded(rgb[c])));
        }
    }
    return image;
}

} // namespace

QImage srgbVideoFrame(const AVFrame &frame, QSize size, const QString &path)
{
    const Transfer transfer = transferOf(frame);
    const bool wide = transfer != Transfer::Standard;
    // HDR keeps 16 bits a channel so that the tone map's steep stretches do not show bands. The
    // size must not be empty, as that gives a null image too.
    QImage image(size, wide ? QImage::Format_RGBX64 : QImage::Format_RGB888);
    if (image.isNull())
        throw readError(path, QStringLiteral("out of memory"));
    const std::unique_ptr<SwsContext, ScalerFreer> scaler(sws_getContext(frame.width,
        frame.height, AVPixelFormat(frame.format), size.width(), size.height(),
        wide ? AV_PIX_FMT_RGBA64 : AV_PIX_FMT_RGB24, SWS_AREA | SWS_ACCURATE_RND, nullptr,
        nullptr, nullptr));
    if (!scaler)
        throw readError(path, QStringLiteral("cannot convert the video's pixels"));
    const int *coefficients = sws_getCoefficients(swsColorspace(frame));
    sws_setColorspaceDetails(scaler.get(), coefficients, fullRange(frame) ? 1 : 0,
        sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    // Packed RGB fills only the first plane. The stride comes from the image because QImage pads
    // its rows to 4 bytes: 5 RGB888 pixels take 16 bytes, not 15.
    uint8_t *planes[4] = { image.bits(), nullptr, nullptr, nullptr };
    const int strides[4] = { int(image.bytesPerLine()), 0, 0, 0 };
    sws_scale(scaler.get(), frame.data, frame.linesize, 0, frame.height, planes, strides);
    return wide ? toneMapped(image, transfer) : image;
}

