#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct CliOptions;

// vistrel-cli --pick: the numbers on a sheet, as a client or an editor answers with them, taken
// back to the files through the sheet's manifest.

// A run of numbers, first to last.
struct NumberRange
{
    int first = 0;
    int last = 0;
};

// "3,17,42-45", also with blanks or an en dash as the pages and people write them. Throws
// CliUsageError for anything else.
QList<NumberRange> parsePickNumbers(const QString &text);

// The numbers in order and each once, runs of three or more as ranges: "3, 17, 42-45", as the
// gallery's "Copy picks" writes them.
QString numberRangesText(QList<int> numbers);

struct PickedPicture
{
    int number = 0;
    QString path; // absolute, clean
};

struct Picks
{
    QList<PickedPicture> pictures; // in number order
    // A line each for a picture left out: missing, changed (without force), unreadable, or a
    // number the sheet lists no picture for.
    QStringList problems;
};

// The pictures of those numbers on sheet's series (the sheet given, the others of its series
// beside it, or every sheet of a PDF), each checked against the sheet's manifest: a picture
// changed since is left out unless force. Throws CliUsageError naming the numbers that no sheet
// of the series holds, and UserError for a sheet that cannot be read.
Picks resolvePicks(const QString &sheet, const QString &numbers, bool force);

// --pick without -o: the pictures' paths on standard output, a line each, or with --copy-to
// their own bytes copied into that folder. Returns the exit status.
int runPick(const CliOptions &options);
