#include "settings/buildsettings.h"

#include <QPalette>
#include <QTest>

namespace {

// The fields that the settings file shares with the engine's options.
void compareShared(const SheetSettings &actual, const SheetSettings &expected)
{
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
}

} // namespace

class TestBuildSettings : public QObject
{
    Q_OBJECT
private slots:
    void builtInValuesAgree();
    void roundTrip();
    void keepsWhatTheFileHasNoKeyFor();
    void systemColourFromPalette();
};

// The engine's options and the settings file start from the same values, so a run without a
// settings file and one with the built-in settings draw the same sheet.
void TestBuildSettings::builtInValuesAgree()
{
    compareShared(sheetSettingsFrom(SheetOptions(), CellOptions()), SheetSettings());
}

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
    const SheetOptions sheet = sheetOptionsFrom(values, QPalette());
    QCOMPARE(sheet.backgroundColor, QColor(0x99, 0x66, 0x33));
    compareShared(sheetSettingsFrom(sheet, cellOptionsFrom(values)), values);
}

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
    palette.setColor(QPalette::WindowText, QColor(0x12, 0x34, 0x56));
    SheetSettings values;
    values.backgroundColor = WindowTextColor;
    QCOMPARE(sheetOptionsFrom(values, palette).backgroundColor, QColor(0x12, 0x34, 0x56));
}

QTEST_GUILESS_MAIN(TestBuildSettings)
#include "tst_buildsettings.moc"
