#include "app/ledlamp.h"
#include "app/shellintegration.h"
#include "app/tests/windowfixture.h"
#include "app/vistrelapplication.h"

#include <QClipboard>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>

// The bottom bar: the file-manager entry and the clipboard watch, each with its lamp.
class TestBottomBar : public QObject, private WindowFixture
{
    Q_OBJECT

private slots:
    void init() { setUpWindow(); }
    void cleanup() { tearDownWindow(); }
    void contextMenuToggle();
    void clipboardWatch();
};

void TestBottomBar::contextMenuToggle()
{
    auto *lamp = child<LedLamp>(QStringLiteral("contextMenuLamp"));
    auto *button = child<QPushButton>(QStringLiteral("contextMenuButton"));
    QVERIFY(!lamp->isOn());
    button->click();
    QVERIFY(lamp->isOn());
    QVERIFY(contextMenuEntryInstalled(QStringLiteral("Vistrel")));
    // A window started now finds the entry and lights its lamp.
    makeWindow();
    QVERIFY(child<LedLamp>(QStringLiteral("contextMenuLamp"))->isOn());
    child<QPushButton>(QStringLiteral("contextMenuButton"))->click();
    QVERIFY(!child<LedLamp>(QStringLiteral("contextMenuLamp"))->isOn());
    QVERIFY(!contextMenuEntryInstalled(QStringLiteral("Vistrel")));
    QCOMPARE(m_messages, QStringList());
}

void TestBottomBar::clipboardWatch()
{
    auto *lamp = child<LedLamp>(QStringLiteral("clipboardLamp"));
    auto *files = child<QListWidget>(QStringLiteral("fileList"));
    const auto copyFiles = [](const QStringList &paths) {
        auto *data = new QMimeData;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls << QUrl::fromLocalFile(path);
        data->setUrls(urls);
        QGuiApplication::clipboard()->setMimeData(data);
    };
    copyFiles({ QStringLiteral("/photos/before.jpg") });
    QCOMPARE(files->count(), 0);

    child<QPushButton>(QStringLiteral("watchClipboardButton"))->click();
    QVERIFY(lamp->isOn());
    copyFiles({ QStringLiteral("/photos/b.JPG"), QStringLiteral("/photos/a.png"),
        QStringLiteral("/photos/c.jpeg") });
    QTRY_COMPARE(files->count(), 2);
    QCOMPARE(files->item(0)->text(), QStringLiteral("/photos/b.JPG"));
    QCOMPARE(files->item(1)->text(), QStringLiteral("/photos/c.jpeg"));
    QCOMPARE(child<QLabel>(QStringLiteral("fileCountLabel"))->text(), QStringLiteral("2"));

    child<QPushButton>(QStringLiteral("watchClipboardButton"))->click();
    QVERIFY(!lamp->isOn());
    copyFiles({ QStringLiteral("/photos/d.jpg") });
    QCoreApplication::processEvents();
    QCOMPARE(files->count(), 2);
}

int main(int argc, char *argv[])
{
    VistrelApplication app(argc, argv);
    TestBottomBar test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_bottombar.moc"
