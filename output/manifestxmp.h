#pragma once

#include "output/sheetmanifest.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1String>
#include <QString>

#include <array>
#include <optional>

// The manifest's XMP packet, apart from the files that carry it (sheetmanifest.cpp): how it is
// written, and how its properties are read out of one or more packets.

inline constexpr QByteArrayView ManifestNoteNamespace("http://ns.adobe.com/xmp/note/");

// The largest packet read, far above a real sheet's few hundred KB, so a hostile file costs little.
inline constexpr qsizetype LargestManifestPacket = 64 * 1024 * 1024;

// The packet's properties by their names in our namespace (and xmpNote's HasExtendedXMP).
inline constexpr std::array<QLatin1String, 9> ManifestPropertyNames = { QLatin1String("Sheet"),
    QLatin1String("SheetCount"), QLatin1String("FirstNumber"), QLatin1String("LastNumber"),
    QLatin1String("Pictures"), QLatin1String("HasExtendedXMP"), QLatin1String("OptionsDigest"),
    QLatin1String("EarliestCapture"), QLatin1String("LatestCapture") };
enum ManifestProperty {
    PropertySheet,
    PropertySheetCount,
    PropertyFirstNumber,
    PropertyLastNumber,
    PropertyPictures,
    PropertyHasExtendedXmp,
    // Optional: a manifest without them is read all the same.
    PropertyOptionsDigest,
    PropertyEarliestCapture,
    PropertyLatestCapture
};
using ManifestProperties = std::array<std::optional<QString>, 9>;

// The parts of a packet, for a manifest split over Extended XMP.
QByteArray sheetAttributes(const SheetManifest &manifest);
QByteArray xmpMeta(const QByteArray &description);
QByteArray wrappedPacket(const QByteArray &meta);
QByteArray picturesElement(const SheetManifest &manifest);

// Sets *error (when given) to text and returns false.
bool failManifest(QString *error, const QString &text);
QString damagedManifest(const QString &reason);

// Reads our properties out of one packet, given as attributes of an rdf:Description or as its
// simple child elements; each may appear once over all the packets read into properties.
bool readManifestPacket(QByteArrayView packet, ManifestProperties &properties, QString *error);
std::optional<SheetManifest> manifestFromProperties(
    const ManifestProperties &properties, QString *error);
