#include "app/globals.h"

TMapRecs MapRecs;
QString DefaultImagePath;
QString SettingsPath;
