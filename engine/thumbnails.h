#pragma once

#include "picture/picture.h"

#include <QImage>
#include <QPointF>
#include <QSize>
#include <QString>

#include <exception>

// How a thumbnail takes its square: the whole picture fitted in, or the square filled and the
// picture cropped to it, centred on a point of the picture (its region of interest).
enum class ThumbnailFit { Fit = 0, Fill = 1 };

struct ThumbnailShape
{
    ThumbnailFit fit = ThumbnailFit::Fit;
    QPointF focus { 0.5, 0.5 }; // as fractions of the shown picture's width and height
};

// The long side becomes side and the other keeps the proportion (mulDivRounded rounding); smaller
// pictures are enlarged.
QSize fitToSide(int width, int height, int side);

// The JPEG decoding denominator (1, 2, 4 or 8) for a picture of the full size shown at the
// target size: never smaller than the target. Throws UserError when a target side is 0.
int jpegScaleDenominator(QSize full, int targetWidth, int targetHeight);

// Metafiles and icons come back from the decoder drawn on white; a picture with alpha is laid
// on white the same way, so that transparent parts do not show their hidden colours.
QImage opaqueBitmap(const QImage &image);

// The thumbnail's size for a picture of this size. Throws UserError when a side would be 0.
QSize thumbnailSize(QSize picture, int maximumSide);

// The size a picture is decoded at for a thumbnail of this shape: fitted, the thumbnail's own;
// filled, the short side becomes maximumSide (the long side is cropped later), unless that
// would make a picture too large to hold, when the picture is fitted instead.
QSize decodeSizeFor(QSize picture, int maximumSide, ThumbnailFit fit);

// The thumbnail from a picture decoded at decodeSizeFor's size, or larger: scaled to fit, or
// cropped to the largest square around the focus and scaled to maximumSide.
QImage shapedThumbnail(
    const QImage &decoded, QSize picture, int maximumSide, const ThumbnailShape &shape);

// The 24-bit thumbnail of a loaded picture whose long side is maximumSide, or filling the
// square of maximumSide. Throws UserError. damage, when given, receives why the picture
// decoded only in part (see Picture::toImage).
QImage makeThumbnail(
    Picture &picture, int maximumSide, QString *damage = nullptr, const ThumbnailShape &shape = {});

// What stands in, on the command line, for a picture that neither it nor the default image can
// show: a mid-grey square of maximumSide with a thin diagonal cross, drawn here.
QImage placeholderThumbnail(int maximumSide);

struct Thumbnail
{
    QImage image; // 24-bit; null when no thumbnail could be made
    QString usedPath; // the listed path, or the default image's when it stood in
    QString loadProblem; // "File loading problem: ..." for the user, or empty
    QString damage; // why the listed picture decoded only in part, or empty
    std::exception_ptr error; // what remained after the fallback; image is null then
};

// A pure function of its arguments: it keeps nothing and shows nothing, so it may run
// ahead on another thread. A file that cannot be loaded or decoded is replaced by the default
// image.
Thumbnail loadThumbnail(const QString &path, int maximumSide, const QString &defaultImagePath,
    Orientation orientation = Orientation::Upright, ThumbnailFit fit = ThumbnailFit::Fit);

// What loadThumbnail gives for a listed file that could not be loaded because of error.
Thumbnail defaultThumbnail(const QString &path, const std::exception &error, int maximumSide,
    const QString &defaultImagePath, Orientation orientation = Orientation::Upright,
    ThumbnailFit fit = ThumbnailFit::Fit);

// The picture at full size as a 24-bit bitmap, or a null image when the file cannot be
// loaded. An error while converting a loaded picture is thrown.
QImage loadAsBitmap(const QString &path, Orientation orientation = Orientation::Upright);

// The size of a copy reduced to maximumSide: only pictures with a side over it shrink, and
// no side goes below 1 pixel.
QSize reducedSize(QSize size, int maximumSide);

// Copies are JPEG at this quality.
constexpr int CopyQuality = 90;

// Throws UserError when writing to destination would replace the source file itself.
void refuseReplacingSource(const QString &source, const QString &destination);

// Writes the source, re-encoded as JPEG at quality 90, to the destination (replacing a file
// there), reduced to maximumSide when reduce is set, and returns the size written. Throws
// UserError; nothing is written when the source cannot be read.
QSize writeJpegCopy(const QString &source, const QString &destination, int maximumSide, bool reduce,
    Orientation orientation = Orientation::Upright);

// Writes an encoded copy to destination, replacing a file there only once it is complete.
// Throws UserError.
void writeCopyFile(const QString &destination, const QByteArray &jpeg);

// Writes a copy of the file source (a clip) to destination as writeCopyFile does, its bytes
// as they are. Throws UserError.
void writeCopyOfFile(const QString &destination, const QString &source);
