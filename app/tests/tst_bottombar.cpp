#include "app/ledlamp.h"
#include "app/moredialog.h"
#include "app/settingspanel.h"
#include "app/shellintegration.h"
#include "app/tests/windowfixture.h"
#include "app/vistrelapplication.h"

#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QUrl>

// The bottom bar: the file-manager entry and the clipboard watch, each with its lamp, and the
// "More..." dialog.
class TestBottomBar : public QObject, private WindowFixture
{
    Q_OBJECT

private slots:
    void init() { setUpWindow(); }
    void cleanup() { tearDownWindow(); }
    void contextMenuToggle();
    void clipboardWatch();
    void moreDialog_data();
    void moreDialog();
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

void TestBottomBar::moreDialog_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("OK takes the values") << true;
    QTest::newRow("Cancel changes nothing") << false;
}

// Each control reaches its own field, OK hands them to the window and its settings file, and
// Cancel leaves them as they were.
void TestBottomBar::moreDialog()
{
    QFETCH(bool, accept);
    auto *panel = child<SettingsPanel>(QStringLiteral("settingsPanel"));
    const SheetSettings before = panel->settings();
    child<QPushButton>(QStringLiteral("moreButton"))->click();
    auto *dialog = child<MoreDialog>(QStringLiteral("moreDialog"));
    QVERIFY(dialog->isVisible());
    auto *perSheet = dialog->findChild<QSpinBox *>(QStringLiteral("perSheetBox"));
    QCOMPARE(perSheet->text(), QStringLiteral("No limit"));
    QCOMPARE(dialog->findChild<QSpinBox *>(QStringLiteral("dotsPerInchBox"))->value(), 300);
    dialog->findChild<QComboBox *>(QStringLiteral("captionsBox"))->setCurrentIndex(2);
    perSheet->setValue(12);
    dialog->findChild<QComboBox *>(QStringLiteral("pageStyleBox"))->setCurrentIndex(1);
    dialog->findChild<QComboBox *>(QStringLiteral("paperBox"))->setCurrentIndex(3);
    dialog->findChild<QSpinBox *>(QStringLiteral("dotsPerInchBox"))->setValue(600);
    auto *buttons = dialog->findChild<QDialogButtonBox *>();
    buttons->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    QVERIFY(!dialog->isVisible());

    const SheetSettings after = panel->settings();
    QCOMPARE(after.captions, accept ? 2 : before.captions);
    QCOMPARE(after.perSheet, accept ? 12 : before.perSheet);
    QCOMPARE(after.pageStyle, accept ? PageStyle::Gallery : before.pageStyle);
    QCOMPARE(after.paper, accept ? 3 : before.paper);
    QCOMPARE(after.dotsPerInch, accept ? 600 : before.dotsPerInch);
    QCOMPARE(panel->paper(), accept ? Paper::A3 : localePaper());
    QCOMPARE(panel->sheetOptions().perSheet, after.perSheet);

    // Through the settings file into a new window, and back into a dialog opened there.
    m_window->saveSettings();
    makeWindow();
    m_window->loadSettings();
    const SheetSettings read = child<SettingsPanel>(QStringLiteral("settingsPanel"))->settings();
    QCOMPARE(read.captions, after.captions);
    QCOMPARE(read.perSheet, after.perSheet);
    QCOMPARE(read.pageStyle, after.pageStyle);
    QCOMPARE(read.paper, after.paper);
    QCOMPARE(read.dotsPerInch, after.dotsPerInch);
    child<QPushButton>(QStringLiteral("moreButton"))->click();
    dialog = child<MoreDialog>(QStringLiteral("moreDialog"));
    QCOMPARE(
        dialog->findChild<QComboBox *>(QStringLiteral("paperBox"))->currentIndex(), read.paper);
    QCOMPARE(dialog->findChild<QSpinBox *>(QStringLiteral("perSheetBox"))->value(), read.perSheet);
    QCOMPARE(m_messages, QStringList());
}

int main(int argc, char *argv[])
{
    VistrelApplication app(argc, argv);
    TestBottomBar test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_bottombar.moc"
