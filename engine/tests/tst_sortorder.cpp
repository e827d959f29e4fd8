#include "engine/sortorder.h"

#include <QTest>

namespace {

// "path|captured|modified|size", the times in ISO 8601 (with an offset, or UTC), empty for none.
QList<SortEntry> entriesFrom(const QStringList &rows)
{
    QList<SortEntry> entries;
    for (const QString &row : rows) {
        const QStringList fields = row.split(u'|');
        SortEntry entry;
        entry.path = fields.at(0);
        entry.captured = QDateTime::fromString(fields.value(1), Qt::ISODateWithMs);
        entry.modified = QDateTime::fromString(fields.value(2), Qt::ISODateWithMs);
        entry.size = fields.value(3).toLongLong();
        entries.append(entry);
    }
    return entries;
}

} // namespace

class TestSortOrder : public QObject
{
    Q_OBJECT

private slots:
    void order_data();
    void order();
    void keyNames_data();
    void keyNames();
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
    QTest::newRow("name: natural, folder by folder as they come")
        << named << "name" << false
        << QStringList { "/b/img_9.jpg", "/b/IMG_10.jpg", "/a/IMG_1.jpg", "/a/IMG_2.jpg" };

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
    QTest::newRow("date, reversed")
        << shot << "date" << true
        << QStringList { "/p/a.jpg", "/p/e.jpg", "/p/c.jpg", "/p/d.jpg", "/p/b.jpg" };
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

QTEST_GUILESS_MAIN(TestSortOrder)
#include "tst_sortorder.moc"
