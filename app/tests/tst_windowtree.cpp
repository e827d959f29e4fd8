/*
 * Tests building and saving one sheet per folder in the window, and the cases the window refuses.
 * Each test writes a small tree of pictures, opens a window on it with the tree option set, and
 * fills the list either through the Add files button or with loose names. GO then builds the tree,
 * and SAVE writes it into the folder the fake desktop answers with. chooseTree puts a new window
 * and a new fake desktop in place of those from init, so the desktop's answers have to be set
 * after it.
 */
#include "app/numberbox.h"
#include "app/previewpane.h"
#include "app/settingspanel.h"
#include "app/tests/windowfixture.h"
#include "testsupport/filebytes.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

// GO and SAVE with "One sheet per folder": a sheet for every folder of the list's folder.
class TestWindowTree : public QObject, private WindowFixture
{
    Q_OBJECT

private slots:
    void init() { setUpWindow(); }
    void cleanup() { tearDownWindow(); }
    void goAndSaveBuildEveryFolder();
    void refused_data();
    void refused();

private:
    // Photos/ with two pictures, day1/ with one, day2/ with two, and a default image.
    QString makeTree()
    {
        const QString root = m_dir->filePath(QStringLiteral("Photos"));
        for (const char *name : { "a.jpg", "b.jpg", "day1/c.jpg", "day2/d.jpg", "day2/e.jpg" }) {
            const QString path = root + QLatin1Char('/') + QLatin1String(name);
            // An empty string tells the caller that a picture could not be written; the tests
            // check for it before they go on.
            if (!QDir().mkpath(QFileInfo(path).path()) || !drawn(120, 80).save(path, "JPEG"))
                return QString();
        }
        // Beside the tree and not in it, so that the build's count stays at the tree's own 5
        // pictures.
        const QString defaultImage = m_dir->filePath(QStringLiteral("default.png"));
        if (!drawn(40, 40).save(defaultImage))
            return QString();
        return root;
    }

    // Sets up what a build needs except the list. The caller fills that with addFolder or
    // addFiles, and which of the two it was decides whether the window accepts the tree build.
    void chooseTree(const QString &root)
    {
        makeWindow({ QStringLiteral("vistrel"), root });
        auto *panel = child<SettingsPanel>(QStringLiteral("settingsPanel"));
        SheetSettings values = panel->settings();
        values.tree = 1;
        panel->setMoreSettings(values);
        child<QLineEdit>(QStringLiteral("defaultImageEdit"))
            ->setText(m_dir->filePath(QStringLiteral("default.png")));
        child<NumberBox>(QStringLiteral("widthBox"))->setValue(600);
        child<NumberBox>(QStringLiteral("columnsBox"))->setValue(2);
    }

    void addFolder()
    {
        auto *addFiles = child<QPushButton>(QStringLiteral("addFilesButton"));
        addFiles->click();
        // The listing can go on after the click returns; the button reading "Add files" marks its
        // end.
        QTRY_COMPARE(addFiles->text(), QStringLiteral("Add files"));
    }
};

// GO builds every folder with the progress bar over all their pictures and shows the first
// folder's sheet; SAVE asks for a folder and writes the top page and each folder's sheet and
// page there, and nothing into the pictures' folders.
void TestWindowTree::goAndSaveBuildEveryFolder()
{
    const QString root = makeTree();
    QVERIFY(!root.isEmpty());
    chooseTree(root);
    addFolder();
    // Only the two pictures right inside Photos are listed; those of day1 and day2 come in with
    // the build.
    QTRY_COMPARE(child<QLabel>(QStringLiteral("fileCountLabel"))->text(), QStringLiteral("2"));

    auto *bar = child<QProgressBar>(QStringLiteral("progressBar"));
    // Connected before the click, so that no step of the bar is missed.
    QSignalSpy progress(bar, &QProgressBar::valueChanged);
    auto *go = child<QPushButton>(QStringLiteral("goButton"));
    go->click();
    QVERIFY(m_window->building());
    QCOMPARE(go->text(), QStringLiteral("STOP"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->building(), 30000);
    QCOMPARE(m_messages, QStringList());
    QCOMPARE(go->text(), QStringLiteral("GO"));
    // 2 + 1 + 2 pictures over the three folders.
    QCOMPARE(bar->maximum(), 5);
    // Looks for 5 among all recorded values rather than at the bar now, so the bar may be set back
    // when the build ends.
    QVERIFY(std::any_of(progress.begin(), progress.end(),
        [](const QList<QVariant> &arguments) { return arguments.at(0).toInt() == 5; }));
    QVERIFY(m_window->preview()->hasSheet());
    QCOMPARE(m_window->preview()->sheet().width(), 600);
    QCOMPARE(fileNamesIn(root), (QStringList { "a.jpg", "b.jpg" }));

    const QString out = m_dir->filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    m_desktop->outputFolder = out;
    child<QPushButton>(QStringLiteral("saveButton"))->click();
    // One question for the whole tree, not one for each folder.
    QCOMPARE(m_desktop->outputStartFolders.size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->building(), 30000);
    QCOMPARE(m_messages, QStringList());
    QVERIFY(QFileInfo::exists(out + QStringLiteral("/index.html")));
    // The top folder's sheet lies in the output folder itself, a sub-folder's in a folder of its
    // own: out/Photos.jpg, but out/day1/day1.jpg.
    for (const QString &prefix :
        { QStringLiteral("/Photos"), QStringLiteral("/day1/day1"), QStringLiteral("/day2/day2") }) {
        QVERIFY2(QImageReader(out + prefix + QStringLiteral(".jpg")).canRead(), qPrintable(prefix));
        QVERIFY2(
            QFileInfo::exists(out + prefix + QStringLiteral("_index.html")), qPrintable(prefix));
    }
    // The page links to its pictures where they are, not where GO built it.
    const QByteArray bytes = readFileBytes(out + QStringLiteral("/day1/day1_index.html"));
    const QString page =
        QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
    // Two steps up from out/day1 is the folder that holds both out and Photos.
    QVERIFY2(page.contains(QStringLiteral("'../../Photos/day1/c.jpg'")), qPrintable(page));
    QCOMPARE(fileNamesIn(root), (QStringList { "a.jpg", "b.jpg" }));
}

// Qt Test calls this before init has made the row's temporary folder, so the messages carry %1 and
// refused() fills in the path.
void TestWindowTree::refused_data()
{
    QTest::addColumn<bool>("fromFolder");
    QTest::addColumn<QString>("saveInto"); // empty: GO is pressed
    QTest::addColumn<QString>("message");
    QTest::newRow("GO on a list not filled from a folder")
        << false << QString()
        << "One sheet per folder builds the folder that \"Add files\" listed: list a folder "
           "with \"Add files\" first.";
    QTest::newRow("SAVE on a list not filled from a folder")
        << false << "out"
        << "One sheet per folder saves the folder that \"Add files\" listed: list a folder "
           "with \"Add files\" first.";
    // Its own sheets would be listed among the pictures the next time.
    QTest::newRow("SAVE into a folder that holds the pictures' folder")
        << true << "."
        << "Save the sheets into a folder outside %1/Photos or inside it, not into %1";
}

// Nothing is built or written, and the user is told why.
void TestWindowTree::refused()
{
    QFETCH(bool, fromFolder);
    QFETCH(QString, saveInto);
    QFETCH(QString, message);
    const QString root = makeTree();
    QVERIFY(!root.isEmpty());
    chooseTree(root);
    // addFiles puts names into the list without any folder having been listed, which is the state
    // the first two rows need.
    if (fromFolder)
        addFolder();
    else
        addFiles(2);
    // Taken after the tree and the default image are written, so only what the button press adds
    // can make a difference.
    const QStringList before = fileNamesIn(m_dir->path());
    if (saveInto.isEmpty()) {
        child<QPushButton>(QStringLiteral("goButton"))->click();
    } else {
        // For the row with "." this takes the "/." off the end of the path, leaving the folder as
        // the message names it.
        m_desktop->outputFolder = QDir::cleanPath(m_dir->filePath(saveInto));
        child<QPushButton>(QStringLiteral("saveButton"))->click();
    }
    // There is no wait here: the refusal has to come within the click itself.
    QVERIFY(!m_window->building());
    QCOMPARE(m_messages, QStringList { message.replace(QStringLiteral("%1"), m_dir->path()) });
    QCOMPARE(fileNamesIn(m_dir->path()), before);
}

QTEST_MAIN(TestWindowTree)
#include "tst_windowtree.moc"
