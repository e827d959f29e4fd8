/*
 * Checks what prepareCell() makes of one listed picture: the thumbnail, the bytes of the copy, the
 * pop-up's size, the errors it stores and the file's identity. The fixture first writes eight
 * oriented JPEGs into a temporary folder that the tests share. A data function then supplies rows
 * of file names or raw bytes, and its test writes the bytes where needed, fills a CellJob, calls
 * prepareCell() and inspects the returned CellWork. Failures are expected as stored exceptions or
 * flags in that result, so a test reads them from there instead of catching them around the call.
 */
#include "engine/cellwork.h"
#include "picture/contenthash.h"
#include "picture/picture.h"
#include "picture/tests/hostilefixtures.h"
#include "platform/usererror.h"
#include "testsupport/filebytes.h"
#include "testsupport/orientedpictures.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

namespace {

// JPEG coding of the pure quarter colours, then scaling, leaves this much.
constexpr int Tolerance = 48;

// Gives a null image when the bytes do not decode, which then fails the caller's size check.
// QImageReader applies no EXIF orientation unless asked, so the pixels are judged as the copy
// stores them.
QImage decoded(const QByteArray &jpeg)
{
    QBuffer buffer;
    buffer.setData(jpeg);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer, "jpeg").read();
}

} // namespace

// Qt Test runs each test once for every row its _data function adds. QFETCH finds a column by its
// name and type, so a column changed in one must be changed in the other too.
class TestCellWork : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void orientedPicture_data();
    void orientedPicture();
    void undecodablePictureHasNoSize_data();
    void undecodablePictureHasNoSize();
    void failureAfterHeader_data();
    void failureAfterHeader();
    void damagedPictureIsPlaced_data();
    void damagedPictureIsPlaced();
    void identityForManifest_data();
    void identityForManifest();

private:
    // Lives as long as the test object, so files stay from one row to the next; a row that uses
    // the same name writes over the earlier file.
    QTemporaryDir m_dir;
};

// Qt Test calls this before the first test, and a failure here skips the others. The tests rely on
// value1.jpg to value8.jpg and on the copies folder being there.
void TestCellWork::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir(m_dir.path()).mkdir("copies"));
    for (int value = 1; value <= 8; ++value)
        QVERIFY(writeFileBytes(
            m_dir.filePath(QStringLiteral("value%1.jpg").arg(value)), orientedJpeg(value)));
}

void TestCellWork::orientedPicture_data()
{
    QTest::addColumn<QString>("listed");
    QTest::addColumn<QString>("defaultImage");
    QTest::addColumn<bool>("keepOrientation");
    QTest::addColumn<int>("shown"); // the stored picture the cell shows kept as it is; 1: upright

    // Two rows for each EXIF value. For value 6 the first expects picture 1, because the turn is
    // applied; the second expects picture 6, the pixels as they lie in the file.
    for (int value = 1; value <= 8; ++value) {
        const QString name = QStringLiteral("value%1.jpg").arg(value);
        QTest::addRow("value %d", value) << name << QString() << false << 1;
        QTest::addRow("value %d kept as stored", value) << name << QString() << true << value;
    }
    // Nothing may write missing.jpg into the shared folder: these rows need the listed file to be
    // absent so that the default image is used, turned by the same rule as a listed one.
    QTest::newRow("default image, value 6") << "missing.jpg"
                                            << "value6.jpg" << false << 1;
    QTest::newRow("default image, value 6, kept as stored") << "missing.jpg"
                                                            << "value6.jpg" << true << 6;
}

// Prepares the same job up to three times, each time with more options set, so the thumbnail must
// come out the same whether or not a copy, full-size or reduced, is made beside it.
void TestCellWork::orientedPicture()
{
    QFETCH(QString, listed);
    QFETCH(QString, defaultImage);
    QFETCH(bool, keepOrientation);
    QFETCH(int, shown);
    const QSize size = storedPicture(shown).size();
    const Quarters colours = storedQuarters(shown);
    // The size is compared first, so the colours are sampled only from an image of the expected
    // shape. A failed check returns from the lambda alone: the row counts as failed, but the
    // checks after the call still run.
    const auto verifyPicture = [&](const QImage &image, QSize expected) {
        QCOMPARE(image.size(), expected);
        QVERIFY2(quartersNear(quartersOf(image), colours, Tolerance),
            qPrintable(describeQuarters(quartersOf(image))));
    };

    CellJob job;
    job.path = m_dir.filePath(listed);
    // The pictures have a long side of 96, so a limit of 48 gives exactly half and the copy size
    // of 24 further down exactly a quarter, with no rounding to allow for.
    job.maximumSide = 48;
    job.defaultImagePath = defaultImage.isEmpty() ? QString() : m_dir.filePath(defaultImage);
    job.orientation = keepOrientation ? Orientation::AsStored : Orientation::Upright;

    // Thumbnail and the pop-up's size.
    const CellWork plain = prepareCell(job);
    QVERIFY(!plain.thumbnail.error && !plain.sizeError);
    verifyPicture(plain.thumbnail.image, size / 2);
    QCOMPARE(plain.pictureSize, size);
    if (!defaultImage.isEmpty())
        return; // a listed picture that does not load has no copy

    // Copies: the thumbnail and the copy come from one decode.
    job.options.copyFiles = true;
    job.options.destinationFolder = m_dir.filePath("copies/");
    const CellWork copied = prepareCell(job);
    QVERIFY(!copied.thumbnail.error && !copied.copyError);
    verifyPicture(copied.thumbnail.image, size / 2);
    QCOMPARE(copied.copySize, size);
    verifyPicture(decoded(copied.copyJpeg), size);

    job.options.resizeCopies = true;
    job.options.copySize = 24; // the JPEG is decoded at 1/2, 1/4 from its stored sides
    // The copy is now smaller than the thumbnail, 24 against 48. A decode sized for the copy alone
    // would leave too few pixels for the thumbnail, which must still be half the picture's size.
    const CellWork reduced = prepareCell(job);
    QVERIFY(!reduced.thumbnail.error && !reduced.copyError);
    verifyPicture(reduced.thumbnail.image, size / 2);
    QCOMPARE(reduced.copySize, size / 4);
    verifyPicture(decoded(reduced.copyJpeg), size / 4);
}

void TestCellWork::undecodablePictureHasNoSize_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("defaultImage");
    QTest::addColumn<QString>("reason"); // empty: the default image's size is the pop-up's

    // Format 5 with its image attributes, 320 x 160, but no composite picture at all.
    QByteArray attributes = le32(46) + le32(320) + le32(160);
    // The signature is padded with zeros to 32 bytes, and the version and a single block follow.
    QByteArray paintShop = QByteArray("Paint Shop Pro Image File\n\x1a").leftJustified(32, '\0');
    // The explicit length 4 keeps the zero byte that ends the block mark; without it the literal
    // would stop after three characters. The 12 attribute bytes are padded to the 46 that the
    // length fields give, and the file ends there, 92 bytes in all.
    paintShop += le16(5) + le16(0) + QByteArray("~BK\0", 4) + le16(0) + le32(46)
        + attributes.leftJustified(46, '\0');
    QTest::newRow("paint shop pro without a merged picture")
        << paintShop << "a.psp" << QString() << "unsupported Paint Shop Pro file";
    // The same bytes with a default image at hand: the error goes away and the size is that of
    // value1.jpg.
    QTest::newRow("paint shop pro, default image stands in") << paintShop << "a.psp"
                                                             << "value1.jpg" << QString();
    QTest::newRow("photoshop header without pixels")
        << photoshopWithoutPixels() << "a.psd" << QString() << "truncated";
    const QByteArray brokenScan = jpegBrokenAfterHeader(storedPicture(1));
    QTest::newRow("jpeg whose scans do not decode")
        << brokenScan << "broken.jpg" << QString() << "Cannot read";
}

// A header that reads is not enough for a pop-up size: the link would lead to a file that
// cannot be shown, so the build must end unless a fixed size is given.
void TestCellWork::undecodablePictureHasNoSize()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, fileName);
    QFETCH(QString, defaultImage);
    QFETCH(QString, reason);
    // A fixture that could not be built would leave an empty file, which fails to load for a
    // reason other than the one the row is about.
    QVERIFY(!bytes.isEmpty());
    QVERIFY(writeFileBytes(m_dir.filePath(fileName), bytes));

    CellJob job;
    job.path = m_dir.filePath(fileName);
    job.maximumSide = 48;
    job.defaultImagePath = defaultImage.isEmpty() ? QString() : m_dir.filePath(defaultImage);
    job.options.fullSizePopup = true;
    const CellWork work = prepareCell(job);
    // An empty reason marks the rows where the default image supplies the size, so there is no
    // exception to look into.
    if (reason.isEmpty()) {
        QVERIFY(!work.sizeError);
        QCOMPARE(work.pictureSize, storedPicture(1).size());
        return;
    }
    // Has to come before the rethrow: std::rethrow_exception must not be given a null pointer.
    QVERIFY(work.sizeError);
    try {
        // This call never returns normally, so no check for a missing exception is needed after
        // it. An exception of another type is not caught here and fails the test.
        std::rethrow_exception(work.sizeError);
    } catch (const UserError &error) {
        QVERIFY2(error.text().contains(reason), qPrintable(error.text()));
    }
}

// Six rows for each of four kinds of damage. A default image is shown wherever there is one, under
// either setting; without one the setting decides between a placeholder and nothing. The build
// ends when nothing can be shown, or when copies are wanted under the DefaultImage setting; under
// Placeholder a missing copy does not end it.
void TestCellWork::failureAfterHeader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("unreadable"); // an UnreadablePictures
    QTest::addColumn<bool>("withDefault");
    QTest::addColumn<bool>("copies");
    QTest::addColumn<QString>("shown"); // "default", "placeholder" or "none"
    QTest::addColumn<bool>("ends"); // a size or copy error that ends the build

    const QImage picture = storedPicture(1);
    const QList<std::pair<const char *, QByteArray>> forms {
        { "scan parameters", jpegBrokenAfterHeader(picture) },
        { "second frame header", jpegWithSecondFrameHeader(picture) },
        { "cmyk, damaged scan", cmykJpegWithDamagedScan(picture) },
        { "over the working memory", hugeProgressiveJpeg(true) },
    };
    // The column holds a plain int, which the test turns back into the enum.
    const int DefaultImage = int(UnreadablePictures::DefaultImage);
    const int Placeholder = int(UnreadablePictures::Placeholder);
    for (const auto &[form, bytes] : forms) {
        QTest::addRow("%s: default image", form)
            << bytes << DefaultImage << true << false << "default" << false;
        QTest::addRow("%s: no default image", form)
            << bytes << DefaultImage << false << false << "none" << true;
        // As for a file whose header does not read: the copy cannot be made.
        QTest::addRow("%s: default image, copies", form)
            << bytes << DefaultImage << true << true << "default" << true;
        QTest::addRow("%s: placeholder", form)
            << bytes << Placeholder << false << false << "placeholder" << false;
        QTest::addRow("%s: placeholder, copies", form)
            << bytes << Placeholder << false << true << "placeholder" << false;
        QTest::addRow("%s: placeholders, default image, copies", form)
            << bytes << Placeholder << true << true << "default" << false;
    }
}

// A header that reads and data that does not decode: what stands in is what stands in for a
// file whose header fails.
void TestCellWork::failureAfterHeader()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, unreadable);
    QFETCH(bool, withDefault);
    QFETCH(bool, copies);
    QFETCH(QString, shown);
    QFETCH(bool, ends);
    QVERIFY(!bytes.isEmpty());
    const QString path = m_dir.filePath("after-header.jpg");
    QVERIFY(writeFileBytes(path, bytes));
    // The result is dropped because only an exception matters here: it would fail the row, which
    // then cannot pass on a header failure in place of the later one.
    Picture::load(path); // the header reads

    CellJob job;
    job.path = path;
    job.maximumSide = 48;
    job.defaultImagePath = withDefault ? m_dir.filePath("value1.jpg") : QString();
    job.unreadable = UnreadablePictures(unreadable);
    job.options.copyFiles = copies;
    job.options.destinationFolder = m_dir.filePath("copies/");
    const CellWork work = prepareCell(job);

    // Set in every row, even where a default image or a placeholder is shown, so the caller can
    // still tell that the listed file failed.
    QVERIFY(work.readError);
    // Only the start is compared, since the text after the path depends on the kind of damage.
    QVERIFY2(work.thumbnail.loadProblem.startsWith(
                 "File loading problem: " + path + ", Cannot read " + path + ": "),
        qPrintable(work.thumbnail.loadProblem));
    QCOMPARE(work.placeholder, shown == "placeholder");
    const QImage &image = work.thumbnail.image;
    if (shown == "default") {
        QCOMPARE(work.thumbnail.usedPath, job.defaultImagePath);
        QCOMPARE(image.size(), storedPicture(1).size() / 2);
    } else if (shown == "placeholder") {
        QCOMPARE(work.thumbnail.usedPath, path);
        // A placeholder is a square with sides of maximumSide; it does not take the shape of the
        // picture it replaces.
        QCOMPARE(image.size(), QSize(48, 48));
        QCOMPARE(image.pixelColor(24, 24), QColor(96, 96, 96)); // on the cross
        QCOMPARE(image.pixelColor(2, 24), QColor(160, 160, 160));
    } else {
        QCOMPARE(work.thumbnail.usedPath, path);
        QVERIFY(image.isNull());
    }
    // With copies the failure is looked for in copyError, without them in sizeError. The bool() is
    // needed because an exception pointer does not convert implicitly for the comparison.
    QCOMPARE(bool(copies ? work.copyError : work.sizeError), ends);
    // Holds for rows with copies too: a picture that stands in never yields bytes to write as the
    // copy of the listed file.
    QVERIFY(work.copyJpeg.isEmpty());
    // Pop-ups of the picture shown: the default image's own size; a placeholder takes the fixed
    // one when placed.
    if (!ends && shown == "default")
        QCOMPARE(work.pictureSize, storedPicture(1).size());
    if (shown == "placeholder")
        QVERIFY(!work.sizeError && !work.pictureSize.isValid());
}

void TestCellWork::damagedPictureIsPlaced_data()
{
    QTest::addColumn<bool>("copies");
    QTest::newRow("thumbnail") << false;
    QTest::newRow("thumbnail and copy") << true;
}

// A JPEG that merely ends early counts as read: it keeps its own thumbnail, size and copy, and the
// problem is reported in damage instead of readError.
void TestCellWork::damagedPictureIsPlaced()
{
    QFETCH(bool, copies);
    const QString path = m_dir.filePath("cut-short.jpg");
    QVERIFY(writeFileBytes(path, jpegCutShort(storedPicture(1))));
    CellJob job;
    job.path = path;
    job.maximumSide = 48;
    // With this setting, a file wrongly taken for unreadable would come back as a placeholder,
    // which the checks below would notice.
    job.unreadable = UnreadablePictures::Placeholder;
    job.options.copyFiles = copies;
    job.options.destinationFolder = m_dir.filePath("copies/");
    const CellWork work = prepareCell(job);
    QVERIFY(!work.readError && !work.sizeError && !work.copyError && !work.placeholder);
    QCOMPARE(work.thumbnail.usedPath, path);
    // This is libjpeg's own warning text, passed on unchanged.
    QCOMPARE(work.thumbnail.damage, QStringLiteral("Premature end of JPEG file"));
    // The top rows decoded; the missing bottom is grey.
    const QImage &image = work.thumbnail.image;
    QCOMPARE(image.size(), storedPicture(1).size() / 2);
    // The middle of the top left quarter, well away from the borders where scaling mixes
    // neighbouring colours.
    const QColor topLeft = image.pixelColor(image.width() / 4, image.height() / 4);
    const QColor expected = storedQuarters(1).topLeft;
    QVERIFY(qAbs(topLeft.red() - expected.red()) + qAbs(topLeft.green() - expected.green())
            + qAbs(topLeft.blue() - expected.blue())
        < Tolerance);
    // Two pixels in from the bottom right corner; grey values from 121 to 135 pass.
    QVERIFY(qAbs(qGray(image.pixel(image.width() - 2, image.height() - 2)) - 128) < 8);
    QCOMPARE(work.copyJpeg.isEmpty(), !copies);
}

void TestCellWork::identityForManifest_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes"); // empty: no file at all
    QTest::addColumn<QSize>("pixelSize"); // as stored; invalid when the header does not read

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // On failure this leaves the data function before any row is added.
    QVERIFY(storedPicture(1).save(&buffer, "PNG"));
    QTest::newRow("JPEG, hashed from the bytes decoded")
        << "upright.jpg" << orientedJpeg(1) << storedPicture(1).size();
    // Value 6 is a quarter turn, so the stored sides are those of the upright picture swapped; an
    // identity taken after turning would differ.
    QTest::newRow("JPEG turned by its EXIF: the size as stored")
        << "turned.jpg" << orientedJpeg(6) << storedPicture(6).size();
    QTest::newRow("PNG, hashed from the file") << "picture.png" << png << storedPicture(1).size();
    QTest::newRow("JPEG whose scans do not decode")
        << "scan.jpg" << jpegBrokenAfterHeader(storedPicture(1)) << storedPicture(1).size();
    // The file can be read even though it is no picture, so its length, hash and time are still
    // expected and only the pixel size is invalid.
    QTest::newRow("not a picture") << "text.jpg" << QByteArray("not a picture") << QSize();
    QTest::newRow("no file") << "missing.jpg" << QByteArray() << QSize();
}

// Every cell, copied or not, says what its listed file was for the manifest; one that cannot be
// read at all says nothing.
void TestCellWork::identityForManifest()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, pixelSize);
    // A fresh folder for each row, so missing.jpg is certain to be absent and no file of another
    // test can be picked up.
    QTemporaryDir dir;
    CellJob job;
    job.path = dir.filePath(fileName);
    job.maximumSide = 48;
    if (!bytes.isEmpty())
        QVERIFY(writeFileBytes(job.path, bytes));
    // Both settings must give the same identity, as the manifest must not depend on whether copies
    // are made.
    for (const bool copies : { false, true }) {
        job.options.copyFiles = copies;
        job.options.destinationFolder = m_dir.filePath("copies/");
        const PictureIdentity identity = prepareCell(job).identity;
        QCOMPARE(identity.pixelSize, pixelSize);
        if (bytes.isEmpty()) {
            // -1 tells a file that could not be read from an empty one, whose size would be 0.
            QCOMPARE(identity.size, qint64(-1));
            continue;
        }
        QCOMPARE(identity.size, bytes.size());
        QCOMPARE(identity.hash, contentHash(bytes));
        QCOMPARE(identity.modified, QFileInfo(job.path).lastModified().toUTC());
        // QDateTime compares points in time, so a local time for the same moment would pass the
        // line above; this makes sure the value is held in UTC.
        QCOMPARE(identity.modified.timeSpec(), Qt::UTC);
    }
}

// Supplies main(). The moc file is included after it because the class with Q_OBJECT is defined in
// this source file and not in a header.
QTEST_MAIN(TestCellWork)
#include "tst_cellwork.moc"
