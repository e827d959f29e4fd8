#include "app/mainwindow.h"
#include "app/usermessage.h"
#include "app/vistrelapplication.h"

#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

// The real X11 clipboard: another program puts a copied file list on it, as a file manager
// does, and the running window takes the files in. Run under xvfb-run with QT_QPA_PLATFORM=xcb.
class TestX11Clipboard : public QObject
{
    Q_OBJECT

private slots:
    void filesCopiedByAnotherProgramJoinTheList();
};

void TestX11Clipboard::filesCopiedByAnotherProgramJoinTheList()
{
    const QString xclip = QStandardPaths::findExecutable(QStringLiteral("xclip"));
    if (xclip.isEmpty())
        QSKIP("xclip is not installed");
    QStringList messages;
    setMessageHandler([&messages](const QString &text) { messages << text; });

    MainWindow window({ QStringLiteral("vistrel") });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *files = window.findChild<QListWidget *>(QStringLiteral("fileList"));
    window.findChild<QPushButton *>(QStringLiteral("watchClipboardButton"))->click();

    const QStringList copied { QStringLiteral("/photos/Trip 2024/IMG_2.JPG"),
        QStringLiteral("/photos/Trip 2024/notes.txt"), QStringLiteral("/photos/写真.jpeg") };
    QByteArray uriList;
    for (const QString &path : copied)
        uriList += QUrl::fromLocalFile(path).toEncoded() + "\r\n";
    QProcess owner; // xclip keeps serving the selection in the background until the server ends
    owner.start(xclip,
        { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
            QStringLiteral("text/uri-list") });
    QVERIFY(owner.waitForStarted());
    owner.write(uriList);
    owner.closeWriteChannel();
    QVERIFY(owner.waitForFinished(10000));

    QTRY_COMPARE_WITH_TIMEOUT(files->count(), 2, 10000);
    QCOMPARE(files->item(0)->text(), copied.at(0));
    QCOMPARE(files->item(1)->text(), copied.at(2));
    QCOMPARE(
        window.findChild<QLabel *>(QStringLiteral("fileCountLabel"))->text(), QStringLiteral("2"));
    QCOMPARE(messages, QStringList());
    setMessageHandler({});
}

int main(int argc, char *argv[])
{
    VistrelApplication app(argc, argv);
    TestX11Clipboard test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_x11clipboard.moc"
