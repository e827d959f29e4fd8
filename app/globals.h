#pragma once

#include "engine/maprec.h"

#include <QString>

// The program-wide values; engine code gets them as parameters.
extern TMapRecs MapRecs; // one entry per listed file, sized by GO, filled by the composer
extern QString DefaultImagePath; // the "Default image" text taken at every GO
extern QString SettingsPath; // the settings file; empty until start-up sets it
