#pragma once

#include "picture/contenthash.h"
#include "picture/ownsheet.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QSize>
#include <QString>

#include <optional>

// What a sheet says about the pictures it shows, so that they can be checked against the disk
// later and our own sheets recognised in a folder: carried as an XMP packet in the sheet file.

struct ManifestPicture
{
    int number = 0; // the number drawn on its thumbnail, within the sheet's
    QString path; // relative to the sheet, '/' separators; never empty or absolute
    qint64 size = 0; // bytes
    QDateTime modified; // UTC, whole milliseconds; invalid when unknown (or past 9999)
    QSize pixelSize; // invalid when unknown; an empty size is written as unknown
    quint64 hash = 0; // contentHash() of the file's bytes

    friend bool operator==(const ManifestPicture &, const ManifestPicture &) = default;
};

struct SheetManifest
{
    int sheet = 1; // 1-based in its series
    int sheetCount = 1;
    int firstNumber = 1;
    int lastNumber = 0;
    QList<ManifestPicture> pictures;
    // Set by a tree build, so that a later run can tell the folder is up to date and list it
    // on the top page without building it again; written only when set, read when present.
    QByteArray optionsDigest; // of every option that shapes the folder's outputs; hex
    // Capture times of the series' pictures up to this sheet's last, so the last sheet's
    // are the folder's; invalid when unknown.
    QDateTime earliestCapture;
    QDateTime latestCapture;

    friend bool operator==(const SheetManifest &, const SheetManifest &) = default;
};

// The manifest as a whole XMP packet (UTF-8): the sheet's numbers as attributes of our namespace
// and the pictures as one text value, a line each.
QByteArray manifestXmp(const SheetManifest &manifest);

// The encoded sheet with the manifest added; the image data is left as it was. A JPEG gets an
// APP1 segment after SOI (and JFIF's APP0), with Adobe's Extended XMP segments when the packet
// is too large for one; a PNG gets an uncompressed iTXt chunk after IHDR.
QByteArray jpegWithManifest(const QByteArray &jpeg, const SheetManifest &manifest);
QByteArray pngWithManifest(const QByteArray &png, const SheetManifest &manifest);

// The manifest carried by a JPEG or PNG file's bytes; nothing, and the reason in *error, for a
// file without one or with one that is damaged, too large or not ours.
std::optional<SheetManifest> readManifest(const QByteArray &fileBytes, QString *error);

// The manifests a file carries: a JPEG's or PNG's one (readManifest), a PDF's one for each sheet
// (its embedded files, found by scanning, as they are stored uncompressed), or a gallery page's
// one; nothing, and the reason in *error, when there is none or one is damaged.
std::optional<QList<SheetManifest>> readManifests(const QByteArray &fileBytes, QString *error);
