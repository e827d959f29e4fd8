/*
 * Maps a picture family to the functions that read its size and decode it, through one table
 * searched by family. Small adapters, some of them templates, give decoders with differing
 * signatures the single shape that a row's function pointers need. A row passes itself to its
 * functions when called, so one function can serve several rows and still see which reader or
 * coder the row forces. Callers either look up a row and choose the upright flag themselves, or
 * use the two functions at the end, which ask for the picture as stored and throw where no row
 * exists.
 */
#include "picture/decoders.h"

#include "picture/autodeskdecoder.h"
#include "picture/emfdecoder.h"
#include "picture/heifdecoder.h"
#include "picture/jpegpicture.h"
#include "picture/magickdecoder.h"
#include "picture/paintshopdecoder.h"
#include "picture/photoshopdecoder.h"
#include "picture/qtdecoder.h"
#include "picture/rawdecoder.h"
#include "picture/readerror.h"
#include "picture/sgidecoder.h"
#include "picture/videodecoder.h"

namespace {

// Decoders that read a file one way only, as stored, fitted to the row's signature.
template <QSize (*readSize)(const QString &)>
PictureHeader storedSize(const QString &path, const FamilyDecoder &, bool)
{
    // Only the size is filled in; the header's other members, such as jpegHead, keep their
    // defaults.
    return { readSize(path) };
}

// The decoder is a template argument, so each instantiation is a plain function whose address fits
// the row's pointer. The pixels are decoded at once and source stays empty, which tells
// decodeFamilyPicture() to take image.
template <QImage (*decode)(const QString &)>
OpenedPicture decodedAsStored(const QString &path, const FamilyDecoder &, bool)
{
    OpenedPicture opened;
    opened.image = decode(path);
    // Taken from the decoded pixels, so size and image agree without a second look at the header.
    opened.size = opened.image.size();
    return opened;
}

// Decoders that turn (or crop) the picture themselves when asked for it upright.
template <QSize (*readSize)(const QString &, bool)>
PictureHeader sizeAsAsked(const QString &path, const FamilyDecoder &, bool upright)
{
    // Pass the same flag here and to the row's open function: a quarter turn makes a stored 4000
    // by 3000 picture 3000 by 4000 upright.
    return { readSize(path, upright) };
}

template <OpenedPicture (*open)(const QString &, bool)>
OpenedPicture openedAsAsked(const QString &path, const FamilyDecoder &, bool upright)
{
    return open(path, upright);
}

// The upright flag is dropped because the row says JpegExif: the turn is found among the markers
// kept in jpegHead, not made by this call.
PictureHeader jpegHeader(const QString &path, const FamilyDecoder &, bool)
{
    return jpegPictureHeader(path);
}

OpenedPicture openJpeg(const QString &path, const FamilyDecoder &, bool)
{
    return openJpegPicture(path);
}

// Turns the null of familyDecoder() into a UserError naming the file, so callers can use the row
// unchecked. The reference stays good after the return because the table is static.
const FamilyDecoder &rowFor(const QString &path, PictureFamily family)
{
    const FamilyDecoder *row = familyDecoder(family);
    if (!row)
        throw readError(path, QStringLiteral("unsupported picture format"));
    return *row;
}

} // namespace

const QList<FamilyDecoder> &familyDecoders()
{
    using F = PictureFamily;
    using K = PictureKind;
    using O = OrientationFrom;
    using P = ProfileFrom;
    // Built once, on the first call, even when threads race for it, and constant afterwards.
    // Values go by position in FamilyDecoder's field order and trailing ones left out stay null,
    // so a row with only a GraphicsMagick coder needs nullptr in the qtFormat place before it.
    static const QList<FamilyDecoder> rows {
        { F::Metafile, K::Metafile, O::None, P::None, storedSize<metafileSize>,
            decodedAsStored<decodeMetafile>, nullptr, "WMF" },
        { F::Icon, K::Icon, O::None, P::None, iconHeader, openIcon, "ico" },
        // .rle and .dib files are bitmaps with a file header too.
        { F::Bitmap, K::Raster, O::None, P::Decoder, qtPictureHeader, openWithQt, "bmp" },
        { F::Jpeg, K::Jpeg, O::JpegExif, P::JpegApp2, jpegHeader, openJpeg },
        { F::Targa, K::Raster, O::None, P::None, magickPictureHeader, openWithMagick, nullptr,
            "TGA" },
        // The coder reads a .fax file that is no TIFF: raw Group 3 data.
        { F::Tiff, K::Raster, O::FileExif, P::Decoder, qtPictureHeader, openTiff, "tiff", "FAX" },
        { F::EncapsulatedPostScript, K::Raster, O::None, P::None, magickPictureHeader,
            openWithMagick, nullptr, "EPS" },
        { F::Pcx, K::Raster, O::None, P::None, magickPictureHeader, openWithMagick, nullptr,
            "PCX" },
        { F::AliasWavefront, K::Raster, O::None, P::None, magickPictureHeader, openWithMagick,
            nullptr, "RLA" },
        { F::Sgi, K::Raster, O::None, P::None, storedSize<sgiSize>, decodedAsStored<decodeSgi> },
        { F::Photoshop, K::Raster, O::None, P::None, storedSize<photoshopSize>,
            decodedAsStored<decodePhotoshop> },
        // pbm, pgm or ppm, as the extension says.
        { F::PortableAnyMap, K::Raster, O::None, P::Decoder, qtPictureHeader, openWithQt, "" },
        { F::AutodeskAnimator, K::Raster, O::None, P::None, storedSize<autodeskSize>,
            decodedAsStored<decodeAutodesk> },
        { F::KodakPhotoCd, K::Raster, O::None, P::None, magickPictureHeader, openWithMagick,
            nullptr, "PCD" },
        { F::DrHaloCut, K::Raster, O::None, P::None, magickPictureHeader, openWithMagick, nullptr,
            "CUT" },
        { F::PaintShopPro, K::Raster, O::None, P::None, storedSize<paintShopSize>,
            decodedAsStored<decodePaintShop> },
        { F::Png, K::Raster, O::FileExif, P::PngIccp, qtPictureHeader, openWithQt, "png" },
        { F::Gif, K::Raster, O::None, P::Decoder, qtPictureHeader, openWithQt, "gif" },
        { F::WebP, K::Raster, O::FileExif, P::Decoder, qtPictureHeader, openWithQt, "webp" },
        { F::Heif, K::Raster, O::Decoder, P::Decoder, sizeAsAsked<heifPictureSize>,
            openedAsAsked<openHeifPicture> },
        { F::Avif, K::Raster, O::Decoder, P::Decoder, sizeAsAsked<heifPictureSize>,
            openedAsAsked<openHeifPicture> },
        { F::JpegXl, K::Raster, O::Decoder, P::Decoder, jpegXlPictureHeader, openJpegXl, nullptr,
            "JXL" },
        { F::CameraRaw, K::Raster, O::Decoder, P::None, sizeAsAsked<rawPictureSize>,
            openedAsAsked<openRawPicture> },
        { F::Video, K::Raster, O::Decoder, P::None, sizeAsAsked<videoPictureSize>,
            openedAsAsked<openVideoPicture> },
    };
    return rows;
}

const FamilyDecoder *familyDecoder(PictureFamily family)
{
    // Iterates by reference, so the address returned is that of the table's own row and not of a
    // passing copy. The first match wins, so a second row for the same family would never be
    // reached.
    for (const FamilyDecoder &row : familyDecoders()) {
        if (row.family == family)
            return &row;
    }
    return nullptr;
}

QSize familyPictureSize(const QString &path, PictureFamily family)
{
    // False matters for rows marked Decoder, such as Heif, whose functions would otherwise give
    // the turned size.
    return rowFor(path, family).header(path, false).size;
}

QImage decodeFamilyPicture(const QString &path, PictureFamily family)
{
    const OpenedPicture opened = rowFor(path, family).open(path, false);
    // A source, where there is one, does its decoding only now, while the local opened still owns
    // it; otherwise the pixels are already in image.
    return opened.source ? opened.source->decode({}) : opened.image;
}
