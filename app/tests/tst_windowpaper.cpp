/*
 * Builds a sheet of five large pictures in the window, saves it as a PDF and checks the file with
 * pdfinfo and pdfimages. The paper settings go in before GO, and the path the fake desktop answers
 * with is set before SAVE is pressed. Page count, paper size and image widths are taken from the
 * tools' text; the list of pictures is read back from the PDF's own bytes.
 */
#include "app/mainwindow.h"
#include "app/numberbox.h"
#include "app/previewpane.h"
#include "app/settingspanel.h"
#include "app/tests/windowfixture.h"
#include "output/sheetmanifest.h"
#include "testsupport/filebytes.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

namespace {

// Waits up to 30 seconds. A program that cannot be started gives an empty string, so it shows up
// as a failed check on the text.
QString toolOutput(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

// SAVE as PDF in the window: the pages laid out as More... says, each thumbnail made again from
// its picture for the print rather than cut from the sheet on screen.
class TestWindowPaper : public QObject, private WindowFixture
{
    Q_OBJECT

private slots:
    void init() { setUpWindow(); }
    void cleanup() { tearDownWindow(); }

    void saveLaysThePdfOutForThePaper()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdfimages")).isEmpty())
            QSKIP("poppler-utils is not installed (scripts/install-deps installs it)");
        QStringList pictures;
        for (int i = 0; i < 5; ++i) {
            pictures << m_dir->filePath(QStringLiteral("p%1.jpg").arg(i));
            QVERIFY(drawn(1600, 1200).save(pictures.last()));
        }
        QVERIFY(drawn(40, 40).save(m_dir->filePath(QStringLiteral("default.png"))));
        child<QLineEdit>(QStringLiteral("defaultImageEdit"))
            ->setText(m_dir->filePath(QStringLiteral("default.png")));
        auto *panel = child<SettingsPanel>(QStringLiteral("settingsPanel"));
        SheetSettings values = panel->settings();
        values.landscape = 1;
        values.gridColumns = 2;
        values.gridRows = 2;
        values.dotsPerInch = 150;
        panel->setMoreSettings(values);
        child<NumberBox>(QStringLiteral("widthBox"))->setValue(600);
        child<NumberBox>(QStringLiteral("columnsBox"))->setValue(3);
        child<QListWidget>(QStringLiteral("fileList"))->addItems(pictures);
        child<QPushButton>(QStringLiteral("goButton"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->building(), 30000);
        QVERIFY(m_window->preview()->hasSheet());

        // The name's ending is what asks for a PDF; nothing else in the test does.
        const QString pdf = m_dir->filePath(QStringLiteral("proofs.pdf"));
        m_desktop->savePath = pdf;
        child<QPushButton>(QStringLiteral("saveButton"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(pdf), 30000);
        QCOMPARE(m_messages, QStringList());

        const QString info = toolOutput(QStringLiteral("pdfinfo"), { pdf });
        // A 2 x 2 grid holds 4 pictures, so 5 need two pages, with 4 and 1. The newline keeps 20
        // pages from passing as 2.
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\n"))), qPrintable(info));
        // 841.89 points / 72 x 25.4 = 297 mm: the long side of A4 lies across, as the landscape
        // setting asks.
        QVERIFY2(info.contains(QStringLiteral("841.89 x 595.28 pts (A4)")), qPrintable(info));
        // On screen the thumbnails are under 200 pixels; a square of about 80 mm at 150 dpi
        // needs over 400.
        const QStringList lines =
            toolOutput(QStringLiteral("pdfimages"), { QStringLiteral("-list"), pdf })
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                .mid(2);
        // The column names and the rule below them are cut off above, which leaves one line for
        // each image.
        QCOMPARE(lines.size(), 5);
        // Field 3, counted from 0, is the width in pixels. simplified() turns the padding between
        // columns into single spaces; a missing field reads as 0 and fails.
        for (const QString &line : lines)
            QVERIFY2(line.simplified().split(QLatin1Char(' ')).value(3).toInt() > 400,
                qPrintable(line));
        QString error;
        const std::optional<QList<SheetManifest>> manifests =
            readManifests(readFileBytes(pdf), &error);
        QVERIFY2(manifests, qPrintable(error));
        // One manifest names all five pictures, though they lie on two pages.
        QCOMPARE(manifests->first().pictures.size(), 5);
    }
};

QTEST_MAIN(TestWindowPaper)
#include "tst_windowpaper.moc"
