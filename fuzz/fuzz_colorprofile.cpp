// ICC profiles, as a picture's colours are converted: whole pictures of each kind and single
// rows through the row converter.

#include "fuzz/fuzzinput.h"
#include "picture/colorprofile.h"

#include <QImage>

#include <vector>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    startFuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray profile = fuzzBytes(data, size);
    for (const QImage::Format format :
        { QImage::Format_RGB888, QImage::Format_Grayscale8, QImage::Format_ARGB32 }) {
        QImage image(5, 3, format);
        image.fill(Qt::darkCyan);
        convertToSrgb(image, profile);
    }
    const SrgbRowConverter converter(profile);
    if (converter.samples() == SrgbRowConverter::Samples::None)
        return 0; // the decoders convert no row then
    const int width = 7;
    std::vector<unsigned char> in(4 * width, 0x80), out(3 * width);
    converter.convert(in.data(), out.data(), width);
    return 0;
}
