// The files our wrappers open first and decode once the size is known (HEIF, camera raw): the
// size read, then opened, then decoded small and at full size. FUZZED_SIZE, FUZZED_OPEN and
// FUZZED_NAME come from CMake, one target a wrapper.

#include "fuzz/fuzzinput.h"
#include "picture/heifdecoder.h"
#include "picture/rawdecoder.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    startFuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = writeFuzzInput(data, size, QStringLiteral(FUZZED_NAME));
    try {
        FUZZED_SIZE(path, false);
        const OpenedPicture opened = FUZZED_OPEN(path, true);
        opened.source->decode({ QSize(32, 32) });
        opened.source->decode({});
    } catch (const UserError &) {
    }
    return 0;
}
