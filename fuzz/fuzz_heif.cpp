// HEIF through our wrapper: the boxes read, then a thumbnail-sized and a full decode.

#include "fuzz/fuzzinput.h"
#include "picture/heifdecoder.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    startFuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = writeFuzzInput(data, size, QStringLiteral("fuzz.heic"));
    try {
        heifPictureSize(path, false);
        const OpenedPicture opened = openHeifPicture(path, true);
        opened.source->decode(QSize(32, 32));
        opened.source->decode(QSize());
    } catch (const UserError &) {
    }
    return 0;
}
