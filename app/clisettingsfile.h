#pragma once

#include "app/clioptions.h"

#include <QString>

// The window's settings file in place of the built-in values, read with the window's rules:
// missing or unreadable keys keep what options holds, numbers are clamped into the boxes' ranges.
void applySettingsFile(CliOptions &options, const QString &path);
