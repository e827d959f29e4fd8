#pragma once

#include "picture/pictureformats.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

class PictureSource;
struct FamilyDecoder;
struct OpenedPicture;

// The four kinds of picture that drawing treats differently.
enum class PictureKind { Jpeg, Metafile, Icon, Raster };

// Whether a picture is turned upright by the orientation it carries, or kept as stored.
enum class Orientation { Upright, AsStored };

// A picture loaded by the decoder registered for its file's extension (never chosen by the
// content). Loading, converting, sizing and encoding share no state: worker threads may call
// them at once on different pictures. A JPEG keeps its data and header only, and is decoded
// when first converted, at the scale set until then; so are HEIF, AVIF and camera raw files,
// whose decoder chooses from the target size what to decode (an embedded thumbnail or
// preview, or the picture itself); every other kind is decoded when loaded. A picture is
// turned upright by the orientation it carries (EXIF, or the format's own) unless loaded
// AsStored; the turn is made on the decoded, possibly reduced, pixels.
class Picture
{
public:
    // Throws UserError("Cannot read <file>: <reason>") when the file cannot be loaded.
    static Picture load(const QString &path, Orientation orientation = Orientation::Upright);
    // A video clip's frame at timeMs (the key frame before it, or with accurate the frame shown
    // then) in place of its poster frame. Throws UserError, also for a file that is no clip.
    static Picture loadVideoFrame(const QString &path, qint64 timeMs, bool accurate,
        Orientation orientation = Orientation::Upright);

    // The full size as toImage() gives it at scale 1, also for a scaled JPEG: upright unless
    // loaded AsStored.
    int width() const { return m_size.width(); }
    int height() const { return m_size.height(); }
    PictureKind kind() const { return m_kind; }
    // The EXIF orientation that toImage() applies: 1 when it gives the pixels as stored.
    int orientation() const { return m_orientation; }
    // Whether width() and height() were read from the file's headers, as readPictureSize()
    // reads them: true for JPEG, HEIF, AVIF and camera raw files.
    bool sizeFromHeaders() const { return m_source != nullptr; }
    // The size as the decoder gives it, before any EXIF turn: what the file stores.
    QSize storedSize() const { return m_storedSize; }
    // contentHash() of the file's bytes where the decoder read them whole (a JPEG), else none:
    // the file is then hashed apart (contentHashOfFile).
    std::optional<quint64> contentHash() const { return m_contentHash; }

    // The size the picture will be scaled to (both sides at least 1): toImage() may then give a
    // smaller picture than width() x height(), never one smaller than this. A JPEG takes the
    // scale jpegScaleFor() gives; a raw file its preview or a half-size development, a HEIF
    // file its thumbnail, when they are large enough.
    void setTargetSize(int width, int height);

    // JPEG only: decode at 1/denominator of each side (1, 2, 4 or 8), rounded up.
    void setJpegScale(int denominator);
    int jpegScale() const { return m_denominator; }

    // The decoded pixels in sRGB (converted from the picture's ICC profile when it has one): a
    // JPEG at its scale (decoded anew at each call, in RGB888), a metafile or icon drawn on
    // white at its own size (RGB888), any other kind in its own pixel format, or in RGB888 or
    // RGBA8888 when it was converted. Throws UserError. damage, when given, receives why a
    // picture decoded only in part (a JPEG whose data is cut short or corrupt, its missing
    // parts grey), and is empty for one that decoded whole.
    QImage toImage(QString *damage = nullptr) const;

private:
    static Picture fromOpened(
        const QString &path, const FamilyDecoder &row, OpenedPicture opened, bool upright);

    QString m_path;
    PictureKind m_kind = PictureKind::Raster;
    QSize m_size;
    QSize m_storedSize;
    std::optional<quint64> m_contentHash;
    QSize m_targetSize; // invalid: the full size
    std::shared_ptr<const PictureSource> m_source; // decodes in toImage() when set
    int m_denominator = 1;
    QImage m_image;
    QByteArray m_iccProfile; // converted from after decoding; empty: taken as sRGB
    int m_orientation = 1; // the EXIF value still to apply to the decoded pixels
};

// Width and height from the file's header wherever the format allows, upright unless asked
// AsStored. Throws UserError.
QSize readPictureSize(const QString &path, Orientation orientation = Orientation::Upright);

// The JPEG decoding denominator (1, 2, 4 or 8) for a picture of the full size shown at the
// target size, whose sides are at least 1: never smaller than the target.
int jpegScaleFor(QSize full, QSize target);

// A baseline JPEG with libjpeg's defaults and three components, quality clamped to 1..100,
// never progressive. Any pixel format is taken; transparent parts are flattened onto white.
// Throws UserError.
QByteArray encodeJpeg(const QImage &image, int quality);

// A PNG of three 8-bit components with Qt's default compression, lossless; transparent parts
// are flattened onto white as in the JPEG. Throws UserError.
QByteArray encodePng(const QImage &image);
