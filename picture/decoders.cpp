#include "picture/decoders.h"

#include "picture/autodeskdecoder.h"
#include "picture/emfdecoder.h"
#include "picture/magickdecoder.h"
#include "picture/paintshopdecoder.h"
#include "picture/photoshopdecoder.h"
#include "picture/sgidecoder.h"

#include <QFile>

namespace {

// Both metafile kinds share one family: the header, not the extension, tells them apart.
bool isEnhanced(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && isEnhancedMetafile(file.read(44));
}

} // namespace

QImage decodeOtherFamily(const QString &path, PictureFamily family)
{
    switch (family) {
    case PictureFamily::Photoshop:
        return decodePhotoshop(path);
    case PictureFamily::AutodeskAnimator:
        return decodeAutodesk(path);
    case PictureFamily::PaintShopPro:
        return decodePaintShop(path);
    case PictureFamily::Sgi:
        return decodeSgi(path);
    case PictureFamily::Metafile:
        return isEnhanced(path) ? decodeEnhancedMetafile(path) : decodeWithMagick(path, family);
    default:
        return decodeWithMagick(path, family);
    }
}

QSize otherFamilySize(const QString &path, PictureFamily family)
{
    switch (family) {
    case PictureFamily::Photoshop:
        return photoshopSize(path);
    case PictureFamily::AutodeskAnimator:
        return autodeskSize(path);
    case PictureFamily::PaintShopPro:
        return paintShopSize(path);
    case PictureFamily::Sgi:
        return sgiSize(path);
    case PictureFamily::Metafile:
        return isEnhanced(path) ? enhancedMetafileSize(path) : magickPictureSize(path, family);
    default:
        return magickPictureSize(path, family);
    }
}
