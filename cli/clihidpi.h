#pragma once

#include "cli/clioptions.h"
#include "engine/sheetcomposer.h"

class SheetWriter;

// The sheets of a run again at twice the size, for the gallery page on high-density screens
// (SheetFiles::hidpiSheets): the same list, split into the same sheets, every length and font
// doubled, so that each place on a sheet is exactly twice its place on the sheet at 1.

// Throws UserError before anything is built when the sheets at twice the size cannot be split
// as series is (a JPEG file holds at most MaxSheetHeight pixels in either direction).
void checkHidpiSheets(const SheetOptions &sheet, const SheetSeries &series, int fileCount);

// Builds them from the request and the live values of the build at 1, with the run's quality,
// threads and memory and a progress bar of its own on a terminal, and adds each to the
// writer's group as its last row is encoded. Copies are not made again, and the pictures'
// messages were said by the first build. Throws UserError, or Interrupted for a Ctrl+C.
void addHidpiSheets(const BuildRequest &request, const LiveBuildValues &live,
    const SheetSeries &series, const CliOptions &options, bool progressBar, SheetWriter &writer);
