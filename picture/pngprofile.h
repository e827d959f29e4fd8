#pragma once

#include <QByteArray>
#include <QString>

// The ICC profile of a PNG file's iCCP chunk, read with libpng, or empty when the file has
// none or cannot be read. Qt's reader also makes a colour space of the gAMA and cHRM chunks,
// which are no profile and leave the picture as it was; only a real profile is converted.
QByteArray readPngIccProfile(const QString &path);
