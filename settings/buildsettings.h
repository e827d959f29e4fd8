#pragma once

#include "engine/pictureselection.h"
#include "engine/sheetcomposer.h"
#include "settings/sheetsettings.h"

class QPalette;

// The sheet parameters of the settings file as the engine's options, and back: the one place
// where the fields of SheetSettings meet those of SheetOptions and CellOptions, for the window
// and vistrel-cli alike. Nothing is clamped here.

// values in base, which keeps what the file has no key for (the header, the fonts, the
// orientation); a system colour takes its colour from palette.
SheetOptions sheetOptionsFrom(
    const SheetSettings &values, const QPalette &palette, SheetOptions base = {});
// values in base, which keeps the copies and whether pop-ups are full size.
CellOptions cellOptionsFrom(const SheetSettings &values, CellOptions base = {});

// What sheet and cell hold of the file's parameters, over base; the colour as an explicit one.
SheetSettings sheetSettingsFrom(
    const SheetOptions &sheet, const CellOptions &cell, SheetSettings base = {});

// Which pictures the file's values keep, and in which order.
PictureSelection pictureSelectionFrom(const SheetSettings &values);
// The selection in base's keys.
SheetSettings pictureSelectionSettingsFrom(const PictureSelection &selection, SheetSettings base);
