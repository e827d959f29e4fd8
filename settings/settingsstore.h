#pragma once

#include "settings/sheetsettings.h"

#include <QColor>
#include <QFont>
#include <QString>

class QPalette;
class QScreen;

// The header font as the window keeps it: the font, its colour and the character set, which a
// Qt font has no place for. colorValue is the stored colour last read, so that a system
// colour is written back as one.
struct HeaderFont
{
    QFont font;
    QColor color;
    int charSet = 0;
    qint32 colorValue = WindowTextColor;
};

// The built-in header font: 24 pixels of the window's face in the window-text colour.
HeaderFont builtInHeaderFont(const QFont &windowFont, const QPalette &palette);

// The settings file that keeps the window's sheet parameters and header font. Each operation
// opens the file for itself and releases it before returning; errors are UserErrors with the
// messages the user sees.

// "Vistrel_Settings"; a missing or unreadable key gives what readSheetSettings() gives.
SheetSettings loadSheetSettings(const QString &path, const SheetSettings &current);
void saveSheetSettings(const QString &path, const SheetSettings &values);

// A font section; sizes go through whole points at dpi, the screen's pixels per inch.
HeaderFont loadFont(
    const QString &path, const QString &section, const HeaderFont &current, int dpi);
void saveFont(const QString &path, const QString &section, const HeaderFont &font, int dpi);

// The pixels per inch of the screen, 96 without one.
int screenDpi(const QScreen *screen);

// The file that the build writes beside the programs it makes, so that a program run from its
// build folder keeps its settings there.
inline constexpr char BuildFolderMarker[] = "vistrel-build-folder";

// Where the window keeps its settings for the program at programPath. Beside the program, as
// its path with ".dat" in place of its extension, when it runs from its build folder (the marker
// is there) or from a portable copy (a folder it may write to, not an installation's "bin"
// folder, that already holds that file). Any other program counts as installed and uses
// "vistrel.dat" in $XDG_CONFIG_HOME/Vistrel (~/.config/Vistrel), the folder created when
// missing; while no file is there, one that an earlier version left beside the installed
// program is copied there byte for byte, and the old file is never changed.
QString settingsFilePath(const QString &programPath);
