/*
 * Holds the one definition of each value that globals.h declares.
 */
#include "app/globals.h"

namespace program {
MapAreas mapAreas;
QString defaultImagePath;
QString settingsPath;
} // namespace program
