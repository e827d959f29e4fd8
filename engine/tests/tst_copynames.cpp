/*
 * Checks that CopyNames gives every source the file name of its copy: pictures take .jpg unless
 * they are JPEGs already, clips keep their name, and clashes are numbered. Each row pairs sources
 * with expected names in list order. The test builds one CopyNames from the whole list before
 * asking for a name, as a name depends on the sources listed earlier.
 */
#include "engine/copynames.h"

#include <QTest>

class TestCopyNames : public QObject
{
    Q_OBJECT

private slots:
    void names_data();
    void names();
};

void TestCopyNames::names_data()
{
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("JPEG keeps its name") << QStringList { "/a/IMG_0001.JPG", "/a/b.jpeg" }
                                         << QStringList { "IMG_0001.JPG", "b.jpeg" };
    QTest::newRow("other formats take .jpg")
        << QStringList { "/a/Garden.webp", "/a/leaf.heic", "/a/tile.png", "/a/notes" }
        << QStringList { "Garden.jpg", "leaf.jpg", "tile.jpg", "notes.jpg" };
    QTest::newRow("same name in three folders") << QStringList { "/a/x.jpg", "/b/x.jpg",
        "/c/x.jpg" } << QStringList { "x.jpg", "x-2.jpg", "x-3.jpg" };
    QTest::newRow("a PNG and a JPEG of one name")
        << QStringList { "/a/x.png", "/a/x.jpg" } << QStringList { "x.jpg", "x-2.jpg" };
    // The second file has taken x-2.jpg by the time the third is named, so the third is numbered
    // after its whole stem.
    QTest::newRow("a numbered name listed too") << QStringList { "/a/x.jpg", "/b/x.jpg",
        "/c/x-2.jpg" } << QStringList { "x.jpg", "x-2.jpg", "x-2-2.jpg" };
    QTest::newRow("names that differ in case only")
        << QStringList { "/a/IMG.JPG", "/b/img.jpg" } << QStringList { "IMG.JPG", "img-2.jpg" };
    // A name belongs to a path, not to a place in the list: the repeated /a/x.jpg gets x.jpg
    // again.
    QTest::newRow("a file listed twice has one copy") << QStringList { "/a/x.jpg", "/b/x.jpg",
        "/a/x.jpg" } << QStringList { "x.jpg", "x-2.jpg", "x.jpg" };
    QTest::newRow("clips keep their name, being their own bytes")
        << QStringList { "/a/IMG_0001.MOV", "/a/walk.mp4", "/a/trip.webm" }
        << QStringList { "IMG_0001.MOV", "walk.mp4", "trip.webm" };
    QTest::newRow("clips of one name in two folders")
        << QStringList { "/a/clip.mp4", "/b/CLIP.MP4" } << QStringList { "clip.mp4", "CLIP-2.MP4" };
    QTest::newRow("a clip and a picture of one stem")
        << QStringList { "/a/x.mp4", "/a/x.png", "/a/x.jpg" }
        << QStringList { "x.mp4", "x.jpg", "x-2.jpg" };
    // The extension is sought in the file name alone; the dot in a.b must not count.
    QTest::newRow("a dot in a folder's name")
        << QStringList { "/a.b/photo" } << QStringList { "photo.jpg" };
}

void TestCopyNames::names()
{
    QFETCH(QStringList, sources);
    QFETCH(QStringList, expected);

    const CopyNames names(sources);
    QStringList actual;
    for (const QString &source : sources)
        actual.append(names.nameOf(source));
    QCOMPARE(actual, expected);
}

QTEST_GUILESS_MAIN(TestCopyNames)
#include "tst_copynames.moc"
