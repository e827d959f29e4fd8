#pragma once

#include "picture/maparea.h"

#include <QString>

// The program-wide values; engine code gets them as parameters.
namespace program {
extern MapAreas mapAreas; // one entry per listed file, sized by GO, filled by the composer
extern QString defaultImagePath; // the "Default image" text taken at every GO
extern QString settingsPath; // the settings file; empty until start-up sets it
} // namespace program
