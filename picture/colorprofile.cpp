#include "picture/colorprofile.h"

#include <QColorSpace>

#include <cstdlib>
#include <deque>
#include <lcms2.h>
#include <mutex>
#include <utility>
#include <vector>

namespace {

using Transform = std::shared_ptr<void>;

// Grey held in the first of three bytes, as a grey picture decoded into RGB888 holds it.
constexpr cmsUInt32Number GreyInRgb8 =
    COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | BYTES_SH(1) | EXTRA_SH(2);

std::unique_ptr<void, decltype(&cmsCloseProfile)> openProfile(const QByteArray &iccProfile)
{
    return { cmsOpenProfileFromMem(iccProfile.constData(), cmsUInt32Number(iccProfile.size())),
        &cmsCloseProfile };
}

// The profile's colour space as far as a conversion here can start from it.
SrgbRowConverter::Samples profileSamples(const QByteArray &iccProfile)
{
    const auto profile = openProfile(iccProfile);
    if (!profile)
        return SrgbRowConverter::Samples::None;
    switch (cmsGetColorSpace(profile.get())) {
    case cmsSigRgbData:
        return SrgbRowConverter::Samples::Rgb;
    case cmsSigGrayData:
        return SrgbRowConverter::Samples::Grey;
    case cmsSigCmykData:
        return SrgbRowConverter::Samples::Cmyk;
    default:
        return SrgbRowConverter::Samples::None;
    }
}

// Relative colorimetric keeps every colour that sRGB holds exactly where it is and clips the
// rest, as a browser shows the picture; perceptual tables, where a profile has them, would shift
// colours that need no change. Black point compensation keeps the shadows of print profiles,
// whose black is lighter than sRGB's, from closing up. NOCACHE: one transform serves every
// thread at once.
constexpr cmsUInt32Number TransformFlags = cmsFLAGS_NOCACHE | cmsFLAGS_BLACKPOINTCOMPENSATION;

// Whether the RGB profile gives every colour of a grid back within one step: a profile of sRGB
// itself, however it is written. Its pictures keep the bytes they had before profiles were
// read.
bool describesSrgb(cmsHPROFILE source, cmsHPROFILE srgb)
{
    const std::unique_ptr<void, decltype(&cmsDeleteTransform)> transform(
        cmsCreateTransform(
            source, TYPE_RGB_8, srgb, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, TransformFlags),
        &cmsDeleteTransform);
    if (!transform)
        return false;
    constexpr int Steps = 16; // 0, 17, ... 255 on each side
    std::vector<unsigned char> grid;
    grid.reserve(Steps * Steps * Steps * 3);
    for (int r = 0; r < Steps; ++r) {
        for (int g = 0; g < Steps; ++g) {
            for (int b = 0; b < Steps; ++b)
                grid.insert(grid.end(), { uchar(r * 17), uchar(g * 17), uchar(b * 17) });
        }
    }
    std::vector<unsigned char> converted(grid.size());
    cmsDoTransform(transform.get(), grid.data(), converted.data(), Steps * Steps * Steps);
    for (std::size_t i = 0; i < grid.size(); ++i) {
        if (std::abs(int(grid[i]) - int(converted[i])) > 1)
            return false;
    }
    return true;
}

// A transform to sRGB, or none when the pixels are to stay as they are.
Transform makeTransform(
    const QByteArray &iccProfile, cmsUInt32Number inputFormat, cmsUInt32Number outputFormat)
{
    const auto source = openProfile(iccProfile);
    const std::unique_ptr<void, decltype(&cmsCloseProfile)> srgb(
        cmsCreate_sRGBProfile(), &cmsCloseProfile);
    if (!source || !srgb)
        return {};
    if (T_COLORSPACE(inputFormat) == PT_RGB && describesSrgb(source.get(), srgb.get()))
        return {};
    cmsUInt32Number flags = TransformFlags;
    if (T_EXTRA(inputFormat) && T_EXTRA(outputFormat))
        flags |= cmsFLAGS_COPY_ALPHA;
    cmsHTRANSFORM transform = cmsCreateTransform(
        source.get(), inputFormat, srgb.get(), outputFormat, INTENT_RELATIVE_COLORIMETRIC, flags);
    if (!transform)
        return {};
    return Transform(transform, &cmsDeleteTransform);
}

// The last few values made, shared by all threads, the most recent last. Making a value takes
// long enough that the lock is not held meanwhile; two threads may then make the same one, and
// the first kept wins.
template <typename Key, typename Value> class SharedCache
{
public:
    template <typename Make> Value value(const Key &key, Make make)
    {
        {
            const std::lock_guard lock(m_mutex);
            if (const Value *found = find(key))
                return *found;
        }
        Value made = make();
        const std::lock_guard lock(m_mutex);
        if (const Value *found = find(key))
            return *found;
        if (m_entries.size() >= Capacity)
            m_entries.pop_front();
        m_entries.emplace_back(key, made);
        return made;
    }

private:
    // A sheet's pictures mostly share one or two profiles (the camera's, the phone's).
    static constexpr std::size_t Capacity = 8;

    const Value *find(const Key &key) const
    {
        for (const auto &entry : m_entries) {
            if (entry.first == key)
                return &entry.second;
        }
        return nullptr;
    }

    std::mutex m_mutex;
    std::deque<std::pair<Key, Value>> m_entries;
};

struct TransformKey
{
    QByteArray iccProfile;
    cmsUInt32Number inputFormat = 0;
    cmsUInt32Number outputFormat = 0;
    bool operator==(const TransformKey &) const = default;
};

// Opening a profile copies and parses it: large print profiles are read once.
SrgbRowConverter::Samples samplesOf(const QByteArray &iccProfile)
{
    static SharedCache<QByteArray, SrgbRowConverter::Samples> cache;
    return cache.value(iccProfile, [&] { return profileSamples(iccProfile); });
}

// Null when the pixels are to stay as they are.
Transform transformToSrgb(
    const QByteArray &iccProfile, cmsUInt32Number inputFormat, cmsUInt32Number outputFormat)
{
    static SharedCache<TransformKey, Transform> cache;
    return cache.value({ iccProfile, inputFormat, outputFormat },
        [&] { return makeTransform(iccProfile, inputFormat, outputFormat); });
}

void transformRows(const Transform &transform, const QImage &from, QImage &to)
{
    for (int y = 0; y < from.height(); ++y) {
        cmsDoTransform(
            transform.get(), from.constScanLine(y), to.scanLine(y), cmsUInt32Number(from.width()));
    }
}

} // namespace

QImage convertToSrgb(const QImage &image, const QByteArray &iccProfile)
{
    if (iccProfile.isEmpty() || image.isNull())
        return image;
    switch (samplesOf(iccProfile)) {
    case SrgbRowConverter::Samples::Rgb: {
        const bool alpha = image.hasAlphaChannel();
        const cmsUInt32Number format = alpha ? TYPE_RGBA_8 : TYPE_RGB_8;
        const Transform transform = transformToSrgb(iccProfile, format, format);
        if (!transform)
            return image;
        QImage converted =
            image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
        converted.detach(); // it may still share the picture's own pixels
        if (converted.isNull()) // no memory for it: the picture is shown as it is
            return image;
        transformRows(transform, converted, converted);
        converted.setColorSpace(QColorSpace(QColorSpace::SRgb));
        return converted;
    }
    case SrgbRowConverter::Samples::Grey: {
        // A grey profile describes grey pixels only; transparency would be lost on the way.
        if (image.hasAlphaChannel() || !image.isGrayscale())
            return image;
        const Transform transform = transformToSrgb(iccProfile, TYPE_GRAY_8, TYPE_RGB_8);
        if (!transform)
            return image;
        const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
        QImage converted(grey.size(), QImage::Format_RGB888);
        if (grey.isNull() || converted.isNull())
            return image;
        transformRows(transform, grey, converted);
        converted.setColorSpace(QColorSpace(QColorSpace::SRgb));
        return converted;
    }
    case SrgbRowConverter::Samples::Cmyk: // Qt's readers give CMYK pictures as RGB
    case SrgbRowConverter::Samples::None:
        break;
    }
    return image;
}

SrgbRowConverter::SrgbRowConverter(const QByteArray &iccProfile)
{
    if (iccProfile.isEmpty())
        return;
    const Samples samples = samplesOf(iccProfile);
    cmsUInt32Number inputFormat = 0;
    switch (samples) {
    case Samples::Rgb:
        inputFormat = TYPE_RGB_8;
        break;
    case Samples::Grey:
        inputFormat = GreyInRgb8;
        break;
    case Samples::Cmyk:
        inputFormat = TYPE_CMYK_8;
        break;
    case Samples::None:
        return;
    }
    m_transform = transformToSrgb(iccProfile, inputFormat, TYPE_RGB_8);
    if (m_transform)
        m_samples = samples;
}

void SrgbRowConverter::convert(
    const unsigned char *in, unsigned char *out, int width) const noexcept
{
    Q_ASSERT(m_transform);
    cmsDoTransform(m_transform.get(), in, out, cmsUInt32Number(width));
}
