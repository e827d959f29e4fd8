#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <optional>

// What a picture's metadata says about it, for captions, ordering and choosing. Every text is
// one line of at most 200 characters without control characters, invalid UTF-8 replaced; a value
// the file does not give stays empty (or without value).
struct PictureMetadata
{
    // When it was taken: EXIF DateTimeOriginal with its sub-seconds and offset when given, else
    // the XMP or IPTC creation date; invalid when none is known. Without an offset, local time
    // as cameras write it.
    QDateTime captured;
    QString make;
    QString model;
    QString lens;
    std::optional<double> focalLength; // mm
    std::optional<double> aperture; // the f-number
    std::optional<double> exposureTime; // seconds
    std::optional<int> iso;
    std::optional<int> rating; // 0 to 5, -1 for a rejected picture
    QString label; // the colour label's name as written ("Red", "Green" ...)
    QString title;
    QString description;
    QStringList keywords;
    QString artist;
    QString copyright;
    // The centre of a region of interest (a face, a focus area or a crop) as fractions of the
    // picture's width and height, as the metadata gives it: applied to the picture as shown,
    // whichever way its EXIF orientation turns it; none when the file names no region.
    std::optional<QPointF> focus;
    // Of a video clip, from its container and video stream; none (or empty) for a picture.
    std::optional<qint64> durationMs;
    std::optional<double> framesPerSecond;
    QString videoCodec; // FFmpeg's short name: "h264"
    // What the reader set aside, for the user: "The sidecar ... is over 1 MB and was ignored".
    QStringList warnings;
};

// The file's own EXIF, IPTC and XMP (read by exiv2; HEIF and AVIF EXIF through libheif), with an
// XMP sidecar beside it (NAME.xmp, else NAME.EXT.xmp) laid over them: for rating, label, title
// and keywords the sidecar wins, the others it fills where the file is silent. A video clip's
// come from its container instead (readVideoInfo): the creation time as the capture time, the
// duration, frame rate and video codec. Reads headers
// only; never throws: a file that cannot be read gives what could be read. Any number of threads
// may call it at once.
PictureMetadata readPictureMetadata(const QString &path);

// The sidecar next to path that readPictureMetadata reads, or empty when there is none.
QString xmpSidecarPath(const QString &path);

// An XMP packet laid over metadata, as a sidecar is: for rating, label, title and keywords its
// values win, the others fill only what metadata lacks. A packet that does not parse changes
// nothing. No entity is expanded; the caller keeps the packet's size bounded.
void applyXmpPacket(PictureMetadata &metadata, const QByteArray &xmp);
