#pragma once

// ICC profiles of kinds Qt cannot make, built with littleCMS, and what they must give.

#include <QByteArray>
#include <QColor>

#include <cmath>
#include <lcms2.h>
#include <memory>

inline QByteArray savedProfile(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    if (!cmsSaveProfileToMem(profile, nullptr, &size))
        return {};
    QByteArray bytes(qsizetype(size), '\0');
    if (!cmsSaveProfileToMem(profile, bytes.data(), &size))
        return {};
    return bytes;
}

inline QByteArray srgbProfileOfLittleCms()
{
    const std::unique_ptr<void, decltype(&cmsCloseProfile)> profile(
        cmsCreate_sRGBProfile(), &cmsCloseProfile);
    return savedProfile(profile.get());
}

// A grey profile whose samples are linear light (gamma 1.0).
inline QByteArray linearGreyProfile()
{
    const std::unique_ptr<cmsToneCurve, decltype(&cmsFreeToneCurve)> linear(
        cmsBuildGamma(nullptr, 1.0), &cmsFreeToneCurve);
    const std::unique_ptr<void, decltype(&cmsCloseProfile)> profile(
        cmsCreateGrayProfile(cmsD50_xyY(), linear.get()), &cmsCloseProfile);
    return savedProfile(profile.get());
}

// What linearGreyProfile's sample gives in sRGB, by the sRGB formula.
inline int linearGreyInSrgb(int sample)
{
    const double linear = sample / 255.0;
    const double encoded =
        linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return int(std::lround(encoded * 255));
}

namespace iccfixtures {

// Plain ink amounts to the colour with red and blue swapped, in Lab.
inline int swappedInk(const cmsUInt16Number in[], cmsUInt16Number out[], void *toLab)
{
    const double c = in[0] / 65535.0, m = in[1] / 65535.0, y = in[2] / 65535.0, k = in[3] / 65535.0;
    const double rgb[3] = { (1 - y) * (1 - k), (1 - m) * (1 - k), (1 - c) * (1 - k) };
    cmsCIELab lab;
    cmsDoTransform(static_cast<cmsHTRANSFORM>(toLab), rgb, &lab, 1);
    cmsFloat2LabEncoded(out, &lab);
    return TRUE;
}

} // namespace iccfixtures

// A CMYK profile that turns ink into the colour the plain conversion gives, but with red and
// blue swapped: a picture converted through it differs plainly from one converted without.
inline QByteArray swappedCmykProfile()
{
    using Profile = std::unique_ptr<void, decltype(&cmsCloseProfile)>;
    const Profile srgb(cmsCreate_sRGBProfile(), &cmsCloseProfile);
    const Profile lab(cmsCreateLab4Profile(nullptr), &cmsCloseProfile);
    const std::unique_ptr<void, decltype(&cmsDeleteTransform)> toLab(
        cmsCreateTransform(
            srgb.get(), TYPE_RGB_DBL, lab.get(), TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0),
        &cmsDeleteTransform);
    const Profile cmyk(cmsCreateProfilePlaceholder(nullptr), &cmsCloseProfile);
    cmsSetProfileVersion(cmyk.get(), 4.3);
    cmsSetDeviceClass(cmyk.get(), cmsSigOutputClass);
    cmsSetColorSpace(cmyk.get(), cmsSigCmykData);
    cmsSetPCS(cmyk.get(), cmsSigLabData);
    const std::unique_ptr<cmsPipeline, decltype(&cmsPipelineFree)> pipeline(
        cmsPipelineAlloc(nullptr, 4, 3), &cmsPipelineFree);
    cmsStage *table = cmsStageAllocCLut16bit(nullptr, 9, 4, 3, nullptr);
    cmsStageSampleCLut16bit(table, iccfixtures::swappedInk, toLab.get(), 0);
    // The table between curves, the shape the ICC format stores; the curves change nothing.
    cmsPipelineInsertStage(pipeline.get(), cmsAT_END, cmsStageAllocToneCurves(nullptr, 4, nullptr));
    cmsPipelineInsertStage(pipeline.get(), cmsAT_END, table);
    cmsPipelineInsertStage(pipeline.get(), cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsWriteTag(cmyk.get(), cmsSigAToB0Tag, pipeline.get());
    cmsWriteTag(cmyk.get(), cmsSigMediaWhitePointTag, cmsD50_XYZ());
    const std::unique_ptr<cmsMLU, decltype(&cmsMLUfree)> description(
        cmsMLUalloc(nullptr, 1), &cmsMLUfree);
    cmsMLUsetASCII(description.get(), "en", "US", "Swapped ink");
    cmsWriteTag(cmyk.get(), cmsSigProfileDescriptionTag, description.get());
    return savedProfile(cmyk.get());
}

inline QColor redBlueSwapped(QColor colour)
{
    return QColor(colour.blue(), colour.green(), colour.red());
}
