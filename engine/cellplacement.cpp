#include "engine/cellplacement.h"

#include "engine/videobadge.h"
#include "picture/bitmap.h"

namespace {

const QColor FrameColor(128, 128, 128);

} // namespace

PlacedThumbnail drawThumbnail(QImage &band, int bandTop, const SheetGeometry &geometry, int number,
    int indexOnSheet, const Thumbnail &thumbnail, const QFont &numberFont, int numberHeight,
    std::optional<NumberStyle> numberStyle, const std::optional<QString> &videoBadge)
{
    // An error left after the fallback only leaves this cell empty.
    QImage image = thumbnail.image;
    if (!image.isNull()) {
        frameBitmap(image, FrameColor);
        int numberRight = 0;
        if (numberStyle) {
            const QPoint at(5, image.height() - numberHeight - 5);
            const QString text = QString::number(number);
            numberRight = at.x() + textWidth(text, numberFont) + 1; // and its outline
            // The outline: the number in a dark colour one pixel off all around.
            if (*numberStyle == NumberStyle::Outline)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (dx != 0 || dy != 0)
                            drawText(
                                image, at + QPoint(dx, dy), text, numberFont, QColor(32, 32, 32));
            drawText(image, at, text, numberFont, Qt::white);
        }
        if (videoBadge)
            drawVideoBadge(image, geometry.maximumSide(), *videoBadge, numberFont, numberRight);
    }
    const QPoint position = geometry.thumbnailPosition(indexOnSheet, image.size());
    copyBitmapAt(band, image, position - QPoint(0, bandTop));
    return { thumbnail.usedPath, position, image.size() };
}

void recordMapArea(MapArea &entry, const CellOptions &cell, const PlacedThumbnail &placed,
    const QString &usedPath, const std::optional<QSize> &copySize, const CellWork &work,
    int sheetIndex, const QString &caption)
{
    entry.sheet = sheetIndex;
    entry.caption = caption;
    entry.frameTime = work.job.frameTime;
    entry.left = placed.position.x();
    entry.top = placed.position.y();
    entry.width = placed.size.width();
    entry.height = placed.size.height();
    entry.fileName = usedPath;
    // A placeholder has no size of its own to give the pop-up.
    if (cell.fullSizePopup && !work.placeholder) {
        // A copy is JPEG data under its source's name, which may claim another format, so
        // its size is the one just written rather than read back by extension.
        if (!copySize && work.sizeError)
            std::rethrow_exception(work.sizeError);
        const QSize picture = copySize ? *copySize : work.pictureSize;
        entry.popupWidth = picture.width() + 20;
        entry.popupHeight = picture.height() + 20;
    } else {
        entry.popupWidth = cell.popupWidth;
        entry.popupHeight = cell.popupHeight;
    }
}

