#include "engine/cellwork.h"
#include "picture/picture.h"
#include "picture/tests/hostilefixtures.h"
#include "platform/usererror.h"
#include "testsupport/filebytes.h"
#include "testsupport/orientedpictures.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

namespace {

// JPEG coding of the pure quarter colours, then scaling, leaves this much.
constexpr int Tolerance = 48;

QImage decoded(const QByteArray &jpeg)
{
    QBuffer buffer;
    buffer.setData(jpeg);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer, "jpeg").read();
}

} // namespace

class TestCellWork : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void orientedPicture_data();
    void orientedPicture();
    void undecodablePictureHasNoSize_data();
    void undecodablePictureHasNoSize();

private:
    QTemporaryDir m_dir;
};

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

    for (int value = 1; value <= 8; ++value) {
        const QString name = QStringLiteral("value%1.jpg").arg(value);
        QTest::addRow("value %d", value) << name << QString() << false << 1;
        QTest::addRow("value %d kept as stored", value) << name << QString() << true << value;
    }
    QTest::newRow("default image, value 6") << "missing.jpg"
                                            << "value6.jpg" << false << 1;
    QTest::newRow("default image, value 6, kept as stored") << "missing.jpg"
                                                            << "value6.jpg" << true << 6;
}

void TestCellWork::orientedPicture()
{
    QFETCH(QString, listed);
    QFETCH(QString, defaultImage);
    QFETCH(bool, keepOrientation);
    QFETCH(int, shown);
    const QSize size = storedPicture(shown).size();
    const Quarters colours = storedQuarters(shown);
    const auto verifyPicture = [&](const QImage &image, QSize expected) {
        QCOMPARE(image.size(), expected);
        QVERIFY2(quartersNear(quartersOf(image), colours, Tolerance),
            qPrintable(describeQuarters(quartersOf(image))));
    };

    CellJob job;
    job.path = m_dir.filePath(listed);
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
    QByteArray paintShop = QByteArray("Paint Shop Pro Image File\n\x1a").leftJustified(32, '\0');
    paintShop += le16(5) + le16(0) + QByteArray("~BK\0", 4) + le16(0) + le32(46)
        + attributes.leftJustified(46, '\0');
    QTest::newRow("paint shop pro without a merged picture")
        << paintShop << "a.psp" << QString() << "unsupported Paint Shop Pro file";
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
    QVERIFY(!bytes.isEmpty());
    QVERIFY(writeFileBytes(m_dir.filePath(fileName), bytes));

    CellJob job;
    job.path = m_dir.filePath(fileName);
    job.maximumSide = 48;
    job.defaultImagePath = defaultImage.isEmpty() ? QString() : m_dir.filePath(defaultImage);
    job.options.fullSizePopup = true;
    const CellWork work = prepareCell(job);
    if (reason.isEmpty()) {
        QVERIFY(!work.sizeError);
        QCOMPARE(work.pictureSize, storedPicture(1).size());
        return;
    }
    QVERIFY(work.sizeError);
    try {
        std::rethrow_exception(work.sizeError);
    } catch (const UserError &error) {
        QVERIFY2(error.text().contains(reason), qPrintable(error.text()));
    }
}

QTEST_MAIN(TestCellWork)
#include "tst_cellwork.moc"
