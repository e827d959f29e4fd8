// Enhanced metafiles: our header checks, then libemf2svg as we call it.

#include "fuzz/fuzzinput.h"
#include "picture/emfdecoder.h"

#include <algorithm>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    startFuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!isEnhancedMetafile(fuzzBytes(data, std::min<size_t>(size, 44))))
        return 0; // the program hands such files to GraphicsMagick
    const QString path = writeFuzzInput(data, size, QStringLiteral("fuzz.emf"));
    try {
        enhancedMetafileSize(path);
        decodeEnhancedMetafile(path);
    } catch (const UserError &) {
    }
    return 0;
}
