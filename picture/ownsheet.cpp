/*
 * Recognises a JPEG or PNG by its first bytes, then searches those bytes for the manifest's
 * namespace.
 */
#include "picture/ownsheet.h"

bool isOwnSheet(QByteArrayView firstBytes)
{
    static constexpr QByteArrayView jpegStart("\xff\xd8\xff", 3);
    static constexpr QByteArrayView pngSignature("\x89PNG\r\n\x1a\n", 8);
    return (firstBytes.startsWith(jpegStart) || firstBytes.startsWith(pngSignature))
        && firstBytes.contains(SheetManifestNamespace);
}
