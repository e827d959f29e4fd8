/*
 * Checks how source folder names become output names, how a scan becomes a plan, how a plan is cut
 * into shards and how the top page is written, all from hand-made input. The slots with a _data
 * partner run once for each row that partner adds. The plan test passes one planned tree on into
 * page paths and links, so a change in naming shows up there as well.
 */
#include "archive/treeindex.h"
#include "archive/treeplan.h"
#include "archive/treeshard.h"

#include <QTest>

class TestTreePlan : public QObject
{
    Q_OBJECT

private slots:
    void safeName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "06-12" << "06-12";
        // Eight refused characters become eight underscores, one for one, so the mapped name keeps
        // its length.
        QTest::newRow("refused characters") << "a<b>c:d\"e\\f|g?h*i" << "a_b_c_d_e_f_g_h_i";
        QTest::newRow("control character") << QString("tab\there") << "tab_here";
        // Trailing dots and spaces are replaced rather than cut, which keeps "trip. " apart from a
        // plain "trip".
        QTest::newRow("trailing dot and space") << "trip. " << "trip__";
        // Left as it is, this name would mean the parent folder in a path.
        QTest::newRow("dots alone") << ".." << "__";
        QTest::newRow("device name") << "con" << "con_";
        // The underscore goes after the extension, not after the device name in front of it.
        QTest::newRow("device name with extension") << "LPT1.txt" << "LPT1.txt_";
        QTest::newRow("not a device name") << "console" << "console";
        // An empty name must still give a path segment, or the folder would merge with its parent.
        QTest::newRow("empty") << "" << "_";
    }
    void safeName()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(safeOutputName(name), expected);
    }

    void distinctNames_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("expected");
        // Names that differ in case alone count as the same; the first keeps its name and the
        // later ones count up from 2 in their own spelling.
        QTest::newRow("case only") << QStringList { "Trip", "trip", "TRIP" }
                                   << QStringList { "Trip", "trip (2)", "TRIP (3)" };
        // Names are compared after mapping, so the folder really called "a_b" comes third here and
        // gets the suffix.
        QTest::newRow("same after mapping")
            << QStringList { "a:b", "a?b", "a_b" } << QStringList { "a_b", "a_b (2)", "a_b (3)" };
        // A suffix must not take a name a later sibling has of its own.
        QTest::newRow("suffix already a name")
            << QStringList { "x", "X", "x (2)" } << QStringList { "x", "X (3)", "x (2)" };
        // A reserved name counts as taken from the start, so even its only holder gets a suffix.
        QTest::newRow("reserved") << QStringList { "index.html", "keep" }
                                  << QStringList { "index.html (2)", "keep" };
    }
    void distinctNames()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, expected);
        QCOMPARE(distinctOutputNames(names,
                     [](const QString &name) {
                         return name.compare("INDEX.HTML", Qt::CaseInsensitive) == 0;
                     }),
            expected);
    }

    // Folders that collide with each other, with the top page or with their parent's own
    // files are kept apart, and every path stays under the output folder.
    void plan()
    {
        TreeScan scan;
        // Adds one folder with a single picture; an empty relative path stands for the root, which
        // then gets no second slash.
        const auto folder = [&](const QString &relative) {
            const QString path = "/in/Photos/" + (relative.isEmpty() ? "" : relative + "/");
            scan.folders.append({ path, relative, { path + "p.jpg" } });
        };
        folder("");
        folder("2019");
        folder("2019/a:b");
        // The sheet of "2019" is 2019/2019.jpg, so a sub-folder of that name would need the same
        // path for a folder and a file.
        folder("2019/2019.jpg"); // a folder named like its parent's sheet
        folder("Trip");
        folder("trip");
        folder("index.html");
        folder("x/y."); // "x" holds no picture of its own
        const TreePlan plan = planTree("/in/Photos/", scan, "/out/", "/copies");
        QCOMPARE(plan.root, QString("/in/Photos"));
        QCOMPARE(plan.indexPagePath(), QString("/out/index.html"));
        QStringList outputs;
        for (const FolderPlan &entry : plan.folders) {
            outputs.append(entry.outputRelative + "|" + entry.sheetPath + "|" + entry.copyFolder);
            QVERIFY(entry.previewPath.startsWith("/out/"));
        }
        // One entry for each scanned folder in the order of the scan, with no entry for "x". The
        // root has an empty relative path and its sheet takes the root folder's name.
        const QStringList expected {
            "|/out/Photos.jpg|/copies/",
            "2019|/out/2019/2019.jpg|/copies/2019/",
            "2019/a_b|/out/2019/a_b/a_b.jpg|/copies/2019/a_b/",
            "2019/2019.jpg (2)|/out/2019/2019.jpg (2)/2019.jpg (2).jpg|/copies/2019/2019.jpg (2)/",
            "Trip|/out/Trip/Trip.jpg|/copies/Trip/",
            "trip (2)|/out/trip (2)/trip (2).jpg|/copies/trip (2)/",
            "index.html (2)|/out/index.html (2)/index.html (2).jpg|/copies/index.html (2)/",
            "x/y_|/out/x/y_/y_.jpg|/copies/x/y_/",
        };
        QCOMPARE(outputs, expected);
        // The suffix belongs to the output name alone; what the reader sees is still the source's
        // name.
        QCOMPARE(plan.folders.at(5).displayName, QString("trip"));
        QCOMPARE(folderPagePath(plan.folders.at(2)), QString("2019/a_b/a_b_index.html"));

        // Folder 2 lies two levels down, hence two steps up in each link. Its neighbours are
        // entries 1 and 3 of the plan, a parent and a sibling here.
        const TreeLinks links = treeLinksFor(plan, 2);
        QCOMPARE(links.index, QString("../../index.html"));
        QCOMPARE(links.previous, QString("../../2019/2019_index.html"));
        QCOMPARE(links.next, QString("../../2019/2019.jpg%20%282%29/2019.jpg%20%282%29_index.html"));
        QCOMPARE(links.nextName, QString("2019.jpg"));
        // The first folder has no previous page and the last no next one, which shows as an empty
        // link.
        QVERIFY(treeLinksFor(plan, 0).previous.isEmpty());
        QVERIFY(treeLinksFor(plan, plan.folders.size() - 1).next.isEmpty());
    }

    void shards_data()
    {
        QTest::addColumn<QList<int>>("pictures"); // of each folder, in the plan's order
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected"); // each folder's shard
        QTest::newRow("even") << QList<int> { 5, 5, 5, 5 } << 2 << "1122";
        // There are 20 pictures, so half is 10: the first folder fills shard 1 alone and the ten
        // small ones make up shard 2.
        QTest::newRow("by pictures, not folders") << QList<int> { 10, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 }
                                                   << 2 << "12222222222";
        QTest::newRow("one shard") << QList<int> { 3, 1, 4 } << 1 << "111";
        // With more shards than folders some stay empty, here 1 and 3, and must return no folder
        // instead of failing.
        QTest::newRow("more shards than folders") << QList<int> { 1, 1 } << 4 << "24";
        // A folder is not split, so the one with 100 of the 103 pictures goes whole to shard 2,
        // far above a third.
        QTest::newRow("a folder larger than a shard's share")
            << QList<int> { 1, 100, 1, 1 } << 3 << "1233";
        // The choice of pictures may leave a folder empty; it still counts.
        QTest::newRow("empty folders") << QList<int> { 0, 0, 0, 0 } << 2 << "1122";
    }
    // Every folder falls in exactly one shard, the shards are runs of the plan's order, and
    // they hold about as many pictures each.
    void shards()
    {
        QFETCH(QList<int>, pictures);
        QFETCH(int, count);
        QFETCH(QString, expected);
        TreePlan plan;
        for (int i = 0; i < pictures.size(); ++i) {
            FolderPlan folder;
            for (int p = 0; p < pictures.at(i); ++p)
                folder.files.append(QString("/in/%1/%2.jpg").arg(i).arg(p));
            plan.folders.append(folder);
        }
        QString found(pictures.size(), u'?');
        for (int shard = 1; shard <= count; ++shard)
            for (const qsizetype index : shardFolders(plan, shard, count)) {
                // A question mark means that no earlier shard took this folder, so an overlap
                // fails here; a folder left out fails in the comparison after the loops.
                QCOMPARE(found.at(index), u'?');
                // One character stands for a shard, so the rows must keep the count below ten.
                found[index] = QChar(u'0' + shard);
            }
        QCOMPARE(found, expected);
    }

    // Names are outside input: escaped in text, encoded in links; folders nest as on disk.
    void indexPage()
    {
        // The root has no capture dates and one sheet, so its facts are the picture count alone.
        FolderSummary root { "", "Photos", 1, {}, {}, "Photos_index.html", "Photos-preview.jpg",
            { 320, 100 }, 1 };
        FolderSummary inner { "a/<b> & \"c\"", "<b> & \"c\"", 2,
            QDateTime(QDate(2019, 6, 12), QTime(10, 0)), QDateTime(QDate(2019, 6, 13), QTime(9, 0)),
            "a/_b_ & _c_/_b_ & _c__index.html", "a/_b_ & _c_/p#1-preview.jpg", { 320, 90 }, 2 };
        const QString page = QString::fromUtf8(treeIndexPageBytes("My <Photos>", { root, inner }));
        QVERIFY(page.contains("<meta name=\"viewport\""));
        QVERIFY(page.contains("<title>My &lt;Photos&gt;</title>"));
        QVERIFY(page.contains("<span class=\"name\">&lt;b&gt; &amp; &quot;c&quot;</span>"));
        QVERIFY(page.contains("href=\"a/_b_%20%26%20_c_/_b_%20%26%20_c__index.html\""));
        // An unencoded # would start a fragment and cut the file name short.
        QVERIFY(page.contains("src=\"a/_b_%20%26%20_c_/p%231-preview.jpg\" width=\"320\" height=\"90\""));
        QVERIFY(page.contains("2 pictures, 2 sheets, 2019-06-12 \u2013 2019-06-13"));
        QVERIFY(page.contains("2 folders, 3 pictures"));
        // "a" holds no picture: a name alone, with its sub-folder's item nested in it, and
        // both inside the root's item.
        const qsizetype rootItem = page.indexOf("Photos_index.html");
        const qsizetype plainA = page.indexOf("<span class=\"plain\">a</span>\n<ul>\n<li>");
        QVERIFY(rootItem >= 0 && plainA > rootItem);
        QVERIFY(page.indexOf("_c__index.html") > plainA);
        // From the inside out, these close the list in "a", the item of "a", the root's list, the
        // root's item and the whole tree.
        QVERIFY(page.endsWith("</ul>\n</li>\n</ul>\n</li>\n</ul>\n</body>\n</html>\n"));
        QVERIFY(!page.contains("<script"));
        QVERIFY(!page.contains("http"));
    }
};

QTEST_GUILESS_MAIN(TestTreePlan)
#include "tst_treeplan.moc"
