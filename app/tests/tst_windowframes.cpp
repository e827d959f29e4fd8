/*
 * Drives the window through one build of video frames and one save of the result. It makes two
 * clips and a photograph, asks for three frames a clip and presses GO, then checks the sheets and
 * their map areas; after that it presses SAVE and checks the files. Build and save go on after the
 * click returns, so both are waited for with QTRY checks, which keep the event loop turning.
 */
#include "app/mainwindow.h"
#include "app/numberbox.h"
#include "app/previewpane.h"
#include "app/settingspanel.h"
#include "app/tests/windowfixture.h"
#include "testsupport/filebytes.h"
#include "testsupport/videoclips.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

// GO with "Frames of each video": a sheet of each clip's frames in place of the list.
class TestWindowFrames : public QObject, private WindowFixture
{
    Q_OBJECT

private slots:
    void init() { setUpWindow(); }
    void cleanup() { tearDownWindow(); }

    // Two clips and a photograph: a series of two sheets of three frames, the photograph left
    // out and said so; SAVE writes both sheets and a page that starts each clip at its frame.
    void goBuildsASheetOfEachClip()
    {
        const QString folder = m_dir->filePath(QStringLiteral("day"));
        QVERIFY(QDir().mkpath(folder));
        madeClip(folder + QStringLiteral("/first.mp4"));
        madeClip(folder + QStringLiteral("/second.mp4"));
        QVERIFY(drawn(120, 80).save(folder + QStringLiteral("/photo.jpg")));
        QVERIFY(drawn(40, 40).save(m_dir->filePath(QStringLiteral("default.png"))));

        auto *panel = child<SettingsPanel>(QStringLiteral("settingsPanel"));
        SheetSettings values = panel->settings();
        values.frames = 3;
        values.accurateFrames = 1;
        panel->setMoreSettings(values);
        child<QLineEdit>(QStringLiteral("defaultImageEdit"))
            ->setText(m_dir->filePath(QStringLiteral("default.png")));
        child<NumberBox>(QStringLiteral("widthBox"))->setValue(600);
        child<NumberBox>(QStringLiteral("columnsBox"))->setValue(3);
        // The photograph stands between the clips, so leaving it out must not shift the count:
        // second.mp4 still has to give sheet 1.
        child<QListWidget>(QStringLiteral("fileList"))
            ->addItems({ folder + QStringLiteral("/first.mp4"), folder + QStringLiteral("/photo.jpg"),
                folder + QStringLiteral("/second.mp4") });

        auto *go = child<QPushButton>(QStringLiteral("goButton"));
        go->click();
        QVERIFY(m_window->building());
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->building(), 30000);
        QCOMPARE(m_messages, QStringList());
        // 2 clips x 3 frames = 6 steps; the photograph adds none.
        QCOMPARE(child<QProgressBar>(QStringLiteral("progressBar"))->maximum(), 6);
        QCOMPARE(child<QStatusBar>(QStringLiteral("statusBar"))->currentMessage(),
            QStringLiteral("1 picture that is not a video clip left out"));
        const MapAreas &areas = m_window->mapAreas();
        QCOMPARE(areas.size(), 6);
        QList<qint64> times;
        for (const MapArea &area : areas)
            times << area.frameTime;
        // The middles of three equal parts of 2000 ms, cut to whole milliseconds: 2000 x 1/6 =
        // 333, x 3/6 = 1000 and x 5/6 = 1666, once for each clip.
        QCOMPARE(times, (QList<qint64> { 333, 1000, 1666, 333, 1000, 1666 }));
        // Sheets count from 0 and the areas run clip by clip, so area 3 is the second clip's first
        // frame.
        QCOMPARE(areas.at(3).sheet, 1);
        QVERIFY(m_window->preview()->hasSheet());
        QCOMPARE(m_window->preview()->sheet().width(), 600);

        const QString sheetPath = m_dir->filePath(QStringLiteral("out/frames.jpg"));
        QVERIFY(QDir().mkpath(QFileInfo(sheetPath).path()));
        m_desktop->savePath = sheetPath;
        child<QPushButton>(QStringLiteral("saveButton"))->click();
        // The wait is for the page alone; the sheets are read right after it, so they have to be
        // on disk first.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_dir->filePath("out/frames_index.html")), 10000);
        QCOMPARE(m_messages, QStringList());
        QVERIFY(QImageReader(sheetPath).canRead());
        QVERIFY(QImageReader(m_dir->filePath(QStringLiteral("out/frames-2.jpg"))).canRead());
        const QByteArray bytes = readFileBytes(m_dir->filePath("out/frames_index.html"));
        // The page is UTF-16 with two bytes to a unit, hence half the byte count.
        const QString page = QString::fromUtf16(
            reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
        // The link counts in seconds: the frame at 1000 ms is t=1.
        QVERIFY2(page.contains(QStringLiteral("first.mp4#t=1")), qPrintable(page));
    }
};

QTEST_MAIN(TestWindowFrames)
#include "tst_windowframes.moc"
