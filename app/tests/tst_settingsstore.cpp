/*
 * Takes settings files through a real window and compares both the controls and the bytes on disk.
 * A test usually writes a file with useSettings, calls loadSettings, reads the controls, then
 * saves or closes the window and reads the file again. Some tests call the store's functions
 * directly, to check the choice of path or the exact text written. The window, its fake desktop,
 * the temporary folder and the collected messages are rebuilt by init for each data row, and the
 * environment has to be redirected before the window is built.
 */
#include "app/colorswatch.h"
#include "app/mainwindow.h"
#include "app/numberbox.h"
#include "app/settingspanel.h"
#include "app/tests/fakedesktop.h"
#include "app/usermessage.h"
#include "app/vistrelapplication.h"
#include "platform/usererror.h"
#include "settings/profilefile.h"
#include "settings/settingsstore.h"
#include "settings/tests/settingsfilebytes.h"
#include "testsupport/filebytes.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The exact text a window with untouched controls saves, down to key order and line ends. Many
// tests compare whole files against it, so a new default, key or order in the writer has to be
// repeated here. BackColor 16777215 is 0xFFFFFF, white.
const QString BuiltInSheetSection = QStringLiteral("[Vistrel_Settings]\r\n"
                                                   "Default=\r\n"
                                                   "Width=1500\r\n"
                                                   "Cols=8\r\n"
                                                   "Spacer=10\r\n"
                                                   "Sides=200\r\n"
                                                   "BackImage=\r\n"
                                                   "BackColor=16777215\r\n"
                                                   "Quality=60\r\n"
                                                   "MAP=1\r\n"
                                                   "Browser=1\r\n"
                                                   "PopWidth=800\r\n"
                                                   "PopHeight=600\r\n"
                                                   "Use_Back=0\r\n"
                                                   "Numbers=1\r\n");

} // namespace

// Every test function gets its own window on first-run state, because init and cleanup run around
// each data row.
class TestSettingsStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firstRun();
    void moreSection_data();
    void moreSection();
    void pageStyleKeptByTheWindow();
    void integers_data();
    void integers();
    void texts_data();
    void texts();
    void flags_data();
    void flags();
    void colours_data();
    void colours();
    void headerFont_data();
    void headerFont();
    void fontDialogWritesAtOnce();
    void clearedBoxSavesMinimum_data();
    void clearedBoxSavesMinimum();
    void settingsPath_data();
    void settingsPath();
    void failures_data();
    void failures();
    void moreSectionInWindow_data();
    void moreSectionInWindow();

private:
    // Stops the whole program when no widget has that name, so callers use the result without a
    // null check.
    template <typename T = QWidget> T *child(const char *name)
    {
        auto *widget = m_window->findChild<T *>(QLatin1String(name));
        if (!widget)
            qFatal("no %s", name);
        return widget;
    }
    // Points the store at a settings file in the fixture holding text.
    void useSettings(const QString &text);
    // Font sizes are stored in points but compared in pixels, so tests need the same resolution
    // for the conversion in both directions.
    int dpi() const { return qRound(m_window->screen()->logicalDotsPerInchY()); }

    // The settings file next to the test program itself, outside the temporary folder, which is
    // why init and cleanup delete it by hand.
    QString m_besideProgram;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<MainWindow> m_window;
    // Borrowed: the window owns the desktop, so this pointer is valid only from init until cleanup
    // destroys the window.
    FakeDesktop *m_desktop = nullptr;
    // Texts the program would have shown to the user, collected by the handler that init installs.
    QStringList m_messages;
};

// Runs once, before the first init, which needs the path worked out here.
void TestSettingsStore::initTestCase()
{
    // Tests close their windows, and closing the last one would otherwise ask the application to
    // quit with tests still to run.
    QApplication::setQuitOnLastWindowClosed(false);
    // Appends to the full file name, which gives the store's own choice as long as the test
    // program's name has no dot.
    m_besideProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/")
        + QFileInfo(QCoreApplication::applicationFilePath()).fileName() + QStringLiteral(".dat");
}

// The order matters: message handler, folder and environment must be in place before the window,
// which already picks and creates its settings file while it is being built.
void TestSettingsStore::init()
{
    m_messages.clear();
    setMessageHandler([this](const QString &text) { m_messages << text; });
    // Replacing the old object also removes the folder of the previous row from disk.
    m_dir = std::make_unique<QTemporaryDir>();
    // Both user folders are moved into the fixture, so the tests neither read nor change the
    // settings of the person running them.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("config"))));
    // Every window starts as on a first run.
    QFile::remove(m_besideProgram);
    auto desktop = std::make_unique<FakeDesktop>();
    // The pointer is taken before the move below, after which the local variable is empty.
    m_desktop = desktop.get();
    m_window =
        std::make_unique<MainWindow>(QStringList { QStringLiteral("vistrel") }, std::move(desktop));
}

// The window goes first, while its folder and the message handler still exist. The handler refers
// to this object and is taken out last.
void TestSettingsStore::cleanup()
{
    m_window.reset();
    QFile::remove(m_besideProgram);
    setMessageHandler({});
}

// Only writes the file; the caller decides when to load it. The path is set first because the
// write goes to whatever path the window reports. A failed check in here returns to the caller,
// which then carries on.
void TestSettingsStore::useSettings(const QString &text)
{
    m_window->setSettingsPath(m_dir->filePath(QStringLiteral("vistrel.dat")));
    QVERIFY(writeFileBytes(m_window->settingsPath(), utf16(text)));
}

// Follows the file from its creation by a new window to the first save at close.
void TestSettingsStore::firstRun()
{
    // The test program stands in for the program: its folder is writable.
    QCOMPARE(m_window->settingsPath(), m_besideProgram);
    // Building the window has left a file holding nothing but the UTF-16 little-endian byte order
    // mark, with no section yet.
    QCOMPARE(readFileBytes(m_besideProgram), QByteArray("\xFF\xFE", 2));
    QVERIFY(m_messages.isEmpty());
    m_window->show();
    QVERIFY(m_window->close());
    // No Headerfont section appears, because closing saves the sheet values only.
    QCOMPARE(readFileBytes(m_besideProgram), utf16(BuiltInSheetSection));
}

// Each row gives the whole file before and after a save, so the place and order of sections and
// keys count too.
void TestSettingsStore::moreSection_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("gallery");
    QTest::addColumn<QString>("after");
    const QString more = QStringLiteral("[Vistrel_More]\r\n");
    // A section the sheet save has no business with; it must come through unchanged and stay
    // first.
    const QString font = QStringLiteral("[Headerfont]\r\nSize=20\r\n");
    QTest::newRow("built-in values leave the section out")
        << font << false << font + BuiltInSheetSection;
    const QString gallery =
        more + "Captions=0\r\nPer_Sheet=0\r\nPage_Style=1\r\nPaper=0\r\nDpi=300\r\n";
    QTest::newRow("gallery adds the section after the others")
        << font << true << font + BuiltInSheetSection + gallery;
    // The key already in the file keeps its place and gets the new value, so Page_Style stays
    // ahead of the four keys added after it. In a section written from nothing it comes third.
    QTest::newRow("back to classic keeps the section, with the built-in value")
        << BuiltInSheetSection + more + "Page_Style=1\r\n"
        << false
        << BuiltInSheetSection + more
            + "Page_Style=0\r\nCaptions=0\r\nPer_Sheet=0\r\nPaper=0\r\nDpi=300\r\n";
    // The unknown key survives and the section keeps its place at the top, so here the sheet
    // section is the one appended.
    QTest::newRow("keys this program does not know stay")
        << more + "Later=5\r\n"
        << false
        << more + "Later=5\r\nCaptions=0\r\nPer_Sheet=0\r\nPage_Style=0\r\nPaper=0\r\nDpi=300\r\n"
            + BuiltInSheetSection;
}

// Calls the store's save and load directly, with no window control in between.
void TestSettingsStore::moreSection()
{
    QFETCH(QString, before);
    QFETCH(bool, gallery);
    QFETCH(QString, after);
    useSettings(before);
    SheetSettings values;
    values.pageStyle = gallery ? PageStyle::Gallery : PageStyle::Classic;

    saveSheetSettings(m_window->settingsPath(), values);
    QCOMPARE(readFileBytes(m_window->settingsPath()), utf16(after));
    // Read back over the other value, so a key not read shows.
    SheetSettings other;
    // In the first row the file has no such section, yet Classic has to replace the Gallery passed
    // in. A missing Page_Style therefore gives the built-in value and not the one held before.
    other.pageStyle = gallery ? PageStyle::Classic : PageStyle::Gallery;
    QCOMPARE(loadSheetSettings(m_window->settingsPath(), other).pageStyle, values.pageStyle);
}

// Would fail if a save collected its values from the controls alone, since Page_Style would then
// fall back to 0.
void TestSettingsStore::pageStyleKeptByTheWindow()
{
    // No control shows the style yet: the window keeps what it read and writes it back.
    useSettings(BuiltInSheetSection + QStringLiteral("[Vistrel_More]\r\nPage_Style=1\r\n"));
    m_window->loadSettings();
    // An unrelated change proves that the close really wrote the file and did not just leave the
    // old bytes standing.
    child<QLineEdit>("defaultImageEdit")->setText(QStringLiteral("d.png"));
    m_window->show();
    QVERIFY(m_window->close());
    // Page_Style was the only key in its section, so it stays first and the missing keys follow
    // it.
    QString expected = BuiltInSheetSection
        + QStringLiteral("[Vistrel_More]\r\nPage_Style=1\r\nCaptions=0\r\nPer_Sheet=0\r\n")
        + QStringLiteral("Paper=0\r\nDpi=300\r\n");
    expected.replace(QStringLiteral("Default=\r\n"), QStringLiteral("Default=d.png\r\n"));
    QCOMPARE(readFileBytes(m_window->settingsPath()), utf16(expected));
}

// Two kinds of key appear here. Most fall back to a fixed default when the stored text is missing
// or no number, while the pop-up sizes keep what the box shows. Numbers outside the range go to
// the nearest limit for both kinds.
void TestSettingsStore::integers_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored"); // null: the key is missing
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("expected");
    QTest::newRow("above the range is clamped") << "Width"
                                                << "99999"
                                                << "widthBox" << 1500 << 5000;
    QTest::newRow("below the range is clamped") << "Width"
                                                << "50"
                                                << "widthBox" << 1500 << 100;
    // The box holds 3000 beforehand, so 1500 can only come from the fixed default and not from the
    // current value.
    QTest::newRow("text gives the fixed default") << "Width"
                                                  << "abc"
                                                  << "widthBox" << 3000 << 1500;
    QTest::newRow("missing gives the fixed default")
        << "Width" << QString() << "widthBox" << 3000 << 1500;
    // 0x5DC is 5 * 256 + 13 * 16 + 12 = 1500.
    QTest::newRow("0x hexadecimal") << "Width"
                                    << "0x5DC"
                                    << "widthBox" << 3000 << 1500;
    QTest::newRow("$ hexadecimal") << "Width"
                                   << "$5DC"
                                   << "widthBox" << 3000 << 1500;
    // Leading blanks and a plus sign do not make the text unreadable.
    QTest::newRow("blanks and plus") << "Width"
                                     << "   +2000"
                                     << "widthBox" << 1500 << 2000;
    // A negative number is still a number, so it is raised to the minimum 10 and does not fall
    // back to the default 60.
    QTest::newRow("negative is clamped") << "Quality"
                                         << "-20"
                                         << "qualityBox" << 60 << 10;
    // 2147483648 is one more than a signed 32-bit integer can hold. It counts as unreadable and
    // gives the default 60, where a mere clamp would give the upper limit.
    QTest::newRow("beyond 32 bits gives the default") << "Quality"
                                                      << "2147483648"
                                                      << "qualityBox" << 80 << 60;
    // The 32 bits are read as signed, which makes the value -1, and the clamp then raises it to 1.
    QTest::newRow("top bit of 8 hex digits is negative") << "Sides"
                                                         << "0xFFFFFFFF"
                                                         << "sidesBox" << 300 << 1;
    // A key with nothing after the equals sign is treated like text: the default 8 comes back, not
    // the minimum.
    QTest::newRow("empty Cols") << "Cols"
                                << ""
                                << "columnsBox" << 12 << 8;
    QTest::newRow("Spacer") << "Spacer"
                            << "7"
                            << "spacingBox" << 10 << 7;
    // Before and expected are equal on purpose: unreadable text must leave a pop-up box as it is.
    QTest::newRow("pop-up width text keeps the current value") << "PopWidth"
                                                               << "wide"
                                                               << "popupWidthBox" << 900 << 900;
    QTest::newRow("pop-up height missing keeps the current value")
        << "PopHeight" << QString() << "popupHeightBox" << 700 << 700;
    QTest::newRow("pop-up height clamped") << "PopHeight"
                                           << "5000"
                                           << "popupHeightBox" << 700 << 2000;
}

// Loads a file with one key and checks the one box it belongs to.
void TestSettingsStore::integers()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(QString, box);
    QFETCH(int, before);
    QFETCH(int, expected);
    // A null string leaves the key out, while an empty one writes the key with no value, as the
    // empty Cols row needs.
    useSettings(QStringLiteral("[Vistrel_Settings]\r\n")
        + (stored.isNull() ? QString() : key + QLatin1Char('=') + stored + QStringLiteral("\r\n")));
    auto *numberBox = child<NumberBox>(qPrintable(box));
    // Set before loading, so that a load which ignores the key leaves this number standing.
    numberBox->setValue(before);
    m_window->loadSettings();
    QCOMPARE(numberBox->value(), expected);
}

// Texts have a limit of 2047 characters. The rows sit exactly on it and just above it, and two
// more cover a missing key and characters outside Latin-1.
void TestSettingsStore::texts_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored"); // null: the key is missing
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    const QString longest(2047, QLatin1Char('a'));
    QTest::newRow("2047 characters") << "Default" << longest << "defaultImageEdit" << longest;
    // 2050 characters are stored, and the last three, bcd, must be dropped.
    QTest::newRow("longer is cut")
        << "Default" << longest + QStringLiteral("bcd") << "defaultImageEdit" << longest;
    QTest::newRow("missing gives empty")
        << "BackImage" << QString() << "backgroundImageEdit" << QString();
    QTest::newRow("non-Latin path")
        << "BackImage" << QStringLiteral("/fotos/Åsa/日本.png") << "backgroundImageEdit"
        << QStringLiteral("/fotos/Åsa/日本.png");
}

// Checks the text in the field after loading, then the text in the file after a close.
void TestSettingsStore::texts()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    useSettings(QStringLiteral("[Vistrel_Settings]\r\n")
        + (stored.isNull() ? QString() : key + QLatin1Char('=') + stored + QStringLiteral("\r\n")));
    auto *edit = child<QLineEdit>(qPrintable(field));
    // Shows that a missing key empties the field and does not leave the old text, unlike the
    // pop-up sizes.
    edit->setText(QStringLiteral("before"));
    m_window->loadSettings();
    QCOMPARE(edit->text(), expected);

    // What was read is written back unchanged.
    m_window->show();
    QVERIFY(m_window->close());
    ProfileFile file(m_window->settingsPath());
    // The question mark would come back if the key were absent, so the row without a key also
    // proves that the save wrote it, with an empty value.
    QCOMPARE(
        file.readString(QStringLiteral("Vistrel_Settings"), key, QStringLiteral("?")), expected);
}

// Zero clears a box, other integers tick it, and text that is no number leaves it as it was.
void TestSettingsStore::flags_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("before");
    QTest::addColumn<bool>("expected");
    QTest::addColumn<QString>("follower"); // a control the box's rule enables, or empty
    QTest::newRow("0 clears") << "MAP"
                              << "0"
                              << "mapPageCheck" << true << false << QString();
    QTest::newRow("2 sets") << "MAP"
                            << "2"
                            << "mapPageCheck" << false << true << QString();
    // This row and the next start from opposite states, which tells keeping the state apart from
    // falling back to a fixed one.
    QTest::newRow("yes leaves it checked") << "MAP"
                                           << "yes"
                                           << "mapPageCheck" << true << true << QString();
    QTest::newRow("yes leaves it unchecked") << "Browser"
                                             << "yes"
                                             << "openPageCheck" << false << false << QString();
    QTest::newRow("Use_Back 1 enables the picture field")
        << "Use_Back"
        << "1"
        << "useBackgroundImageCheck" << false << true << "backgroundImageEdit";
    // The box does not change here, so no toggle can help: the field has to be disabled already.
    QTest::newRow("Use_Back 0 leaves it disabled")
        << "Use_Back"
        << "0"
        << "useBackgroundImageCheck" << false << false << "backgroundImageEdit";
    QTest::newRow("Use_Back 0 disables the picture field")
        << "Use_Back"
        << "0"
        << "useBackgroundImageCheck" << true << false << "backgroundImageEdit";
    // Negative numbers count as set too; the test is for zero, not for 1 or above.
    QTest::newRow("Numbers -1") << "Numbers"
                                << "-1"
                                << "numbersCheck" << false << true << QString();
}

// Besides the box itself, checks that loading drives the same enable rules as a click.
void TestSettingsStore::flags()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(QString, box);
    QFETCH(bool, before);
    QFETCH(bool, expected);
    QFETCH(QString, follower);
    useSettings(QStringLiteral("[Vistrel_Settings]\r\n%1=%2\r\n").arg(key, stored));
    auto *check = child<QCheckBox>(qPrintable(box));
    // Also brings the follower into the matching state, so the load has to switch it over where
    // the flag changes.
    check->setChecked(before);
    m_window->loadSettings();
    QCOMPARE(check->isChecked(), expected);
    if (!follower.isEmpty())
        QCOMPARE(child(qPrintable(follower))->isEnabled(), expected);
}

// The stored number has red in its lowest byte and blue in its third, the reverse of the usual
// RRGGBB notation. The last column is what a save must write after the load.
void TestSettingsStore::colours_data()
{
    QTest::addColumn<QString>("stored"); // null: the key is missing
    QTest::addColumn<QColor>("expected");
    QTest::addColumn<int>("written");
    const QPalette palette = QGuiApplication::palette();
    QTest::newRow("red is the lowest byte") << "255" << QColor(255, 0, 0) << 255;
    QTest::newRow("blue is the third byte") << "16711680" << QColor(0, 0, 255) << 16711680;
    // Read from the low end, 0x8040C0 gives red C0, green 40 and blue 80.
    QTest::newRow("hexadecimal") << "$8040C0" << QColor(0xC0, 0x40, 0x80) << 0x8040C0;
    // As 32 bits, -16777208 is 0xFF000008. The high byte FF marks a system colour and the 8
    // selects the window text. The swatch shows the palette's colour, but the save must write the
    // marked number and not the colour it stands for now.
    QTest::newRow("window text stays a system colour")
        << "-16777208" << palette.color(QPalette::WindowText) << -16777208;
    // The same 32 bits go back as a signed decimal: 0xFF000005 is -16777211.
    QTest::newRow("window background")
        << "0xFF000005" << palette.color(QPalette::Base) << -16777211;
    // Pure green has only its middle byte set, so the swatch's own colour is saved as 0xFF00.
    QTest::newRow("missing keeps the current colour") << QString() << QColor(Qt::green) << 0xFF00;
}

// Loads and saves with no user action between, so the number written shows what the swatch kept of
// the one it read.
void TestSettingsStore::colours()
{
    QFETCH(QString, stored);
    QFETCH(QColor, expected);
    QFETCH(int, written);
    useSettings(QStringLiteral("[Vistrel_Settings]\r\n")
        + (stored.isNull() ? QString() : QStringLiteral("BackColor=%1\r\n").arg(stored)));
    auto *swatch = child<ColorSwatch>("backgroundColorSwatch");
    // A colour no stored number in the rows produces, so it remains only where the key is missing.
    swatch->setColor(Qt::green);
    m_window->loadSettings();
    QCOMPARE(swatch->color(), expected);
    m_window->saveSettings();
    ProfileFile file(m_window->settingsPath());
    // The fallback 1 is expected by no row, so a key that was not written shows as a failure.
    QCOMPARE(file.readInteger(QStringLiteral("Vistrel_Settings"), QStringLiteral("BackColor"), 1),
        written);
}

// Each row sets some of the five font keys; those left out must give the built-in value. Style
// adds up bits: 1 bold, 2 italic, 4 underline, 8 strike-out.
void TestSettingsStore::headerFont_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("points"); // 0: the built-in 24 pixels
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("charSet");
    QTest::addColumn<QColor>("color");
    const QColor text = QGuiApplication::palette().color(QPalette::WindowText);
    const QString lucida = QStringLiteral("Lucida Sans");
    QTest::newRow("no section") << QString() << lucida << 0 << 0 << 0 << text;
    QTest::newRow("only Size") << "Size=30" << lucida << 30 << 0 << 0 << text;
    QTest::newRow("bold italic") << "Style=3" << lucida << 0 << 3 << 0 << text;
    // 12 is 8 + 4, so both lines are drawn while bold and italic stay off.
    QTest::newRow("underline strike-out") << "Style=12" << lucida << 0 << 12 << 0 << text;
    // 257 is 0x101, of which only the low byte 1 is kept: bold.
    QTest::newRow("style keeps its lowest 8 bits") << "Style=257" << lucida << 0 << 1 << 0 << text;
    // 0x1A2 loses its upper part and becomes 0xA2, or 162.
    QTest::newRow("character set keeps its lowest 8 bits")
        << "CharSet=0x1A2" << lucida << 0 << 0 << 0xA2 << text;
    // Key names in other letter case and in another order than the writer uses must still be
    // found.
    QTest::newRow("all five")
        << "NAME=DejaVu Serif\r\ncharset=238\r\nColor=255\r\nSize=9\r\nStyle=2"
        << "DejaVu Serif" << 9 << 2 << 238 << QColor(Qt::red);
    QTest::newRow("empty name keeps the face") << "Name=" << lucida << 0 << 0 << 0 << text;
}

// Loads the font into the window, then saves it under another name to see the parts that a Qt font
// cannot show.
void TestSettingsStore::headerFont()
{
    QFETCH(QString, section);
    QFETCH(QString, family);
    QFETCH(int, points);
    QFETCH(int, style);
    QFETCH(int, charSet);
    QFETCH(QColor, color);
    // A null row writes a file without the section at all, which differs from a section with no
    // useful key.
    useSettings(section.isNull()
            ? QString()
            : QStringLiteral("[Headerfont]\r\n") + section + QStringLiteral("\r\n"));
    m_window->loadSettings();
    const HeaderFont header = m_window->headerFont();
    const QFont &font = header.font;
    QCOMPARE(font.family(), family);
    // A point is 1/72 inch: at 96 dpi, 30 points become 30 * 96 / 72 = 40 pixels. Without a stored
    // size the height is 24 pixels at any resolution.
    QCOMPARE(font.pixelSize(), points ? qRound(points * dpi() / 72.0) : 24);
    QCOMPARE(font.bold(), bool(style & 1));
    QCOMPARE(font.italic(), bool(style & 2));
    QCOMPARE(font.underline(), bool(style & 4));
    QCOMPARE(font.strikeOut(), bool(style & 8));
    QCOMPARE(header.color, color);

    // The character set has no place in a Qt font: it must still come back.
    saveFont(m_window->settingsPath(), QStringLiteral("Copy"), header, dpi());
    ProfileFile file(m_window->settingsPath());
    QCOMPARE(file.readInteger(QStringLiteral("Copy"), QStringLiteral("CharSet"), -1), charSet);
    QCOMPARE(file.readInteger(QStringLiteral("Copy"), QStringLiteral("Style"), -1), style);
    // Rows with 0 points hold no size to compare with, so only stored sizes must return unchanged
    // from pixels to points.
    if (points)
        QCOMPARE(file.readInteger(QStringLiteral("Copy"), QStringLiteral("Size"), -1), points);
}

// The chosen font reaches the file on confirming the dialog, with no save or close in between.
void TestSettingsStore::fontDialogWritesAtOnce()
{
    QCOMPARE(dpi(), 96); // the sizes below are those of a 96 dpi screen
    QFont chosen(QStringLiteral("DejaVu Serif"));
    chosen.setPointSize(30);
    chosen.setBold(true);
    m_desktop->font = chosen;
    child<QPushButton>("headerFontButton")->click();
    // The file held no section before, so this is all of it. The dialog supplies name, size and
    // style; the colour remains the system's window text, written as its marked number.
    const QString headerSection = QStringLiteral("[Headerfont]\r\n"
                                                 "Name=DejaVu Serif\r\n"
                                                 "CharSet=0\r\n"
                                                 "Color=-16777208\r\n"
                                                 "Size=30\r\n"
                                                 "Style=1\r\n");
    QCOMPARE(readFileBytes(m_window->settingsPath()), utf16(headerSection));

    // An empty font stands for a cancelled dialog, which must leave the file as it is.
    m_desktop->font.reset();
    child<QPushButton>("headerFontButton")->click();
    QCOMPARE(readFileBytes(m_window->settingsPath()), utf16(headerSection));

    // Close writes the sheet parameters after the font and leaves the font alone.
    m_window->show();
    QVERIFY(m_window->close());
    QCOMPARE(readFileBytes(m_window->settingsPath()), utf16(headerSection + BuiltInSheetSection));
}

// Rows put text into a box that has not been corrected yet and name the number that must reach the
// file.
void TestSettingsStore::clearedBoxSavesMinimum_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("expected");
    QTest::newRow("cleared width") << "widthBox"
                                   << "Width" << QString() << 100;
    QTest::newRow("cleared quality") << "qualityBox"
                                     << "Quality" << QString() << 10;
    QTest::newRow("text in the height") << "popupHeightBox"
                                        << "PopHeight"
                                        << "tall" << 100;
    // A valid number must be saved as typed, although the edit has not been finished.
    QTest::newRow("typed number still being edited") << "columnsBox"
                                                     << "Cols"
                                                     << "12" << 12;
}

// Saving has to read the text of the box as it stands, without waiting for the focus to leave.
void TestSettingsStore::clearedBoxSavesMinimum()
{
    QFETCH(QString, box);
    QFETCH(QString, key);
    QFETCH(QString, typed);
    QFETCH(int, expected);
    useSettings(QString());
    // Writing straight into the inner line edit leaves the box in mid-edit, as when the user
    // closes the window while typing.
    auto *edit = child<NumberBox>(qPrintable(box))->findChild<QLineEdit *>();
    QVERIFY(edit);
    edit->setText(typed);
    m_window->saveSettings();
    ProfileFile file(m_window->settingsPath());
    // A missing key would read as -1, which is below every expected number.
    QCOMPARE(file.readInteger(QStringLiteral("Vistrel_Settings"), key, -1), expected);
}

// The file goes beside the program only if the folder is writable and holds either the build
// marker or, for a portable copy, a settings file. Otherwise it goes to the user's folder. A
// program in bin uses the user's folder even with a settings file beside it.
void TestSettingsStore::settingsPath_data()
{
    QTest::addColumn<QString>("program"); // below the fixture
    QTest::addColumn<QString>("beside"); // in the program's folder: "marker", "settings" or ""
    QTest::addColumn<bool>("folderWritable");
    QTest::addColumn<bool>("configHeld"); // a settings file already in the user's folder
    QTest::addColumn<QString>("expected"); // a file name beside the program, or "config"

    QTest::newRow("build folder") << "build/app/vistrel"
                                  << "marker" << true << false << "vistrel.dat";
    QTest::newRow("extension replaced") << "build/vistrel.bin"
                                        << "marker" << true << false << "vistrel.dat";
    // Only what follows the last dot is replaced, so vistrel.1.8 gives vistrel.1.dat.
    QTest::newRow("last dot only") << "build/vistrel.1.8"
                                   << "marker" << true << false << "vistrel.1.dat";
    // The search for an extension must stop at the file name, or the dot in v1.8 would cut the
    // path short.
    QTest::newRow("dot in a folder name") << "v1.8/vistrel"
                                          << "marker" << true << false << "vistrel.dat";
    QTest::newRow("build folder not writable") << "build/vistrel"
                                               << "marker" << false << false << "config";
    QTest::newRow("portable copy") << "Vistrel/vistrel"
                                   << "settings" << true << false << "vistrel.dat";
    QTest::newRow("portable copy not writable") << "Vistrel/vistrel"
                                                << "settings" << false << false << "config";
    QTest::newRow("installed") << "bin/vistrel"
                               << "" << true << false << "config";
    QTest::newRow("installed, not writable") << "bin/vistrel"
                                             << "" << false << false << "config";
    // Being able to write there is not enough: without a marker or a settings file the user's
    // folder is chosen.
    QTest::newRow("writable folder with nothing beside") << "Apps/vistrel"
                                                         << "" << true << false << "config";
    QTest::newRow("installed, earlier file carried over")
        << "bin/vistrel"
        << "settings" << true << false << "config";
    // The user's folder already has a file here, so the one beside the program must not replace
    // it.
    QTest::newRow("installed, earlier file after the first run")
        << "bin/vistrel"
        << "settings" << true << true << "config";
}

// Builds a small program folder for the row and asks settingsFilePath directly; the window made by
// init plays no part.
void TestSettingsStore::settingsPath()
{
    QFETCH(QString, program);
    QFETCH(QString, beside);
    QFETCH(bool, folderWritable);
    QFETCH(bool, configHeld);
    QFETCH(QString, expected);
    const QString programPath = m_dir->filePath(program);
    const QString folder = QFileInfo(programPath).absolutePath();
    // Follows from the XDG_CONFIG_HOME set in init, so nothing is written outside the fixture.
    const QString config = m_dir->filePath(QStringLiteral("config/Vistrel/vistrel.dat"));
    // The two files differ in content, so the final comparison tells which of them was kept or
    // copied.
    const QByteArray earlier = utf16(QStringLiteral("[Vistrel_Settings]\r\nWidth=2000\r\n"));
    const QByteArray held = utf16(QStringLiteral("[Vistrel_Settings]\r\nCols=3\r\n"));
    QVERIFY(QDir().mkpath(folder));
    // With an empty beside column this path is worked out but no file is written to it.
    const QString besidePath = folder
        + (beside == QLatin1String("marker") ? QStringLiteral("/vistrel-build-folder")
                                             : QStringLiteral("/vistrel.dat"));
    if (!beside.isEmpty())
        QVERIFY(writeFileBytes(besidePath, earlier));
    if (configHeld) {
        QVERIFY(QDir().mkpath(QFileInfo(config).absolutePath()));
        QVERIFY(writeFileBytes(config, held));
    }
    // These rows need an ordinary user, because root can write to a folder whatever its
    // permissions say.
    if (!folderWritable)
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    const QString path = settingsFilePath(programPath);
    // Given back before the first check, since a failed check leaves the function at once and the
    // temporary folder could then not be deleted.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    if (expected != QLatin1String("config")) {
        QCOMPARE(path, folder + QLatin1Char('/') + expected);
        // Choosing the file beside the program must not leave even an empty folder among the
        // user's settings.
        QVERIFY(!QFileInfo::exists(QFileInfo(config).absolutePath()));
        return;
    }
    QCOMPARE(path, config);
    QVERIFY(QFileInfo(config).absoluteDir().exists());
    // An earlier file is carried over once, byte for byte, and stays as it was.
    const bool carried = beside == QLatin1String("settings") && !configHeld;
    // Three outcomes: the user's own file stays, the earlier file is copied, or there was nothing
    // to copy and no bytes are read. A marker holds the same bytes as an earlier file, so copying
    // it by mistake would show.
    QCOMPARE(readFileBytes(config), configHeld ? held : carried ? earlier : QByteArray());
    if (!beside.isEmpty())
        QCOMPARE(readFileBytes(besidePath), earlier);
}

// Rows pair an action that uses the file with one of two obstacles, a read-only file or a missing
// folder.
void TestSettingsStore::failures_data()
{
    QTest::addColumn<QString>("how"); // "close", "font" or "load"
    QTest::addColumn<bool>("readOnly"); // else the file's folder is missing
    QTest::addColumn<QString>("message"); // %1: the path
    QTest::newRow("read-only file at close") << "close" << true << "Unable to write to %1";
    QTest::newRow("read-only file after the font dialog")
        << "font" << true << "Unable to write to %1";
    QTest::newRow("missing folder at close") << "close" << false << "Cannot create file \"%1\". ";
    QTest::newRow("missing folder on load") << "load" << false << "Cannot create file \"%1\". ";
}

// Every failure has to produce one message and leave both the disk and the controls as they were.
void TestSettingsStore::failures()
{
    QFETCH(QString, how);
    QFETCH(bool, readOnly);
    QFETCH(QString, message);
    const QByteArray before = utf16(QStringLiteral("[Vistrel_Settings]\r\nWidth=2000\r\n"));
    if (readOnly) {
        m_window->setSettingsPath(m_dir->filePath(QStringLiteral("vistrel.dat")));
        QVERIFY(writeFileBytes(m_window->settingsPath(), before));
        // Like the folder rows in settingsPath, this has no effect for root, who can write to the
        // file anyway.
        QVERIFY(QFile::setPermissions(m_window->settingsPath(), QFile::ReadOwner | QFile::ReadGroup));
    } else {
        // The folder gone is never created, so the file cannot be either.
        m_window->setSettingsPath(m_dir->filePath(QStringLiteral("gone/vistrel.dat")));
    }
    // Differs from the 2000 in the file, so a save that got through would change the bytes, and a
    // failed load that reset the box would show as well.
    child<NumberBox>("widthBox")->setValue(3000);

    if (how == QLatin1String("close")) {
        m_window->show();
        // The window must close although saving failed; the user gets a message and is not held
        // back.
        QVERIFY(m_window->close());
    } else if (how == QLatin1String("font")) {
        m_desktop->font = QFont(QStringLiteral("DejaVu Serif"));
        child<QPushButton>("headerFontButton")->click();
    } else {
        try {
            m_window->loadSettings();
            QFAIL("loading did not fail");
        } catch (const UserError &error) {
            // loadSettings throws and leaves the reporting to its caller, so the text is added
            // here by hand to let the checks below serve all rows.
            m_messages << error.text();
        }
        QCOMPARE(child<NumberBox>("widthBox")->value(), 3000);
    }

    QCOMPARE(m_messages.size(), 1);
    // Only the start is compared, because more text may follow the part given in the row.
    QVERIFY2(m_messages.at(0).startsWith(message.arg(m_window->settingsPath())),
        qPrintable(m_messages.at(0)));
    // A failed save must neither touch the old content nor create the missing folder and file.
    if (readOnly)
        QCOMPARE(readFileBytes(m_window->settingsPath()), before);
    else
        QVERIFY(!QFile::exists(m_window->settingsPath()));
}

// Each row gives the extra section as read, the values it must produce, an optional change and the
// section as saved.
void TestSettingsStore::moreSectionInWindow_data()
{
    QTest::addColumn<QString>("stored"); // after the built-in "Vistrel_Settings"
    QTest::addColumn<int>("captions"); // as read
    QTest::addColumn<int>("perSheet");
    QTest::addColumn<int>("setCaptions"); // then set, and saved; -1: as read
    QTest::addColumn<QString>("saved"); // what follows "Vistrel_Settings" on disk
    QTest::addColumn<int>("paper"); // as read
    QTest::addColumn<int>("dotsPerInch");
    const QString more = QStringLiteral("[Vistrel_More]\r\n");
    QTest::newRow("absent at the defaults") << QString() << 0 << 0 << -1 << QString() << 0 << 300;
    // One value away from its default is enough to write all five of these keys, including those
    // still at their defaults.
    QTest::newRow("written once one differs")
        << QString() << 0 << 0 << 1
        << more + "Captions=1\r\nPer_Sheet=0\r\nPage_Style=0\r\nPaper=0\r\nDpi=300\r\n"
        << 0 << 300;
    QTest::newRow("read and kept")
        << more + "Captions=2\r\nPer_Sheet=500\r\n"
        << 2 << 500 << -1
        << more + "Captions=2\r\nPer_Sheet=500\r\nPage_Style=0\r\nPaper=0\r\nDpi=300\r\n"
        << 0 << 300;
    // Once the section is in the file it stays, even when every value is back at its default.
    QTest::newRow("back to the defaults stays written")
        << more + "Captions=2\r\nPer_Sheet=0\r\n"
        << 2 << 0 << 0
        << more + "Captions=0\r\nPer_Sheet=0\r\nPage_Style=0\r\nPaper=0\r\nDpi=300\r\n"
        << 0 << 300;
    // Unlike the sheet's widths and counts, a value out of range here is not moved to the nearest
    // limit: 7 becomes 0 and -3 becomes 0.
    QTest::newRow("out of range gives the built-in value")
        << more + "Captions=7\r\nPer_Sheet=-3\r\n"
        << 0 << 0 << -1
        << more + "Captions=0\r\nPer_Sheet=0\r\nPage_Style=0\r\nPaper=0\r\nDpi=300\r\n"
        << 0 << 300;
    // Keys found in the file keep their places at the top, so the saved order differs from that of
    // the rows above.
    QTest::newRow("paper and resolution read and kept")
        << more + "Paper=3\r\nDpi=600\r\n"
        << 0 << 0 << -1
        << more + "Paper=3\r\nDpi=600\r\nCaptions=0\r\nPer_Sheet=0\r\nPage_Style=0\r\n"
        << 3 << 600;
    // 71 gives 300, the built-in resolution, and not the lowest one allowed.
    QTest::newRow("paper and resolution out of range")
        << more + "Paper=7\r\nDpi=71\r\n"
        << 0 << 0 << -1
        << more + "Paper=0\r\nDpi=300\r\nCaptions=0\r\nPer_Sheet=0\r\nPage_Style=0\r\n"
        << 0 << 300;
    const QString five =
        QStringLiteral("Captions=0\r\nPer_Sheet=0\r\nPage_Style=0\r\nPaper=0\r\nDpi=300\r\n");
    // The rows above show that these five are not added when the file lacks them at their built-in
    // values, unlike the five in the string before.
    const QString layout = QStringLiteral(
        "Margins=20\r\nLandscape=1\r\nGrid_Columns=3\r\nGrid_Rows=4\r\nCaption_Size=12\r\n");
    QTest::newRow("PDF page layout read and kept")
        << more + layout << 0 << 0 << -1 << more + layout + five << 0 << 300;
    // Both values fall back to the built-in ones, 51 to 10 and 3 to 7. Only the two keys already
    // in the file are written back; the other three of the layout stay out.
    QTest::newRow("PDF page layout out of range")
        << more + "Margins=51\r\nCaption_Size=3\r\n"
        << 0 << 0 << -1 << more + "Margins=10\r\nCaption_Size=7\r\n" + five << 0 << 300;
}

// The keys added later live in a section of their own, so a file whose user never set them
// stays byte for byte as it was; set once, they round-trip and reach the build.
void TestSettingsStore::moreSectionInWindow()
{
    QFETCH(QString, stored);
    QFETCH(int, setCaptions);
    QFETCH(QString, saved);
    useSettings(BuiltInSheetSection + stored);
    m_window->loadSettings();
    auto *panel = child<SettingsPanel>("settingsPanel");
    // QTEST fetches the named column itself and compares with it, which is why these columns have
    // no QFETCH above.
    QTEST(panel->settings().captions, "captions");
    QTEST(panel->settings().perSheet, "perSheet");
    // The same columns are checked again on the options for the build, so a value that is loaded
    // but not passed on fails here.
    QTEST(int(panel->sheetOptions().captions), "captions");
    QTEST(panel->sheetOptions().perSheet, "perSheet");
    QTEST(panel->settings().paper, "paper");
    QTEST(panel->settings().dotsPerInch, "dotsPerInch");
    QTEST(panel->dotsPerInch(), "dotsPerInch");
    // With -1 nothing is set, and the save has to write back just what was read.
    if (setCaptions >= 0) {
        // Changes a copy of the panel's current values, so the captions are the only thing that
        // differs.
        SheetSettings values = panel->settings();
        values.captions = setCaptions;
        panel->setSettings(values);
    }
    m_window->saveSettings();
    // Compares the whole file, so a change to the built-in sheet section would fail here too.
    QCOMPARE(readFileBytes(m_window->settingsPath()), utf16(BuiltInSheetSection + saved));
}

// The application comes first because init builds windows and the colour rows ask for its palette.
int main(int argc, char *argv[])
{
    VistrelApplication app(argc, argv);
    TestSettingsStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settingsstore.moc"
