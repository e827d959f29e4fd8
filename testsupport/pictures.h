#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

// A picture of one colour, 24 bits a pixel.
QImage filledPicture(QSize size, QColor color);

// The same, saved as PNG; returns the path.
QString writeFilledPng(const QString &path, QSize size, QColor color);

// White with vertical stripes of colour (x % 256, green, blue), half a period wide, so that a
// picture shrunk or shifted by a pixel compares unequal.
QImage stripedPicture(int width, int height, int period, int green, int blue);

// Left half pure red, right half pure blue: lossless formats must give both back exactly, and
// a picture mirrored or cut short shows as a wrong colour.
QImage redBlueHalves(QSize size);

// The picture as Qt writes it in a format ("PNG", "BMP", "JPEG", ...); quality -1 is Qt's own.
// A fixture that cannot be written ends the test program.
QByteArray encodedPicture(const QImage &image, const char *format, int quality = -1);

// Each of red, green and blue within the tolerance: what lossy coding leaves of a colour.
bool coloursNear(QColor actual, QColor expected, int tolerance);

// "(red, green, blue)", for failure messages.
QString describeColour(QColor color);
