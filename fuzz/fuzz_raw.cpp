// Camera raw files through our wrapper: metadata and preview, then a small and a full decode.

#include "fuzz/fuzzinput.h"
#include "picture/rawdecoder.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    startFuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = writeFuzzInput(data, size, QStringLiteral("fuzz.dng"));
    try {
        rawPictureSize(path, false);
        const OpenedPicture opened = openRawPicture(path, true);
        opened.source->decode(QSize(32, 32));
        opened.source->decode(QSize());
    } catch (const UserError &) {
    }
    return 0;
}
