/*
 * Draws plain fixtures in memory, encodes them through Qt and compares colours with a tolerance.
 * The drawing functions choose their pixel format themselves, and encodedPicture takes any image
 * and returns the file's bytes without touching the disk.
 */
#include "testsupport/pictures.h"

#include <QBuffer>
#include <QPainter>

QImage filledPicture(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB888);
    image.fill(color);
    return image;
}

QString writeFilledPng(const QString &path, QSize size, QColor color)
{
    filledPicture(size, color).save(path, "PNG");
    return path;
}

QImage redBlueHalves(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 255));
    // The painter is a temporary, so it has finished with the image before the return. An odd
    // width gives the extra column to blue.
    QPainter(&image).fillRect(0, 0, size.width() / 2, size.height(), QColor(255, 0, 0));
    return image;
}

QByteArray encodedPicture(const QImage &image, const char *format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, quality))
        qFatal("cannot write the %s fixture", format);
    return bytes;
}

bool coloursNear(QColor actual, QColor expected, int tolerance)
{
    // Alpha is not compared.
    return qAbs(actual.red() - expected.red()) <= tolerance
        && qAbs(actual.green() - expected.green()) <= tolerance
        && qAbs(actual.blue() - expected.blue()) <= tolerance;
}

QString describeColour(QColor color)
{
    return QStringLiteral("(%1, %2, %3)").arg(color.red()).arg(color.green()).arg(color.blue());
}

QImage stripedPicture(int width, int height, int period, int green, int blue)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The period must be positive, or x never advances. With period 8 the stripes cover x 0 to 3,
    // 8 to 11 and so on, their red rising by 8 up to 248 and starting at 0 again at x 256.
    for (int x = 0; x < width; x += period)
        painter.fillRect(x, 0, period / 2, height, QColor(x % 256, green, blue));
    return image;
}
