#include "app/previewpane.h"
#include "app/tests/windowfixture.h"
#include "app/vistrelapplication.h"
#include "testsupport/foldertree.h"

#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

// The file list in the window: what the clipboard and drops add, and a listed picture opened.
class TestFileListPanel : public QObject, private WindowFixture
{
    Q_OBJECT

private slots:
    void init() { setUpWindow(); }
    void cleanup() { tearDownWindow(); }
    void clipboardIntakeRepeatsAndText();
    void dropOnFileList_data();
    void dropOnFileList();
    void previewErrorsAreShown();
};

void TestFileListPanel::clipboardIntakeRepeatsAndText()
{
    auto *files = child<QListWidget>(QStringLiteral("fileList"));
    auto *count = child<QLabel>(QStringLiteral("fileCountLabel"));
    child<QPushButton>(QStringLiteral("watchClipboardButton"))->click();
    const auto copy = [](const QString &path) {
        auto *data = new QMimeData;
        data->setUrls({ QUrl::fromLocalFile(path) });
        QGuiApplication::clipboard()->setMimeData(data);
    };
    copy(QStringLiteral("/photos/a.jpg"));
    QTRY_COMPARE(files->count(), 1);
    copy(QStringLiteral("/photos/a.jpg"));
    QTRY_COMPARE(files->count(), 2); // the same file twice is listed twice

    files->addItem(QStringLiteral("/photos/added-quietly.jpg"));
    QGuiApplication::clipboard()->setText(QStringLiteral("just text"));
    QTRY_COMPARE(count->text(), QStringLiteral("3")); // text adds nothing but refreshes the count
    QCOMPARE(files->count(), 3);
}

void TestFileListPanel::dropOnFileList_data()
{
    QTest::addColumn<QString>("extensions");
    QTest::addColumn<bool>("subs");
    QTest::addColumn<QStringList>("dropped"); // names in the fixture folder, in dropped order
    QTest::addColumn<QStringList>("listed");

    const QStringList files { "b.JPG", "a.png", "c.jpeg" };
    QTest::newRow("filter, capitals, dropped order")
        << ".jpg.jpeg" << false << files << QStringList { "b.JPG", "c.jpeg" };
    QTest::newRow("filter typed in capitals")
        << ".JPG" << false << files << QStringList { "b.JPG" };
    QTest::newRow("star takes every registered format")
        << "*" << false << (files + QStringList { "notes.txt" }) << files;
    QTest::newRow("folder scanned without its sub-folders")
        << ".jpg" << false << QStringList { "trip" } << QStringList { "trip/x.jpg" };
    QTest::newRow("folder scanned with its sub-folders")
        << ".jpg" << true << QStringList { "trip" }
        << QStringList { "trip/more/y.jpg", "trip/x.jpg" };
}

void TestFileListPanel::dropOnFileList()
{
    QFETCH(QString, extensions);
    QFETCH(bool, subs);
    QFETCH(QStringList, dropped);
    QFETCH(QStringList, listed);
    QVERIFY(makeFileTree(m_dir->path(),
        { "b.JPG", "a.png", "c.jpeg", "notes.txt", "trip/x.jpg", "trip/more/y.jpg" }));
    child<QLineEdit>(QStringLiteral("extensionsEdit"))->setText(extensions);
    child<QCheckBox>(QStringLiteral("subFoldersCheck"))->setChecked(subs);
    auto *files = child<QListWidget>(QStringLiteral("fileList"));

    QMimeData data;
    QList<QUrl> urls;
    for (const QString &name : dropped)
        urls << QUrl::fromLocalFile(m_dir->filePath(name));
    data.setUrls(urls);
    const QPoint at = files->viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(files->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(files->viewport(), &drop);
    QVERIFY(drop.isAccepted());

    QStringList expected;
    for (const QString &name : listed)
        expected << m_dir->filePath(name);
    QTRY_COMPARE(files->count(), expected.size());
    QTRY_COMPARE(
        child<QPushButton>(QStringLiteral("addFilesButton"))->text(), QStringLiteral("Add files"));
    QStringList shown;
    for (int i = 0; i < files->count(); ++i)
        shown << files->item(i)->text();
    QCOMPARE(shown, expected);
    QCOMPARE(
        child<QLabel>(QStringLiteral("fileCountLabel"))->text(), QString::number(expected.size()));
}

void TestFileListPanel::previewErrorsAreShown()
{
    auto *files = child<QListWidget>(QStringLiteral("fileList"));
    const QString missing = m_dir->filePath(QStringLiteral("gone.png"));
    files->addItem(missing);
    files->setCurrentRow(0);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QListWidgetItem *item = files->item(0);
    QSignalSpy spy(files, &QListWidget::itemDoubleClicked);
    const QPoint at = files->visualItemRect(item).center();
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.at(0).contains(QLatin1String("gone.png")), qPrintable(m_messages.at(0)));
    QVERIFY(m_window->preview()->indexViewShowing());
    QCOMPARE(m_window->preview()->rememberedPath(), missing);
}

int main(int argc, char *argv[])
{
    VistrelApplication app(argc, argv);
    TestFileListPanel test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_filelistpanel.moc"
