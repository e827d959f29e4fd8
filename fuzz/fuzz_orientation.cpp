// The orientation readers: a JPEG's Exif segment from memory, any other file through exiv2.

#include "fuzz/fuzzinput.h"
#include "picture/orientation.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    startFuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    for (const int orientation : { jpegOrientation(fuzzBytes(data, size)),
             fileOrientation(writeFuzzInput(data, size, QStringLiteral("fuzz.tif"))) }) {
        if (orientation < 1 || orientation > 8)
            abort(); // every reader promises a value of 1 to 8
    }
    return 0;
}
