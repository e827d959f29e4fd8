#pragma once

#include "settings/sheetsettings.h"

#include <QCommandLineParser>
#include <QString>

// One option's value as the command line gives it; a wrong one throws CliUsageError naming the
// option.

// The value of range's option, or fallback when it is not given.
int wholeNumber(const QCommandLineParser &parser, const NumberParameter &range, int fallback);

// The option's text; given empty, it is refused.
QString nonEmpty(const QCommandLineParser &parser, const QString &name);
