#pragma once

#include "cli/clioptions.h"

// vistrel-cli --tree ROOT -o OUTDIR: a sheet for every folder that holds pictures and the top
// page that links them. Returns the exit status (CliExit); throws UserError and CliUsageError
// as the single-sheet run does.
int runTree(const CliOptions &options, bool stderrIsTerminal);
