#include "output/pagestyle.h"

#include "output/gallerypage.h"
#include "output/mappage.h"

QByteArray indexPageBytes(
    PageStyle style, const QString &imagePath, QSize sheetSize, const MapAreas &mapAreas)
{
    switch (style) {
    case PageStyle::Gallery:
        return galleryPageBytes(galleryPageFor(imagePath, sheetSize, mapAreas));
    case PageStyle::Classic:
        break;
    }
    return mapPageBytes(imagePath, sheetSize.width(), mapAreas);
}
