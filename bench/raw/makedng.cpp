// Writes a DNG as a camera would: the JPEG given as its full-size preview, and a raw mosaic of
// the same picture (8 bits a sample, the size of a camera's file) under it.
#include "testsupport/dngbytes.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: makedng PREVIEW.jpg OUTPUT.dng\n");
        return 2;
    }
    QFile preview(QString::fromLocal8Bit(argv[1]));
    if (!preview.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QByteArray jpeg = preview.readAll();
    QImage picture;
    if (!picture.loadFromData(jpeg, "JPEG")) {
        std::fprintf(stderr, "%s is no JPEG\n", argv[1]);
        return 1;
    }
    QFile output(QString::fromLocal8Bit(argv[2]));
    if (!output.open(QIODevice::WriteOnly)
        || output.write(dngFile(picture, jpeg, picture.size(), 1, 8)) < 0 || !output.flush()) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
