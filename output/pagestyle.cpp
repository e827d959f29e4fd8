/*
 * Turns the chosen style into a finished page: the gallery page is filled in field by field before
 * it is encoded, the classic one takes its values as arguments.
 */
#include "output/pagestyle.h"

#include "output/gallerypage.h"
#include "output/mappage.h"

QByteArray indexPageBytes(PageStyle style, const QString &imagePath, QSize sheetSize,
    const MapAreas &mapAreas, const std::optional<SeriesLinks> &links,
    const std::optional<TreeLinks> &tree, const QByteArray &manifest,
    const QString &hidpiSheetPath)
{
    switch (style) {
    case PageStyle::Gallery: {
        GalleryPage page = galleryPageFor(imagePath, sheetSize, mapAreas);
        page.tree = tree;
        page.manifest = manifest;
        // Only the file name is passed on. A path without "/" is kept whole, as lastIndexOf then
        // gives -1.
        if (!hidpiSheetPath.isEmpty())
            page.hidpiSheetFileName = hidpiSheetPath.mid(hidpiSheetPath.lastIndexOf(u'/') + 1);
        if (!links)
            return galleryPageBytes(page);
        // seriesPageName needs this sheet's own links to know which suffix imagePath carries.
        if (links->sheetIndex > 0)
            page.previousPage = seriesPageName(imagePath, *links, links->sheetIndex - 1);
        if (links->sheetIndex + 1 < links->sheetCount)
            page.nextPage = seriesPageName(imagePath, *links, links->sheetIndex + 1);
        return galleryPageBytes(page);
    }
    case PageStyle::Classic:
        break;
    }
    return mapPageBytes(imagePath, sheetSize.width(), mapAreas, links, tree, sheetSize.height());
}
