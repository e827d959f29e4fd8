/*
 * Tests taking file paths from clipboard data and watching the clipboard for changes. Each row of
 * intake_data puts one format and its bytes into a QMimeData, which intake hands to
 * intakeClipboardFiles with a filter, comparing the paths given to the callback, in order. The
 * other tests pass a null clipboard and switch a watcher on and off around real clipboard changes.
 */
#include "collect/clipboardintake.h"
#include "collect/clipboardwatcher.h"
#include "platform/usererror.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

class TestClipboardIntake : public QObject
{
    Q_OBJECT

private slots:
    void intake_data();
    void intake();
    void noClipboardContentIsAnError();
    void watcherReportsOnlyLaterChangesWhileActive();
};

void TestClipboardIntake::intake_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");

    const QString uriList = QStringLiteral("text/uri-list");
    const QString gnome = QStringLiteral("x-special/gnome-copied-files");
    const QByteArray three = "file:///p/A.JPG\r\nfile:///p/b.jpeg\r\nfile:///p/c.png\r\n";

    QTest::newRow("capitals kept, order kept")
        << uriList << three << ".jpg.jpeg" << QStringList { "/p/A.JPG", "/p/b.jpeg" };
    QTest::newRow("gnome format") << gnome << QByteArray("copy\nfile:///p/A.JPG\nfile:///p/b.jpeg")
                                  << ".jpg.jpeg" << QStringList { "/p/A.JPG", "/p/b.jpeg" };
    QTest::newRow("gnome cut") << gnome << QByteArray("cut\nfile:///p/x.jpg\n") << ".jpg"
                               << QStringList { "/p/x.jpg" };
    // Capitals are ignored in the name but not in the filter: A.JPG passes ".jpg" above, yet not
    // even A.JPG passes ".JPG".
    QTest::newRow("filter in capitals takes nothing")
        << uriList << three << ".JPG" << QStringList {};
    // A "*" stands for every format only after scanFilterFor; here it is plain text in which no
    // extension occurs.
    QTest::newRow("star is not special") << uriList << three << "*" << QStringList {};
    // The extension is then a bare ".", which does occur in ".jpg", so the file is expected in the
    // list.
    QTest::newRow("name ending in a dot")
        << uriList << QByteArray("file:///p/odd.\r\n") << ".jpg" << QStringList { "/p/odd." };
    QTest::newRow("percent-decoded, non-Latin kept")
        << uriList << QByteArray("file:///p/%E5%86%99%E7%9C%9F%20one.jpg\r\n") << ".jpg"
        << QStringList { QStringLiteral("/p/写真 one.jpg") };
    QTest::newRow("remote files left out")
        << uriList << QByteArray("sftp://host/p/a.jpg\r\nfile:///p/b.jpg\r\n") << ".jpg"
        << QStringList { "/p/b.jpg" };
    // The last dot of the whole path belongs to the folder, so the extension has to be looked for
    // in the file name alone.
    QTest::newRow("dot in folder only")
        << uriList << QByteArray("file:///p.jpg/readme\r\n") << ".jpg" << QStringList {};
    QTest::newRow("text is no file list")
        << QStringLiteral("text/plain") << QByteArray("/p/a.jpg") << ".jpg" << QStringList {};
}

void TestClipboardIntake::intake()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, content);
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);

    QMimeData data;
    data.setData(format, content);
    QStringList appended { QStringLiteral("/already/there.jpg") };
    intakeClipboardFiles(&data, filter, [&](const QString &path) { appended << path; });
    QCOMPARE(appended, QStringList { QStringLiteral("/already/there.jpg") } + expected);
}

void TestClipboardIntake::noClipboardContentIsAnError()
{
    QVERIFY_THROWS_EXCEPTION(
        UserError, intakeClipboardFiles(nullptr, ".jpg", [](const QString &) {}));
}

void TestClipboardIntake::watcherReportsOnlyLaterChangesWhileActive()
{
    QObject owner;
    auto *watcher = new ClipboardWatcher(&owner);
    int reports = 0;
    connect(watcher, &ClipboardWatcher::clipboardChanged, this, [&] {
        // sender() works inside the lambda because the test object is the connection's context.
        QCOMPARE(sender(), watcher);
        ++reports;
    });
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Counts the clipboard's own signal. Waiting for it shows that a change has really arrived, so
    // an unchanged report count means the watcher kept quiet and not that the event was still on
    // its way.
    QSignalSpy changes(clipboard, &QClipboard::dataChanged);

    clipboard->setText(QStringLiteral("while off"));
    QTRY_COMPARE(changes.size(), 1);
    QCOMPARE(reports, 0);

    watcher->setActive(true);
    QCOMPARE(reports, 0); // what was there before switching on is not taken
    clipboard->setText(QStringLiteral("while on"));
    QTRY_COMPARE(changes.size(), 2);
    QCOMPARE(reports, 1);

    watcher->setActive(false);
    clipboard->setText(QStringLiteral("off again"));
    // The third change is seen by the spy but must leave the watcher's count at 1.
    QTRY_COMPARE(changes.size(), 3);
    QCOMPARE(reports, 1);
}

QTEST_MAIN(TestClipboardIntake)
#include "tst_clipboardintake.moc"
