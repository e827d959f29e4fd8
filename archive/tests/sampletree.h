#pragma once

// A small archive on disk for the tree tests: folders nested, one whose name needs mapping, two
// that differ only in case, one with no picture, a link that loops back to the root and one that
// leads out of it. Two pictures carry capture dates (written with exiftool).

#include "testsupport/filebytes.h"
#include "testsupport/pictures.h"
#include "testsupport/taggedpictures.h"

#include <QDir>
#include <QFile>
#include <QString>

// Makes base/Photos (the root) and base/Outside; returns the root.
inline QString makeSampleTree(const QString &base)
{
    const QString root = base + "/Photos";
    for (const char *folder : { "2019/06-12", "2019/x?y", "Trip", "trip", "empty", "../Outside" })
        QDir().mkpath(root + "/" + folder);
    const auto plain = [&](const QString &path, QColor colour) {
        if (!writeFileBytes(root + "/" + path, encodedPicture(filledPicture({ 64, 48 }, colour), "JPEG")))
            qFatal("cannot write %s", qPrintable(path));
    };
    plain("0.jpg", Qt::red);
    taggedJpeg(root + "/2019/06-12/a.jpg", { "-EXIF:DateTimeOriginal=2019:06:12 10:00:00" });
    taggedJpeg(root + "/2019/06-12/b.jpg", { "-EXIF:DateTimeOriginal=2019:06:13 09:00:00" });
    plain("2019/x?y/c.jpg", Qt::green);
    plain("Trip/d.jpg", Qt::blue);
    plain("trip/e.jpg", Qt::yellow);
    plain("../Outside/o.jpg", Qt::cyan);
    QFile::link(root, root + "/2019/loop");
    QFile::link(base + "/Outside", root + "/away");
    return root;
}

// The folders of the sample tree that hold pictures, as their output paths.
inline QStringList sampleOutputFolders()
{
    return { "", "2019/06-12", "2019/x_y", "away", "Trip", "trip (2)" };
}
