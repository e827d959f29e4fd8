#include "engine/sheetcomposer.h"
#include "engine/tests/fakebuildhost.h"
#include "engine/videobadge.h"
#include "testsupport/pictures.h"
#include "testsupport/taggedpictures.h"
#include "testsupport/videoclips.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The smallest rectangle holding every pixel in which the two sheets differ; empty when none.
QRect differenceBetween(const QImage &a, const QImage &b)
{
    QRect found;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                found |= QRect(x, y, 1, 1);
    return found;
}

} // namespace

// Video clips on a sheet: their captions and the play mark on their thumbnails.
class TestVideoCells : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void captions_data();
    void captions();
    void badge_data();
    void badge();
    void badgePlace_data();
    void badgePlace();

private:
    // The one-cell sheet of the file, and its map area.
    QImage sheetOf(const QString &file, const SheetOptions &options, MapArea *area = nullptr);

    QTemporaryDir m_dir;
    QHash<QString, QString> m_files; // by the names the rows use
};

void TestVideoCells::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_files[QStringLiteral("created")] = madeClip(m_dir.filePath(QStringLiteral("created.mp4")),
        { QStringLiteral("-metadata"), QStringLiteral("creation_time=2021-03-14T10:00:00Z") });
    m_files[QStringLiteral("plain")] = madeClip(m_dir.filePath(QStringLiteral("plain.mp4")));
    m_files[QStringLiteral("photo")] = taggedJpeg(m_dir.filePath(QStringLiteral("photo.jpg")), {});
}

QImage TestVideoCells::sheetOf(const QString &file, const SheetOptions &options, MapArea *area)
{
    FakeBuildHost host;
    host.inputs.sheet = options;
    host.inputs.files = QStringList { file };
    MapAreas mapAreas(1);
    compose(host, QString(), mapAreas);
    if (area)
        *area = mapAreas.first();
    return host.sheets.value(0);
}

void TestVideoCells::captions_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("captionTemplate");
    QTest::addColumn<QString>("caption"); // "FILETIME" stands for the file's time
    QTest::newRow("a clip's own fields") << "plain"
                                         << "{stem} {duration} {fps} {codec}"
                                         << "plain 0:02 25 h264";
    QTest::newRow("a photograph has none of them") << "photo"
                                                   << "{stem} {duration} {fps} {codec}"
                                                   << "photo";
    QTest::newRow("a clip's creation time is its date") << "created"
                                                        << "{date}"
                                                        << "2021-03-14 10:00";
    QTest::newRow("without one, the file's time") << "plain"
                                                  << "{date}"
                                                  << "FILETIME";
}

void TestVideoCells::captions()
{
    QFETCH(QString, file);
    QFETCH(QString, captionTemplate);
    QFETCH(QString, caption);
    SheetOptions options = defaultSheetOptions();
    options.captions = CaptionMode::Template;
    options.captionTemplate = captionTemplate;
    MapArea area;
    sheetOf(m_files.value(file), options, &area);
    const QString fileTime =
        QFileInfo(m_files.value(file)).lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    QCOMPARE(area.caption, caption.replace(QStringLiteral("FILETIME"), fileTime));
}

void TestVideoCells::badge_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("marked");
    QTest::newRow("a clip in large cells") << "plain" << 2 << true;
    QTest::newRow("a clip in small cells") << "created" << 8 << true;
    QTest::newRow("a photograph") << "photo" << 4 << false;
}

// The mark is the only difference the option makes: in the bottom right corner of a clip's
// thumbnail (the number keeps the bottom left), as high as a tenth of the cell; a sheet
// without clips stays as it was.
void TestVideoCells::badge()
{
    QFETCH(QString, file);
    QFETCH(int, columns);
    QFETCH(bool, marked);
    SheetOptions options = defaultSheetOptions();
    options.columns = columns;
    MapArea area;
    const QImage with = sheetOf(m_files.value(file), options, &area);
    options.videoBadge = false;
    const QImage without = sheetOf(m_files.value(file), options);
    QCOMPARE(with.size(), without.size());
    const QRect difference = differenceBetween(with, without);
    QCOMPARE(!difference.isEmpty(), marked);
    if (!marked)
        return;
    const QRect thumbnail(area.left, area.top, area.width, area.height);
    const QRect corner(thumbnail.center(), thumbnail.bottomRight());
    QVERIFY2(corner.contains(difference),
        qPrintable(QStringLiteral("the mark lies at %1,%2 %3x%4")
                       .arg(difference.x())
                       .arg(difference.y())
                       .arg(difference.width())
                       .arg(difference.height())));
    const int side = std::max(area.width, area.height);
    QVERIFY2(difference.height() >= side / 12 && difference.height() <= side / 8,
        qPrintable(
            QStringLiteral("a mark %1 high in a cell of %2").arg(difference.height()).arg(side)));
}

void TestVideoCells::badgePlace_data()
{
    QTest::addColumn<QSize>("thumbnail");
    QTest::addColumn<int>("maximumSide"); // of the cell
    QTest::addColumn<QString>("duration");
    QTest::addColumn<int>("numberRight"); // where the number ends, 0 without one
    QTest::addColumn<QString>("expected"); // "none", "triangle" or "length"
    QTest::newRow("a wide thumbnail") << QSize(200, 150) << 200 << "1:23" << 12 << "length";
    QTest::newRow("a narrow one: the triangle alone")
        << QSize(40, 150) << 200 << "1:23" << 0 << "triangle";
    QTest::newRow("the number keeps its place") << QSize(40, 150) << 200 << "1:23" << 14 << "none";
    QTest::newRow("an unknown length") << QSize(200, 150) << 200 << "" << 0 << "triangle";
    QTest::newRow("a thumbnail lower than the mark")
        << QSize(200, 10) << 200 << "1:23" << 0 << "none";
    QTest::newRow("small cells keep a mark that reads")
        << QSize(60, 45) << 60 << "0:07" << 12 << "length";
}

// The mark sits in the bottom right corner, as high as a tenth of the cell (at least 12
// pixels), never over the number.
void TestVideoCells::badgePlace()
{
    QFETCH(QSize, thumbnail);
    QFETCH(int, maximumSide);
    QFETCH(QString, duration);
    QFETCH(int, numberRight);
    QFETCH(QString, expected);
    const QRect mark = videoBadgeRect(
        thumbnail, maximumSide, duration, defaultSheetOptions().windowFont, numberRight);
    const QString found = mark.isEmpty() ? QStringLiteral("none")
        : mark.width() > mark.height()   ? QStringLiteral("length")
                                         : QStringLiteral("triangle");
    QCOMPARE(found, expected);
    if (mark.isEmpty())
        return;
    QCOMPARE(mark.height(), std::max(12, maximumSide / 10));
    QVERIFY(mark.left() > numberRight);
    QVERIFY(QRect(QPoint(), thumbnail).contains(mark));
    // The same gap below and right of it.
    QCOMPARE(thumbnail.width() - 1 - mark.right(), thumbnail.height() - 1 - mark.bottom());
}

QTEST_MAIN(TestVideoCells)
#include "tst_videocells.moc"
