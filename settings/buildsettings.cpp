#include "settings/buildsettings.h"

SheetOptions sheetOptionsFrom(
    const SheetSettings &values, const QPalette &palette, SheetOptions base)
{
    base.width = values.width;
    base.columns = values.columns;
    base.spacing = values.spacing;
    base.sides = values.sides;
    base.backgroundImage = values.backgroundImage;
    base.backgroundColor = colorFromStoredValue(values.backgroundColor, palette);
    base.useBackgroundImage = values.useBackgroundImage;
    base.captions = CaptionMode(values.captions);
    base.perSheet = values.perSheet;
    return base;
}

CellOptions cellOptionsFrom(const SheetSettings &values, CellOptions base)
{
    base.numbers = values.numbers;
    base.popupWidth = values.popupWidth;
    base.popupHeight = values.popupHeight;
    return base;
}

SheetSettings sheetSettingsFrom(
    const SheetOptions &sheet, const CellOptions &cell, SheetSettings base)
{
    base.width = sheet.width;
    base.columns = sheet.columns;
    base.spacing = sheet.spacing;
    base.sides = sheet.sides;
    base.backgroundImage = sheet.backgroundImage;
    base.backgroundColor = storedColorValue(sheet.backgroundColor);
    base.useBackgroundImage = sheet.useBackgroundImage;
    base.captions = int(sheet.captions);
    base.perSheet = sheet.perSheet;
    base.numbers = cell.numbers;
    base.popupWidth = cell.popupWidth;
    base.popupHeight = cell.popupHeight;
    return base;
}
