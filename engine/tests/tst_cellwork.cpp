#include "engine/cellwork.h"
#include "picture/picture.h"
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

QTEST_MAIN(TestCellWork)
#include "tst_cellwork.moc"
