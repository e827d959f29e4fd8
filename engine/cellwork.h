#pragma once

#include "engine/memorybudget.h"
#include "engine/sheetcomposer.h"
#include "engine/thumbnails.h"
#include "picture/metadata.h"
#include "picture/pictureidentity.h"

#include <QByteArray>
#include <QDateTime>
#include <QSize>
#include <QString>

#include <exception>

class SharedFileReads;

// One cell's work as a worker takes it: what it reads of the build and of the per-cell
// options at the moment it starts.
struct CellJob
{
    int index = 0;
    QString path; // the listed file
    qint64 frameTime = -1; // ms into the clip of the frame shown, or -1 for the file itself
    bool accurateFrame = false; // that frame exactly, not the key frame before it
    int maximumSide = 0;
    QString defaultImagePath;
    CellOptions options;
    // The file names its copy takes in the destination folder: the picture's, or the default
    // image's when that stands in.
    QString copyName;
    QString defaultCopyName;
    Orientation orientation = Orientation::Upright; // for every picture the cell loads
    // What the caption or a filled thumbnail reads besides the pixels: the metadata (with the
    // capture date, else the file's time) and the file's size.
    bool metadata = false;
    bool fileSize = false;
    ThumbnailFit fit = ThumbnailFit::Fit;
    bool draft = false; // the thumbnail from the picture's own preview when one fits
    UnreadablePictures unreadable = UnreadablePictures::DefaultImage;
    MemoryBudget *memory = nullptr; // reserved from before a decode; null: no bound
    // Reads of the listed file that other cells share (a clip shown by several frames); null:
    // read for this cell alone.
    SharedFileReads *sharedReads = nullptr;
};

// Everything a cell needs before the composer places it. Errors are kept, not thrown, so that
// they surface in list order when the cell is placed, as they would have if the cell had been
// made right then.
struct CellWork
{
    CellJob job;
    Thumbnail thumbnail; // neither framed nor numbered yet
    // The copy, encoded but not written: it reaches the destination folder only when the
    // composer places the cell.
    QString copyPath;
    QByteArray copyJpeg;
    // A clip's copy is the clip's own file, copied as it is when placed: never re-encoded nor
    // resized, and never held in memory whole. Empty for a picture's copy, which is copyJpeg.
    QString copySource;
    QSize copySize;
    std::exception_ptr copyError;
    // The picture's own size, for a full-size pop-up of a cell that is not copied.
    QSize pictureSize;
    std::exception_ptr sizeError;
    // The listed picture's metadata, and when it was taken (its metadata's time, else the file's),
    // when the job asks for them.
    PictureMetadata metadata;
    QDateTime captured;
    qint64 fileSize = -1; // when asked for
    QSize shownSize; // the listed picture's own size, upright as shown, once it loads
    // Why the listed picture could not be read; the thumbnail is then the default image's, the
    // placeholder (placeholder is set) or none.
    std::exception_ptr readError;
    bool placeholder = false;
    bool fromCache = false; // filled from the cell cache without opening the picture
    // The listed file for the sheet's manifest, made for every cell (its path, number and sheet
    // are the composer's to set).
    PictureIdentity identity;
};

// A pure function of the job: it keeps nothing and shows nothing, so any number may run at
// once on worker threads. With copies on, the picture is decoded once, at the largest reduced
// JPEG scale that still gives the copy's size, and both the copy and the thumbnail are made
// from that decode.
CellWork prepareCell(const CellJob &job);

// Whether work prepared with the options `prepared` still stands for the options `current`;
// the number and the fixed pop-up size are applied at placing and never need new work.
bool cellWorkHolds(const CellOptions &prepared, const CellOptions &current);
