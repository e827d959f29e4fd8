#pragma once

#include <QString>
#include <QStringList>

// Pictures whose metadata is written by the exiftool program, as a camera, a photo organiser or a
// raw developer would have written it.

// Runs the program to its end; false, with its output as a warning, when it fails.
bool runProgram(const QString &program, const QStringList &arguments);

// Writes the tags ("-XMP:Rating=3" ...) into the file with exiftool.
bool writeTags(const QString &path, const QStringList &tags);

// A fresh 320 x 240 JPEG with something drawn in it, and these tags; the test ends when it cannot
// be made.
QString taggedJpeg(const QString &path, const QStringList &tags);
