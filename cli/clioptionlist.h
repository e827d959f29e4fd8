#pragma once

#include "settings/sheetsettings.h"

#include <QCommandLineParser>
#include <QString>

// The options of vistrel-cli that are no sheet parameter of the settings file.
namespace CliParameter {
// Threads that prepare pictures; the default, one per core, is given as 0.
inline constexpr NumberParameter Jobs { nullptr, nullptr, "jobs", 1, 64, 0 };
// Megabytes the decodes in flight may hold; the default, defaultMemoryBudget(), is given as 0.
inline constexpr NumberParameter Memory { nullptr, nullptr, "memory", 16, 1048576, 0 };
// Frames of each clip on a frame sheet; 0: clips show as their poster frame among pictures.
inline constexpr NumberParameter Frames { nullptr, nullptr, "frames", 1, 1000, 0 };
} // namespace CliParameter

// The option's name as the table gives it.
QString optionName(const NumberParameter &parameter);
// The option as typed: "-o", "--width".
QString dashedOption(const QString &name);

// Every option of vistrel-cli, in the order --help lists them.
void addCliOptions(QCommandLineParser &parser);
