#pragma once

struct CliOptions;

// vistrel-cli --verify: reads each sheet's manifest, checks its pictures against the disk and
// prints the report on standard output (a line per difference and a summary, or one JSON
// document); a sheet that cannot be read is also named on standard error. Returns the exit
// status: 0 when everything matches, 1 otherwise.
int runVerify(const CliOptions &options);
