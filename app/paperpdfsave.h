#pragma once

#include "engine/buildcontroller.h"

class QWidget;
class SheetWriter;

// The cells of the last build made again for a PDF laid out for paper: each picture decoded
// for the pixels its square prints at, on the workers, and added to writer in list order. A
// window-modal progress dialog over window shows how far it is; its Stop ends it at the next
// row, and nothing is then written (false). The cells are laid out as the build's list was:
// the pictures it kept, with their numbers, and a frame sheet's frames. No copies are made,
// and a picture that cannot be read gets the placeholder without a message, as GO told it.
// Throws UserError.
bool composePaperCells(QWidget &window, const BuildResult &last, const BuildInputs &inputs,
    const LiveBuildValues &live, SheetWriter &writer);
