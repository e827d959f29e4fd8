/*
 * Checks the conversions between SheetSettings, the engine's option structures and
 * PictureSelection, and the way the "Vistrel_More" keys reach and leave a settings file. The
 * conversion tests work in memory: they fill one side, convert it and compare field by field,
 * mostly going there and back. The file tests are driven by rows and go through a temporary file
 * as raw UTF-16LE, so that the order of the keys and the lines left out are checked as well as the
 * values. Each test builds its own values and shares no state with the others, so rows and tests
 * can be added or run alone.
 */
#include "settings/buildsettings.h"
#include "settings/profilefile.h"
#include "settings/tests/settingsfilebytes.h"
#include "testsupport/filebytes.h"

#include <QPalette>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The fields that the settings file shares with the engine's options.
void compareShared(const SheetSettings &actual, const SheetSettings &expected)
{
    // QCOMPARE returns from the function it stands in, here this helper and not the test that
    // called it. The test still counts as failed, but anything a caller did after the call would
    // run all the same, so the callers make this their last step.
    QCOMPARE(actual.width, expected.width);
    QCOMPARE(actual.columns, expected.columns);
    QCOMPARE(actual.spacing, expected.spacing);
    QCOMPARE(actual.sides, expected.sides);
    QCOMPARE(actual.backgroundImage, expected.backgroundImage);
    QCOMPARE(actual.backgroundColor, expected.backgroundColor);
    QCOMPARE(actual.useBackgroundImage, expected.useBackgroundImage);
    QCOMPARE(actual.captions, expected.captions);
    QCOMPARE(actual.perSheet, expected.perSheet);
    QCOMPARE(actual.numbers, expected.numbers);
    QCOMPARE(actual.popupWidth, expected.popupWidth);
    QCOMPARE(actual.popupHeight, expected.popupHeight);
    QCOMPARE(actual.captionTemplate, expected.captionTemplate);
    QCOMPARE(actual.fit, expected.fit);
    QCOMPARE(actual.numberStyle, expected.numberStyle);
    QCOMPARE(actual.draft, expected.draft);
    QCOMPARE(actual.videoBadge, expected.videoBadge);
}

// The whole-number field of SheetSettings a table row names.
int &numberField(SheetSettings &values, const QString &field)
{
    // The mapped type is a pointer to an int member, so flags kept as int fit here while the bool
    // and QString fields do not.
    const QHash<QString, int SheetSettings::*> fields {
        { "frames", &SheetSettings::frames },
        { "accurateFrames", &SheetSettings::accurateFrames },
        { "landscape", &SheetSettings::landscape },
        { "gridColumns", &SheetSettings::gridColumns },
        { "gridRows", &SheetSettings::gridRows },
        { "marginMm", &SheetSettings::marginMm },
        { "captionSize", &SheetSettings::captionSize },
    };
    // A field name used in a data row needs its entry above: value() gives a null member pointer
    // for an unknown name, which must not be applied to values.
    Q_ASSERT(fields.contains(field));
    return values.*fields.value(field);
}

} // namespace

// Qt Test runs each private slot as a test, in the order declared. A slot ending in "_data" is no
// test itself: it fills the table for the slot of the same name, which then runs once per row.
class TestBuildSettings : public QObject
{
    Q_OBJECT
private slots:
    void builtInValuesAgree();
    void roundTrip();
    void keepsWhatTheFileHasNoKeyFor();
    void systemColourFromPalette();
    void selectionRoundTrip();
    void laterKeysWrittenOnceChanged_data();
    void laterKeysWrittenOnceChanged();
    void laterKeysRead_data();
    void laterKeysRead();
    void laterKeysClamped_data();
    void laterKeysClamped();
};

// The engine's options and the settings file start from the same values, so a run without a
// settings file and one with the built-in settings draw the same sheet.
void TestBuildSettings::builtInValuesAgree()
{
    // Both sides are default-constructed, so a built-in value changed in the engine's options or
    // in SheetSettings alone fails here.
    compareShared(sheetSettingsFrom(SheetOptions(), CellOptions()), SheetSettings());
}

// The flags and choices are set away from their built-in values (videoBadge to 0, fit to 1), so a
// field that either direction drops comes back different.
void TestBuildSettings::roundTrip()
{
    SheetSettings values;
    values.width = 640;
    values.columns = 3;
    values.spacing = 4;
    values.sides = 50;
    values.backgroundImage = QStringLiteral("tile.png");
    values.backgroundColor = 0x00336699;
    values.useBackgroundImage = true;
    values.captions = 2;
    values.perSheet = 12;
    values.numbers = false;
    values.popupWidth = 320;
    values.popupHeight = 240;
    values.captionTemplate = QStringLiteral("{stem}\\n{exposure}");
    values.fit = 1;
    values.numberStyle = 1;
    values.draft = 1;
    values.videoBadge = 0;
    const SheetOptions sheet = sheetOptionsFrom(values, QPalette());
    // Stored colours hold red in the lowest byte: 0x00336699 is red 0x99, green 0x66 and blue
    // 0x33, the reverse of the usual reading order.
    QCOMPARE(sheet.backgroundColor, QColor(0x99, 0x66, 0x33));
    // The settings are spread over two structures, the sheet's and the cell's options, and only
    // both together give all the compared fields back.
    compareShared(sheetSettingsFrom(sheet, cellOptionsFrom(values)), values);
}

// SheetSettings has no field for any option set here, so the last argument of each conversion has
// to supply them. Without it, loading the settings would reset the header or the copy size.
void TestBuildSettings::keepsWhatTheFileHasNoKeyFor()
{
    SheetOptions sheet;
    sheet.header = QStringLiteral("Holiday");
    sheet.orientation = Orientation::AsStored;
    sheet.unreadable = UnreadablePictures::Placeholder;
    CellOptions cell;
    cell.copyFiles = true;
    cell.copySize = 1200;
    cell.fullSizePopup = false;
    const SheetOptions newSheet = sheetOptionsFrom(SheetSettings(), QPalette(), sheet);
    QCOMPARE(newSheet.header, sheet.header);
    QCOMPARE(newSheet.orientation, sheet.orientation);
    QCOMPARE(newSheet.unreadable, sheet.unreadable);
    const CellOptions newCell = cellOptionsFrom(SheetSettings(), cell);
    QCOMPARE(newCell.copyFiles, true);
    QCOMPARE(newCell.copySize, 1200);
    QCOMPARE(newCell.fullSizePopup, false);
}

void TestBuildSettings::systemColourFromPalette()
{
    QPalette palette;
    // WindowTextColor is negative as a qint32 and has index 8 in its lowest byte, which
    // SystemColorRoles maps to WindowText. The colour is not black, so the fallback for an unknown
    // index could not pass for it.
    palette.setColor(QPalette::WindowText, QColor(0x12, 0x34, 0x56));
    SheetSettings values;
    values.backgroundColor = WindowTextColor;
    QCOMPARE(sheetOptionsFrom(values, palette).backgroundColor, QColor(0x12, 0x34, 0x56));
}

void TestBuildSettings::selectionRoundTrip()
{
    SheetSettings values;
    // With the built-in settings the selection must neither leave out nor reorder pictures.
    QVERIFY(!pictureSelectionFrom(values).chooses());
    QVERIFY(!pictureSelectionFrom(values).orders());
    values.sort = int(SortKey::Date);
    values.reverse = 1;
    // 0 is a real limit, while the built-in -1 stands for none; the selection tells them apart by
    // holding an optional.
    values.minimumRating = 0;
    // Splitting at the commas gives " Red", an empty word, "Purple " and " Red". Trimming,
    // dropping the empty one and keeping the first of equal words leaves Red and Purple, so the
    // text written back is the tidied "Red,Purple" and not the original.
    values.labels = QStringLiteral(" Red,,Purple , Red");
    // Only commas separate words, so a keyword may contain a space.
    values.keywords = QStringLiteral("Mont Blanc");
    const PictureSelection selection = pictureSelectionFrom(values);
    QCOMPARE(selection.sort, SortKey::Date);
    QVERIFY(selection.reverse);
    QCOMPARE(selection.minimumRating, std::optional<int>(0));
    QCOMPARE(selection.labels, QStringList({ "Red", "Purple" }));
    QCOMPARE(selection.keywords, QStringList { "Mont Blanc" });
    const SheetSettings back = pictureSelectionSettingsFrom(selection, SheetSettings());
    QCOMPARE(back.labels, QStringLiteral("Red,Purple"));
    QCOMPARE(back.minimumRating, 0);
    QCOMPARE(back.sort, values.sort);
}

// The keys added after the first five of "Vistrel_More" appear one by one, only once changed, so
// a file of someone who never touches them keeps its bytes; once there, they stay.
void TestBuildSettings::laterKeysWrittenOnceChanged_data()
{
    QTest::addColumn<QString>("before"); // the file's "Vistrel_More" section, or nothing
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("after");
    const QString more = QStringLiteral("[Vistrel_More]\r\n");
    // The first five keys in the order of MoreSettings, each at its built-in value. They are
    // written together as soon as the section is needed, so most expected texts start with them.
    const QString five =
        QStringLiteral("Captions=0\r\nPer_Sheet=0\r\nPage_Style=0\r\nPaper=0\r\nDpi=300\r\n");
    QTest::newRow("nothing changed, no section") << QString() << QString() << QString();
    QTest::newRow("nothing changed, the five kept") << more + five << QString() << more + five;
    QTest::newRow("a sort order makes the section, after the five")
        << QString() << "sort" << more + five + "Sort=2\r\n";
    // Two keys change here: Captions is one of the five and changes in place, while Caption is a
    // later text and is appended.
    QTest::newRow("a caption template alone")
        << more + five << "caption"
        << more + QString(five).replace("Captions=0", "Captions=3") + "Caption={stem}\\n{iso}\r\n";
    // The values are built-in, but the file already holds Sort and Labels, so both are rewritten,
    // as 0 and as an empty text. Leaving them alone would bring Sort=2 back at the next read.
    QTest::newRow("back to the built-in value keeps the key") << more + five
            + "Sort=2\r\nLabels=Red\r\n" << QString() << more + five + "Sort=0\r\nLabels=\r\n";
    QTest::newRow("fill and outline")
        << more + five << "fit" << more + five + "Fit=1\r\nNumber_Style=1\r\n";
    QTest::newRow("draft alone") << QString() << "draft" << more + five + "Draft=1\r\n";
    QTest::newRow("tree alone") << QString() << "tree" << more + five + "Tree=1\r\n";
    // On by default, so only the user who turns the play mark off gets the key.
    QTest::newRow("no play mark alone")
        << QString() << "no play mark" << more + five + "VideoBadge=0\r\n";
    QTest::newRow("frame sheets") << QString() << "frames"
                                  << more + five + "Frames=16\r\nAccurate_Frames=1\r\n";
    // Margins=0 is written because its built-in value is 10; what counts is the difference from
    // the built-in value, not from zero.
    QTest::newRow("PDF page layout") << QString() << "pdf layout"
                                     << more + five
            + "Landscape=1\r\nGrid_Columns=4\r\nGrid_Rows=6\r\nMargins=0\r\nCaption_Size=9\r\n";
    // Each on its own, after the keys the file already has.
    QTest::newRow("margins alone, after frames")
        << more + five + "Frames=16\r\n"
        << "margins" << more + five + "Frames=0\r\nMargins=25\r\n";
    QTest::newRow("rows per page alone")
        << more + five << "rows" << more + five + "Grid_Rows=3\r\n";
    // Texts follow the numbers, so Labels and Keywords come after Min_Rating whatever order the
    // fields were set in.
    QTest::newRow("choices") << more + five << "choose"
                             << more + five
            + "Min_Rating=0\r\nLabels=Red,Green\r\nKeywords=alps\r\n";
}

// Writes the row's section to a file, saves the changed settings over it, then compares the
// section's exact text and reads the file again.
void TestBuildSettings::laterKeysWrittenOnceChanged()
{
    QFETCH(QString, before);
    QFETCH(QString, change);
    QFETCH(QString, after);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vistrel.dat"));
    QVERIFY(writeFileBytes(path, utf16(before)));
    // Starts from the built-in values, and each branch sets only what its row is about. A name
    // that matches no branch changes nothing, as the empty one does, so a new row needs a branch
    // here.
    SheetSettings values;
    if (change == QLatin1String("sort")) {
        values.sort = int(SortKey::Date);
    } else if (change == QLatin1String("caption")) {
        values.captions = 3;
        values.captionTemplate = QStringLiteral("{stem}\\n{iso}");
    } else if (change == QLatin1String("fit")) {
        values.fit = 1;
        values.numberStyle = 1;
    } else if (change == QLatin1String("draft")) {
        values.draft = 1;
    } else if (change == QLatin1String("tree")) {
        values.tree = 1;
    } else if (change == QLatin1String("no play mark")) {
        values.videoBadge = 0;
    } else if (change == QLatin1String("frames")) {
        values.frames = 16;
        values.accurateFrames = 1;
    } else if (change == QLatin1String("pdf layout")) {
        values.landscape = 1;
        values.gridColumns = 4;
        values.gridRows = 6;
        values.marginMm = 0;
        values.captionSize = 9;
    } else if (change == QLatin1String("margins")) {
        // frames stays at 0 here, so the Frames=16 already in that row's file becomes Frames=0 and
        // Margins is added after it.
        values.marginMm = 25;
    } else if (change == QLatin1String("rows")) {
        values.gridRows = 3;
    } else if (change == QLatin1String("choose")) {
        values.minimumRating = 0;
        values.labels = QStringLiteral("Red,Green");
        values.keywords = QStringLiteral("alps");
    }
    {
        // The block ends the writer's life before the file is read back from disk.
        ProfileFile file(path);
        writeSheetSettings(file, values);
        file.close();
    }
    QByteArray bytes = readFileBytes(path);
    // The first section is always written; only what follows it is of interest here.
    const QString text = QString::fromUtf16(
        reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    // Not found gives -1, the expected outcome when nothing changed and the file had no such
    // section; the comparison then uses an empty text.
    const qsizetype more = text.indexOf(QLatin1String("[Vistrel_More]"));
    // The section runs to the next line that starts with "[", or to the end of the file. The
    // search finds the line feed before that bracket, and adding 1 keeps it, so the last key's
    // line stays whole.
    const qsizetype next = text.indexOf(QLatin1String("\n["), more);
    QCOMPARE(more < 0 ? QString() : text.mid(more, next < 0 ? -1 : next + 1 - more), after);
    // And it reads back as written.
    const SheetSettings read = readSheetSettings(ProfileFile(path), SheetSettings());
    QCOMPARE(read.sort, values.sort);
    QCOMPARE(read.captionTemplate, values.captionTemplate);
    QCOMPARE(read.labels, values.labels);
    QCOMPARE(read.minimumRating, values.minimumRating);
    QCOMPARE(read.numberStyle, values.numberStyle);
    QCOMPARE(read.draft, values.draft);
    QCOMPARE(read.tree, values.tree);
    QCOMPARE(read.videoBadge, values.videoBadge);
    QCOMPARE(read.frames, values.frames);
    QCOMPARE(read.accurateFrames, values.accurateFrames);
    QCOMPARE(read.landscape, values.landscape);
    QCOMPARE(read.gridColumns, values.gridColumns);
    QCOMPARE(read.gridRows, values.gridRows);
    QCOMPARE(read.marginMm, values.marginMm);
    QCOMPARE(read.captionSize, values.captionSize);
}

// A later key is read from "Vistrel_More" into its own field; a value outside its range, as a
// later or a hand-edited file may hold, gives the built-in one.
void TestBuildSettings::laterKeysRead_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("stored"); // the keys after "[Vistrel_More]"
    QTest::newRow("frames") << "frames" << 16 << "Frames=16";
    QTest::newRow("landscape") << "landscape" << 1 << "Landscape=1";
    QTest::newRow("landscape out of range") << "landscape" << 0 << "Landscape=2";
    QTest::newRow("columns per page, the highest") << "gridColumns" << 50 << "Grid_Columns=50";
    QTest::newRow("columns per page, one too many") << "gridColumns" << 0 << "Grid_Columns=51";
    QTest::newRow("rows per page") << "gridRows" << 7 << "Grid_Rows=7";
    QTest::newRow("rows per page below 0") << "gridRows" << 0 << "Grid_Rows=-1";
    QTest::newRow("no margins") << "marginMm" << 0 << "Margins=0";
    // Reading does not clamp: 51 is above the highest margin, 50, and gives the built-in 10.
    // SheetSettings::clamped() would give 50.
    QTest::newRow("margins too wide") << "marginMm" << 10 << "Margins=51";
    // Text that is no number counts as a missing key and gives the built-in value too.
    QTest::newRow("margins not a number") << "marginMm" << 10 << "Margins=wide";
    QTest::newRow("caption size, the smallest") << "captionSize" << 4 << "Caption_Size=4";
    QTest::newRow("caption size too small") << "captionSize" << 7 << "Caption_Size=3";
    QTest::newRow("caption size too large") << "captionSize" << 7 << "Caption_Size=25";
    // The keys are told apart: one never fills another.
    QTest::newRow("rows beside columns") << "gridRows" << 8 << "Grid_Columns=5\r\nGrid_Rows=8";
}

void TestBuildSettings::laterKeysRead()
{
    QFETCH(QString, stored);
    QFETCH(QString, field);
    QFETCH(int, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vistrel.dat"));
    QVERIFY(writeFileBytes(path, utf16("[Vistrel_More]\r\n" + stored + "\r\n")));
    // Read over other values, so a key not read shows.
    SheetSettings current;
    // One off the expected value, so a result taken from current instead of the file or the
    // built-in value fails: for Frames=16, current holds 17.
    numberField(current, field) = expected + 1;
    // A named, non-const copy, because numberField() takes its settings by non-const reference.
    SheetSettings read = readSheetSettings(ProfileFile(path), current);
    QCOMPARE(numberField(read, field), expected);
}

// The window's boxes take the values clamped into their ranges.
void TestBuildSettings::laterKeysClamped_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("landscape above 1") << "landscape" << 2 << 1;
    // The nearest limit is expected here, 50 for 51, where reading the same number from a file
    // gives the built-in 0.
    QTest::newRow("columns per page above 50") << "gridColumns" << 51 << 50;
    QTest::newRow("rows per page below 0") << "gridRows" << -1 << 0;
    QTest::newRow("margins above 50") << "marginMm" << 60 << 50;
    QTest::newRow("margins in range") << "marginMm" << 49 << 49;
    QTest::newRow("caption size below 4") << "captionSize" << 1 << 4;
    QTest::newRow("caption size above 24") << "captionSize" << 30 << 24;
}

void TestBuildSettings::laterKeysClamped()
{
    QFETCH(QString, field);
    QFETCH(int, value);
    QFETCH(int, expected);
    SheetSettings values;
    numberField(values, field) = value;
    // clamped() returns a changed copy and leaves values as it was, so the result has to be
    // checked and not values.
    SheetSettings clamped = values.clamped();
    QCOMPARE(numberField(clamped, field), expected);
}

// Creates a QCoreApplication only, so the tests run without a display; colours and palettes are
// enough here, but a test that needs a window or a pixmap would not work under it.
QTEST_GUILESS_MAIN(TestBuildSettings)
#include "tst_buildsettings.moc"
