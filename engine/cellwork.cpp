#include "engine/cellwork.h"

#include "picture/bitmap.h"
#include "picture/orientation.h"
#include "picture/picture.h"

#include <QFileInfo>

#include <optional>

namespace {

QImage scaledTo(const QImage &picture, QSize size)
{
    if (picture.size() == size)
        return picture;
    QImage scaled = newBitmap(size.width(), size.height());
    areaAverageScale(picture, scaled);
    return scaled;
}

// The most that decoding the picture at the target set holds at once, from its header alone:
// its pixels at the scale decoded (a JPEG reduced, three bytes a pixel, with its file's bytes;
// any other kind whole, four bytes a pixel), twice for the turn or conversion that copies them,
// and for a copy its scaled pixels and its encoded bytes with the array they are moved into
// (half a byte a pixel each, more than a photograph takes at the copies' quality).
qint64 decodeNeed(const Picture &picture, const QString &path, std::optional<QSize> copy)
{
    const qint64 width = picture.width();
    const qint64 height = picture.height();
    qint64 need = 0;
    QSize decoded { int(width), int(height) };
    if (picture.kind() == PictureKind::Jpeg) {
        const int scale = picture.jpegScale();
        decoded = QSize(int((width + scale - 1) / scale), int((height + scale - 1) / scale));
        need = qint64(decoded.width()) * decoded.height() * 3 * (picture.orientation() == 1 ? 1 : 2)
            + QFileInfo(path).size();
    } else {
        need = width * height * 4 * 2;
    }
    if (copy) {
        const qint64 pixels = qint64(copy->width()) * copy->height();
        if (*copy != decoded && *copy != decoded.transposed())
            need += pixels * 3;
        need += pixels;
    }
    return need;
}

// The copy and the thumbnail from one decode of the listed picture.
void copyAndThumbnail(CellWork &work, Picture &picture)
{
    const CellOptions &options = work.job.options;
    const QSize full(picture.width(), picture.height());
    const QSize copySize = options.resizeCopies ? reducedSize(full, options.copySize) : full;
    QImage decoded;
    std::optional<MemoryReservation> held; // until the copy is encoded and the pixels are gone
    try {
        picture.setTargetSize(copySize.width(), copySize.height());
        held.emplace(work.job.memory, decodeNeed(picture, work.job.path, copySize), work.job.index);
        decoded = opaqueBitmap(picture.toImage());
    } catch (...) {
        // Neither the thumbnail nor the copy can be made from a picture that does not decode.
        work.thumbnail.error = work.copyError = std::current_exception();
        return;
    }
    try {
        work.thumbnail.image = scaledTo(decoded, thumbnailSize(full, work.job.maximumSide));
    } catch (...) {
        work.thumbnail.error = std::current_exception();
    }
    try {
        QImage copy = scaledTo(decoded, copySize);
        decoded = QImage();
        work.copyJpeg = encodeJpeg(copy, CopyQuality);
        work.copySize = copySize;
    } catch (...) {
        work.copyError = std::current_exception();
    }
}

// The steps and the errors in the order the composer once made them one after the other:
// the thumbnail (the default image standing in), then the copy's destination, the check that
// it is not the source itself, and the reading of the source.
void prepareCopiedCell(CellWork &work)
{
    const CellJob &job = work.job;
    std::optional<Picture> picture;
    std::exception_ptr loadError;
    try {
        picture = Picture::load(job.path, job.orientation);
        work.thumbnail.usedPath = job.path;
    } catch (const std::exception &error) {
        loadError = std::current_exception();
        work.thumbnail = defaultThumbnail(
            job.path, error, job.maximumSide, job.defaultImagePath, job.orientation);
    }
    try {
        work.copyPath = copyDestination(job.options.destinationFolder, work.thumbnail.usedPath);
        refuseReplacingSource(job.path, work.copyPath);
        if (loadError)
            std::rethrow_exception(loadError);
    } catch (...) {
        work.copyError = std::current_exception();
        if (picture) {
            try {
                work.thumbnail.image = makeThumbnail(*picture, job.maximumSide);
            } catch (...) {
                work.thumbnail.error = std::current_exception();
            }
        }
        return;
    }
    copyAndThumbnail(work, *picture);
}

// Without copies: the thumbnail, and the picture's own size for its pop-up. A JPEG's, HEIF's or
// raw file's size comes from the headers just read with it, so its file is opened once.
void prepareUncopiedCell(CellWork &work)
{
    const CellJob &job = work.job;
    std::optional<QSize> headerSize;
    std::exception_ptr decodeError;
    try {
        Picture picture = Picture::load(job.path, job.orientation);
        work.thumbnail.usedPath = job.path;
        if (picture.sizeFromHeaders())
            headerSize = QSize(picture.width(), picture.height());
        try {
            // The scale the thumbnail is decoded at tells what it holds.
            const QSize size =
                thumbnailSize(QSize(picture.width(), picture.height()), job.maximumSide);
            picture.setTargetSize(size.width(), size.height());
            const MemoryReservation held(
                job.memory, decodeNeed(picture, job.path, std::nullopt), job.index);
            work.thumbnail.image = makeThumbnail(picture, job.maximumSide);
        } catch (...) {
            work.thumbnail.error = std::current_exception(); // no fallback once it loaded
            decodeError = work.thumbnail.error;
        }
    } catch (const std::exception &error) {
        decodeError = std::current_exception();
        work.thumbnail = defaultThumbnail(
            job.path, error, job.maximumSide, job.defaultImagePath, job.orientation);
    } catch (...) {
        work.thumbnail.usedPath = job.path;
        work.thumbnail.error = decodeError = std::current_exception();
    }
    if (!job.options.fullSizePopup)
        return;
    // A header may read where the data does not decode: such a picture takes no size from its
    // header, as its pop-up would link to a file that cannot be shown.
    if (decodeError && work.thumbnail.usedPath == job.path) {
        work.sizeError = decodeError;
        return;
    }
    if (headerSize) {
        work.pictureSize = *headerSize;
        return;
    }
    try {
        work.pictureSize = readPictureSize(work.thumbnail.usedPath, job.orientation);
    } catch (...) {
        work.sizeError = std::current_exception();
    }
}

} // namespace

CellWork prepareCell(const CellJob &job)
{
    CellWork work;
    work.job = job;
    if (job.captureDate)
        work.captured = captureTime(job.path);
    if (job.options.copyFiles)
        prepareCopiedCell(work);
    else
        prepareUncopiedCell(work);
    return work;
}

bool cellWorkHolds(const CellOptions &prepared, const CellOptions &current)
{
    if (prepared.copyFiles != current.copyFiles)
        return false;
    if (prepared.copyFiles)
        return prepared.destinationFolder == current.destinationFolder
            && prepared.resizeCopies == current.resizeCopies
            && (!current.resizeCopies || prepared.copySize == current.copySize);
    return prepared.fullSizePopup == current.fullSizePopup;
}
