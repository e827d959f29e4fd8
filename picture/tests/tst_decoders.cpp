/*
 * Checks that two calls, familyPictureSize for the size and decodeFamilyPicture for the pixels,
 * agree on files of many old picture formats and fail with a readable UserError on damaged ones.
 * Helper functions build the files byte by byte, or GraphicsMagick writes them; a test then stores
 * them in a temporary folder, reads them back and compares single pixels with colours worked out
 * by hand. The remaining tests cover the search for Ghostscript, the limits and time budget put on
 * it, and decoding on several threads. The slots run in one process, so a test that changes the
 * environment must put it back before it can return.
 */
#include "picture/decoders.h"
#include "picture/ghostscriptguard.h"
#include "picture/tests/hostilefixtures.h"
#include "picture/tests/metafilefixtures.h"
#include "platform/usererror.h"
#include "testsupport/filebytes.h"
#include "testsupport/formatbytes.h"
#include "testsupport/pictures.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <functional>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Lets the enum travel through QVariant, which addColumn and QFETCH use to carry it from a data
// table to its test.
Q_DECLARE_METATYPE(PictureFamily)

namespace {

// A whole and valid file of the wrong kind: stored under another format's extension, it shows that
// a reader looks at the content and not only at the name.
QByteArray pngBytes()
{
    return encodedPicture(filledPicture({ 2, 2 }, Qt::green), "PNG");
}

// PackBits as Photoshop writes it: a run of equal bytes as one repeat, the rest as literals.
QByteArray packBits(const QByteArray &row)
{
    QByteArray packed;
    // The size is tested first, so an empty row does not reach at(0). A repeat is stored as 257
    // minus its length: three equal bytes give 254, then the byte. 128 is the longest run one
    // header can state, so longer even rows fall through to the literals.
    if (row.size() > 1 && row.count(row.at(0)) == row.size() && row.size() <= 128) {
        packed.append(char(257 - row.size()));
        packed.append(row.at(0));
        return packed;
    }
    // A literal's header is its length less one. A row of 300 becomes chunks of 128, 128 and 44
    // with headers 127, 127 and 43, 303 bytes in all.
    for (qsizetype at = 0; at < row.size(); at += 128) {
        const QByteArray chunk = row.mid(at, 128);
        packed.append(char(chunk.size() - 1));
        packed.append(chunk);
    }
    return packed;
}

using Sample = std::function<int(int channel, int x, int y)>;

// A Photoshop file with some image resources and an empty layer section before its merged
// picture. Depth 1 takes samples of 0 or 1; depth 16 writes each sample as its high byte.
QByteArray photoshop(int mode, int depth, int channels, bool rle, int width, int height,
    const Sample &sample, const QByteArray &colourData = {})
{
    // The fixed header takes 26 bytes, with the height before the width. Each section after it
    // starts with its own 4-byte length, even when it is empty.
    QByteArray file = "8BPS" + be16(1) + QByteArray(6, '\0') + be16(channels) + be32(height)
        + be32(width) + be16(depth) + be16(mode);
    // Only indexed pictures pass colour data; for the other modes this is a bare length of zero.
    file += be32(quint32(colourData.size())) + colourData;
    // One resource with an empty name, padded to two bytes. Its payload has an even length, so no
    // padding byte has to follow it.
    const QByteArray resources = "8BIM" + be16(1005) + QByteArray(2, '\0') + be32(2) + "xy";
    file += be32(quint32(resources.size())) + resources;
    // The layer section is four bytes long and holds nothing but a zero length. A reader has to
    // step over it by the outer length to land on the merged picture.
    file += be32(4) + be32(0);
    QList<QByteArray> rows;
    // Samples are planar: the rows of channel 0 come first, then those of channel 1. The list
    // keeps this order for both the raw and the packed form.
    for (int c = 0; c < channels; ++c) {
        for (int y = 0; y < height; ++y) {
            QByteArray row;
            if (depth == 1) {
                // Rows are rounded up to whole bytes and filled from the high bit. At a width of
                // 10 a row takes 2 bytes, and pixel 9 is bit 0x40 of the second.
                row = QByteArray((width + 7) / 8, '\0');
                for (int x = 0; x < width; ++x)
                    if (sample(c, x, y))
                        row[x / 8] = char(uchar(row[x / 8]) | (0x80 >> (x % 8)));
            } else {
                for (int x = 0; x < width; ++x) {
                    row.append(char(sample(c, x, y)));
                    // The low byte differs from the samples under test, so a reader that takes the
                    // wrong half of a sample shows 85 instead of the expected level. It also keeps
                    // a row of equal samples from being a run of equal bytes.
                    if (depth == 16)
                        row.append(char(0x55));
                }
            }
            rows.append(row);
        }
    }
    file += be16(rle ? 1 : 0);
    // The packed lengths of all rows of all channels stand together before the first packed row,
    // so both parts are gathered in one pass and joined afterwards.
    if (rle) {
        QByteArray counts, data;
        for (const QByteArray &row : rows) {
            const QByteArray packed = packBits(row);
            counts += be16(int(packed.size()));
            data += packed;
        }
        file += counts + data;
    } else {
        for (const QByteArray &row : rows)
            file += row;
    }
    return file;
}

// The 26-byte header alone, with a free choice of version and unsigned sizes. Tests use it to
// claim pictures whose pixels are not there, or append sections of their own.
QByteArray photoshopHeader(
    int version, int channels, quint32 width, quint32 height, int depth, int mode)
{
    return "8BPS" + be16(version) + QByteArray(6, '\0') + be16(channels) + be32(height)
        + be32(width) + be16(depth) + be16(mode);
}

// An Autodesk Animator cel: header, optional 6-bit palette, 8-bit indices.
QByteArray autodesk(int width, int height, const QByteArray &palette, const QByteArray &pixels)
{
    // The header is filled up to 32 bytes, 16 of them written field by field. Palette and pixels
    // follow directly, so an empty palette puts the pixels right behind the header.
    QByteArray header = le16(0x9119) + le16(width) + le16(height) + le16(0) + le16(0);
    header += char(8);
    header += char(0);
    header += le32(quint32(width) * quint32(height)); // 65535 x 65535 overflows an int
    header += QByteArray(32 - header.size(), '\0');
    return header + palette + pixels;
}

// Dr. Halo CUT, 4 x 2 grey levels: a run of 200, then the literal row 10, 20, 30, 40.
QByteArray drHaloCut()
{
    // The high bit marks a run: 0x84 repeats the next byte, 0xc8 or 200, four times. 0x04
    // announces four literal bytes. A zero ends each row.
    const QByteArray run = QByteArray::fromHex("84c800");
    const QByteArray literal = QByteArray::fromHex("040a141e2800");
    // Each row is preceded by its length in bytes, the closing zero included: 3 for the run and 6
    // for the literal.
    return le16(4) + le16(2) + le16(0) + le16(int(run.size())) + run + le16(int(literal.size()))
        + literal;
}

// Alias/Wavefront RLA, 2 x 2: a red top row and a blue bottom row, each channel one run.
QByteArray aliasWavefront()
{
    // The fields add up to a header of 740 bytes, which the offsets below rely on; they are
    // computed from its size, not written as numbers.
    QByteArray header;
    for (int v : { 0, 1, 0, 1, 0, 1, 0, 1 }) // window and active window: left, right, bottom, top
        header += be16(v);
    // The 3 is the number of colour channels, which has to match the three records that each row
    // below writes.
    header += be16(0) + be16(0) + be16(3) + be16(0) + be16(0) + be16(0);
    header += QByteArray(16 + 96, '\0') + be32(0) + QByteArray(436, '\0');
    header += QByteArray("rgb").leftJustified(32, '\0') + be16(0) + QByteArray(126, '\0');
    // Each channel is a 2-byte length, a count and a value. The count is one less than the pixels
    // it covers, so 1 fills the row of two.
    auto row = [](int r, int g, int b) {
        QByteArray data;
        for (int v : { r, g, b })
            data += be16(2) + char(1) + char(v);
        return data;
    };
    const QByteArray bottom = row(0, 0, 255), top = row(255, 0, 0);
    // The offset table itself is two 4-byte entries, so the first row starts at 740 + 8 = 748. A
    // row takes 12 bytes, which puts the second at 760.
    const quint32 start = quint32(header.size() + 8);
    // Scanline offsets run from the bottom row up.
    return header + be32(start) + be32(quint32(start + bottom.size())) + bottom + top;
}

// An SGI picture: one channel is grey, three RGB, a second or fourth alpha. Rows are written
// bottom first; run-length rows as one repeat when the row is one value, else literals.
QByteArray sgiHeader(
    bool runLength, int bytesPerSample, int dimension, int width, int height, int channels)
{
    // The dimension is passed in apart from the channel count, so that a one-channel picture can
    // be declared both as dimension 2 and as dimension 3.
    QByteArray header = be16(474) + char(runLength ? 1 : 0) + char(bytesPerSample);
    header += be16(dimension) + be16(width) + be16(height) + be16(channels);
    header += be32(0) + be32(bytesPerSample == 1 ? 255 : 65535) + be32(0);
    header += QByteArray("fixture").leftJustified(80, '\0') + be32(0);
    // The header is exactly 512 bytes. The row tables or the verbatim pixels start there, and the
    // damaged files patch table entries at offsets counted from it.
    return header.leftJustified(512, '\0');
}

// Builds every row first and only then decides on the layout, because the run-length form needs
// the size of each row for its tables.
QByteArray sgi(bool runLength, int bytesPerSample, int dimension, int width, int height,
    int channels, const Sample &sample)
{
    const QByteArray header =
        sgiHeader(runLength, bytesPerSample, dimension, width, height, channels);
    // Counts and the closing zero go through this as well as samples: in a 2-byte run-length file
    // the control values are two bytes wide too.
    const auto put = [bytesPerSample](QByteArray &out, int v) {
        out += bytesPerSample == 1 ? QByteArray(1, char(v)) : be16(v);
    };
    QList<QByteArray> rows;
    for (int c = 0; c < channels; ++c) {
        for (int stored = 0; stored < height; ++stored) {
            // Turns the stored order into the picture's: with a height of 2, stored row 0 is y =
            // 1. Callers can therefore give samples and probes with y counted from the top.
            const int y = height - 1 - stored;
            QByteArray row;
            if (!runLength) {
                for (int x = 0; x < width; ++x)
                    put(row, sample(c, x, y));
            } else {
                // Starts true, so a row one pixel wide counts as a repeat.
                bool even = true;
                for (int x = 1; x < width; ++x)
                    even = even && sample(c, x, y) == sample(c, 0, y);
                // A count has seven bits, so a packet covers at most 127 pixels; a row of 300
                // takes packets of 127, 127 and 46.
                for (int x = 0; x < width; x += 127) {
                    const int count = qMin(127, width - x);
                    // Here the high bit marks literals, the reverse of Dr. Halo's: three equal
                    // pixels give 3 and one sample, three different ones give 0x83 and three
                    // samples.
                    put(row, even ? count : 0x80 | count);
                    for (int i = 0; i < (even ? 1 : count); ++i)
                        put(row, sample(c, x + i, y));
                }
                // The zero ends the row and is counted in the row's length.
                put(row, 0);
            }
            rows.append(row);
        }
    }
    if (!runLength)
        return header + rows.join();
    // All starts come first, then all lengths, 4 bytes each, hence 8 bytes per row. Starts count
    // from the beginning of the file: 3 channels of 2 rows make 6 rows, so the first lies at 512 +
    // 48 = 560.
    QByteArray starts, lengths, data;
    quint32 at = quint32(header.size() + 8 * rows.size());
    for (const QByteArray &row : rows) {
        starts += be32(at);
        lengths += be32(quint32(row.size()));
        data += row;
        at += quint32(row.size());
    }
    return header + starts + lengths + data;
}

// The tag's length is given because it ends in a zero byte, which a plain string would drop. The
// size covers the data after the 10-byte block header, so blocks can be nested by passing one as
// another's data.
QByteArray pspBlock(int id, const QByteArray &data)
{
    return QByteArray("~BK\0", 4) + le16(id) + le32(quint32(data.size())) + data;
}

// A Paint Shop Pro 7 file (format 5) of the given size whose composite bank holds one JPEG of
// the given picture, as the merged picture or as the thumbnail.
QByteArray paintShop(int major, const QSize &size, const QImage &stored, bool merged)
{
    const QByteArray jpeg = encodedPicture(stored, "JPEG", 95);
    QByteArray file = QByteArray("Paint Shop Pro Image File\n\x1a").leftJustified(32, '\0');
    // This is the file format's number, which runs behind the program's: 5 belongs to version 7,
    // and 3 to version 5, which the damaged files expect to be refused.
    file += le16(major) + le16(0);
    // The picture's size is taken from the size argument and the composite's from the stored
    // picture, so the two can differ, as they do for a thumbnail. The first field is the length of
    // the attributes, itself included; the fields below add up to those 46 bytes.
    QByteArray attributes = le32(46) + le32(quint32(size.width())) + le32(quint32(size.height()));
    attributes += QByteArray(8, '\0') + char(1) + le16(0) + le16(24) + le16(1) + le32(1 << 24)
        + char(0) + le32(0) + le32(0) + le16(1) + le32(0);
    file += pspBlock(0, attributes.leftJustified(46, '\0'));
    // These fields make up the 24 bytes the first one states. The last tells the merged picture,
    // 0, from the thumbnail, 1.
    const QByteArray composite = le32(24) + le32(quint32(stored.width()))
        + le32(quint32(stored.height())) + le16(24) + le16(3) + le16(3) + le32(1 << 24)
        + le16(merged ? 0 : 1);
    // The 14 is the length of this chunk alone. The JPEG's own size stands in the second field,
    // and its bytes follow within the same block.
    const QByteArray jpegChunk = le32(14) + le32(quint32(jpeg.size())) + le32(0) + le16(0);
    // The bank opens with its own 8-byte header, which holds that length and the count of
    // composites, one. The composite's description and its JPEG follow as nested blocks.
    file +=
        pspBlock(16, le32(8) + le32(1) + pspBlock(17, composite) + pspBlock(18, jpegChunk + jpeg));
    return file;
}

// The file's path, or empty when it could not be written.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    // The file lives only as long as the temporary folder, so the caller has to keep that object
    // until the last read.
    const QString path = dir.filePath(name);
    return writeFileBytes(path, bytes) ? path : QString();
}

} // namespace

// Qt Test finds the private slots through the meta-object. One whose name ends in _data fills the
// table for the slot of the same name without that ending, which then runs once per row.
class TestDecoders : public QObject
{
    Q_OBJECT

private slots:
    void toolMadeFiles_data();
    void toolMadeFiles();
    void builtFiles_data();
    void builtFiles();
    void damagedFiles_data();
    void damagedFiles();
    void drHaloCutTakesItsPalette();
    void encapsulatedPostScriptWithoutGhostscript();
    void postScriptChildrenAreBounded();
    void endlessPostScriptRunsOutOfTime_data();
    void endlessPostScriptRunsOutOfTime();
    void severalThreadsAtOnce();
};

void TestDecoders::toolMadeFiles_data()
{
    // The coder is the format GraphicsMagick is told to write, apart from the extension, so a
    // Targa file can be called a.vst.
    QTest::addColumn<QString>("coder");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<PictureFamily>("family");
    QTest::addColumn<bool>("mono");
    QTest::addColumn<QSize>("sourceSize");
    QTest::addColumn<QSize>("expectedSize");
    // The largest accepted colour difference. Formats that keep the samples allow none; Photo CD
    // changes the colour space and stores colour at a lower resolution, and PostScript is drawn
    // afresh.
    QTest::addColumn<int>("tolerance");

    // The source is red on its left half and blue on its right (mono: black and white).
    const QSize own(12, 8);
    QTest::newRow("targa") << "TGA"
                           << "a.tga" << PictureFamily::Targa << false << own << own << 0;
    // GraphicsMagick takes a number in brackets after a name as the choice of a frame. The file
    // really has this name, so the decoder has to open it as it stands.
    QTest::newRow("targa named like a frame choice")
        << "TGA"
        << "a[1].tga" << PictureFamily::Targa << false << own << own << 0;
    QTest::newRow("targa as .vst") << "TGA"
                                   << "a.vst" << PictureFamily::Targa << false << own << own << 0;
    QTest::newRow("pcx") << "PCX"
                         << "a.pcx" << PictureFamily::Pcx << false << own << own << 0;
    QTest::newRow("sgi") << "SGI"
                         << "a.sgi" << PictureFamily::Sgi << false << own << own << 0;
    QTest::newRow("sgi as .rgb, not raw samples")
        << "SGI"
        << "a.rgb" << PictureFamily::Sgi << false << own << own << 0;
    // The writer stores the 768 x 512 base and the two smaller pictures; the reader must not
    // take the 192 x 128 one.
    QTest::newRow("photo cd base picture") << "PCD"
                                           << "a.pcd" << PictureFamily::KodakPhotoCd << false
                                           << QSize(768, 512) << QSize(768, 512) << 40;
    // Raw Group 3 data carries no size: a fax line is 2592 pixels, the rows are those sent.
    QTest::newRow("raw fax") << "FAX"
                             << "a.fax" << PictureFamily::Tiff << true << own << QSize(2592, 8)
                             << 0;
    // One point per pixel makes the bounding box as large as the source, so the size should come
    // back as 12 x 8.
    QTest::newRow("encapsulated postscript")
        << "EPS"
        << "a.eps" << PictureFamily::EncapsulatedPostScript << false << own << own << 8;
}

void TestDecoders::toolMadeFiles()
{
    QFETCH(QString, coder);
    QFETCH(QString, fileName);
    QFETCH(PictureFamily, family);
    QFETCH(bool, mono);
    QFETCH(QSize, sourceSize);
    QFETCH(QSize, expectedSize);
    QFETCH(int, tolerance);

    // Without the tool there is nothing to read, so the row is skipped rather than failed.
    const QString gm = QStandardPaths::findExecutable(QStringLiteral("gm"));
    if (gm.isEmpty())
        QSKIP("GraphicsMagick's gm is not installed");
    // Only the PostScript row depends on Ghostscript; the others still run without it.
    if (family == PictureFamily::EncapsulatedPostScript
        && QStandardPaths::findExecutable(QStringLiteral("gs")).isEmpty())
        QSKIP("Ghostscript is not installed");

    const QRgb left = mono ? qRgb(0, 0, 0) : qRgb(255, 0, 0);
    const QRgb right = mono ? qRgb(255, 255, 255) : qRgb(0, 0, 255);
    QImage source(sourceSize, QImage::Format_RGB888);
    // The whole picture gets the right-hand colour first, then its left half is painted over.
    source.fill(right);
    source.setDotsPerMeterX(2835); // 72 dpi: one PostScript point per pixel
    source.setDotsPerMeterY(2835);
    // The painter is a temporary that ends with this statement, so the drawing is finished before
    // the picture is saved.
    QPainter(&source).fillRect(0, 0, sourceSize.width() / 2, sourceSize.height(), QColor(left));
    QTemporaryDir dir;
    QVERIFY(source.save(dir.filePath(QStringLiteral("source.png"))));
    const QString path = dir.filePath(fileName);
    QProcess process;
    // The prefix, as in TGA:/folder/a.vst, fixes the format that is written whatever the extension
    // says.
    process.start(gm,
        { QStringLiteral("convert"), dir.filePath(QStringLiteral("source.png")),
            coder + QLatin1Char(':') + path });
    // The time limit makes a hanging converter fail the row. The exit code is checked before any
    // decoding, so a failed conversion is not taken for a fault of the reader.
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);

    QCOMPARE(familyPictureSize(path, family), expectedSize);
    const QImage image = decodeFamilyPicture(path, family);
    QCOMPARE(image.size(), expectedSize);
    // The probes are placed by the source's size, not the decoded one. A fax line is 2592 pixels
    // wide but only its first 12 carry the picture, so x = 3 and x = 9 are the middles of the two
    // halves there as well.
    const QRgb leftSeen = image.pixel(sourceSize.width() / 4, sourceSize.height() / 2);
    const QRgb rightSeen = image.pixel(sourceSize.width() * 3 / 4, sourceSize.height() / 2);
    QVERIFY2(coloursNear(leftSeen, left, tolerance), qPrintable(describeColour(leftSeen)));
    QVERIFY2(coloursNear(rightSeen, right, tolerance), qPrintable(describeColour(rightSeen)));
}

void TestDecoders::builtFiles_data()
{
    // A row gives the bytes, the name and family to read them under, the size, and one pixel with
    // its colour. The pixel is chosen so that the fault the row looks for would change it.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<PictureFamily>("family");
    QTest::addColumn<QSize>("expectedSize");
    QTest::addColumn<QPoint>("probe");
    QTest::addColumn<QRgb>("expectedColour");

    // Red depends on the column and green on the row, so swapped axes or channels show. At (2, 1)
    // this gives 10 + 100 = 110, 20 + 100 = 120 and 200; a fourth channel is opaque alpha.
    const Sample rgb = [](int c, int x, int y) {
        return c == 0 ? 10 + 50 * x : c == 1 ? 20 + 100 * y : c == 2 ? 200 : 255;
    };
    QTest::newRow("photoshop rgb raw")
        << photoshop(3, 8, 3, false, 3, 2, rgb) << "a.psd" << PictureFamily::Photoshop
        << QSize(3, 2) << QPoint(2, 1) << qRgb(110, 120, 200);
    QTest::newRow("photoshop rgb and alpha, packbits")
        << photoshop(3, 8, 4, true, 3, 2, rgb) << "a.pdd" << PictureFamily::Photoshop << QSize(3, 2)
        << QPoint(1, 1) << qRgb(60, 120, 200);
    // At 300 pixels even the green and blue rows of equal bytes are too long for one repeat, so
    // each row is three literals. The probe is in the last of them: 299 modulo 256 is 43.
    QTest::newRow("photoshop wide rows, packbits in several literals")
        << photoshop(3, 8, 3, true, 300, 2, [](int c, int x, int) { return c == 0 ? x % 256 : 7; })
        << "a.psd" << PictureFamily::Photoshop << QSize(300, 2) << QPoint(299, 1)
        << qRgb(299 % 256, 7, 7);
    // The last packed row is blue at y = 1: three equal bytes, stored in two. Cutting two bytes
    // removes just that row, and the first line of the picture keeps all its channels.
    QTest::newRow("photoshop packbits cut short keeps the rows it has")
        << photoshop(3, 8, 3, true, 3, 2, rgb).chopped(2) << "a.psd" << PictureFamily::Photoshop
        << QSize(3, 2) << QPoint(0, 0) << qRgb(10, 20, 200);
    // A run of 128 into a row of 3: the rest of the run must not spill past the row.
    QTest::newRow("photoshop packbits run longer than its row")
        << photoshopHeader(1, 1, 3, 2, 8, 1) + be32(0) + be32(0) + be32(0) + be16(1) + be16(2)
            + be16(2) + QByteArray::fromHex("814d8163")
        << "a.psd" << PictureFamily::Photoshop << QSize(3, 2) << QPoint(2, 1)
        << qRgb(0x63, 0x63, 0x63);
    // The high byte at (3, 2) is 40 * 3 + 2 = 122, and the grey picture has to show it in all
    // three colours.
    QTest::newRow("photoshop grey 16 bits, packbits")
        << photoshop(1, 16, 1, true, 4, 3, [](int, int x, int y) { return 40 * x + y; }) << "a.psd"
        << PictureFamily::Photoshop << QSize(4, 3) << QPoint(3, 2) << qRgb(122, 122, 122);
    // Photoshop's colour table is planar: 256 reds, then 256 greens, then 256 blues.
    QByteArray palette(768, '\0');
    palette[5] = char(90); // index 5: red 90
    palette[256 + 5] = char(80); // green 80
    palette[512 + 5] = char(70); // blue 70
    QTest::newRow("photoshop indexed")
        << photoshop(
               2, 8, 1, false, 2, 2, [](int, int x, int) { return x == 1 ? 5 : 0; }, palette)
        << "a.psd" << PictureFamily::Photoshop << QSize(2, 2) << QPoint(1, 0) << qRgb(90, 80, 70);
    // Inverted ink: cyan none (255), magenta full (0), yellow none, black none.
    QTest::newRow("photoshop cmyk")
        << photoshop(4, 8, 4, false, 2, 2, [](int c, int, int) { return c == 1 ? 0 : 255; })
        << "a.psd" << PictureFamily::Photoshop << QSize(2, 2) << QPoint(1, 1) << qRgb(255, 0, 255);
    // With inverted ink 128 lets about half the light through. The other inks are absent, so every
    // colour becomes 255 * 128 / 255 = 128.
    QTest::newRow("photoshop cmyk, half black")
        << photoshop(4, 8, 4, true, 2, 2, [](int c, int, int) { return c == 3 ? 128 : 255; })
        << "a.psd" << PictureFamily::Photoshop << QSize(2, 2) << QPoint(0, 0)
        << qRgb(128, 128, 128);
    // A set bit is black in this mode. The ten columns take the probe into the second byte of the
    // row.
    QTest::newRow("photoshop bitmap")
        << photoshop(0, 1, 1, false, 10, 2, [](int, int x, int) { return x == 9 ? 1 : 0; })
        << "a.psd" << PictureFamily::Photoshop << QSize(10, 2) << QPoint(9, 1) << qRgb(0, 0, 0);

    // This palette is interleaved, three bytes per entry, so index 1 starts at byte 3. Its values
    // end at 63, which has to become 255; 32 becomes about 130.
    QByteArray vga(768, '\0');
    vga[3] = char(63);
    vga[4] = char(0);
    vga[5] = char(32); // index 1
    // The second row is 00 01 00, so only its middle pixel uses index 1.
    QTest::newRow("autodesk cel, 6-bit palette")
        << autodesk(3, 2, vga, QByteArray::fromHex("000000000100")) << "a.cel"
        << PictureFamily::AutodeskAnimator << QSize(3, 2) << QPoint(1, 1) << qRgb(255, 0, 130);
    // With no palette the index itself is the grey level: 0xc8 is 200.
    QTest::newRow("autodesk pic without palette")
        << autodesk(2, 2, {}, QByteArray::fromHex("0000c800")) << "a.pic"
        << PictureFamily::AutodeskAnimator << QSize(2, 2) << QPoint(0, 1) << qRgb(200, 200, 200);

    // The bounds in a metafile are inclusive, so 39 and 19 make a picture of 40 x 20.
    QTest::newRow("enhanced metafile")
        << enhancedMetafile(39, 19) << "a.emf" << PictureFamily::Metafile << QSize(40, 20)
        << QPoint(5, 5) << qRgb(255, 0, 0);
    // The same file probed away from the red area: the drawing does not cover it, and the page
    // behind must be white rather than transparent or black.
    QTest::newRow("enhanced metafile, white where nothing is drawn")
        << enhancedMetafile(39, 19) << "a.emf" << PictureFamily::Metafile << QSize(40, 20)
        << QPoint(35, 16) << qRgb(255, 255, 255);
    QTest::newRow("windows metafile")
        << windowsMetafile(20, 10) << "a.wmf" << PictureFamily::Metafile << QSize(40, 20)
        << QPoint(5, 5) << qRgb(255, 0, 0);
    QTest::newRow("enhanced metafile with a description") <<
        [] {
            const QByteArray names = QByteArray("a\0\0\0b\0\0\0\0\0\0\0", 12);
            QByteArray emf = enhancedMetafile(39, 19);
            // The basic header ends at byte 88, so the names go in there and the drawing records
            // move back. The header's size at 4 and the file's size at 48 must grow with them; at
            // 60 and 64 stand the length, in 2-byte characters, and the offset. Twelve bytes make
            // 6 characters and a header of 100.
            emf.insert(88, names);
            emf.replace(4, 4, le32(quint32(88 + names.size())));
            emf.replace(48, 4, le32(quint32(emf.size())));
            return emf.replace(60, 8, le32(6) + le32(88));
        }() << "a.emf" << PictureFamily::Metafile << QSize(40, 20)
                                                          << QPoint(5, 5) << qRgb(255, 0, 0);
    // Both kinds belong to one family, so the extension must not decide which of the two is read.
    QTest::newRow("enhanced metafile under .wmf")
        << enhancedMetafile(39, 19) << "a.wmf" << PictureFamily::Metafile << QSize(40, 20)
        << QPoint(5, 5) << qRgb(255, 0, 0);
    // JPEG blurs colour edges, so the probe at x = 28 stays well away from the one at x = 16.
    QTest::newRow("paint shop pro merged picture")
        << paintShop(5, QSize(32, 16), redBlueHalves(QSize(32, 16)), true) << "a.psp"
        << PictureFamily::PaintShopPro << QSize(32, 16) << QPoint(28, 8) << qRgb(0, 0, 255);
    // The fourth channel is zero: a reader that applied the alpha instead of dropping it would not
    // return the plain colour.
    const Sample sgiColours = [](int c, int x, int y) {
        return c == 0 ? 10 + 40 * x : c == 1 ? 20 + 100 * y : c == 2 ? 200 : 0;
    };
    QTest::newRow("sgi rgb, verbatim")
        << sgi(false, 1, 3, 3, 2, 3, sgiColours) << "a.sgi" << PictureFamily::Sgi << QSize(3, 2)
        << QPoint(2, 0) << qRgb(90, 20, 200);
    // Green tells the rows apart, 20 on top and 120 below, so a picture left upside down fails at
    // (1, 1).
    QTest::newRow("sgi rgb, run-length, bottom row last")
        << sgi(true, 1, 3, 3, 2, 3, sgiColours) << "a.rgb" << PictureFamily::Sgi << QSize(3, 2)
        << QPoint(1, 1) << qRgb(50, 120, 200);
    // Rows of 300 need several packets. The probe stays at x = 2, where red is 10 + 80 = 90 and
    // has not yet wrapped in its single byte.
    QTest::newRow("sgi rgba, alpha dropped")
        << sgi(true, 1, 3, 300, 2, 4, sgiColours) << "a.rgba" << PictureFamily::Sgi << QSize(300, 2)
        << QPoint(2, 1) << qRgb(90, 120, 200);
    // 2-byte grey once came out red: the one channel must go to all three colours.
    const Sample deepGrey = [](int, int x, int) { return x == 0 ? 0x8040 : 0xffff; };
    // 0x8040 becomes 128 through its high byte; the low byte alone would give 64.
    QTest::newRow("sgi grey 16 bits, verbatim")
        << sgi(false, 2, 2, 2, 2, 1, deepGrey) << "a.bw" << PictureFamily::Sgi << QSize(2, 2)
        << QPoint(0, 1) << qRgb(128, 128, 128);
    QTest::newRow("sgi grey 16 bits, run-length")
        << sgi(true, 2, 3, 2, 2, 1, deepGrey) << "a.sgi" << PictureFamily::Sgi << QSize(2, 2)
        << QPoint(0, 0) << qRgb(128, 128, 128);
    QTest::newRow("sgi grey and alpha, 16 bits")
        << sgi(true, 2, 3, 2, 2, 2, deepGrey) << "a.sgi" << PictureFamily::Sgi << QSize(2, 2)
        << QPoint(1, 0) << qRgb(255, 255, 255);
    // Dimension 1 declares a single row of one channel; the last of its four pixels is 60 * 3 =
    // 180.
    QTest::newRow("sgi one row") << sgi(
        false, 1, 1, 4, 1, 1, [](int, int x, int) { return 60 * x; })
                                 << "a.bw" << PictureFamily::Sgi << QSize(4, 1) << QPoint(3, 0)
                                 << qRgb(180, 180, 180);
    // The run and the literal are probed in separate rows of the table, since each picture line is
    // coded in only one of the two ways.
    QTest::newRow("dr halo cut run") << drHaloCut() << "a.cut" << PictureFamily::DrHaloCut
                                     << QSize(4, 2) << QPoint(2, 0) << qRgb(200, 200, 200);
    QTest::newRow("dr halo cut literal") << drHaloCut() << "a.cut" << PictureFamily::DrHaloCut
                                         << QSize(4, 2) << QPoint(3, 1) << qRgb(40, 40, 40);
    // The two Alias/Wavefront rows probe opposite lines, so reading the offset table from the top
    // down fails in both.
    QTest::newRow("alias wavefront top row")
        << aliasWavefront() << "a.rla" << PictureFamily::AliasWavefront << QSize(2, 2)
        << QPoint(1, 0) << qRgb(255, 0, 0);
    QTest::newRow("alias wavefront bottom row")
        << aliasWavefront() << "a.rpf" << PictureFamily::AliasWavefront << QSize(2, 2)
        << QPoint(0, 1) << qRgb(0, 0, 255);
}

void TestDecoders::builtFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, fileName);
    QFETCH(PictureFamily, family);
    QFETCH(QSize, expectedSize);
    QFETCH(QPoint, probe);
    QFETCH(QRgb, expectedColour);

    QTemporaryDir dir;
    const QString path = writeFile(dir, fileName, bytes);
    QVERIFY(!path.isEmpty());
    // The size is asked for first, on its own, and must match what the full decode returns.
    QCOMPARE(familyPictureSize(path, family), expectedSize);
    const QImage image = decodeFamilyPicture(path, family);
    QCOMPARE(image.size(), expectedSize);
    const QRgb seen = image.pixel(probe);
    // The tolerance of 2 leaves room for rounding when 6-bit, 16-bit or ink values are scaled, and
    // for JPEG's losses.
    QVERIFY2(coloursNear(seen, expectedColour, 2), qPrintable(describeColour(seen)));
}

void TestDecoders::damagedFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<PictureFamily>("family");
    QTest::addColumn<QString>("reason"); // empty: any reason will do
    QTest::addColumn<bool>("headerIntact"); // the size can still be read

    const Sample grey = [](int, int, int) { return 9; };
    // Stored raw, so that cutting bytes off the end takes them straight from the pixels.
    const QByteArray psd = photoshop(3, 8, 3, false, 40, 40, grey);
    const QByteArray cel = autodesk(40, 40, QByteArray(768, '\0'), QByteArray(1600, '\1'));

    QTest::newRow("photoshop zero bytes")
        << QByteArray() << "a.psd" << PictureFamily::Photoshop << "empty file" << false;
    // Raw pixels cut short are an error, unlike the packed file among the built ones that keeps
    // the rows it has.
    QTest::newRow("photoshop truncated pixels")
        << psd.left(psd.size() - 100) << "a.psd" << PictureFamily::Photoshop << "truncated" << true;
    // Twenty of the header's 26 bytes end in the middle of the width.
    QTest::newRow("photoshop truncated header")
        << psd.left(20) << "a.psd" << PictureFamily::Photoshop << "truncated" << false;
    // The claim comes to 2.7 billion bytes of samples in a file of 26, so the size has to be
    // refused before room is made for the picture.
    QTest::newRow("photoshop huge claimed size")
        << photoshopHeader(1, 3, 30000, 30000, 8, 3) << "a.psd" << PictureFamily::Photoshop
        << "too large" << false;
    QTest::newRow("photoshop png content")
        << pngBytes() << "a.psd" << PictureFamily::Photoshop << "not a Photoshop file" << false;
    QTest::newRow("photoshop large document format") << photoshopHeader(2, 3, 4, 4, 8, 3) << "a.psd"
                                                     << PictureFamily::Photoshop << "PSB" << false;
    // The header is sound and the size can be read; only the decode has to refuse the colour mode,
    // and say which one it was.
    QTest::newRow("photoshop lab colour") << photoshop(9, 8, 3, false, 2, 2, grey) << "a.psd"
                                          << PictureFamily::Photoshop << "colour mode 9" << true;
    QTest::newRow("photoshop cmyk header without its pixels")
        << photoshopWithoutPixels() << "a.psd" << PictureFamily::Photoshop << "truncated" << true;
    QTest::newRow("photoshop packbits rows too short to fill 16 MB")
        << photoshopShortPackBitsRows() << "a.psd" << PictureFamily::Photoshop << "too short"
        << true;
    // The header calls for 3 * 4000 row lengths, 24000 bytes, and the file ends after the first of
    // them.
    QTest::newRow("photoshop packbits without its row lengths")
        << photoshopHeaderBytes(3, 4000, 4000, 8, 3) + be32(0) + be32(0) + be32(0) + be16(1)
            + be16(64)
        << "a.psd" << PictureFamily::Photoshop << "truncated" << true;
    // The length nearly fills a signed 32-bit number, so adding it to the current position must
    // not wrap round to a small one.
    QTest::newRow("photoshop colour data beyond the end")
        << photoshopHeader(1, 3, 4, 4, 8, 3) + be32(0x7fffffff) << "a.psd"
        << PictureFamily::Photoshop << "truncated" << true;

    QTest::newRow("autodesk zero bytes")
        << QByteArray() << "a.cel" << PictureFamily::AutodeskAnimator << "empty file" << false;
    QTest::newRow("autodesk truncated pixels")
        << cel.left(cel.size() - 10) << "a.cel" << PictureFamily::AutodeskAnimator << "truncated"
        << true;
    // The claimed product is above 4 billion, more than a signed 32-bit number holds; worked out
    // in one it would come out negative.
    QTest::newRow("autodesk huge claimed size")
        << autodesk(65535, 65535, {}, {}) << "a.cel" << PictureFamily::AutodeskAnimator
        << "too large" << false;
    QTest::newRow("autodesk png content")
        << pngBytes() << "a.pic" << PictureFamily::AutodeskAnimator
        << "not an Autodesk Animator file" << false;

    QTest::newRow("enhanced metafile huge bounds")
        << enhancedMetafile(1'000'000, 1'000'000) << "a.emf" << PictureFamily::Metafile
        << "too large" << false;
    QTest::newRow("enhanced metafile truncated header")
        << enhancedMetafile(39, 19).left(60) << "a.emf" << PictureFamily::Metafile << "" << false;
    // The first name's end is looked for past the description, and the description's length
    // is read again from the second name on.
    const auto withDescription = [](const QByteArray &description, int length) {
        // The length is written as given, even where it does not fit the text, while the record
        // and file sizes are set from the inserted bytes. The callers then cut the file right
        // behind the text, so a read that goes on too far finds no data.
        QByteArray emf = enhancedMetafile(39, 19);
        emf.insert(88, description);
        emf.replace(4, 4, le32(quint32(88 + description.size()))); // header record size
        emf.replace(48, 4, le32(quint32(emf.size())));
        return emf.replace(60, 8, le32(quint32(length)) + le32(88));
    };
    // Four 2-byte letters and no zero character among them, so a search for the first name's end
    // runs off the file.
    const QByteArray unended = QByteArray("a\0b\0c\0d\0", 8);
    QTest::newRow("enhanced metafile description without its end")
        << withDescription(unended, 4).left(88 + unended.size()) << "a.emf"
        << PictureFamily::Metafile << "damaged" << false;
    // Both names are ended and 4 is the true length. But four characters counted from the second
    // name, at byte 92, reach to 100, and the file stops at 96.
    const QByteArray names = QByteArray("a\0\0\0b\0\0\0", 8);
    QTest::newRow("enhanced metafile description read again past the end")
        << withDescription(names, 4).left(88 + names.size()) << "a.emf" << PictureFamily::Metafile
        << "damaged" << false;
    // Without a length the second name is read up to its own end.
    const QByteArray secondUnended = QByteArray("a\0\0\0b\0", 6);
    QTest::newRow("enhanced metafile second name without its end")
        << withDescription(secondUnended, 0).left(88 + secondUnended.size()) << "a.emf"
        << PictureFamily::Metafile << "damaged" << false;
    QTest::newRow("enhanced metafile description at the end")
        << metafileDescriptionAtEnd() << "a.emf" << PictureFamily::Metafile << "damaged" << false;
    QByteArray pixelFormatOutside = enhancedMetafile(39, 19);
    pixelFormatOutside.replace(4, 4, le32(100)); // a longer header, with pixel format fields
    // A block of 40 bytes at offset 90 would end at 130, past the 100 bytes the header claims.
    pixelFormatOutside.replace(88, 8, le32(40) + le32(90));
    QTest::newRow("enhanced metafile pixel format past its header")
        << pixelFormatOutside << "a.emf" << PictureFamily::Metafile << "damaged" << false;
    QTest::newRow("encapsulated postscript huge bounding box")
        << postScriptHugeBoundingBox() << "a.eps" << PictureFamily::EncapsulatedPostScript
        << "too large" << false;
    // The box is put off to the trailer, so a check of the opening comments alone would not see
    // its 100000 x 100000 points.
    QTest::newRow("encapsulated postscript huge bounding box at the end")
        << QByteArray("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: (atend)\nshowpage\n%%Trailer\n"
                      "%%BoundingBox: -50000 -50000 50000 50000\n%%EOF\n")
        << "a.eps" << PictureFamily::EncapsulatedPostScript << "too large" << false;
    QByteArray pastDescription = enhancedMetafile(39, 19);
    // The record still ends at byte 88, so the text would have to come from the record after it.
    pastDescription.replace(60, 8, le32(4) + le32(88)); // four characters at the record's end
    QTest::newRow("enhanced metafile description past its header")
        << pastDescription << "a.emf" << PictureFamily::Metafile << "damaged" << false;
    QByteArray emptyDescription = enhancedMetafile(39, 19);
    // The offset equals the size of the data: it is one step past the last byte, where not even a
    // closing zero can be read.
    emptyDescription.replace(64, 4, le32(quint32(emptyDescription.size()))); // at the data's end
    QTest::newRow("enhanced metafile empty description at the end")
        << emptyDescription << "a.emf" << PictureFamily::Metafile << "damaged" << false;
    QTest::newRow("metafile zero bytes")
        << QByteArray() << "a.emf" << PictureFamily::Metafile << "empty file" << false;
    QTest::newRow("metafile png content")
        << pngBytes() << "a.wmf" << PictureFamily::Metafile << "" << false;

    // An 18-byte header for uncompressed 24-bit colour with no pixels behind it; width and height
    // stand at byte 12.
    QByteArray targa = QByteArray::fromHex("000002") + QByteArray(9, '\0');
    targa += le16(65535) + le16(65535) + char(24) + char(0);
    QTest::newRow("targa huge claimed size")
        << targa << "a.tga" << PictureFamily::Targa << "limit" << false;
    QTest::newRow("targa zero bytes")
        << QByteArray() << "a.tga" << PictureFamily::Targa << "empty file" << false;
    // A 128-byte header and nothing else. The line length is little-endian: 0xe8 and 0xfd make
    // 0xfde8, 65000.
    QByteArray pcx =
        QByteArray::fromHex("0a050108") + le16(0) + le16(0) + le16(65000) + le16(65000);
    pcx += QByteArray(128 - pcx.size(), '\0');
    pcx[65] = 3; // planes
    pcx[66] = char(0xe8); // bytes per line 65000
    pcx[67] = char(0xfd);
    QTest::newRow("pcx huge claimed size") << pcx << "a.pcx" << PictureFamily::Pcx << "" << false;
    QTest::newRow("pcx png content") << pngBytes() << "a.pcx" << PictureFamily::Pcx << "" << false;
    // From here on this variable hides the function of the same name, so later calls in this slot
    // are written ::sgi.
    QByteArray sgi = be16(474) + char(0) + char(1) + be16(3) + be16(65535) + be16(65535) + be16(3);
    sgi += QByteArray(512 - sgi.size(), '\0');
    QTest::newRow("sgi huge claimed size") << sgi << "a.rgb" << PictureFamily::Sgi << "" << false;
    const Sample flat = [](int, int, int) { return 7; };
    // The rows would take 4000 * 4000 * 3 = 48 million bytes; 88 are there.
    QTest::newRow("sgi verbatim rows missing")
        << sgiHeader(false, 1, 3, 4000, 4000, 3) + QByteArray(88, '\7') << "a.sgi"
        << PictureFamily::Sgi << "truncated" << true;
    QByteArray outside = ::sgi(true, 1, 3, 4, 2, 3, flat);
    // The table of starts begins at 512 with 4 bytes per row, so 516 is the second row's entry.
    // Its length is left alone, which makes the whole row lie past the end.
    outside.replace(512 + 4, 4, be32(quint32(outside.size()))); // second row starts at the end
    QTest::newRow("sgi run-length row outside the file")
        << outside << "a.sgi" << PictureFamily::Sgi << "damaged SGI file" << true;
    // 12000 rows that all share one 2-byte run: no row can fill its 4000 pixels.
    QByteArray tooShort = sgiHeader(true, 1, 3, 4000, 4000, 3);
    // Both tables together take 8 bytes per row, so the shared run lies at 512 + 96000 = 96512.
    // Each row then has the bytes 7f 07: 127 pixels of the 4000, and no closing zero.
    const quint32 shared = quint32(tooShort.size() + 8 * 12000);
    for (int row = 0; row < 12000; ++row)
        tooShort += be32(shared);
    for (int row = 0; row < 12000; ++row)
        tooShort += be32(2);
    tooShort += QByteArray::fromHex("7f07");
    QTest::newRow("sgi run-length rows too short to fill their width")
        << tooShort << "a.sgi" << PictureFamily::Sgi << "damaged SGI file" << true;
    // Just one sample is missing from 3200 bytes. A check that counted one byte per sample would
    // ask for only 1600 and miss it.
    QTest::newRow("sgi two-byte grey cut short")
        << ::sgi(false, 2, 2, 40, 40, 1, flat).chopped(2) << "a.bw" << PictureFamily::Sgi
        << "truncated" << true;
    QTest::newRow("sgi png content")
        << pngBytes() << "a.sgi" << PictureFamily::Sgi << "not an SGI file" << false;
    QByteArray rla = aliasWavefront();
    QByteArray window;
    // Replaces the window and the active window together, 16 bytes for 16, so the rest of the
    // header and the row offsets stay where they were.
    for (int v : { 0, 32000, 0, 32000, 0, 32000, 0, 32000 })
        window += be16(v);
    rla.replace(0, window.size(), window);
    QTest::newRow("alias wavefront huge claimed size")
        << rla << "a.rla" << PictureFamily::AliasWavefront << "too large" << false;
    QByteArray cut = drHaloCut();
    cut.replace(0, 4, le16(65535) + le16(65535));
    QTest::newRow("dr halo cut huge claimed size")
        << cut << "a.cut" << PictureFamily::DrHaloCut << "" << false;
    // The header alone would take 740 bytes.
    QTest::newRow("alias wavefront truncated header")
        << aliasWavefront().left(300) << "a.rla" << PictureFamily::AliasWavefront << "" << false;
    QTest::newRow("photo cd truncated")
        << QByteArray(3000, '\xff') << "a.pcd" << PictureFamily::KodakPhotoCd << "" << false;
    QTest::newRow("paint shop pro version 5")
        << paintShop(3, QSize(32, 16), redBlueHalves(QSize(32, 16)), true) << "a.psp"
        << PictureFamily::PaintShopPro << "unsupported Paint Shop Pro version 5" << false;
    // The only picture inside is a tenth of the claimed size. It must not be passed off as the
    // real one, though the size in the attributes is still good.
    QTest::newRow("paint shop pro thumbnail only")
        << paintShop(5, QSize(320, 160), redBlueHalves(QSize(32, 16)), false) << "a.psp"
        << PictureFamily::PaintShopPro << "unsupported Paint Shop Pro file" << true;
    // The huge size stands in the attributes only; the JPEG inside is small, so checking that
    // alone would let the file through.
    QTest::newRow("paint shop pro huge claimed size")
        << paintShop(5, QSize(100000, 100000), redBlueHalves(QSize(32, 16)), true) << "a.psp"
        << PictureFamily::PaintShopPro << "too large" << false;
    // The JPEG is the last thing in the file, so the cut falls inside it and the attributes that
    // give the size stay whole.
    QTest::newRow("paint shop pro truncated")
        << paintShop(5, QSize(32, 16), redBlueHalves(QSize(32, 16)), true).chopped(40) << "a.psp"
        << PictureFamily::PaintShopPro << "truncated" << true;
    QTest::newRow("paint shop pro png content")
        << pngBytes() << "a.psp" << PictureFamily::PaintShopPro << "not a Paint Shop Pro file"
        << false;
}

// Every damaged file fails with the reader's error naming the file: no crash, no huge
// allocation, no picture made of nothing. Reading the size fails too unless the header is whole.
void TestDecoders::damagedFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, fileName);
    QFETCH(PictureFamily, family);
    QFETCH(QString, reason);
    QFETCH(bool, headerIntact);

    QTemporaryDir dir;
    const QString path = writeFile(dir, fileName, bytes);
    QVERIFY(!path.isEmpty());
    const QString prefix = QStringLiteral("Cannot read %1: ").arg(QDir::toNativeSeparators(path));
    try {
        // Only UserError is caught, so any other exception fails the test as well.
        decodeFamilyPicture(path, family);
        QFAIL("decoding did not fail");
    } catch (const UserError &error) {
        QVERIFY2(error.text().startsWith(prefix), qPrintable(error.text()));
        // An empty reason is contained in every text, so those rows check only that the message
        // names the file.
        QVERIFY2(error.text().contains(reason), qPrintable(error.text()));
    }
    // With a whole header the size must come back and not be empty; otherwise the call below has
    // to fail too, and there only the start of the message is compared.
    if (headerIntact) {
        QVERIFY(!familyPictureSize(path, family).isEmpty());
        return;
    }
    try {
        familyPictureSize(path, family);
        QFAIL("reading the size did not fail");
    } catch (const UserError &error) {
        QVERIFY2(error.text().startsWith(prefix), qPrintable(error.text()));
    }
}

void TestDecoders::drHaloCutTakesItsPalette()
{
    // Two pixels of indices 1 and 2; the palette beside maps them to red and blue.
    const QByteArray row = QByteArray::fromHex("02010200");
    const QByteArray cut = le16(2) + le16(1) + le16(0) + le16(int(row.size())) + row;
    // The palette's header takes 40 bytes. Its 2 is the highest index, so three entries follow,
    // and the three 255s are the largest value of each colour.
    QByteArray palette = "AH" + le16(0) + le16(0) + "P" + QByteArray(1, '\0');
    palette += le16(0) + le16(0) + le16(2) + le16(255) + le16(255) + le16(255);
    palette += QByteArray(20, '\0');
    // Three 16-bit values per entry: index 0 is black, 1 is red and 2 is blue.
    for (int v : { 0, 0, 0, 255, 0, 0, 0, 0, 255 })
        palette += le16(v);
    QTemporaryDir dir;
    // The two names share the part before the extension but not the extension's case, and the
    // brackets must be taken as they are, both for the picture and for the palette found beside
    // it.
    const QString path = writeFile(dir, QStringLiteral("Scan [2].CUT"), cut);
    QVERIFY(!writeFile(dir, QStringLiteral("Scan [2].pal"), palette).isEmpty());
    const QImage image = decodeFamilyPicture(path, PictureFamily::DrHaloCut);
    QCOMPARE(image.size(), QSize(2, 1));
    QCOMPARE(image.pixel(0, 0), qRgb(255, 0, 0));
    QCOMPARE(image.pixel(1, 0), qRgb(0, 0, 255));
}

void TestDecoders::encapsulatedPostScriptWithoutGhostscript()
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("a.eps"),
        "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\nnewpath 0 0 moveto showpage\n");
    // PATH belongs to the whole process, and other tests look for gm and gs in it.
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", dir.path().toLocal8Bit()); // a folder with no programs at all
    // Stays empty when nothing is thrown, so a decode that succeeds fails the check at the end.
    QString text;
    try {
        decodeFamilyPicture(path, PictureFamily::EncapsulatedPostScript);
    } catch (const UserError &error) {
        text = error.text();
    }
    // Put back before the check, because a failed QVERIFY2 leaves the function at once.
    qputenv("PATH", savedPath);
    QVERIFY2(text.contains(QLatin1String("Encapsulated PostScript needs Ghostscript")),
        qPrintable(text));
}

// Ghostscript is started by GraphicsMagick; while a decode runs, the children it starts get
// limits and die with the program. Other children are left alone.
void TestDecoders::postScriptChildrenAreBounded()
{
    using namespace std::chrono_literals;
    // The child's exit status: 1 when bounded, with a timer due within the time left.
    const auto childStatus = [](std::optional<std::chrono::milliseconds> time) {
        // Left empty, the two stand for a program that decodes nothing at the moment. They are
        // destroyed in reverse order, so the bounds go before the budget they were given.
        std::optional<ChildTimeBudget> budget;
        std::optional<BoundedChildren> bounded;
        if (time) {
            budget.emplace(*time);
            bounded.emplace(*budget);
        }
        // The child looks at its own limits right after fork(), so no real Ghostscript is needed.
        // Timers and the death signal are not inherited through fork(); finding them set means
        // they were set in the child.
        const pid_t child = fork();
        if (child == 0) {
            rlimit memory {}, processor {};
            int deathSignal = 0;
            itimerval timer {};
            getrlimit(RLIMIT_AS, &memory);
            getrlimit(RLIMIT_CPU, &processor);
            prctl(PR_GET_PDEATHSIG, &deathSignal);
            getitimer(ITIMER_REAL, &timer);
            // A timer that is off reads as zero in both fields. One started with the whole budget
            // is already below it: out of 10 seconds it shows 9 and a fraction.
            const bool timed = (timer.it_value.tv_sec > 0 || timer.it_value.tv_usec > 0)
                && timer.it_value.tv_sec < GhostscriptTime.count();
            const bool limited = memory.rlim_cur != RLIM_INFINITY
                && processor.rlim_cur != RLIM_INFINITY && deathSignal == SIGKILL && timed;
            // _exit ends the child without running the test program's own clean-up a second time.
            _exit(limited ? 1 : 0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // A child ended by a signal gives -1, which none of the comparisons below accepts.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    // The child's own check yields 1 or 0 only. The 127 expected for a spent budget therefore
    // means that it ended before it got that far.
    QCOMPARE(childStatus(std::chrono::milliseconds(GhostscriptTime)), 1);
    QCOMPARE(childStatus(std::nullopt), 0);
    // A file whose time is spent starts nothing more.
    QCOMPARE(childStatus(0ms), 127);
}

void TestDecoders::endlessPostScriptRunsOutOfTime_data()
{
    // Asking for the size and decoding are timed apart, since both have to run Ghostscript.
    QTest::addColumn<bool>("sizeOnly");
    QTest::newRow("picture: the size and the picture share the time") << false;
    QTest::newRow("size") << true;
}

// An EPS of a few bytes that loops for ever costs one budget, not one per Ghostscript run, and
// is a picture that cannot be read, with the reason.
void TestDecoders::endlessPostScriptRunsOutOfTime()
{
    QFETCH(bool, sizeOnly);
    if (QStandardPaths::findExecutable(QStringLiteral("gs")).isEmpty())
        QSKIP("Ghostscript is not installed");
    QTemporaryDir dir;
    // The loop pushes a number and drops it again, so its stack does not grow and only the time
    // limit can end it.
    const QString path = writeFile(dir, QStringLiteral("loop.eps"),
        "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n{ 1 pop } loop\n");
    QElapsedTimer timer;
    timer.start();
    QString text;
    try {
        if (sizeOnly)
            familyPictureSize(path, PictureFamily::EncapsulatedPostScript);
        else
            decodeFamilyPicture(path, PictureFamily::EncapsulatedPostScript);
    } catch (const UserError &error) {
        text = error.text();
    }
    // Taken before the comparisons so that they do not count. The bound below is one and a half
    // budgets: 15 seconds for the 10 in the message, where two full runs would take 20.
    const auto elapsed = std::chrono::milliseconds(timer.elapsed());
    QCOMPARE(text,
        QStringLiteral("Cannot read %1: Ghostscript did not finish within 10 seconds").arg(path));
    // Far from two runs' worth: the limit is the file's, not each run's.
    QVERIFY2(elapsed < GhostscriptTime * 3 / 2, qPrintable(QString::number(elapsed.count())));
}

// Thumbnails may be decoded ahead on worker threads: decoders share no state but the
// GraphicsMagick set-up, which must happen once whichever thread comes first.
void TestDecoders::severalThreadsAtOnce()
{
    QTemporaryDir dir;
    // These four files are built in memory and need no outside program, so the test can run
    // anywhere.
    const QList<std::pair<QString, PictureFamily>> files {
        { writeFile(dir, QStringLiteral("a.rla"), aliasWavefront()),
            PictureFamily::AliasWavefront },
        { writeFile(dir, QStringLiteral("a.cut"), drHaloCut()), PictureFamily::DrHaloCut },
        { writeFile(dir, QStringLiteral("a.emf"), enhancedMetafile(39, 19)),
            PictureFamily::Metafile },
        { writeFile(dir, QStringLiteral("a.psd"),
              photoshop(3, 8, 3, true, 64, 64, [](int c, int x, int y) { return c * x + y; })),
            PictureFamily::Photoshop },
    };
    QList<QImage> expected;
    std::vector<std::thread> threads;
    // Sized before the first thread starts and not changed after that, so each worker appends to
    // its own list without a lock.
    std::vector<QList<QImage>> results(8);
    for (size_t t = 0; t < results.size(); ++t) {
        // The index is captured by value because the loop changes it. The files and the results
        // are shared by reference, which holds since all threads are joined before either goes
        // away.
        threads.emplace_back([&files, &results, t] {
            // Five rounds over four files give each of the eight workers 20 pictures, enough for
            // their decodes to overlap.
            for (int round = 0; round < 5; ++round)
                for (const auto &[path, family] : files)
                    results[t].append(decodeFamilyPicture(path, family));
        });
    }
    // The lists may only be read once their writers have ended.
    for (std::thread &thread : threads)
        thread.join();
    // Decoded after the workers on purpose: done before them, it would carry out the set-up on
    // this thread and leave no race to test when this test runs alone.
    for (const auto &[path, family] : files)
        expected.append(decodeFamilyPicture(path, family));
    for (const QList<QImage> &result : results) {
        QCOMPARE(result.size(), expected.size() * 5);
        // The results repeat the order of the files once per round, so entry 7 is the fourth file
        // in the second round.
        for (qsizetype i = 0; i < result.size(); ++i)
            QVERIFY(result[i] == expected[i % expected.size()]);
    }
}

// Provides main(). The class is declared in a source file, so the meta-object code generated for
// it has to be included here, after the declaration.
QTEST_MAIN(TestDecoders)
#include "tst_decoders.moc"
