/*
 * Checks the order in which pictures are sorted and which of them a selection keeps. The order
 * tests feed sortedOrder with entries written out as text, so they need no files. The selection
 * test works on real JPEG files that initTestCase tags once and keeps in m_tagged; it turns words
 * into a PictureSelection, runs selectPictures, and compares both the files kept and the text
 * about those left out.
 */
#include "engine/pictureselection.h"
#include "engine/sortorder.h"
#include "testsupport/taggedpictures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

namespace {

// "path|captured|modified|size", the times in ISO 8601 (with an offset, or UTC), empty for none.
QList<SortEntry> entriesFrom(const QStringList &rows)
{
    QList<SortEntry> entries;
    for (const QString &row : rows) {
        const QStringList fields = row.split(u'|');
        SortEntry entry;
        entry.path = fields.at(0);
        // value() instead of at() lets a row stop after any field: a missing time becomes an
        // invalid QDateTime and a missing size becomes 0, so a bare path is a complete row. A path
        // must not contain the separator.
        entry.captured = QDateTime::fromString(fields.value(1), Qt::ISODateWithMs);
        entry.modified = QDateTime::fromString(fields.value(2), Qt::ISODateWithMs);
        entry.size = fields.value(3).toLongLong();
        entries.append(entry);
    }
    return entries;
}

} // namespace

// Qt Test calls initTestCase before the other slots and skips them if it fails. Only selection
// uses the files made there, and it leaves them unchanged for its next data row.
class TestSortOrder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void order_data();
    void order();
    void keyNames_data();
    void keyNames();
    void selection_data();
    void selection();

private:
    // Deletes the folder when the test object goes, so the paths in m_tagged are good only as long
    // as this member lives.
    QTemporaryDir m_dir;
    // The position matters: initTestCase reaches files by index, and "as listed" in selection_data
    // means this order.
    QStringList m_tagged; // a to e
};

void TestSortOrder::order_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<QStringList>("expected"); // the paths, in order

    const QStringList named { "/b/IMG_10.jpg", "/a/IMG_2.jpg", "/b/img_9.jpg", "/a/IMG_1.jpg" };
    QTest::newRow("given: as listed") << named << "given" << false << named;
    QTest::newRow("given, reversed")
        << named << "given" << true
        << QStringList { "/a/IMG_1.jpg", "/b/img_9.jpg", "/a/IMG_2.jpg", "/b/IMG_10.jpg" };
    // Folders keep the order in which they first appear, so /b stays before /a. Within a folder
    // digits compare as numbers and case is ignored; comparing plain characters would put IMG_10
    // before img_9.
    QTest::newRow("name: natural, folder by folder as they come")
        << named << "name" << false
        << QStringList { "/b/img_9.jpg", "/b/IMG_10.jpg", "/a/IMG_1.jpg", "/a/IMG_2.jpg" };

    // In UTC the moments are b 09:00, d 09:30, c and e 10:00:00.250, a 10:00:00.500. By clock time
    // alone, d with its 11:30 would come last.
    const QStringList shot {
        "/p/c.jpg|2024-05-01T10:00:00.250Z|2024-06-01T00:00:00Z",
        "/p/a.jpg|2024-05-01T10:00:00.500Z|2024-06-01T00:00:00Z",
        "/p/b.jpg||2024-05-01T09:00:00Z", // no capture time: the file's stands in
        "/p/e.jpg|2024-05-01T10:00:00.250Z|2024-01-01T00:00:00Z", // same moment as c
        "/p/d.jpg|2024-05-01T11:30:00+02:00|2024-06-01T00:00:00Z", // 09:30 UTC
    };
    QTest::newRow("date: capture time, sub-seconds, offsets, the file's time for none")
        << shot << "date" << false
        << QStringList { "/p/b.jpg", "/p/d.jpg", "/p/c.jpg", "/p/e.jpg", "/p/a.jpg" };
    // The finished order is turned round, ties included: c and e share a moment and now come out
    // as e, c. Reversing only the comparison of times would leave them as c, e.
    QTest::newRow("date, reversed")
        << shot << "date" << true
        << QStringList { "/p/a.jpg", "/p/e.jpg", "/p/c.jpg", "/p/d.jpg", "/p/b.jpg" };
    // a, c and d share one time and are listed as c, a, d, so keeping the listed order for ties
    // would fail here.
    QTest::newRow("mtime: the file's own, equal times by name")
        << shot << "mtime" << false
        << QStringList { "/p/e.jpg", "/p/b.jpg", "/p/a.jpg", "/p/c.jpg", "/p/d.jpg" };

    const QStringList sized { "/p/x.jpg|||300", "/p/y.jpg|||100", "/p/w.jpg|||300" };
    QTest::newRow("size, equal sizes by name")
        << sized << "size" << false << QStringList { "/p/y.jpg", "/p/w.jpg", "/p/x.jpg" };
    QTest::newRow("nothing to order") << QStringList() << "date" << true << QStringList();
}

void TestSortOrder::order()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, key);
    QFETCH(bool, reverse);
    const QList<SortEntry> list = entriesFrom(entries);
    QStringList paths;
    // sortedOrder returns positions in the list, not entries. The key is dereferenced without a
    // check, so each key in order_data must be one that sortKeyFromName knows.
    for (int index : sortedOrder(list, *sortKeyFromName(key), reverse))
        paths.append(list.at(index).path);
    QTEST(paths, "expected");
}

void TestSortOrder::keyNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("known");
    QTest::newRow("mtime") << "mtime" << true;
    QTest::newRow("given") << "given" << true;
    QTest::newRow("case matters, as for the other options") << "Date" << false;
    QTest::newRow("unknown") << "rating" << false;
}

void TestSortOrder::keyNames()
{
    QFETCH(QString, name);
    QTEST(sortKeyFromName(name).has_value(), "known");
}

// Pictures tagged as a camera and a raw developer tag them.
void TestSortOrder::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const auto tagged = [&](const QString &stem, const QStringList &tags) {
        return taggedJpeg(m_dir.filePath(stem + QStringLiteral(".jpg")), tags);
    };
    // The expected results in selection_data rest on these tags. The ratings from a to d are 5, 2,
    // 3 and -1; e has no tags at all, and neither d nor e has a capture time. Only c and d share a
    // keyword, spelt in different case.
    m_tagged = QStringList {
        tagged("a",
            { "-EXIF:DateTimeOriginal=2024:05:01 12:00:00", "-EXIF:OffsetTimeOriginal=+02:00",
                "-XMP:Rating=5", "-XMP:Label=Red", "-XMP:Subject=sea" }),
        tagged("b",
            { "-EXIF:DateTimeOriginal=2024:05:01 09:30:00", "-EXIF:SubSecTimeOriginal=75",
                "-EXIF:OffsetTimeOriginal=+00:00", "-XMP:Rating=2", "-XMP:Label=Green" }),
        tagged("c",
            { "-EXIF:DateTimeOriginal=2024:05:01 09:30:00", "-EXIF:SubSecTimeOriginal=25",
                "-EXIF:OffsetTimeOriginal=+00:00", "-XMP:Rating=3", "-XMP:Subject=Alps",
                "-XMP:Subject=snow" }),
        tagged("d", { "-XMP:Rating=-1", "-XMP:Subject=alps" }),
        tagged("e", {}),
    };
    // Without a capture time, the file's own: d before e; sizes grow from a to e.
    QFile(m_tagged.at(3))
        .setFileTime(
            QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC), QFileDevice::FileModificationTime);
    QFile(m_tagged.at(4))
        .setFileTime(
            QDateTime(QDate(2025, 1, 2), QTime(0, 0), Qt::UTC), QFileDevice::FileModificationTime);
    for (int i = 0; i < m_tagged.size(); ++i) {
        QFile file(m_tagged.at(i));
        QVERIFY(file.open(QIODevice::Append));
        // a grows by 10,000 bytes and e by 50,000. A JPEG reader stops at the end marker, so the
        // zeros change the size and not the picture.
        file.write(QByteArray(10000 * (i + 1), '\0')); // after the end of the picture
    }
}

// The tagged pictures chosen and ordered by what their files say.
void TestSortOrder::selection_data()
{
    QTest::addColumn<QStringList>(
        "arguments"); // sort key, then "reverse", "rating=N", "label=L", "keyword=K"
    QTest::addColumn<QStringList>("expected"); // the stems kept, in order
    QTest::addColumn<QString>("leftOut");

    QTest::newRow("as listed") << QStringList() << QStringList { "a", "b", "c", "d", "e" }
                               << QString();
    // In UTC, c was taken at 09:30:00.25, b at 09:30:00.75 and a at 10:00, since its 12:00 carries
    // an offset of two hours.
    QTest::newRow("date: offsets and sub-seconds, the file's time without one")
        << QStringList { "date" } << QStringList { "c", "b", "a", "d", "e" } << QString();
    QTest::newRow("date, reversed") << QStringList { "date", "reverse" }
                                    << QStringList { "e", "d", "a", "b", "c" } << QString();
    // e has no rating and still passes a minimum of 0, while d with -1 does not. From a minimum of
    // 1 on, e is left out too.
    QTest::newRow("rating 0 leaves out the rejected only") << QStringList { "given",
        "rating=0" } << QStringList { "a", "b", "c", "e" } << "1 picture left out: 1 by rating";
    QTest::newRow("rating 3") << QStringList { "given", "rating=3" } << QStringList { "a", "c" }
                              << "3 pictures left out: 3 by rating";
    QTest::newRow("labels, any of them, any case") << QStringList { "given", "label=red",
        "label=Green" } << QStringList { "a", "b" } << "3 pictures left out: 3 by label";
    // A picture is counted once, under the first condition it fails. d has the keyword but already
    // falls to its rating, together with e; a and b pass the rating and lack the keyword, which
    // leaves c.
    QTest::newRow("keyword, counted after the rating") << QStringList { "size", "rating=1",
        "keyword=ALPS" } << QStringList { "c" } << "4 pictures left out: 2 by rating, 2 by keyword";
}

void TestSortOrder::selection()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, expected);
    QFETCH(QString, leftOut);
    const QStringList &files = m_tagged;
    // The row without arguments relies on the defaults, which must keep every picture in the
    // listed order.
    PictureSelection selection;
    for (const QString &argument : arguments) {
        // Takes all that follows the first equals sign; for a word without one it is empty and
        // goes unused.
        const QString value = argument.section(u'=', 1);
        // Labels and keywords add up over several arguments, while a second rating would replace
        // the first. Whatever matches no form is read as a sort key, and value() throws for an
        // unknown name, so a misspelt argument cannot pass unnoticed.
        if (argument == QLatin1String("reverse"))
            selection.reverse = true;
        else if (argument.startsWith(QLatin1String("rating=")))
            selection.minimumRating = value.toInt();
        else if (argument.startsWith(QLatin1String("label=")))
            selection.labels.append(value);
        else if (argument.startsWith(QLatin1String("keyword=")))
            selection.keywords.append(value);
        else
            selection.sort = sortKeyFromName(argument).value();
    }
    // The pool belongs to this run alone, and its destructor waits for running tasks, so no work
    // reaches into the next data row.
    QThreadPool pool;
    const SelectedPictures selected = selectPictures(files, selection, pool);
    QStringList stems;
    // Cutting the folder and the suffix leaves the stem, a to e, so the comparison does not depend
    // on where the temporary folder is.
    for (const QString &file : selected.files)
        stems.append(QFileInfo(file).completeBaseName());
    QCOMPARE(stems, expected);
    // The three words name the reasons in the text. A reason that removed nothing is not
    // mentioned, and the text is empty when no picture was left out.
    QCOMPARE(leftOutText(selected, "rating", "label", "keyword"), leftOut);
}

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestSortOrder)
#include "tst_sortorder.moc"
