#pragma once

#include "cli/clioptions.h"

#include <QString>

class QPalette;

// The window's settings file in place of the built-in values, read with the window's rules:
// missing or unreadable keys keep what options holds, numbers are clamped into the boxes' ranges.
void applySettingsFile(CliOptions &options, const QString &path);

// The run's values of the settings file's parameters, for the file's missing keys to keep; and
// those values in a run, which also gives vistrel-cli its built-in values (defaultCliOptions).
SheetSettings cliSettings(const CliOptions &options);
void applyCliSettings(const SheetSettings &values, const QPalette &palette, CliOptions &options);
