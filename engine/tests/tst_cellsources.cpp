#include "engine/cellwork.h"
#include "engine/thumbnails.h"
#include "picture/jpegcodec.h"
#include "testsupport/dngbytes.h"
#include "testsupport/filebytes.h"
#include "testsupport/pictures.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// The thumbnail and the copy of a camera raw file come from the smallest source that still
// gives their size: its preview when that is large enough, the raw data otherwise.
class TestCellSources : public QObject
{
    Q_OBJECT

private slots:
    void rawCellsTakeThePreviewWhenLargeEnough_data();
    void rawCellsTakeThePreviewWhenLargeEnough();

private:
    QTemporaryDir m_dir;
};

namespace {

const QColor Green(0, 160, 0);

bool isGreen(QColor colour)
{
    return coloursNear(colour, Green, 12);
}

} // namespace

void TestCellSources::rawCellsTakeThePreviewWhenLargeEnough_data()
{
    QTest::addColumn<QSize>("previewSize");
    QTest::addColumn<bool>("copyFiles");
    QTest::addColumn<bool>("resizeCopies");
    QTest::addColumn<bool>("thumbnailFromPreview");
    QTest::addColumn<bool>("copyFromPreview");

    // The raw data is 96 x 64, thumbnails have a long side of 40, reduced copies of 100.
    QTest::newRow("full-size preview, no copies")
        << QSize(96, 64) << false << false << true << true;
    QTest::newRow("small preview still makes the thumbnail")
        << QSize(48, 32) << false << false << true << true;
    QTest::newRow("preview smaller than the thumbnail")
        << QSize(30, 20) << false << false << false << false;
    QTest::newRow("full-size copies from a full-size preview")
        << QSize(96, 64) << true << false << true << true;
    QTest::newRow("full-size copies need more than a small preview")
        << QSize(48, 32) << true << false << false << false;
    // Copies "reduced" to 100 keep the picture's own 96 x 64.
    QTest::newRow("reduced copies from a small preview: the raw data")
        << QSize(48, 32) << true << true << false << false;
}

void TestCellSources::rawCellsTakeThePreviewWhenLargeEnough()
{
    QFETCH(QSize, previewSize);
    QFETCH(bool, copyFiles);
    QFETCH(bool, resizeCopies);
    QFETCH(bool, thumbnailFromPreview);
    QFETCH(bool, copyFromPreview);

    // The preview is green and the raw data red, so the colours tell which was decoded.
    const QString path = m_dir.filePath(QStringLiteral("camera.dng"));
    const QByteArray preview = encodedPicture(filledPicture(previewSize, Green), "JPEG", 95);
    QVERIFY(writeFileBytes(
        path, dngFile(filledPicture(QSize(96, 64), Qt::red), preview, previewSize, 1)));
    const QString copies = m_dir.filePath(QStringLiteral("copies"));
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("copies")));

    CellJob job;
    job.path = path;
    job.maximumSide = 40;
    job.options.copyFiles = copyFiles;
    job.options.destinationFolder = copies;
    job.options.resizeCopies = resizeCopies;
    job.options.copySize = 100;
    const CellWork work = prepareCell(job);
    QVERIFY(!work.thumbnail.error);
    QCOMPARE(work.thumbnail.image.size(), QSize(40, 27));
    const QColor thumbnail = work.thumbnail.image.pixelColor(20, 13);
    QVERIFY2(isGreen(thumbnail) == thumbnailFromPreview, qPrintable(describeColour(thumbnail)));
    if (!copyFiles) {
        QCOMPARE(work.pictureSize, QSize(96, 64));
        return;
    }
    QVERIFY(!work.copyError);
    QCOMPARE(work.copySize, QSize(96, 64));
    const QImage copy = decodeJpeg(path, work.copyJpeg, 1);
    QCOMPARE(copy.size(), QSize(96, 64));
    const QColor copied = copy.pixelColor(48, 32);
    QVERIFY2(isGreen(copied) == copyFromPreview, qPrintable(describeColour(copied)));
}

QTEST_MAIN(TestCellSources)
#include "tst_cellsources.moc"
