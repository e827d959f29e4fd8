// Writes the seed corpus of every fuzz target, one folder a target under the folder given:
// small valid files of each kind, made with the tests' own fixture builders where they exist.

#include "output/sheetmanifest.h"
#include "picture/tests/iccfixtures.h"
#include "picture/tests/jpegfixtures.h"
#include "picture/tests/metafilefixtures.h"
#include "testsupport/dngbytes.h"
#include "testsupport/filebytes.h"
#include "testsupport/formatbytes.h"
#include "testsupport/pictures.h"
#include "testsupport/videoclips.h"

#include <QColorSpace>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>
#include <iterator>

namespace {

// Set once in main before the first call of seed, which builds each path from it.
QString g_root;

// Writes one seed to g_root/target/name. A failed write ends the whole program with status 1, so
// callers check nothing and no later seed is written after a failure.
void seed(const QString &target, const QString &name, const QByteArray &bytes)
{
    // Makes missing parents too, the root included, and succeeds when the folder is already there,
    // so several seeds can share a target.
    QDir().mkpath(g_root + u'/' + target);
    if (!writeFileBytes(g_root + u'/' + target + u'/' + name, bytes)) {
        std::fprintf(stderr, "cannot write a seed under %s\n", qPrintable(g_root));
        std::exit(1);
    }
}

// Text as little-endian UTF-16 behind its byte order mark, with no terminator. Each code unit is
// written by itself, so "[" gives 5B 00 and a character outside the basic plane gives two units.
QByteArray utf16File(const QString &text)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar c : text)
        bytes += le16(c.unicode());
    return bytes;
}

// 3 x 2 Photoshop pictures: RGB raw and greyscale PackBits (each row one literal run).
QByteArray photoshop(int mode, int channels, bool packBits)
{
    // The header is 26 bytes and gives the height (2) before the width (3). The three zero lengths
    // after it stand for empty colour data, image resources and layers, so the compression word
    // and the merged picture follow directly.
    QByteArray file = "8BPS" + be16(1) + QByteArray(6, '\0') + be16(channels) + be32(2) + be32(3)
        + be16(8) + be16(mode) + be32(0) + be32(0) + be32(0) + be16(packBits ? 1 : 0);
    const QByteArray row("\x10\x80\xF0", 3);
    if (packBits) {
        // PackBits puts the packed sizes of all rows, channel by channel, ahead of the row data.
        // Each is 4 here: the control byte 2, meaning three literal bytes follow, and the three
        // bytes of the row.
        for (int i = 0; i < 2 * channels; ++i)
            file += be16(4);
        for (int i = 0; i < 2 * channels; ++i)
            file += char(2) + row;
    } else {
        // Raw data is planar: both rows of one channel, then the next channel. For RGB that is 2 x
        // 3 rows of 3 bytes, 18 in all.
        for (int i = 0; i < 2 * channels; ++i)
            file += row;
    }
    return file;
}

// A 4 x 2 Autodesk Animator cel with its palette.
QByteArray autodeskCel()
{
    QByteArray palette;
    // Palette parts run from 0 to 63, not 255: entry 255 gives 255 / 4 = 63. The three parts of an
    // entry are equal, so the palette is a grey ramp of 768 bytes.
    for (int i = 0; i < 256; ++i)
        palette += QByteArray(3, char(i / 4));
    // A 32-byte header, the palette, then 4 x 2 = 8 pixels, the same 8 the header gives as data
    // size. The pixels need their explicit length because the first is a zero byte, which would
    // end a plain C string.
    return le16(0x9119) + le16(4) + le16(2) + le16(0) + le16(0) + char(8) + char(0) + le32(8)
        + QByteArray(16, '\0') + palette + QByteArray("\x00\x40\x80\xFF\x01\x02\x03\x04", 8);
}

// The length counts the data alone, not the 10 bytes of marker, id and length before it. Blocks
// nest: an inner block passed as data is counted with its own 10 bytes.
QByteArray pspBlock(int id, const QByteArray &data)
{
    return QByteArray("~BK\0", 4) + le16(id) + le32(quint32(data.size())) + data;
}

// A Paint Shop Pro 7 file whose composite bank holds its merged picture as JPEG.
QByteArray paintShop(const QImage &stored)
{
    const QByteArray jpeg = encodedPicture(stored, "JPEG", 90);
    // The signature is 27 bytes long and is filled with zeros to a fixed 32, so the version words
    // start at offset 32.
    QByteArray file = QByteArray("Paint Shop Pro Image File\n\x1a").leftJustified(32, '\0');
    file += le16(5) + le16(0);
    // The leading 46 counts the whole chunk, itself included: 12 bytes here, then 19 and 15 below.
    // A field added or dropped has to change that number and the padding width with it.
    QByteArray attributes =
        le32(46) + le32(quint32(stored.width())) + le32(quint32(stored.height()));
    attributes += QByteArray(8, '\0') + char(1) + le16(0) + le16(24) + le16(1) + le32(1 << 24)
        + char(0) + le32(0) + le32(0) + le16(1) + le32(0);
    file += pspBlock(0, attributes.leftJustified(46, '\0'));
    // Again a chunk that counts itself: its fields add up to 24 bytes.
    const QByteArray composite = le32(24) + le32(quint32(stored.width()))
        + le32(quint32(stored.height())) + le16(24) + le16(3) + le16(3) + le32(1 << 24) + le16(0);
    // The 14 covers these four fields and not the JPEG, whose size stands in the second one and
    // whose bytes follow the chunk inside the same block.
    const QByteArray jpegChunk = le32(14) + le32(quint32(jpeg.size())) + le32(0) + le16(0);
    file +=
        pspBlock(16, le32(8) + le32(1) + pspBlock(17, composite) + pspBlock(18, jpegChunk + jpeg));
    return file;
}

// The smallest Exif segment body that names an orientation.
QByteArray exifOrientation(int value)
{
    // The first six bytes are the Exif prefix; the TIFF header starts after them, and its offset 8
    // counts from "II". The one entry is tag 0x0112, a single 16-bit value, padded by two bytes to
    // fill the four-byte value field. The last zero says no further directory follows.
    return QByteArray("Exif\0\0II*\0", 10) + le32(8) + le16(1) + le16(0x0112) + le16(3) + le32(1)
        + le16(value) + le16(0) + le32(0);
}

} // namespace

int main(int argc, char **argv)
{
    // Has to come before the application object, which picks its platform plugin when constructed;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    // Checked after the application is constructed, since Qt takes its own options out of argc and
    // argv.
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzzseeds FOLDER\n");
        return 2;
    }
    g_root = QString::fromLocal8Bit(argv[1]);
    const QImage picture = stripedPicture(8, 6, 2, 40, 200);

    seed("fuzz_photoshop", "rgb.psd", photoshop(3, 3, false));
    seed("fuzz_photoshop", "grey-packbits.psd", photoshop(1, 1, true));
    seed("fuzz_autodesk", "cel.cel", autodeskCel());
    seed("fuzz_paintshop", "merged.pspimage", paintShop(picture));
    seed("fuzz_emf", "rectangle.emf", enhancedMetafile(30, 20));

    // Kept in a variable because the profile, orientation, raw and manifest seeds below are built
    // on these same bytes.
    const QByteArray jpeg = writeJpegFixture(picture, JpegColour::YCbCr);
    seed("fuzz_jpeg", "ycbcr.jpg", jpeg);
    seed("fuzz_jpeg", "grey-progressive.jpg", writeJpegFixture(picture, JpegColour::Grey, true));
    seed("fuzz_jpeg", "cmyk.jpg", writeJpegFixture(picture, JpegColour::CmykAdobe));
    seed("fuzz_jpeg", "ycck.jpg", writeJpegFixture(picture, JpegColour::Ycck));
    seed("fuzz_jpeg", "profile.jpg", withIccProfile(jpeg, profileOf(QColorSpace::DisplayP3), 200));

    seed("fuzz_orientation", "exif.jpg", withJpegSegment(jpeg, 0xE1, exifOrientation(6)));
    // A PNG eXIf chunk starts directly at the TIFF header, so mid(6) drops the "Exif" prefix that
    // a JPEG segment needs.
    seed("fuzz_orientation", "exif.png",
        withPngChunk(encodedPicture(picture, "PNG"), "eXIf", exifOrientation(8).mid(6)));
    seed("fuzz_orientation", "plain.tif", encodedPicture(picture, "TIFF"));

    seed("fuzz_colorprofile", "displayp3.icc", profileOf(QColorSpace::DisplayP3));
    seed("fuzz_colorprofile", "prophoto.icc", profileOf(QColorSpace::ProPhotoRgb));

    seed("fuzz_raw", "preview.dng", dngFile(picture, jpeg, picture.size(), 6));
    seed("fuzz_raw", "plain.dng", dngFile(picture, QByteArray(), QSize(), 1, 8));

    // Tiny clips made by the ffmpeg program, each under the fuzzer's 64 KB inputs.
    QTemporaryDir clips;
    // The clips lie in a temporary folder that goes when main returns, so their bytes are read
    // back and written as seeds.
    for (const char *name : { "one-frame.mp4", "hevc.mov", "vp9.webm", "av1.mkv" }) {
        const QString clip = videoClip(clips.path(), QString::fromLatin1(name));
        if (clip.isEmpty()) {
            std::fprintf(stderr, "cannot make the seed clip %s\n", name);
            return 1;
        }
        seed("fuzz_video", QString::fromLatin1(name), readFileBytes(clip));
    }

    seed("fuzz_profilefile", "settings.ini",
        utf16File(QStringLiteral("[Vistrel_Settings]\r\nName=sheet\r\nBackColor=$FF00\r\n"
                                 "Default=/a/b.jpg\r\n[MAP]\r\nNumbers=1\r\n")));
    seed("fuzz_profilefile", "empty.ini", QByteArray("\xFF\xFE", 2));
    // Different spellings of numbers around the signed 32-bit limit: $7fffffff and +2147483647 are
    // the same largest value, and 0x80000000 is one more.
    const char *integers[] = { "42", " -17", "$7fffffff", "0x80000000", "X1f", "+2147483647" };
    for (int i = 0; i < int(std::size(integers)); ++i)
        seed("fuzz_profileinteger", QStringLiteral("integer-%1.txt").arg(i), integers[i]);

    // The escapes are UTF-8, so the second name decodes to "été.png"; the "#" line is a comment in
    // the uri-list format.
    seed("fuzz_clipboard", "uri-list.txt",
        "file:///home/a/p1.jpg\r\nfile:///home/a/%C3%A9t%C3%A9.png\r\n# comment\r\n");
    seed("fuzz_clipboard", "gnome.txt", "copy\nfile:///home/a/p1.jpg\nfile:///tmp/x.PNG");

    seed("fuzz_xmpsidecar", "sidecar.xmp",
        R"(<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?>
<x:xmpmeta xmlns:x="adobe:ns:meta/">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about="" xmlns:xmp="http://ns.adobe.com/xap/1.0/"
    xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:aux="http://ns.adobe.com/exif/1.0/aux/"
    xmlns:exif="http://ns.adobe.com/exif/1.0/"
    xmlns:crs="http://ns.adobe.com/camera-raw-settings/1.0/"
    xmp:Rating="-1" xmp:Label="Blue" aux:Lens="Lens"
    exif:DateTimeOriginal="2022-06-07T08:09:10.25+05:30" crs:HasCrop="True"
    crs:CropLeft="0.1" crs:CropTop="0.2" crs:CropRight="0.5" crs:CropBottom="0.6">
   <dc:title><rdf:Alt><rdf:li xml:lang="x-default">Title</rdf:li>
    <rdf:li xml:lang="de">Titel</rdf:li></rdf:Alt></dc:title>
   <dc:subject><rdf:Bag><rdf:li>sea</rdf:li><rdf:li> gulls </rdf:li></rdf:Bag></dc:subject>
   <dc:creator><rdf:Seq><rdf:li>Ann</rdf:li><rdf:li>Bob</rdf:li></rdf:Seq></dc:creator>
  </rdf:Description>
 </rdf:RDF>
</x:xmpmeta>
<?xpacket end="w"?>)");
    seed("fuzz_xmpsidecar", "regions.xmp",
        R"(<x:xmpmeta xmlns:x="adobe:ns:meta/">
<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
<rdf:Description rdf:about="" xmlns:mwg-rs="http://www.metadataworkinggroup.com/schemas/regions/"
 xmlns:stArea="http://ns.adobe.com/xmp/sType/Area#"><mwg-rs:Regions rdf:parseType="Resource">
<mwg-rs:RegionList><rdf:Bag><rdf:li rdf:parseType="Resource"><mwg-rs:Type>Face</mwg-rs:Type>
<mwg-rs:Area stArea:x="0.25" stArea:y="0.4" stArea:w="0.1" stArea:h="0.1" stArea:unit="normalized"/>
</rdf:li></rdf:Bag></mwg-rs:RegionList></mwg-rs:Regions></rdf:Description></rdf:RDF></x:xmpmeta>)");

    SheetManifest manifest;
    manifest.firstNumber = 1;
    for (int number = 1; number <= 800; ++number) {
        // The first path holds markup characters, a quote, a tab and a non-ASCII letter, which a
        // manifest has to escape or encode. Only the other paths go through arg, so its "%" is
        // left alone.
        const QString path = number == 1 ? QStringLiteral("Fotos/ä <&> \"%\t.jpg")
                                         : QStringLiteral("Fotos/picture-%1.jpg").arg(number);
        // The product wraps modulo 2^64, which is well defined for unsigned values; number 2 gives
        // 0x3c6ef372fe94f82a. The multiplier is odd, so no two numbers share a result.
        manifest.pictures.append({ number, path, 1000 + number,
            QDateTime::fromMSecsSinceEpoch(1700000000123 + number, Qt::UTC), QSize(60, 40),
            0x9e3779b97f4a7c15ull * quint64(number) });
        // Moved on in each pass so that the manifest is consistent whenever it is written: the
        // small seeds take it at three pictures, the extended one at 800.
        manifest.lastNumber = number;
        if (number == 3) {
            seed("fuzz_sheetmanifest", "small.jpg", jpegWithManifest(jpeg, manifest));
            seed("fuzz_sheetmanifest", "small.png",
                pngWithManifest(encodedPicture(picture, "PNG"), manifest));
        }
    }
    // Past one segment, so Extended XMP; the fuzzer's length limit cuts it, which leaves a seed
    // whose extended part is partial.
    seed("fuzz_sheetmanifest", "extended.jpg", jpegWithManifest(jpeg, manifest));
    return 0;
}
