// The window on a screen lower than the window's own minimum: 1920 x 1080 at a scale of 2, as a
// laptop at 200 % has it. Run on the offscreen platform with such a screen and on a virtual X
// server; with VISTREL_SCREENSHOT set, the screen is kept there as a PNG picture.
#include "app/tests/windowfixture.h"
#include "app/vistrelapplication.h"

#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

class TestWindowFit : public QObject, private WindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup() { tearDownWindow(); }
    void windowFitsTheScreen();
    void everyControlCanBeReached_data();
    void everyControlCanBeReached();
    void screenshot();
};

void TestWindowFit::init()
{
    setUpWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestWindowFit::windowFitsTheScreen()
{
    const QRect available = m_window->screen()->availableGeometry();
    // Less room than the window's own minimum of 510 x 590, or this shows nothing.
    QVERIFY2(available.height() < 590,
        qPrintable(QStringLiteral("%1 x %2").arg(available.width()).arg(available.height())));
    const QMargins frame = m_window->windowHandle()->frameMargins();
    QTRY_VERIFY(available.contains(QRect(m_window->pos(), m_window->size().grownBy(frame))));
    QVERIFY(m_window->minimumHeight() <= available.height());
    QCOMPARE(m_window->width(), qMin(979, available.width() - frame.left() - frame.right()));
}

void TestWindowFit::everyControlCanBeReached_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : { "chooseSourceFolderButton", "addFilesButton", "headerFontButton",
             "goButton", "saveButton", "progressBar", "fileList", "readmeButton",
             "contextMenuButton", "contextMenuLamp", "browseLastButton", "copyImageButton" })
        QTest::newRow(name) << name;
}

void TestWindowFit::everyControlCanBeReached()
{
    QFETCH(QString, name);
    QWidget *control = child(name);
    auto *panel = child<QScrollArea>(QStringLiteral("controlScrollArea"));
    if (panel->isAncestorOf(control)) {
        panel->ensureWidgetVisible(control, 0, 0);
        const QRect shown(control->mapTo(panel->viewport(), QPoint()), control->size());
        QVERIFY2(panel->viewport()->rect().contains(shown), qPrintable(name));
    }
    const QRect inWindow(control->mapTo(m_window.get(), QPoint()), control->size());
    QVERIFY2(m_window->rect().contains(inWindow), qPrintable(name));
}

void TestWindowFit::screenshot()
{
    const QString path = qEnvironmentVariable("VISTREL_SCREENSHOT");
    if (path.isEmpty())
        QSKIP("no VISTREL_SCREENSHOT given");
    m_window->repaint();
    const QPixmap screen = m_window->screen()->grabWindow(0);
    QVERIFY(!screen.isNull());
    QVERIFY(screen.save(path, "PNG"));
}

int main(int argc, char *argv[])
{
    VistrelApplication app(argc, argv);
    TestWindowFit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowfit.moc"
