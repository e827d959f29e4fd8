#include "engine/cellwork.h"

#include "engine/copynames.h"
#include "engine/sharedfilereads.h"
#include "picture/bitmap.h"
#include "picture/contenthash.h"
#include "picture/draftpreview.h"
#include "picture/picture.h"
#include "picture/pictureformats.h"
#include "platform/usererror.h"

#include <QFileInfo>

#include <optional>

namespace {

// The listed file, or the frame of it the cell shows.
Picture loadListed(const CellJob &job)
{
    return job.frameTime >= 0
        ? Picture::loadVideoFrame(job.path, job.frameTime, job.accurateFrame, job.orientation)
        : Picture::load(job.path, job.orientation);
}

QImage scaledTo(const QImage &picture, QSize size)
{
    if (picture.size() == size)
        return picture;
    QImage scaled = newBitmap(size.width(), size.height());
    areaAverageScale(picture, scaled);
    return scaled;
}

// What stands in for a listed picture that could not be read, whether its header or its data
// failed: the default image, else with placeholders one drawn here, else nothing.
void standIn(CellWork &work, std::exception_ptr error)
{
    const CellJob &job = work.job;
    work.readError = error;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &readError) {
        work.thumbnail = defaultThumbnail(
            job.path, readError, job.maximumSide, job.defaultImagePath, job.orientation, job.fit);
    } catch (...) {
        work.thumbnail = Thumbnail();
        work.thumbnail.usedPath = job.path;
        work.thumbnail.error = error;
    }
    if (work.thumbnail.image.isNull() && job.unreadable == UnreadablePictures::Placeholder) {
        work.thumbnail.image = placeholderThumbnail(job.maximumSide);
        work.thumbnail.usedPath = job.path;
        work.thumbnail.error = nullptr;
        work.placeholder = true;
    }
}

// The size for a full-size pop-up of a cell that is not copied: the header's, read with the
// picture, else that of the picture shown.
void findPictureSize(CellWork &work, const std::optional<QSize> &headerSize)
{
    const CellJob &job = work.job;
    // A header may read where the data does not decode: such a picture takes no size from its
    // header, as its pop-up would link to a file that cannot be shown. A placeholder's pop-up
    // takes the fixed size.
    if (work.readError && work.thumbnail.usedPath == job.path) {
        if (!work.placeholder)
            work.sizeError = work.readError;
        return;
    }
    if (headerSize && !work.readError) {
        work.pictureSize = *headerSize;
        return;
    }
    try {
        work.pictureSize = readPictureSize(work.thumbnail.usedPath, job.orientation);
    } catch (...) {
        work.sizeError = std::current_exception();
    }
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

// What the loaded listed picture tells its manifest entry.
void noteLoaded(CellWork &work, const Picture &picture)
{
    work.identity.pixelSize = picture.storedSize();
    work.identity.hash = picture.contentHash().value_or(0);
}

// The listed file's size, time and content hash. A file whose decoder did not read it whole
// (identity.hash still 0) is hashed now, while the decode has it in the page cache. A file
// whose bytes cannot be read keeps size -1.
void recordIdentity(CellWork &work)
{
    PictureIdentity &identity = work.identity;
    const QFileInfo info(work.job.path);
    if (!info.isFile())
        return;
    try {
        if (identity.hash == 0)
            identity.hash = work.job.sharedReads ? work.job.sharedReads->contentHash(work.job.path)
                                                 : contentHashOfFile(work.job.path);
    } catch (const UserError &) {
        return;
    }
    identity.size = info.size();
    identity.modified = info.lastModified().toUTC();
}

// How the listed picture's thumbnail takes its square.
ThumbnailShape shapeOf(const CellWork &work)
{
    return { work.job.fit, work.metadata.focus.value_or(QPointF(0.5, 0.5)) };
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
        decoded = opaqueBitmap(picture.toImage(&work.thumbnail.damage));
    } catch (...) {
        // Neither the thumbnail nor the copy can be made from a picture that does not decode.
        work.copyError = std::current_exception();
        standIn(work, work.copyError);
        return;
    }
    try {
        work.thumbnail.image = work.job.fit == ThumbnailFit::Fit
            ? scaledTo(decoded, thumbnailSize(full, work.job.maximumSide))
            : shapedThumbnail(decoded, full, work.job.maximumSide, shapeOf(work));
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

// The thumbnail decoded at the scale the cell needs, which tells what the decode holds, within
// the memory budget.
void decodeThumbnail(CellWork &work, Picture &picture)
{
    const CellJob &job = work.job;
    const QSize size = decodeSizeFor(work.shownSize, job.maximumSide, job.fit);
    picture.setTargetSize(size.width(), size.height());
    const MemoryReservation held(
        job.memory, decodeNeed(picture, job.path, std::nullopt), job.index);
    work.thumbnail.image =
        makeThumbnail(picture, job.maximumSide, &work.thumbnail.damage, shapeOf(work));
}

// A clip's copy is its own file, written as it is when the cell is placed, whatever the copies'
// size; its pop-up takes the clip's display size. Only the thumbnail is decoded.
void clipCopyAndThumbnail(CellWork &work, Picture &picture)
{
    const CellJob &job = work.job;
    try {
        decodeThumbnail(work, picture);
    } catch (...) {
        // As for a picture: what does not decode is not copied either.
        work.copyError = std::current_exception();
        standIn(work, work.copyError);
        return;
    }
    work.copySource = job.path;
    work.copySize = work.shownSize;
}

// With placeholders, a picture that cannot be read gets no copy: once something stands in, its
// cell is made as one that is not copied, and links what it shows.
void leaveUncopied(CellWork &work)
{
    work.copyError = nullptr;
    work.copyPath.clear();
    if (work.job.options.fullSizePopup)
        findPictureSize(work, std::nullopt);
}

// The steps and the errors in the order the composer once made them one after the other:
// the thumbnail (the default image standing in), then the copy's destination, the check that
// it is not the source itself, and the reading of the source.
void prepareCopiedCell(CellWork &work)
{
    const CellJob &job = work.job;
    const bool placeholders = job.unreadable == UnreadablePictures::Placeholder;
    std::optional<Picture> picture;
    std::exception_ptr loadError;
    try {
        picture = loadListed(job);
        noteLoaded(work, *picture);
        work.thumbnail.usedPath = job.path;
        work.shownSize = QSize(picture->width(), picture->height());
    } catch (...) {
        loadError = std::current_exception();
        standIn(work, loadError);
        if (placeholders) {
            leaveUncopied(work);
            return;
        }
    }
    try {
        const QString &planned =
            work.thumbnail.usedPath == job.path ? job.copyName : job.defaultCopyName;
        // A job made outside a build has no plan: its copy is named as the picture alone would.
        work.copyPath = copyDestination(job.options.destinationFolder,
            planned.isEmpty() ? copyFileName(work.thumbnail.usedPath) : planned);
        refuseReplacingSource(job.path, work.copyPath);
        if (loadError)
            std::rethrow_exception(loadError);
    } catch (...) {
        work.copyError = std::current_exception();
        if (picture) {
            try {
                work.thumbnail.image =
                    makeThumbnail(*picture, job.maximumSide, &work.thumbnail.damage, shapeOf(work));
            } catch (...) {
                standIn(work, std::current_exception());
            }
        }
        return;
    }
    if (isVideoPath(job.path))
        clipCopyAndThumbnail(work, *picture);
    else
        copyAndThumbnail(work, *picture);
    if (work.readError && placeholders)
        leaveUncopied(work);
}

// A draft thumbnail from the picture's own preview; false when none is good enough, and the
// picture is then decoded as usual. The pop-up and the captions keep the picture's own size.
bool draftThumbnail(CellWork &work)
{
    const CellJob &job = work.job;
    const std::optional<DraftPreview> preview = readDraftPreview(job.path, job.orientation,
        [&](QSize picture) { return decodeSizeFor(picture, job.maximumSide, job.fit); });
    if (!preview)
        return false;
    try {
        const QImage image = toBitmap24(preview->image);
        work.thumbnail.image = job.fit == ThumbnailFit::Fit
            ? scaledTo(image, thumbnailSize(preview->pictureSize, job.maximumSide))
            : shapedThumbnail(image, preview->pictureSize, job.maximumSide, shapeOf(work));
    } catch (...) {
        return false;
    }
    work.thumbnail.usedPath = job.path;
    work.shownSize = preview->pictureSize;
    if (job.options.fullSizePopup)
        findPictureSize(work, preview->pictureSize);
    return true;
}

// Without copies: the thumbnail, and the picture's own size for its pop-up. A JPEG's, HEIF's or
// raw file's size comes from the headers just read with it, so its file is opened once.
void prepareUncopiedCell(CellWork &work)
{
    const CellJob &job = work.job;
    if (job.draft && job.frameTime < 0 && draftThumbnail(work))
        return;
    std::optional<QSize> headerSize;
    try {
        Picture picture = loadListed(job);
        noteLoaded(work, picture);
        work.thumbnail.usedPath = job.path;
        work.shownSize = QSize(picture.width(), picture.height());
        if (picture.sizeFromHeaders())
            headerSize = work.shownSize;
        decodeThumbnail(work, picture);
    } catch (...) {
        standIn(work, std::current_exception());
    }
    if (job.options.fullSizePopup)
        findPictureSize(work, headerSize);
}

} // namespace

CellWork prepareCell(const CellJob &job)
{
    CellWork work;
    work.job = job;
    if (job.metadata) {
        work.metadata = job.sharedReads ? job.sharedReads->metadata(job.path)
                                        : readPictureMetadata(job.path);
        work.captured = work.metadata.captured.isValid() ? work.metadata.captured
                                                         : QFileInfo(job.path).lastModified();
    }
    if (job.fileSize) {
        const QFileInfo info(job.path);
        if (info.isFile())
            work.fileSize = info.size();
    }
    if (job.options.copyFiles)
        prepareCopiedCell(work);
    else
        prepareUncopiedCell(work);
    recordIdentity(work);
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
