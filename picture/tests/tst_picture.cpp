/*
 * Checks that pictures are loaded, measured, decoded and encoded as JPEG as expected, from good
 * files and from damaged ones. Fixture bytes are built in memory or by the gm program, written
 * into one temporary folder and opened by path. Picture::load() then gives kind and size,
 * toImage() the pixels, and readPictureSize() must report the same size. Refusals arrive as
 * UserError, whose text is matched by prefix and reason. The encoder tests need no files: they
 * pass images to encodeJpeg() and examine the bytes or the decoded result.
 */
#include "picture/jpegcodec.h"
#include "picture/picture.h"
#include "picture/tests/jpegfixtures.h"
#include "picture/tests/metafilefixtures.h"
#include "platform/usererror.h"
#include "testsupport/filebytes.h"
#include "testsupport/manythreads.h"
#include "testsupport/pictures.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

// Qt Test calls the private slots in turn. A slot ending in _data fills a table first, and the
// slot named without that ending then runs once for each row. QFETCH finds a column by name, and
// its type must match the one given to addColumn.
class TestPicture : public QObject
{
    Q_OBJECT

private slots:
    void loadsQtFamilies_data();
    void loadsQtFamilies();
    void iconTakesLargestOnWhite();
    void routesOtherFamilies_data();
    void routesOtherFamilies();
    void jpegDecodesOnlyWhenConverted();
    void refusesOrSurvivesHostileFiles_data();
    void refusesOrSurvivesHostileFiles();
    void encodesBaselineRgb_data();
    void encodesBaselineRgb();
    void qualityIsClampedAndMatters();
    void refusesToEncode_data();
    void refusesToEncode();
    void loadsOnManyThreadsAtOnce();

private:
    // Deleted with its contents along with this object. Nothing is removed between tests, so two
    // tests that need different contents must use different file names.
    QTemporaryDir m_dir;
};

namespace {

// Decoded pixels are compared with these exactly; where JPEG loss is expected, coloursNear() is
// used instead.
const QColor Red(255, 0, 0);
const QColor Blue(0, 0, 255);

// Smooth shades with some detail, so that most of a JPEG of it is scan data, not tables.
QImage photo()
{
    QImage image(160, 120, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        // Red climbs from 0 to 253 across and green from 0 to 238 down, while blue wraps at 256
        // and supplies the detail: at x = 20, y = 13 it is 260 % 256 = 4.
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 255 / 160, y * 2, (x * y) % 256));
    }
    return image;
}

// A 6 x 4 bitmap compressed with RLE8 (two runs a row), which Qt's writer never produces.
QByteArray rle8Bitmap()
{
    // In RLE8 a pair is a run length and a palette index; a length of zero turns the next byte
    // into a command, 0 for end of line and 1 for end of bitmap. The explicit sizes matter because
    // the data holds zero bytes, which would end a C string.
    QByteArray pixels;
    for (int row = 0; row < 4; ++row)
        pixels.append("\x03\x00\x03\x01\x00\x00", 6); // 3 x red, 3 x blue, end of line
    pixels.append("\x00\x01", 2); // end of bitmap
    const QByteArray palette("\x00\x00\xff\x00\xff\x00\x00\x00", 8); // BGRx: red, blue
    // 14 bytes of file header and 40 of info header, zero where nothing is put. With the 8-byte
    // palette the pixels start at 62, and their 4 * 6 + 2 = 26 bytes bring the file to 88.
    QByteArray bmp(54, '\0');
    auto put32 = [&bmp](int at, quint32 v) { qToLittleEndian(v, bmp.data() + at); };
    auto put16 = [&bmp](int at, quint16 v) { qToLittleEndian(v, bmp.data() + at); };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, quint32(54 + palette.size() + pixels.size()));
    put32(10, quint32(54 + palette.size()));
    put32(14, 40);
    put32(18, 6);
    // A positive height means rows stored bottom up; the four rows are alike, so the order does
    // not show.
    put32(22, 4);
    put16(26, 1);
    put16(28, 8);
    put32(30, 1); // BI_RLE8
    put32(34, quint32(pixels.size()));
    // Zero would stand for the full 256 palette entries of an 8-bit bitmap, or 1024 bytes, where
    // only 8 are present.
    put32(46, 2);
    return bmp + palette + pixels;
}

// One icon file holding every picture of the single-picture files given.
QByteArray mergeIcons(const QList<QByteArray> &icons)
{
    // The layout is a 6-byte header, a 16-byte directory entry for each picture, then the picture
    // data. The count is written as one byte with a zero after it, so at most 255 files fit.
    QByteArray header("\x00\x00\x01\x00", 4);
    header.append(char(icons.size())).append('\0');
    QByteArray entries, data;
    // With two icons the first picture lands at 6 + 16 * 2 = 38, and the second follows at 38 plus
    // the size of the first.
    quint32 offset = quint32(6 + 16 * icons.size());
    for (const QByteArray &icon : icons) {
        const quint32 size = qFromLittleEndian<quint32>(icon.constData() + 6 + 8);
        const quint32 from = qFromLittleEndian<quint32>(icon.constData() + 6 + 12);
        // The copied entry keeps its dimensions, depth and size; only the offset in its last four
        // bytes changes, because the data moves.
        QByteArray entry = icon.mid(6, 16);
        qToLittleEndian(offset, entry.data() + 12);
        entries += entry;
        data += icon.mid(from, size);
        offset += size;
    }
    return header + entries + data;
}

// The CRC that PNG stores after each chunk: reflected polynomial, all ones at the start, inverted
// at the end.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= uchar(c);
        // The subtraction gives all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The header states the given size over the pixel data of a 6 x 4 picture. Signature, chunk length
// and chunk type take 16 bytes, so width is at 16 and height at 20. The checksum at 29 has to be
// made again, or a reader could refuse the file for that before it weighs the size.
QByteArray pngClaiming(int width, int height)
{
    QByteArray png = encodedPicture(redBlueHalves({ 6, 4 }), "PNG");
    qToBigEndian(quint32(width), png.data() + 16);
    qToBigEndian(quint32(height), png.data() + 20);
    qToBigEndian(crc32(png.mid(12, 17)), png.data() + 29); // IHDR type and data
    return png;
}

// Width and height are signed little-endian fields at 18 and 22. BMP has no checksum, so nothing
// else has to change.
QByteArray bmpClaiming(int width, int height)
{
    QByteArray bmp = encodedPicture(redBlueHalves({ 6, 4 }), "BMP");
    qToLittleEndian(qint32(width), bmp.data() + 18);
    qToLittleEndian(qint32(height), bmp.data() + 22);
    return bmp;
}

// Height comes before width in a frame header: after two marker bytes, two of length and one of
// precision they lie at 5 and 7. Both are 16 bits wide, so a side above 65535 would wrap.
QByteArray jpegClaiming(int width, int height)
{
    QByteArray jpeg = encodeJpeg(redBlueHalves({ 16, 16 }), 90);
    // 0xC0 is the baseline frame header, and the offsets below count from its marker. Position 0
    // cannot be right, since the file's start marker stands there.
    const qsizetype frame = jpegSegment(jpeg, 0xC0);
    Q_ASSERT(frame > 0);
    qToBigEndian(quint16(height), jpeg.data() + frame + 5);
    qToBigEndian(quint16(width), jpeg.data() + frame + 7);
    return jpeg;
}

// Error texts show the path with native separators, so the expected prefix has to convert it too.
QString cannotReadPrefix(const QString &path)
{
    return QStringLiteral("Cannot read %1: ").arg(QDir::toNativeSeparators(path));
}

} // namespace

void TestPicture::loadsQtFamilies_data()
{
    QTest::addColumn<QString>("fileName");
    // The fixture is written by Qt in this format, or is these bytes as they stand, or is
    // made by gm with these arguments.
    QTest::addColumn<QByteArray>("qtFormat");
    // Each row fills exactly one of the three sources and leaves the other two empty.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("gm");
    QTest::addColumn<int>("kind");
    // Expected at pixel (1, 1), and the right colour at (4, 2).
    QTest::addColumn<QColor>("left");
    QTest::addColumn<QColor>("right");

    const int raster = int(PictureKind::Raster);
    QTest::newRow("bmp") << "a.bmp" << QByteArray("BMP") << QByteArray() << QStringList() << raster
                         << Red << Blue;
    QTest::newRow("dib") << "a.dib" << QByteArray("BMP") << QByteArray() << QStringList() << raster
                         << Red << Blue;
    QTest::newRow("rle") << "a.rle" << QByteArray() << rle8Bitmap() << QStringList() << raster
                         << Red << Blue;
    QTest::newRow("png") << "a.png" << QByteArray("PNG") << QByteArray() << QStringList() << raster
                         << Red << Blue;
    QTest::newRow("extension in capitals")
        << "A.PNG" << QByteArray("PNG") << QByteArray() << QStringList() << raster << Red << Blue;
    // The test swaps %in and %out for the paths of a PNG source and of the fixture. Here the
    // ending .gif tells gm the format; a prefix such as TIFF: further down sets it whatever the
    // ending.
    const QStringList gmConvert { "convert", "%in", "%out" };
    QTest::newRow("gif") << "a.gif" << QByteArray() << QByteArray() << gmConvert << raster << Red
                         << Blue;
    QTest::newRow("ppm") << "a.ppm" << QByteArray("PPM") << QByteArray() << QStringList() << raster
                         << Red << Blue;
    // The grey and one-bit writers convert first; the loader must give that conversion back.
    const QImage grey = redBlueHalves({ 6, 4 }).convertToFormat(QImage::Format_Grayscale8);
    // The one-bit conversion may dither, so neighbouring pixels can differ; the expected colours
    // are read at the very points that the test samples.
    const QImage mono = redBlueHalves({ 6, 4 }).convertToFormat(QImage::Format_Mono);
    QTest::newRow("pgm") << "a.pgm" << QByteArray("PGM") << QByteArray() << QStringList() << raster
                         << grey.pixelColor(1, 1) << grey.pixelColor(4, 2);
    QTest::newRow("pbm") << "a.pbm" << QByteArray("PBM") << QByteArray() << QStringList() << raster
                         << mono.pixelColor(1, 1) << mono.pixelColor(4, 2);
    QTest::newRow("tif") << "a.tif" << QByteArray("TIFF") << QByteArray() << QStringList() << raster
                         << Red << Blue;
    QTest::newRow("tiff") << "a.tiff" << QByteArray("TIFF") << QByteArray() << QStringList()
                          << raster << Red << Blue;
    QTest::newRow("fax that is a TIFF")
        << "a.fax" << QByteArray("TIFF") << QByteArray() << QStringList() << raster << Red << Blue;
    // gm's two-colour reduction keeps the lighter red as white.
    QTest::newRow("fax that is a Group 3 TIFF")
        << "g3.fax" << QByteArray() << QByteArray()
        << QStringList { "convert", "%in", "-monochrome", "-compress", "Group3", "TIFF:%out" }
        << raster << QColor(Qt::white) << QColor(Qt::black);
    QTest::newRow("ico") << "a.ico" << QByteArray("ICO") << QByteArray() << QStringList()
                         << int(PictureKind::Icon) << Red << Blue;
}

void TestPicture::loadsQtFamilies()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, qtFormat);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, gm);
    QFETCH(int, kind);
    QFETCH(QColor, left);
    QFETCH(QColor, right);

    const QString path = m_dir.filePath(fileName);
    const QImage source = redBlueHalves({ 6, 4 });
    // Ready bytes come first, then a Qt format; gm is left for rows where both are empty.
    if (!bytes.isEmpty()) {
        QVERIFY(writeFileBytes(path, bytes));
    } else if (!qtFormat.isEmpty()) {
        QVERIFY(writeFileBytes(path, encodedPicture(source, qtFormat.constData())));
    } else {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("gm"));
        // Skips this row alone; rows that need no gm still run.
        if (program.isEmpty())
            QSKIP("GraphicsMagick's gm is not installed");
        // Keeping the whole fixture name, as in a.gif.png, stops the source from replacing a.png
        // of another row.
        const QString png = m_dir.filePath(fileName + QStringLiteral(".png"));
        QVERIFY(source.save(png));
        for (QString &argument : gm)
            argument.replace(QLatin1String("%in"), png).replace(QLatin1String("%out"), path);
        // execute() gives a negative code when the program cannot start or crashes, so comparing
        // with 0 covers that as well as gm's own errors.
        QCOMPARE(QProcess::execute(program, gm), 0);
    }

    const Picture picture = Picture::load(path);
    QCOMPARE(int(picture.kind()), kind);
    QCOMPARE(QSize(picture.width(), picture.height()), source.size());
    QCOMPARE(readPictureSize(path), source.size());
    const QImage image = picture.toImage();
    QCOMPARE(image.size(), source.size());
    // Column 1 lies inside the red half and column 4 inside the blue one, neither touching the
    // border between columns 2 and 3.
    QCOMPARE(image.pixelColor(1, 1), left);
    QCOMPARE(image.pixelColor(4, 2), right);
    // An icon must come out flattened, with no alpha channel; the format of the other rows is left
    // open.
    if (picture.kind() == PictureKind::Icon)
        QCOMPARE(image.format(), QImage::Format_RGB888);
}

// The small picture stands first and is solid red, so taking the first entry would show in both
// size and colour. In the large one columns 0 to 15 stay transparent and 16 to 31 are blue: (4, 4)
// has to turn white and (24, 4) has to stay blue.
void TestPicture::iconTakesLargestOnWhite()
{
    QImage small(16, 16, QImage::Format_ARGB32);
    small.fill(Red);
    QImage large(32, 32, QImage::Format_ARGB32);
    large.fill(Qt::transparent);
    for (int y = 0; y < 32; ++y) {
        for (int x = 16; x < 32; ++x)
            large.setPixelColor(x, y, Blue);
    }
    const QString path = m_dir.filePath(QStringLiteral("two sizes.ico"));
    QVERIFY(writeFileBytes(
        path, mergeIcons({ encodedPicture(small, "ICO"), encodedPicture(large, "ICO") })));

    const Picture picture = Picture::load(path);
    QCOMPARE(picture.kind(), PictureKind::Icon);
    QCOMPARE(QSize(picture.width(), picture.height()), QSize(32, 32));
    QCOMPARE(readPictureSize(path), QSize(32, 32));
    const QImage image = picture.toImage();
    QCOMPARE(image.format(), QImage::Format_RGB888);
    QCOMPARE(image.pixelColor(4, 4), QColor(Qt::white));
    QCOMPARE(image.pixelColor(24, 4), Blue);
}

void TestPicture::routesOtherFamilies_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes"); // the fixture, or empty: made by gm with these
    QTest::addColumn<QStringList>("gm");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QSize>("size"); // invalid: whatever the decoder makes of it

    QTest::newRow("targa") << "a.tga" << QByteArray()
                           << QStringList { "convert", "%in", "TGA:%out" }
                           << int(PictureKind::Raster) << QSize(6, 4);
    // A raw fax stream has no header to state its size, so the row leaves the figure open with
    // QSize().
    QTest::newRow("fax without TIFF header")
        << "raw.fax" << QByteArray() << QStringList { "convert", "%in", "-monochrome", "FAX:%out" }
        << int(PictureKind::Raster) << QSize();
    QTest::newRow("windows metafile") << "a.wmf" << windowsMetafile(20, 20) << QStringList()
                                      << int(PictureKind::Metafile) << QSize(40, 20);
}

void TestPicture::routesOtherFamilies()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, gm);
    QFETCH(int, kind);
    QFETCH(QSize, size);

    const QString path = m_dir.filePath(fileName);
    if (!bytes.isEmpty()) {
        QVERIFY(writeFileBytes(path, bytes));
    } else {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("gm"));
        if (program.isEmpty())
            QSKIP("GraphicsMagick's gm is not installed");
        const QString png = m_dir.filePath(fileName + QStringLiteral(".png"));
        QVERIFY(redBlueHalves({ 6, 4 }).save(png));
        for (QString &argument : gm)
            argument.replace(QLatin1String("%in"), png).replace(QLatin1String("%out"), path);
        QCOMPARE(QProcess::execute(program, gm), 0);
    }

    const Picture picture = Picture::load(path);
    QCOMPARE(int(picture.kind()), kind);
    const QSize loaded(picture.width(), picture.height());
    // QSize() is (-1, -1) and not valid, which skips this comparison; the picture must still be
    // non-empty and both ways of measuring must agree.
    if (size.isValid())
        QCOMPARE(loaded, size);
    QVERIFY(!loaded.isEmpty());
    QCOMPARE(readPictureSize(path), loaded);
    const QImage image = picture.toImage();
    QCOMPARE(image.size(), loaded);
    // Raster rows stop at the size. For the metafile a point in the left half of the 40 x 20
    // picture is checked too.
    if (picture.kind() == PictureKind::Metafile) {
        QCOMPARE(image.format(), QImage::Format_RGB888);
        QCOMPARE(image.pixelColor(5, 10), Red);
    }
}

void TestPicture::jpegDecodesOnlyWhenConverted()
{
    const QString good = m_dir.filePath(QStringLiteral("good.jpg"));
    QVERIFY(writeFileBytes(good, encodeJpeg(redBlueHalves({ 401, 300 }), 90)));
    Picture picture = Picture::load(good);
    QCOMPARE(picture.kind(), PictureKind::Jpeg);
    // The scale affects the conversion only: width() and height() keep the full size. Results
    // round up, 401 / 8 = 50.1 to 51 and 300 / 8 = 37.5 to 38.
    picture.setJpegScale(8);
    QCOMPARE(QSize(picture.width(), picture.height()), QSize(401, 300));
    QCOMPARE(picture.toImage().size(), QSize(51, 38));

    // Loading reads the header only, so a file that breaks in its second scan loads; the
    // error comes with the conversion.
    const QString broken = m_dir.filePath(QStringLiteral("broken.jpg"));
    QVERIFY(writeFileBytes(broken, jpegBrokenAfterHeader(redBlueHalves({ 64, 64 }))));
    const Picture late = Picture::load(broken);
    QCOMPARE(QSize(late.width(), late.height()), QSize(64, 64));
    // Only a UserError passes: a normal return reaches QFAIL, and an exception of another type is
    // not caught here.
    try {
        late.toImage();
        QFAIL("an impossible scan decoded");
    } catch (const UserError &error) {
        QVERIFY2(error.text().startsWith(cannotReadPrefix(broken)), qPrintable(error.text()));
    }
}

void TestPicture::refusesOrSurvivesHostileFiles_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason"); // empty: loads and decodes at this size
    QTest::addColumn<QSize>("size");

    const QByteArray jpeg = encodeJpeg(photo(), 90);
    const QByteArray progressive = writeJpegFixture(photo(), JpegColour::YCbCr, true);
    const QByteArray png = encodedPicture(redBlueHalves({ 6, 4 }), "PNG");
    // Forty bytes from the middle on are overwritten, behind the header, so the size can still be
    // read and only scan data suffers.
    QByteArray scrambled = jpeg;
    for (qsizetype i = scrambled.size() / 2; i < scrambled.size() / 2 + 40; ++i)
        scrambled[i] = char(0xA5 ^ i);
    // Stands in refused rows, where the test does not look at the size.
    const QSize none;

    QTest::newRow("missing file") << "gone.jpg" << false << QByteArray() << "file not found"
                                  << none;
    // The file is created but holds nothing, unlike the row above, which writes no file at all.
    QTest::newRow("zero bytes jpg")
        << "empty.jpg" << true << QByteArray("") << "the file is empty" << none;
    QTest::newRow("zero bytes png")
        << "empty.png" << true << QByteArray("") << "the file is empty" << none;
    // In this row and the next three a complete PNG is refused because of its name: the extension
    // picks the format and the content does not override it.
    QTest::newRow("unregistered extension")
        << "notes.xyz" << true << png
        << "no picture format is registered for the extension \".xyz\"" << none;
    QTest::newRow("no extension") << "README" << true << png << "without an extension" << none;
    QTest::newRow("png named jpg") << "photo.jpg" << true << png << "Not a JPEG file" << none;
    QTest::newRow("png named bmp") << "photo.bmp" << true << png << "not a BMP picture" << none;
    QTest::newRow("jpeg cut inside its header")
        << "cut.jpg" << true << jpeg.left(40) << "JPEG datastream contains no image" << none;
    // That is 4,225,000,000 pixels, more than a signed 32-bit integer holds, so an int product of
    // the sides would overflow.
    QTest::newRow("jpeg claims 65000 x 65000")
        << "huge.jpg" << true << jpegClaiming(65000, 65000) << "picture too large" << none;
    // Qt's own check stops bitmaps over 16384 x 16384; this one is under it and over ours.
    QTest::newRow("bmp claims 15000 x 15000")
        << "huge.bmp" << true << bmpClaiming(15000, 15000) << "picture too large" << none;
    QTest::newRow("png claims 20000 x 20000")
        << "huge.png" << true << pngClaiming(20000, 20000) << "picture too large" << none;
    // Missing scan data is no reason to refuse: the picture must decode at its full size.
    QTest::newRow("jpeg cut in half")
        << "half.jpg" << true << jpeg.left(jpeg.size() / 2) << "" << QSize(160, 120);
    QTest::newRow("progressive jpeg cut in half")
        << "half progressive.jpg" << true << progressive.left(progressive.size() / 2) << ""
        << QSize(160, 120);
    // Metadata beyond the first part of the file that the size reader looks at.
    QByteArray metadata = jpeg.left(2);
    // The two-byte start marker already stands in front, as it must. Each segment is FF E1, the
    // length 0xFDE8 = 65000, which counts its own two bytes, and 64998 bytes of filler: 65002 in
    // all, or 325010 for five.
    for (int i = 0; i < 5; ++i)
        metadata += QByteArray("\xff\xe1\xfd\xe8", 4) + QByteArray(65000 - 2, 'm');
    metadata += jpeg.mid(2);
    QTest::newRow("jpeg with 325 KB of metadata")
        << "metadata.jpg" << true << metadata << "" << QSize(160, 120);
    QTest::newRow("jpeg with scrambled data")
        << "scrambled.jpg" << true << scrambled << "" << QSize(160, 120);
    // In contrast to the cut JPEGs, half a PNG is an error and not a partly filled picture.
    QTest::newRow("png cut in half")
        << "half.png" << true << png.left(png.size() / 2) << "not a PNG picture" << none;
}

void TestPicture::refusesOrSurvivesHostileFiles()
{
    QFETCH(QString, fileName);
    QFETCH(bool, exists);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QFETCH(QSize, size);

    const QString path = m_dir.filePath(QStringLiteral("hostile/") + fileName);
    // mkpath() also succeeds when the folder exists, as it does from the second row on.
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("hostile")));
    if (exists)
        QVERIFY(writeFileBytes(path, bytes));

    if (reason.isEmpty()) {
        Picture picture = Picture::load(path);
        QCOMPARE(QSize(picture.width(), picture.height()), size);
        QCOMPARE(readPictureSize(path), size);
        QCOMPARE(picture.toImage().size(), size);
        // Every row that reaches this point is a JPEG, so the scale applies. The same Picture is
        // converted a second time, now at an eighth.
        picture.setJpegScale(8);
        QVERIFY(!picture.toImage().isNull());
        return;
    }
    // By default a failing QFAIL or QVERIFY2 returns from the lambda alone, so the second attempt
    // still runs after the first has failed; the failure stays recorded.
    const auto verifyRefused = [&](auto &&attempt) {
        try {
            attempt();
            QFAIL("a hostile file was accepted");
        } catch (const UserError &error) {
            QVERIFY2(error.text().startsWith(cannotReadPrefix(path)), qPrintable(error.text()));
            QVERIFY2(error.text().contains(reason), qPrintable(error.text()));
        }
    };
    // Chained because load() can accept a file whose fault shows only on conversion; a refusal
    // from either step will do.
    verifyRefused([&] { Picture::load(path).toImage(); });
    verifyRefused([&] { readPictureSize(path); });
}

void TestPicture::encodesBaselineRgb_data()
{
    QTest::addColumn<QImage>("source");
    QTest::addColumn<QColor>("expected"); // at (2, 2)

    // Neither 13 nor 7 is a multiple of 8, so the encoder has to deal with partly filled blocks at
    // the right and bottom edges.
    QImage rgb888(13, 7, QImage::Format_RGB888);
    rgb888.fill(QColor(30, 160, 220));
    // Qt::transparent is black with zero alpha: merely dropping the alpha would give black, not
    // the expected white.
    QImage transparent(13, 7, QImage::Format_ARGB32);
    transparent.fill(Qt::transparent);
    // Alpha 128 of 255 over white leaves red at 255 and brings green and blue to 255 - 128 = 127.
    QImage halfRed(13, 7, QImage::Format_ARGB32_Premultiplied);
    halfRed.fill(QColor(255, 0, 0, 128));
    QImage grey(13, 7, QImage::Format_Grayscale8);
    grey.fill(QColor(90, 90, 90));
    QImage indexed(13, 7, QImage::Format_Indexed8);
    indexed.setColorTable({ qRgb(250, 200, 0) });
    // Writes the palette index, not a colour, so each pixel reads as entry 0. In the one-bit image
    // below index 0 is black.
    indexed.fill(0);
    QImage mono(13, 7, QImage::Format_Mono);
    mono.fill(0);

    QTest::newRow("RGB888, odd sides") << rgb888 << QColor(30, 160, 220);
    QTest::newRow("transparent becomes white") << transparent << QColor(Qt::white);
    QTest::newRow("half transparent on white") << halfRed << QColor(255, 127, 127);
    QTest::newRow("grey still three components") << grey << QColor(90, 90, 90);
    QTest::newRow("indexed") << indexed << QColor(250, 200, 0);
    QTest::newRow("one bit") << mono << QColor(Qt::black);
}

void TestPicture::encodesBaselineRgb()
{
    QFETCH(QImage, source);
    QFETCH(QColor, expected);

    const QByteArray jpeg = encodeJpeg(source, 95);
    // 0xC0 marks a baseline frame, 0xC1 an extended sequential one and 0xC2 a progressive one.
    const QList<int> markers = jpegMarkersBeforeScan(jpeg);
    QVERIFY2(markers.contains(0xC0), "no baseline frame header");
    QVERIFY(!markers.contains(0xC1));
    QVERIFY(!markers.contains(0xC2));
    // No file x.jpg is written; the bytes are passed in beside the name.
    const JpegHeader header = readJpegHeader(QStringLiteral("x.jpg"), jpeg);
    QCOMPARE(header.components, 3);
    QCOMPARE(header.size, source.size());
    // JPEG loses a little even at quality 95, hence the tolerance of 6 below. The last argument,
    // 1, decodes at full size.
    const QColor actual = decodeJpeg(QStringLiteral("x.jpg"), jpeg, 1).pixelColor(2, 2);
    QVERIFY2(coloursNear(actual, expected, 6), qPrintable("got " + describeColour(actual)));
}

void TestPicture::qualityIsClampedAndMatters()
{
    QImage noise(120, 90, QImage::Format_RGB888);
    // A fixed seed gives the same noise in each run. The top byte is taken because the low bits of
    // such a generator, working modulo 2^32, repeat after short periods.
    quint32 seed = 12345;
    for (int y = 0; y < noise.height(); ++y) {
        uchar *row = noise.scanLine(y);
        for (int x = 0; x < noise.width() * 3; ++x) {
            seed = seed * 1664525u + 1013904223u;
            row[x] = uchar(seed >> 24);
        }
    }
    // Noise is hard to compress, so quality shows strongly in the byte count; a smooth picture
    // might not reach the factor of two.
    const QByteArray low = encodeJpeg(noise, 10);
    const QByteArray high = encodeJpeg(noise, 100);
    QVERIFY2(high.size() > 2 * low.size(),
        qPrintable(QStringLiteral("%1 vs %2 bytes").arg(high.size()).arg(low.size())));
    // Values out of range must give the very bytes of the nearest limit: 0 and -5 act as 1, and
    // 250 acts as 100.
    QCOMPARE(encodeJpeg(noise, 0), encodeJpeg(noise, 1));
    QCOMPARE(encodeJpeg(noise, -5), encodeJpeg(noise, 1));
    QCOMPARE(encodeJpeg(noise, 250), high);
}

void TestPicture::refusesToEncode_data()
{
    QTest::addColumn<QImage>("source");
    QTest::addColumn<QString>("reason");

    QTest::newRow("empty picture") << QImage() << "empty";
    // 70000 is over the limit of 65500, which the message has to name.
    QTest::newRow("wider than JPEG can hold") << QImage(70000, 2, QImage::Format_RGB888) << "65500";
}

void TestPicture::refusesToEncode()
{
    QFETCH(QImage, source);
    QFETCH(QString, reason);

    try {
        encodeJpeg(source, 90);
        QFAIL("encoded a picture that JPEG cannot hold");
    } catch (const UserError &error) {
        // Encoding involves no path, so the prefix is not the one from cannotReadPrefix().
        QVERIFY2(error.text().startsWith(QStringLiteral("Cannot write JPEG data: ")),
            qPrintable(error.text()));
        QVERIFY2(error.text().contains(reason), qPrintable(error.text()));
    }
}

void TestPicture::loadsOnManyThreadsAtOnce()
{
    // Thumbnails are decoded ahead on worker threads: any state shared between calls would
    // show as a wrong picture or a crash here.
    const QStringList paths = { m_dir.filePath(QStringLiteral("t1.jpg")),
        m_dir.filePath(QStringLiteral("t2.jpg")), m_dir.filePath(QStringLiteral("t3.png")) };
    // The three files differ in kind, a progressive YCbCr JPEG, a CMYK JPEG and a PNG, so unlike
    // decoders run side by side.
    QVERIFY(writeFileBytes(
        paths[0], writeJpegFixture(redBlueHalves({ 300, 200 }), JpegColour::YCbCr, true)));
    QVERIFY(writeFileBytes(
        paths[1], writeJpegFixture(redBlueHalves({ 200, 300 }), JpegColour::CmykAdobe)));
    QVERIFY(writeFileBytes(paths[2], encodedPicture(redBlueHalves({ 120, 80 }), "PNG")));
    // The reference results are made on this thread before the workers start, which then only
    // compare against them.
    QList<QImage> expected;
    QList<QByteArray> expectedJpeg;
    for (const QString &path : paths) {
        Picture picture = Picture::load(path);
        picture.setJpegScale(2);
        expected << picture.toImage();
        expectedJpeg << encodeJpeg(expected.last(), 80);
    }

    // A worker reports through the return value, true only if image, encoded bytes and size all
    // match. The scale of 2 leaves width() and height() alone, so they can be compared with
    // readPictureSize().
    const ThreadedCheck found = checkOnThreads(int(paths.size()), 10, [&](int i) {
        Picture picture = Picture::load(paths[i]);
        picture.setJpegScale(2);
        const QImage image = picture.toImage();
        return image == expected[i] && encodeJpeg(image, 80) == expectedJpeg[i]
            && readPictureSize(paths[i]) == QSize(picture.width(), picture.height());
    });
    QCOMPARE(found.errors, 0);
    QCOMPARE(found.mismatches, 0);
}

QTEST_MAIN(TestPicture)
#include "tst_picture.moc"
