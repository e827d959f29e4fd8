#pragma once

#include <QStringList>

// Exit statuses of vistrel-cli.
enum CliExit : int {
    ExitWritten = 0, // the sheet (and whatever else was asked for) is written
    ExitFailed = 1, // refused, stopped or failed; the reason is on standard error
    ExitUsage = 2, // a wrong command line
    // Written, with pictures that could not be read and no default image: a placeholder
    // stands in for each
    ExitWrittenWithUnreadable = 3,
    ExitInterrupted = 130, // stopped by Ctrl+C (SIGINT), as shells report a program it ended
};

// One whole vistrel-cli run: arguments exclude the program name. Messages and progress go to
// standard error, the summary and --help/--version to standard output.
int runCli(const QStringList &arguments, bool stderrIsTerminal);
