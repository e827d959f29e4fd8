/*
 * Decides from a file's name alone which decoder family it belongs to; no file is opened here. One
 * constant table holds the extensions, and the lookups are scans over it: a path is cut down to
 * its extension, the extension is matched against the rows from the last to the first, and the row
 * found gives the family. The video helpers rest on the same table, so a new clip format needs
 * only its row there. The order of the rows carries meaning, both for lookups and for the dialog
 * filters built from them.
 */
#include "picture/pictureformats.h"

// The list is built at the first call and lives until the program ends. C++ makes the
// initialization of a local static safe when several threads arrive at once, which matters because
// pictures may be loaded on worker threads. Callers keep references and pointers to the rows, so
// the list must stay constant.
const QList<PictureFormat> &registeredPictureFormats()
{
    using F = PictureFamily;
    // Six extensions stand twice: wmf, emf, ico, bmp, jpeg and jpg. Both rows of each name the
    // same family, so the repetition changes no lookup and only adds a second dialog entry with
    // another description. A later row with a different family would take over the decoding of its
    // extension, while the earlier row would still be listed under its old family in filters and
    // in videoExtensions(). Extensions are written without the dot because the lookup strips it
    // and the masks add their own. A row whose family has no decoder makes loading fail as an
    // unsupported format.
    static const QList<PictureFormat> formats {
        { QStringLiteral("wmf"), QStringLiteral("Metafiles"), F::Metafile },
        { QStringLiteral("emf"), QStringLiteral("Enhanced Metafiles"), F::Metafile },
        { QStringLiteral("ico"), QStringLiteral("Icons"), F::Icon },
        { QStringLiteral("bmp"), QStringLiteral("Bitmaps"), F::Bitmap },
        { QStringLiteral("jpeg"), QStringLiteral("JPEG Image File"), F::Jpeg },
        { QStringLiteral("jpg"), QStringLiteral("JPEG Image File"), F::Jpeg },
        { QStringLiteral("bmp"), QStringLiteral("Windows bitmaps"), F::Bitmap },
        { QStringLiteral("ico"), QStringLiteral("Windows icons"), F::Icon },
        { QStringLiteral("wmf"), QStringLiteral("Windows metafiles"), F::Metafile },
        { QStringLiteral("emf"), QStringLiteral("Windows enhanced meta files"), F::Metafile },
        { QStringLiteral("jfif"), QStringLiteral("JFIF images"), F::Jpeg },
        { QStringLiteral("jpg"), QStringLiteral("JPG images"), F::Jpeg },
        { QStringLiteral("jpe"), QStringLiteral("JPE images"), F::Jpeg },
        { QStringLiteral("jpeg"), QStringLiteral("JPEG images"), F::Jpeg },
        { QStringLiteral("rle"), QStringLiteral("Run length encoded Windows bitmaps"), F::Bitmap },
        { QStringLiteral("dib"), QStringLiteral("Device independant Windows bitmaps"), F::Bitmap },
        { QStringLiteral("win"), QStringLiteral("Truevision images"), F::Targa },
        { QStringLiteral("vst"), QStringLiteral("Truevision images"), F::Targa },
        { QStringLiteral("vda"), QStringLiteral("Truevision images"), F::Targa },
        { QStringLiteral("tga"), QStringLiteral("Truevision images"), F::Targa },
        { QStringLiteral("icb"), QStringLiteral("Truevision images"), F::Targa },
        { QStringLiteral("tiff"), QStringLiteral("Macintosh TIFF images"), F::Tiff },
        { QStringLiteral("tif"), QStringLiteral("PC TIF images"), F::Tiff },
        { QStringLiteral("fax"), QStringLiteral("GFI fax images"), F::Tiff },
        { QStringLiteral("eps"), QStringLiteral("Encapsulated Postscript images"),
            F::EncapsulatedPostScript },
        { QStringLiteral("pcx"), QStringLiteral("ZSoft Paintbrush images"), F::Pcx },
        { QStringLiteral("pcc"), QStringLiteral("ZSoft Paintbrush images"), F::Pcx },
        { QStringLiteral("scr"), QStringLiteral("Word 5.x screen capture images"), F::Pcx },
        { QStringLiteral("rpf"), QStringLiteral("Alias/Wavefront images"), F::AliasWavefront },
        { QStringLiteral("rla"), QStringLiteral("Alias/Wavefront images"), F::AliasWavefront },
        { QStringLiteral("sgi"), QStringLiteral("SGI true color images"), F::Sgi },
        { QStringLiteral("rgba"), QStringLiteral("SGI true color images with alpha"), F::Sgi },
        { QStringLiteral("rgb"), QStringLiteral("SGI true color images"), F::Sgi },
        { QStringLiteral("bw"), QStringLiteral("SGI black/white images"), F::Sgi },
        { QStringLiteral("psd"), QStringLiteral("Photoshop images"), F::Photoshop },
        { QStringLiteral("pdd"), QStringLiteral("Photoshop images"), F::Photoshop },
        { QStringLiteral("ppm"), QStringLiteral("Portable pixel map images"), F::PortableAnyMap },
        { QStringLiteral("pgm"), QStringLiteral("Portable gray map images"), F::PortableAnyMap },
        { QStringLiteral("pbm"), QStringLiteral("Portable bitmap images"), F::PortableAnyMap },
        { QStringLiteral("cel"), QStringLiteral("Autodesk images"), F::AutodeskAnimator },
        { QStringLiteral("pic"), QStringLiteral("Autodesk images"), F::AutodeskAnimator },
        { QStringLiteral("pcd"), QStringLiteral("Kodak Photo-CD images"), F::KodakPhotoCd },
        { QStringLiteral("cut"), QStringLiteral("Dr. Halo images"), F::DrHaloCut },
        { QStringLiteral("psp"), QStringLiteral("Paintshop Pro images"), F::PaintShopPro },
        { QStringLiteral("png"), QStringLiteral("Portable network graphic images"), F::Png },
        { QStringLiteral("gif"), QStringLiteral("GIF Image"), F::Gif },
        { QStringLiteral("webp"), QStringLiteral("WebP images"), F::WebP },
        { QStringLiteral("heic"), QStringLiteral("HEIF images"), F::Heif },
        { QStringLiteral("heif"), QStringLiteral("HEIF images"), F::Heif },
        { QStringLiteral("hif"), QStringLiteral("HEIF images"), F::Heif },
        { QStringLiteral("avif"), QStringLiteral("AVIF images"), F::Avif },
        { QStringLiteral("jxl"), QStringLiteral("JPEG XL images"), F::JpegXl },
        { QStringLiteral("dng"), QStringLiteral("Digital negative raw images"), F::CameraRaw },
        { QStringLiteral("cr2"), QStringLiteral("Canon raw images"), F::CameraRaw },
        { QStringLiteral("cr3"), QStringLiteral("Canon raw images"), F::CameraRaw },
        { QStringLiteral("crw"), QStringLiteral("Canon raw images"), F::CameraRaw },
        { QStringLiteral("nef"), QStringLiteral("Nikon raw images"), F::CameraRaw },
        { QStringLiteral("nrw"), QStringLiteral("Nikon raw images"), F::CameraRaw },
        { QStringLiteral("arw"), QStringLiteral("Sony raw images"), F::CameraRaw },
        { QStringLiteral("srf"), QStringLiteral("Sony raw images"), F::CameraRaw },
        { QStringLiteral("sr2"), QStringLiteral("Sony raw images"), F::CameraRaw },
        { QStringLiteral("orf"), QStringLiteral("Olympus raw images"), F::CameraRaw },
        { QStringLiteral("rw2"), QStringLiteral("Panasonic raw images"), F::CameraRaw },
        { QStringLiteral("raf"), QStringLiteral("Fujifilm raw images"), F::CameraRaw },
        { QStringLiteral("pef"), QStringLiteral("Pentax raw images"), F::CameraRaw },
        { QStringLiteral("srw"), QStringLiteral("Samsung raw images"), F::CameraRaw },
        { QStringLiteral("x3f"), QStringLiteral("Sigma raw images"), F::CameraRaw },
        { QStringLiteral("3fr"), QStringLiteral("Hasselblad raw images"), F::CameraRaw },
        { QStringLiteral("iiq"), QStringLiteral("Phase One raw images"), F::CameraRaw },
        { QStringLiteral("erf"), QStringLiteral("Epson raw images"), F::CameraRaw },
        { QStringLiteral("mrw"), QStringLiteral("Minolta raw images"), F::CameraRaw },
        { QStringLiteral("kdc"), QStringLiteral("Kodak raw images"), F::CameraRaw },
        { QStringLiteral("dcr"), QStringLiteral("Kodak raw images"), F::CameraRaw },
        { QStringLiteral("mos"), QStringLiteral("Leaf raw images"), F::CameraRaw },
        { QStringLiteral("rwl"), QStringLiteral("Leica raw images"), F::CameraRaw },
        { QStringLiteral("mp4"), QStringLiteral("MPEG-4 videos"), F::Video },
        { QStringLiteral("m4v"), QStringLiteral("MPEG-4 videos"), F::Video },
        { QStringLiteral("mov"), QStringLiteral("QuickTime videos"), F::Video },
        { QStringLiteral("3gp"), QStringLiteral("3GPP videos"), F::Video },
        { QStringLiteral("mkv"), QStringLiteral("Matroska videos"), F::Video },
        { QStringLiteral("webm"), QStringLiteral("WebM videos"), F::Video },
        { QStringLiteral("avi"), QStringLiteral("AVI videos"), F::Video },
        { QStringLiteral("mts"), QStringLiteral("AVCHD videos"), F::Video },
        { QStringLiteral("m2ts"), QStringLiteral("AVCHD videos"), F::Video },
        { QStringLiteral("wmv"), QStringLiteral("Windows Media videos"), F::Video },
        { QStringLiteral("mpg"), QStringLiteral("MPEG videos"), F::Video },
        { QStringLiteral("mpeg"), QStringLiteral("MPEG videos"), F::Video },
    };
    return formats;
}

// The case is kept and the dot stays in the result, so a caller can tell "name." (which gives ".")
// from "name" (which gives nothing). "scan.old.TIF" gives ".TIF", and a name that is all
// extension, such as ".gif", is returned whole.
QString extensionOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    // A separator after the last dot means that the dot belongs to a folder: "shots.2/cover" has
    // no extension, though it contains a dot.
    for (qsizetype i = dot + 1; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':'))
            return {};
    }
    return name.mid(dot);
}

std::optional<PictureFamily> familyForPath(const QString &path)
{
    const QString extension = extensionOf(path);
    // Covers both an empty extension and a lone dot, neither of which leaves anything to compare
    // once the dot is removed.
    if (extension.size() < 2)
        return std::nullopt;
    // The view points into the local string above, which therefore has to stay alive through the
    // loop; a view of the temporary returned by extensionOf() would dangle.
    const QStringView bare = QStringView(extension).mid(1);
    const auto &formats = registeredPictureFormats();
    // Going backwards, the first match is the latest registration, so the search can stop there.
    // The whole extension must match: "tif" does not find the "tiff" row.
    for (auto row = formats.crbegin(); row != formats.crend(); ++row) {
        if (bare.compare(row->extension, Qt::CaseInsensitive) == 0)
            return row->family;
    }
    return std::nullopt;
}

// Runs forwards, unlike the lookup, so the text follows the order of the table. Each extension
// brings its own leading dot, which is also what separates it from the one before. Each row is
// judged by its own family, without asking whether a later row overrides it.
QString videoExtensions()
{
    QString text;
    for (const PictureFormat &format : registeredPictureFormats())
        if (format.family == PictureFamily::Video)
            text += u'.' + format.extension;
    return text;
}

bool isVideoPath(const QString &path)
{
    // An empty optional compares unequal to a value, so a path with an unknown extension or none
    // gives false without a separate test.
    return familyForPath(path) == PictureFamily::Video;
}
