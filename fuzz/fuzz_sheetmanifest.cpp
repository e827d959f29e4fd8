// The manifests a sheet file carries, as readManifest and readManifests find them in JPEG, PNG,
// PDF or page bytes.

#include "fuzz/fuzzinput.h"
#include "output/sheetmanifest.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    startFuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    isOwnSheet(bytes);
    QString error;
    if (!readManifests(bytes, &error) && error.isEmpty())
        abort();
    error.clear();
    const std::optional<SheetManifest> manifest = readManifest(bytes, &error);
    if (!manifest) {
        if (error.isEmpty())
            abort(); // every refusal says why
        return 0;
    }
    if (manifest->sheet < 1 || manifest->sheetCount < manifest->sheet || manifest->firstNumber < 1
        || manifest->lastNumber < manifest->firstNumber - 1)
        abort();
    for (const ManifestPicture &picture : manifest->pictures) {
        if (picture.number < manifest->firstNumber || picture.number > manifest->lastNumber
            || picture.path.isEmpty() || picture.size < 0)
            abort();
    }
    // Whatever was accepted is written again as it was read.
    const QByteArray rewritten = jpegWithManifest(QByteArray("\xFF\xD8\xFF\xD9", 4), *manifest);
    if (readManifest(rewritten, &error) != manifest || !isOwnSheet(rewritten))
        abort();
    return 0;
}
