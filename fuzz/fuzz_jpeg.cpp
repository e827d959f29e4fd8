// The JPEG wrapper: the header, then a decode at the scale the input's last byte picks, with the
// file's own profile and the damage it reports, as a thumbnail is made.

#include "fuzz/fuzzinput.h"
#include "picture/jpegcodec.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    startFuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray jpeg = fuzzBytes(data, size);
    const QString path = QStringLiteral("fuzz.jpg");
    try {
        const JpegHeader header = readJpegHeader(path, jpeg);
        QString damage; // libjpeg's warnings are kept for a picture that decodes in part
        decodeJpeg(path, jpeg, 1 << (data[size - 1] & 3), header.iccProfile, &damage);
    } catch (const UserError &) {
    }
    return 0;
}
