#pragma once

#include <QString>

class QLabel;
class QWidget;

// The settings file that mirrors the main window's controls, found by their object names.
// Each operation opens the file for itself and releases it before returning; errors are
// UserErrors with the messages the user sees.

// Reads "Vistrel_Settings" into the controls, then the header font into Fontlabel.
void loadSettings(QWidget &window);
// Writes the 14 sheet parameters from the controls.
void saveSettings(QWidget &window);

// The header font is the label's font, its WindowText colour and its "charSet" property; the
// colour value last read is kept as "colorValue" so that a system colour is written back as one.
void loadFont(const QString &path, const QString &section, QLabel &fontLabel);
void saveFont(const QString &path, const QString &section, const QLabel &fontLabel);

// The program's path with ".dat" in place of its extension when the program's folder is
// writable (a build folder, a portable copy); otherwise that file name in the user's
// configuration folder, which is created when missing.
QString settingsFilePath(const QString &programPath);
