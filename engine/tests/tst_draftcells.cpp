#include "engine/cellwork.h"
#include "testsupport/filebytes.h"
#include "testsupport/pictures.h"
#include "testsupport/taggedpictures.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// JPEG coding of solid colours, then scaling, leaves this much.
constexpr int Tolerance = 40;

// The picture itself is red; every preview is blue (with green where its turn shows), so a
// cell tells at a glance which one it came from.
const QColor PictureColour = Qt::red;
const QColor PreviewColour = Qt::blue;
const QColor TurnColour = Qt::green;

QColor pixelAt(const QImage &image, double x, double y)
{
    return image.pixelColor(int(x * (image.width() - 1)), int(y * (image.height() - 1)));
}

} // namespace

// Draft cells: a thumbnail from the picture's own preview whenever it is good enough, and the
// picture decoded as usual whenever it is not.
class TestDraftCells : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void previewChosen_data();
    void previewChosen();
    void popupKeepsPictureSize();

private:
    QString jpegWithThumbnail(
        const QString &name, QSize size, const QImage &thumbnail, const QStringList &tags = {});
    void cacheThumbnail(const QString &picture, const char *folder, QSize size, qint64 mtime);

    QTemporaryDir m_dir;
};

QString TestDraftCells::jpegWithThumbnail(
    const QString &name, QSize size, const QImage &thumbnail, const QStringList &tags)
{
    const QString path = m_dir.filePath(name);
    if (!writeFileBytes(path, encodedPicture(filledPicture(size, PictureColour), "JPEG", 95)))
        return {};
    QStringList all = tags;
    if (!thumbnail.isNull()) {
        const QString thumbnailPath = m_dir.filePath(name + QStringLiteral(".thumb.jpg"));
        if (!writeFileBytes(thumbnailPath, encodedPicture(thumbnail, "JPEG", 95)))
            return {};
        all << QStringLiteral("-ThumbnailImage<=") + thumbnailPath;
    }
    if (!all.isEmpty() && !writeTags(path, all))
        return {};
    return path;
}

// A desktop thumbnail as the freedesktop standard has it: named by the MD5 of the file's URI,
// with the URI and the file's time in whole seconds in its text chunks.
void TestDraftCells::cacheThumbnail(
    const QString &picture, const char *folder, QSize size, qint64 mtime)
{
    const QByteArray uri = QUrl::fromLocalFile(QFileInfo(picture).absoluteFilePath()).toEncoded();
    const QString dir = m_dir.filePath(QStringLiteral("cache/thumbnails/") + folder);
    QVERIFY(QDir().mkpath(dir));
    QImage image = filledPicture(size, PreviewColour).convertToFormat(QImage::Format_ARGB32);
    image.setText(QStringLiteral("Thumb::URI"), QString::fromUtf8(uri));
    image.setText(QStringLiteral("Thumb::MTime"), QString::number(mtime));
    const QString name =
        QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex());
    QVERIFY(image.save(dir + u'/' + name + QStringLiteral(".png"), "PNG"));
}

void TestDraftCells::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_dir.filePath("cache")));
    const QImage blue = filledPicture(QSize(160, 120), PreviewColour);
    QVERIFY(!jpegWithThumbnail("thumbnail.jpg", QSize(640, 480), blue).isEmpty());
    QVERIFY(!jpegWithThumbnail("none.jpg", QSize(640, 480), QImage()).isEmpty());
    // A thumbnail left from before the picture was cropped square.
    QVERIFY(!jpegWithThumbnail("stale.jpg", QSize(480, 480), blue).isEmpty());
    // Black bars above and below: a thumbnail of other proportions fitted into 160 x 120.
    QImage barred = filledPicture(QSize(160, 120), Qt::black);
    for (int y = 7; y < 113; ++y)
        for (int x = 0; x < 160; ++x)
            barred.setPixelColor(x, y, PreviewColour);
    QVERIFY(!jpegWithThumbnail("letterboxed.jpg", QSize(640, 480), barred).isEmpty());
    // Stored as the picture is: its left half is the upright picture's top.
    QImage halves = filledPicture(QSize(160, 120), TurnColour);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 80; ++x)
            halves.setPixelColor(x, y, PreviewColour);
    QVERIFY(!jpegWithThumbnail(
        "turned.jpg", QSize(640, 480), halves, { QStringLiteral("-Orientation#=6") })
                 .isEmpty());

    const QString cached = jpegWithThumbnail("cached.jpg", QSize(640, 480), QImage());
    cacheThumbnail(
        cached, "large", QSize(256, 192), QFileInfo(cached).lastModified().toSecsSinceEpoch());
    const QString outdated = jpegWithThumbnail("outdated.jpg", QSize(640, 480), QImage());
    cacheThumbnail(outdated, "large", QSize(256, 192),
        QFileInfo(outdated).lastModified().toSecsSinceEpoch() - 60);
}

void TestDraftCells::previewChosen_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("draft");
    QTest::addColumn<int>("maximumSide");
    QTest::addColumn<QSize>("size"); // of the thumbnail
    QTest::addColumn<QColor>("top"); // the colour near its top edge
    QTest::addColumn<QColor>("bottom"); // and near its bottom edge

    const QColor red = PictureColour;
    const QColor blue = PreviewColour;
    QTest::newRow("EXIF thumbnail used")
        << "thumbnail.jpg" << true << 128 << QSize(128, 96) << blue << blue;
    QTest::newRow("EXIF thumbnail of exactly the cell's size")
        << "thumbnail.jpg" << true << 160 << QSize(160, 120) << blue << blue;
    QTest::newRow("without draft, the picture")
        << "thumbnail.jpg" << false << 128 << QSize(128, 96) << red << red;
    QTest::newRow("EXIF thumbnail too small")
        << "thumbnail.jpg" << true << 200 << QSize(200, 150) << red << red;
    QTest::newRow("stale proportions")
        << "stale.jpg" << true << 100 << QSize(100, 100) << red << red;
    QTest::newRow("letterboxed") << "letterboxed.jpg" << true << 128 << QSize(128, 96) << red
                                 << red;
    QTest::newRow("orientation 6 applied")
        << "turned.jpg" << true << 128 << QSize(96, 128) << blue << QColor(TurnColour);
    QTest::newRow("no preview") << "none.jpg" << true << 128 << QSize(128, 96) << red << red;
    QTest::newRow("desktop thumbnail")
        << "cached.jpg" << true << 128 << QSize(128, 96) << blue << blue;
    QTest::newRow("desktop thumbnail too small")
        << "cached.jpg" << true << 300 << QSize(300, 225) << red << red;
    QTest::newRow("desktop thumbnail of another time")
        << "outdated.jpg" << true << 128 << QSize(128, 96) << red << red;
}

void TestDraftCells::previewChosen()
{
    QFETCH(QString, name);
    QFETCH(bool, draft);
    QFETCH(int, maximumSide);
    QFETCH(QSize, size);
    QFETCH(QColor, top);
    QFETCH(QColor, bottom);

    CellJob job;
    job.path = m_dir.filePath(name);
    job.maximumSide = maximumSide;
    job.draft = draft;
    const CellWork work = prepareCell(job);
    QVERIFY(!work.readError);
    const QImage &image = work.thumbnail.image;
    QCOMPARE(image.size(), size);
    QCOMPARE(image.format(), QImage::Format_RGB888);
    QVERIFY2(coloursNear(pixelAt(image, 0.5, 0.1), top, Tolerance),
        qPrintable(describeColour(pixelAt(image, 0.5, 0.1))));
    QVERIFY2(coloursNear(pixelAt(image, 0.5, 0.9), bottom, Tolerance),
        qPrintable(describeColour(pixelAt(image, 0.5, 0.9))));
}

// The pop-up links the picture at its own size, not at the preview's.
void TestDraftCells::popupKeepsPictureSize()
{
    CellJob job;
    job.path = m_dir.filePath("turned.jpg");
    job.maximumSide = 128;
    job.draft = true;
    const CellWork work = prepareCell(job);
    QCOMPARE(work.pictureSize, QSize(480, 640));
    QCOMPARE(work.shownSize, QSize(480, 640));
}

QTEST_MAIN(TestDraftCells)
#include "tst_draftcells.moc"
