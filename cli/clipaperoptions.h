#pragma once

#include <QCommandLineParser>

struct CliOptions;

// The options of a PDF laid out for paper: --pdf-layout, --landscape, --grid, --margins and
// --caption-size. Each is refused (CliUsageError) where no such PDF is made, so that a
// forgotten .pdf is told rather than ignored.
void readPaperOptions(const QCommandLineParser &parser, CliOptions &options);
