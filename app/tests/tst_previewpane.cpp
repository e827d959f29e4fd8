/*
 * Drives PreviewPane through its named child widgets and checks what it displays, saves, opens,
 * copies and refuses. The pane tests pass it a FakePreviewHost, which answers the pane's questions
 * from plain fields and records its calls, so a test sets the answers, clicks a button and then
 * reads the records. Fixture pictures are written to a temporary folder that init() replaces
 * before each test row. Methods ending in _data supply the rows that the method of the same name
 * fetches by column name. drawnRect and privateFolder need no pane: they call the geometry and
 * folder functions directly.
 */
#include "app/pictureview.h"
#include "app/previewpane.h"
#include "platform/privatetemp.h"
#include "platform/usererror.h"
#include "testsupport/filebytes.h"
#include "testsupport/orientedpictures.h"
#include "testsupport/pictures.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImageReader>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Replaces dialogs, the shell and message boxes, so no test waits for a user. Tests set savePath,
// protectedList and qualityValue before clicking; filters, opened and errors grow by one entry per
// call, which lets a test check how often the pane asked as well as what it said.
class FakePreviewHost : public PreviewHost
{
public:
    QString chooseSavePath(const QString &filter) override
    {
        filters << filter;
        // The default empty savePath plays a cancelled dialog; the request is still recorded in
        // filters.
        return savePath;
    }
    int quality() const override { return qualityValue; }
    void openWithShell(const QString &path) override { opened << path; }
    void showError(const QString &text) override { errors << text; }
    QList<ProtectedFile> protectedFiles() const override { return protectedList; }

    QString savePath;
    QList<ProtectedFile> protectedList;
    int qualityValue = 60;
    QStringList filters;
    QStringList opened;
    QStringList errors;
};

// The stripe arguments are the same for every caller, so tests that must tell two sheets apart use
// different sizes.
QImage drawnPicture(int width, int height)
{
    return stripedPicture(width, height, 4, 40, 200);
}

// A 1x1 GIF: Qt reads GIF but cannot write it.
const QByteArray TinyGif = QByteArray::fromHex(
    "47494638396101000100800000ff000000000021f90401000000002c00000000010001000002024401003b");

} // namespace

// Qt Test runs the private slots in the order declared here, apart from init() and the _data
// methods, which it calls around them. The helpers stay outside the slots section so that they are
// not run as tests.
class TestPreviewPane : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void drawnRect_data();
    void drawnRect();
    void fullSizeSwitch();
    void singleViewSwitch();
    void brokenEntryStaysRemembered();
    void saveImage_data();
    void saveImage();
    void saveImageNeedsAPicture();
    void saveImageKeepsWhatTheUserOwns_data();
    void saveImageKeepsWhatTheUserOwns();
    void viewImage();
    void copyImage_data();
    void copyImage();
    void turnedJpeg_data();
    void turnedJpeg();
    void privateFolder_data();
    void privateFolder();
    void seriesButtons();

private:
    // Writes a small picture with the given extension and returns its path. The name depends on
    // the extension alone, so a second call with the same kind within one row overwrites the first
    // file.
    QString fixture(const QString &kind);
    template <typename T> T *child(PreviewPane &pane, const char *name)
    {
        // The lookup goes by objectName through all descendants, so renaming a widget in the pane
        // means changing the name used here too.
        auto *widget = pane.findChild<T *>(QLatin1String(name));
        Q_ASSERT(widget);
        return widget;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestPreviewPane::init()
{
    // Qt Test calls init() before each data row as well as before each plain test. Assigning the
    // new folder destroys the previous QTemporaryDir, which deletes its files, so no row sees what
    // an earlier one saved.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString TestPreviewPane::fixture(const QString &kind)
{
    const QString path = m_dir->filePath(QStringLiteral("picture.") + kind);
    if (kind == QLatin1String("gif")) {
        // A failure here ends the whole run through qFatal. QVERIFY cannot be used because it
        // leaves the function with a bare return, and this one has to return a path.
        if (!writeFileBytes(path, TinyGif))
            qFatal("cannot write the GIF fixture");
    } else if (!drawnPicture(40, 30).save(path, nullptr, 75)) {
        // With a null format, Qt picks the encoder from the file's suffix, so the kind alone
        // decides what is written. The quality of 75 differs from the values the fake host
        // returns, which keeps a copied JPEG distinguishable from one encoded again.
        qFatal("cannot write the %s fixture", qPrintable(kind));
    }
    return path;
}

// The expected rectangles fix the integer rounding as well as the scaling rule: 333 * 400 / 1000
// is 133.2 and must give 133, and 333 * 300 / 1000 is 99.9 and must give 99. Rounding to nearest
// would break the second.
void TestPreviewPane::drawnRect_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("control");
    QTest::addColumn<bool>("proportional");
    QTest::addColumn<bool>("center");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("small picture is not enlarged")
        << QSize(100, 50) << QSize(400, 300) << true << true << QRect(150, 125, 100, 50);
    QTest::newRow("wide picture takes the width, height truncated")
        << QSize(1000, 333) << QSize(400, 300) << true << false << QRect(0, 0, 400, 133);
    // Taking the width first gives 400 x 360, which is too tall for 300, so the height decides
    // instead: 1000 * 300 / 900 gives 333.
    QTest::newRow("wide picture too tall for the control is fitted to the height")
        << QSize(1000, 900) << QSize(400, 300) << true << false << QRect(0, 0, 333, 300);
    QTest::newRow("tall picture takes the height, width truncated")
        << QSize(333, 1000) << QSize(400, 300) << true << false << QRect(0, 0, 99, 300);
    // Taking the height first gives 300 x 300, wider than the control's 200. Fitting the width
    // then gives 200 x 200, and the 100 left over vertically puts the top at 50.
    QTest::newRow("square picture goes the tall way, then fits the width")
        << QSize(900, 900) << QSize(200, 300) << true << true << QRect(0, 50, 200, 200);
    // The scaled width is 1000 * 300 / 3000 = 100, leaving 301 columns; half of that is 150.5, so
    // the left edge is 150.
    QTest::newRow("odd remainder is halved down")
        << QSize(1000, 3000) << QSize(401, 300) << true << true << QRect(150, 0, 100, 300);
    QTest::newRow("exact fit is drawn as is")
        << QSize(400, 300) << QSize(400, 300) << true << true << QRect(0, 0, 400, 300);
    // One column too many is enough to shrink the picture: 10 * 400 / 401 is just under 10 and is
    // cut to 9.
    QTest::newRow("only one side too large still reduces")
        << QSize(401, 10) << QSize(400, 300) << true << false << QRect(0, 0, 400, 9);
    QTest::newRow("full size starts at the corner")
        << QSize(1000, 900) << QSize(400, 300) << false << false << QRect(0, 0, 1000, 900);
    // The offset is (400 - 1001) / 2 = -300.5, which C++ integer division turns into -300. A shift
    // or a floor would give -301.
    QTest::newRow("full size centred moves towards zero")
        << QSize(1001, 900) << QSize(400, 300) << false << true << QRect(-300, -300, 1001, 900);
}

void TestPreviewPane::drawnRect()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, control);
    QFETCH(bool, proportional);
    QFETCH(bool, center);
    QFETCH(QRect, expected);
    QCOMPARE(PictureView::drawnRect(picture, control, proportional, center), expected);
}

void TestPreviewPane::fullSizeSwitch()
{
    FakePreviewHost host;
    PreviewPane pane(host);
    pane.resize(400, 330);
    pane.show();
    // The double clicks and scroll ranges below depend on real widget sizes, so the window has to
    // be on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    auto *view = child<PictureView>(pane, "indexView");
    auto *box = child<QScrollArea>(pane, "indexScrollArea");

    QTest::mouseDClick(view, Qt::LeftButton);
    QVERIFY2(view->proportional() && view->center(), "an empty sheet switches nothing");

    pane.showSheet(drawnPicture(2000, 1500));
    // One double click flips both flags together, from fitted and centred to full size at the
    // corner; the one further down flips them back.
    QTest::mouseDClick(view, Qt::LeftButton);
    QVERIFY(!view->proportional());
    QVERIFY(!view->center());
    // Scroll ranges may settle only after events have been processed, so this check retries. The
    // viewport is measured again on each try because scroll bars that appear make it smaller; the
    // range is the picture's size less what is visible.
    QTRY_COMPARE(box->horizontalScrollBar()->maximum(), 2000 - box->viewport()->width());
    QCOMPARE(box->verticalScrollBar()->maximum(), 1500 - box->viewport()->height());
    QCOMPARE(box->verticalScrollBar()->singleStep(), 44);
    // A page is nine tenths of the visible width in integer arithmetic, so a viewport 385 wide
    // would give 346.
    QCOMPARE(box->horizontalScrollBar()->pageStep(), box->viewport()->width() * 9 / 10);

    // A larger sheet shown at full size must not be cut off at the old range.
    pane.showSheet(drawnPicture(3000, 1500));
    QTRY_COMPARE(box->horizontalScrollBar()->maximum(), 3000 - box->viewport()->width());

    QTest::mouseDClick(view, Qt::LeftButton);
    QVERIFY(view->proportional() && view->center());
    QTRY_COMPARE(box->horizontalScrollBar()->maximum(), 0);
    // Back in fitted mode the view takes exactly the viewport's size, which leaves nothing to
    // scroll.
    QCOMPARE(view->size(), box->viewport()->size());
}

// Follows the toggle rule of showListedPicture: an empty path changes nothing, a new path shows
// that picture, and the path already shown returns to the sheet and clears the remembered path.
void TestPreviewPane::singleViewSwitch()
{
    FakePreviewHost host;
    PreviewPane pane(host);
    pane.showSheet(drawnPicture(50, 50));
    const QString a = fixture(QStringLiteral("png"));
    const QString b = fixture(QStringLiteral("bmp"));

    pane.showListedPicture(QString());
    QVERIFY(pane.indexViewShowing());
    pane.showListedPicture(a);
    QVERIFY(!pane.indexViewShowing());
    QCOMPARE(pane.rememberedPath(), a);
    pane.showListedPicture(b);
    QVERIFY2(!pane.indexViewShowing(), "B replaces A without passing through the sheet");
    QCOMPARE(pane.rememberedPath(), b);
    QCOMPARE(child<PictureView>(pane, "singleView")->property(HintProperty).toString(), b);

    // A build finishing meanwhile does not cover the single picture.
    pane.showSheet(drawnPicture(60, 60));
    QVERIFY(!pane.indexViewShowing());

    pane.showListedPicture(b);
    QVERIFY(pane.indexViewShowing());
    QVERIFY(pane.rememberedPath().isEmpty());
    // The sheet that arrived while the single picture was showing was stored all the same: the
    // size is now 60 x 60, not the first 50 x 50.
    QCOMPARE(pane.sheet().size(), QSize(60, 60));
}

void TestPreviewPane::brokenEntryStaysRemembered()
{
    FakePreviewHost host;
    PreviewPane pane(host);
    const QString good = fixture(QStringLiteral("jpg"));
    const QString broken = m_dir->filePath(QStringLiteral("broken.jpg"));
    // Twenty bytes keep the start of a JPEG but none of its picture data, so the file looks like
    // the right type and still cannot be decoded.
    QVERIFY(writeFileBytes(broken, readFileBytes(good).left(20)));

    QVERIFY_THROWS_EXCEPTION(UserError, pane.showListedPicture(broken));
    QVERIFY(pane.indexViewShowing());
    // The path is remembered although loading threw and the view stayed on the sheet, so the
    // remembered path alone does not prove that a picture is showing.
    QCOMPARE(pane.rememberedPath(), broken);
}

void TestPreviewPane::saveImage_data()
{
    QTest::addColumn<QString>("kind"); // "sheet" or a fixture's extension
    QTest::addColumn<QString>("expected"); // "same bytes", "jpeg" or an error text
    QTest::newRow("sheet is encoded") << "sheet"
                                      << "jpeg";
    QTest::newRow("bitmap picture is encoded") << "png"
                                               << "jpeg";
    QTest::newRow("JPEG picture is written as read") << "jpg"
                                                     << "same bytes";
    QTest::newRow("GIF picture is refused") << "gif"
                                            << "Cannot convert a GIF picture to JPEG";
    QTest::newRow("icon is refused") << "ico"
                                     << "Cannot convert an icon to JPEG";
}

void TestPreviewPane::saveImage()
{
    QFETCH(QString, kind);
    QFETCH(QString, expected);
    FakePreviewHost host;
    // Differs from the quality of 75 used for the JPEG fixture, so encoding it again would change
    // the bytes and fail the "same bytes" row.
    host.qualityValue = 10;
    host.savePath = m_dir->filePath(QStringLiteral("saved.jpg"));
    PreviewPane pane(host);
    const QImage sheet = drawnPicture(120, 80);
    pane.showSheet(sheet);
    QString source;
    if (kind != QLatin1String("sheet")) {
        source = fixture(kind);
        pane.showListedPicture(source);
    }

    child<QPushButton>(pane, "saveImageButton")->click();
    // value(0) yields an empty string when nothing was reported, so one variable serves both the
    // successful and the refused rows.
    const QString error = host.errors.value(0);
    // Checked for every row, so even the GIF and icon pictures are refused only after the user has
    // been asked for a path, and asked exactly once.
    QCOMPARE(host.filters, QStringList { QStringLiteral("JPEG Image (*.jpg)|*.jpg") });
    if (expected == QLatin1String("same bytes")) {
        QCOMPARE(error, QString());
        QCOMPARE(readFileBytes(host.savePath), readFileBytes(source));
    } else if (expected == QLatin1String("jpeg")) {
        QCOMPARE(error, QString());
        QImageReader reader(host.savePath);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QCOMPARE(reader.size(), kind == QLatin1String("sheet") ? sheet.size() : QSize(40, 30));
    } else {
        QCOMPARE(error, expected);
        // A refusal must come before the target is created, or an empty or partial file would be
        // left at the chosen path.
        QVERIFY(!QFile::exists(host.savePath));
    }
}

void TestPreviewPane::saveImageNeedsAPicture()
{
    FakePreviewHost host;
    PreviewPane pane(host);
    child<QPushButton>(pane, "saveImageButton")->click();
    QVERIFY2(host.filters.isEmpty(), "no sheet: no dialog");

    pane.showSheet(drawnPicture(20, 20));
    child<QPushButton>(pane, "saveImageButton")->click(); // cancelled: savePath is empty
    QCOMPARE(host.filters.size(), 1);
    // No fixture is written in this test, so any file in the folder would have come from the
    // cancelled save.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList());
}

void TestPreviewPane::saveImageKeepsWhatTheUserOwns_data()
{
    QTest::addColumn<QString>("kind"); // "sheet" or a fixture's extension
    QTest::addColumn<QString>("message");
    QTest::newRow("a listed picture onto its own file")
        << "png"
        << "The picture would replace %1, which is a listed picture";
    QTest::newRow("the sheet onto a listed picture")
        << "sheet"
        << "The sheet would replace %1, which is a listed picture";
}

void TestPreviewPane::saveImageKeepsWhatTheUserOwns()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    const QString picture = fixture(QStringLiteral("png"));
    const QByteArray before = readFileBytes(picture);
    FakePreviewHost host;
    host.savePath = picture;
    // The pane learns which files to protect from the host. The second string is the description
    // that ends up in the error message after the path.
    host.protectedList = { { picture, QStringLiteral("a listed picture") } };
    PreviewPane pane(host);
    pane.showSheet(drawnPicture(120, 80));
    // For the png row this writes the same path again, so the final comparison with the bytes read
    // earlier also relies on the fixture being encoded identically each time.
    if (kind != QLatin1String("sheet"))
        pane.showListedPicture(fixture(kind));

    child<QPushButton>(pane, "saveImageButton")->click();
    // Only the start of the message is compared, so the pane may add advice after it. The %1 in
    // the row is filled with the path here because the folder differs on each run.
    QVERIFY2(
        host.errors.value(0).startsWith(message.arg(picture)), qPrintable(host.errors.value(0)));
    QCOMPARE(readFileBytes(picture), before);
}

void TestPreviewPane::viewImage()
{
    // Directs the per-user runtime folder into this test's own folder, so the files written for
    // viewing disappear with it. It is unset at the end so that later tests do not inherit a
    // deleted folder.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir->path()));
    FakePreviewHost host;
    PreviewPane pane(host);
    auto *view = child<QPushButton>(pane, "viewImageButton");
    view->click();
    QVERIFY2(host.opened.isEmpty(), "no sheet: nothing written or opened");

    // A row of 31 pixels at three bytes takes 93 bytes, and BMP pads rows to a multiple of four,
    // so the pixel comparison below also covers the padding.
    const QImage sheet = drawnPicture(31, 17);
    pane.showSheet(sheet);
    view->click();
    view->click();
    QCOMPARE(host.opened.size(), 2);
    // Both clicks must give the same path: viewing again overwrites the one temporary file instead
    // of adding another.
    QCOMPARE(host.opened.at(0), host.opened.at(1));
    const QFileInfo bmp(host.opened.at(0));
    QCOMPARE(bmp.fileName(), QStringLiteral("Vistrel_temp.bmp"));
    QVERIFY(bmp.absolutePath() != QDir::tempPath());
    // QImage equality includes the pixel format, and a loaded BMP may use another one, hence the
    // conversion first.
    QCOMPARE(QImage(bmp.filePath()).convertToFormat(QImage::Format_RGB888), sheet);
    // Offset 28 of a BMP file holds the bits per pixel as a little-endian 16-bit number. The
    // length is given explicitly because the literal contains a zero byte, at which QByteArray
    // would otherwise stop.
    QCOMPARE(readFileBytes(bmp.filePath()).mid(28, 2), QByteArray("\x18\x00", 2)); // 24 bits

    const QString jpeg = fixture(QStringLiteral("jpg"));
    pane.showListedPicture(jpeg);
    view->click();
    QCOMPARE(QFileInfo(host.opened.last()).fileName(), QStringLiteral("Vistrel_temp.jpg"));
    // A listed JPEG is passed on byte for byte, while the sheet above was written as a bitmap.
    QCOMPARE(readFileBytes(host.opened.last()), readFileBytes(jpeg));
    QCOMPARE(host.errors, QStringList());
    qunsetenv("XDG_RUNTIME_DIR");
}

void TestPreviewPane::copyImage_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("withGif");
    QTest::newRow("sheet") << "sheet" << QString() << false;
    QTest::newRow("JPEG picture as a bitmap") << "jpg" << QString() << false;
    QTest::newRow("GIF picture with its data") << "gif" << QString() << true;
    QTest::newRow("icon is refused") << "ico"
                                     << "Clipboard does not support Icons" << false;
}

void TestPreviewPane::copyImage()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);
    QFETCH(bool, withGif);
    FakePreviewHost host;
    PreviewPane pane(host);
    const QImage sheet = drawnPicture(64, 48);
    pane.showSheet(sheet);
    if (kind != QLatin1String("sheet"))
        pane.showListedPicture(fixture(kind));
    // Puts known text on the clipboard first. Without it, the checks that a refusal leaves the
    // clipboard empty and that a copy removes the old text could pass with nothing having
    // happened.
    QGuiApplication::clipboard()->setText(QStringLiteral("earlier contents"));

    child<QPushButton>(pane, "copyImageButton")->click();
    QCOMPARE(host.errors.value(0), error);
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!error.isEmpty()) {
        QVERIFY2(
            !data || data->formats().isEmpty(), "a refused picture leaves the clipboard empty");
        return;
    }
    QVERIFY(data);
    QVERIFY(!data->hasText());
    QVERIFY(data->hasImage());
    const QImage copied = qvariant_cast<QImage>(data->imageData());
    // Pixels are compared for the sheet alone, the one row whose source image is at hand in
    // memory; the others only have to offer some image.
    if (kind == QLatin1String("sheet"))
        QCOMPARE(copied.convertToFormat(QImage::Format_RGB888), sheet);
    // Checked in both directions: the GIF row must carry the original format beside the bitmap,
    // and the other copied rows must not claim it.
    QCOMPARE(data->hasFormat(QStringLiteral("image/gif")), withGif);
}

void TestPreviewPane::turnedJpeg_data()
{
    QTest::addColumn<QString>("command"); // a button's objectName, or empty for the view alone
    QTest::newRow("single view") << QString();
    QTest::newRow("Save image") << "saveImageButton";
    QTest::newRow("View image") << "viewImageButton";
    QTest::newRow("Copy image") << "copyImageButton";
}

void TestPreviewPane::turnedJpeg()
{
    // Whatever leaves the pane shows the upright pixels, and files carry no orientation that
    // a viewer would apply a second time.
    QFETCH(QString, command);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir->path()));
    FakePreviewHost host;
    host.qualityValue = 90;
    host.savePath = m_dir->filePath(QStringLiteral("saved.jpg"));
    PreviewPane pane(host);
    const QString source = m_dir->filePath(QStringLiteral("turned.jpg"));
    QVERIFY(writeFileBytes(source, orientedJpeg(6)));
    pane.showListedPicture(source);

    QImage result;
    QString file;
    // The row without a command reads the image straight from the view; the button rows collect it
    // from the clipboard or from the file that the button wrote.
    if (command.isEmpty()) {
        result = child<PictureView>(pane, "singleView")->image();
    } else {
        child<QPushButton>(pane, qPrintable(command))->click();
        QCOMPARE(host.errors, QStringList());
        if (command == QLatin1String("copyImageButton"))
            result = qvariant_cast<QImage>(QGuiApplication::clipboard()->mimeData()->imageData());
        else
            file =
                command == QLatin1String("saveImageButton") ? host.savePath : host.opened.value(0);
    }
    if (!file.isEmpty()) {
        // With no Exif block in the file, a viewer has nothing to turn by, so the pixels loaded
        // next must already be upright as stored.
        QVERIFY(!readFileBytes(file).contains("Exif"));
        result = QImage(file);
    }
    // If no file was opened, the path is empty and result stays a null image, which fails here
    // instead of crashing earlier.
    QCOMPARE(result.size(), UprightFixtureSize);
    // JPEG coding is lossy, so the colours are compared approximately; an exact match would fail
    // even for a correctly turned picture.
    QVERIFY2(quartersNear(quartersOf(result), uprightQuarters(), 48),
        qPrintable(describeQuarters(quartersOf(result))));
    qunsetenv("XDG_RUNTIME_DIR");
}

void TestPreviewPane::privateFolder_data()
{
    QTest::addColumn<QString>("planted"); // what stands at the folder's place beforehand
    QTest::addColumn<bool>("accepted");
    QTest::newRow("nothing: created private") << "" << true;
    QTest::newRow("own folder open to all: narrowed") << "open folder" << true;
    QTest::newRow("a link to another folder: refused") << "link" << false;
    QTest::newRow("a file: refused") << "file" << false;
}

// Calls privateTempFolder with the test folder as parent, after placing something at the name it
// will use. A folder is accepted and a missing one created; a link or a plain file must raise
// UserError.
void TestPreviewPane::privateFolder()
{
    QFETCH(QString, planted);
    QFETCH(bool, accepted);
    const QString place = m_dir->filePath(QStringLiteral("vistrel"));
    const QString elsewhere = m_dir->filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkdir(elsewhere));
    if (planted == QLatin1String("open folder")) {
        QVERIFY(QDir().mkdir(place));
        // An explicit chmod is needed because mkdir is subject to the process's umask and might
        // not leave the folder open to everyone.
        QVERIFY(::chmod(QFile::encodeName(place).constData(), 0777) == 0);
    } else if (planted == QLatin1String("link")) {
        QVERIFY(QFile::link(elsewhere, place));
    } else if (planted == QLatin1String("file")) {
        QVERIFY(writeFileBytes(place, QByteArray()));
    }

    if (!accepted) {
        QVERIFY_THROWS_EXCEPTION(UserError, privateTempFolder(m_dir->path()));
        return;
    }
    QCOMPARE(privateTempFolder(m_dir->path()), place + QLatin1Char('/'));
    struct stat info = {};
    // lstat reports on the entry itself rather than on what a link points to, so the next check
    // proves that a real folder stands there.
    QCOMPARE(::lstat(QFile::encodeName(place).constData(), &info), 0);
    QVERIFY(S_ISDIR(info.st_mode));
    // Only the permission bits are kept; 0700 leaves access to the owner alone, even where the
    // folder began as 0777.
    QCOMPARE(info.st_mode & 0777, 0700u);
}

// A series shows one sheet at a time; "< Previous" and "Next >" page through it, each
// disabled at its end, and a single sheet hides them again.
void TestPreviewPane::seriesButtons()
{
    FakePreviewHost host;
    PreviewPane pane(host);
    pane.resize(700, 330);
    // isVisible() is false for any child of a hidden window, so without showing the pane the
    // button checks below could not tell a shown button from a hidden one.
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    auto *previous = child<QPushButton>(pane, "previousSheetButton");
    auto *next = child<QPushButton>(pane, "nextSheetButton");
    QVERIFY(!previous->isVisible() && !next->isVisible());

    const QList<QColor> colours { Qt::red, Qt::green, Qt::blue };
    KeptSheets sheets;
    for (int i = 0; i < 3; ++i) {
        // Each sheet has its own height, 200, 210 or 220, as well as its own colour, so a wrong
        // sheet is noticed by either check.
        QImage sheet(300, 200 + 10 * i, QImage::Format_RGB888);
        sheet.fill(colours[i]);
        sheets.append(sheet);
    }
    pane.showSeries(sheets);
    QVERIFY(previous->isVisible() && next->isVisible());
    QCOMPARE(pane.sheetCount(), 3);

    // Each pair is a button and the sheet index expected afterwards. The first and fourth steps
    // press against the ends, where the index must stay at 0 and at 2.
    const QList<std::pair<QPushButton *, int>> clicks { { previous, 0 }, { next, 1 }, { next, 2 },
        { next, 2 }, { previous, 1 } };
    QCOMPARE(pane.sheet().pixelColor(5, 5), colours[0]);
    QVERIFY(!previous->isEnabled() && next->isEnabled());
    for (const auto &[button, shown] : clicks) {
        if (button->isEnabled())
            QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(pane.shownSheet(), shown);
        QCOMPARE(pane.sheet().height(), 200 + 10 * shown);
        QCOMPARE(pane.sheet().pixelColor(5, 5), colours[shown]);
        QCOMPARE(previous->isEnabled(), shown > 0);
        QCOMPARE(next->isEnabled(), shown < 2);
    }
    // Every sheet can be had for SAVE, the one shown and the others.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(pane.seriesSheet(i).pixelColor(5, 5), colours[i]);
    QVERIFY(host.errors.isEmpty());

    // A single sheet replaces the whole series, even while its middle sheet is showing.
    pane.showSheet(drawnPicture(40, 30));
    QVERIFY(!previous->isVisible() && !next->isVisible());
    QCOMPARE(pane.sheetCount(), 1);
}

QTEST_MAIN(TestPreviewPane)
#include "tst_previewpane.moc"
