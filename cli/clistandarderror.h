#pragma once

#include <QString>

#include <cstdio>

// vistrel-cli's standard error and output carry its own lines only. Decoder libraries (libpng
// inside Qt's reader, libtiff, libwmf, GraphicsMagick) print lines of their own on standard
// error, some several times for one file, and Ghostscript its PostScript errors on standard
// output, between the summary's lines; what they mean is already in the "Cannot read" text.
// So the descriptors they write to (and that Ghostscript inherits) are pointed at /dev/null,
// and the program writes to streams on the original ones. VISTREL_LIBRARY_MESSAGES=1 keeps
// the libraries' lines, for debugging. Called once, before any thread starts.
void separateLibraryOutput();

// The stream for the program's own messages: the original standard error.
FILE *ownMessages();
// The stream for the summary, --help and --version: the original standard output.
FILE *ownOutput();

// "vistrel-cli: " before every line of text, so each problem reads as the program's.
QString withProgramPrefix(const QString &text);
