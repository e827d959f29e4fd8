/*
 * Copies parameters field by field between the plain values of the settings file and the engine's
 * option types. Each function takes a base or starts from a default object, overwrites the fields
 * it knows and returns the result, so the caller's own objects stay unchanged. A field added in
 * one direction needs its line in the other to survive a round trip.
 */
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
    // The enumerator's number is what the file stores, so renumbering CaptionMode, ThumbnailFit or
    // NumberStyle would change the meaning of existing files.
    base.captions = CaptionMode(values.captions);
    base.captionTemplate = values.captionTemplate;
    base.perSheet = values.perSheet;
    base.fit = ThumbnailFit(values.fit);
    base.numberStyle = NumberStyle(values.numberStyle);
    // Any nonzero value switches the flag on; a 2 comes back as 1 from sheetSettingsFrom().
    base.draft = values.draft != 0;
    base.videoBadge = values.videoBadge != 0;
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
    base.captionTemplate = sheet.captionTemplate;
    base.perSheet = sheet.perSheet;
    base.fit = int(sheet.fit);
    base.numberStyle = int(sheet.numberStyle);
    base.draft = sheet.draft ? 1 : 0;
    base.videoBadge = sheet.videoBadge ? 1 : 0;
    base.numbers = cell.numbers;
    base.popupWidth = cell.popupWidth;
    base.popupHeight = cell.popupHeight;
    return base;
}

PictureSelection pictureSelectionFrom(const SheetSettings &values)
{
    PictureSelection selection;
    selection.sort = SortKey(values.sort);
    selection.reverse = values.reverse != 0;
    // A negative number means no minimum and leaves the optional unset; 0 is stored as an actual
    // minimum.
    if (values.minimumRating >= 0)
        selection.minimumRating = values.minimumRating;
    selection.labels = settingsWords(values.labels);
    selection.keywords = settingsWords(values.keywords);
    return selection;
}

SheetSettings pictureSelectionSettingsFrom(const PictureSelection &selection, SheetSettings base)
{
    base.sort = int(selection.sort);
    base.reverse = selection.reverse ? 1 : 0;
    // An unset minimum becomes -1, which pictureSelectionFrom() reads as unset again.
    base.minimumRating = selection.minimumRating.value_or(-1);
    base.labels = settingsWordsValue(selection.labels);
    base.keywords = settingsWordsValue(selection.keywords);
    return base;
}
