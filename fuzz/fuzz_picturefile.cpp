// Our own readers of the families no library reads, as the program calls them: the size first,
// then the whole picture. FUZZED_FAMILY and FUZZED_NAME come from CMake, one target a family.

#include "fuzz/fuzzinput.h"
#include "picture/decoders.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    startFuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = writeFuzzInput(data, size, QStringLiteral(FUZZED_NAME));
    try {
        familyPictureSize(path, PictureFamily::FUZZED_FAMILY);
    } catch (const UserError &) {
    }
    try {
        decodeFamilyPicture(path, PictureFamily::FUZZED_FAMILY);
    } catch (const UserError &) {
    }
    return 0;
}
