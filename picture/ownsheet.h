#pragma once

#include <QByteArrayView>

// The namespace of the XMP packet that carries a sheet's manifest (output/sheetmanifest.h). It
// lives here, below the writer, so that a folder scan can leave our own sheets out without
// reading them as sheets.
inline constexpr QByteArrayView SheetManifestNamespace("http://ns.vistrel.org/manifest/1/");

// How much of a file isOwnSheet needs: the manifest's segment follows SOI (and JFIF's APP0) in a
// JPEG, IHDR in a PNG, and names its namespace within its first few hundred bytes.
inline constexpr qsizetype OwnSheetHeadBytes = 4096;

// Whether a file's first bytes (OwnSheetHeadBytes are enough) are a JPEG or PNG that carries our
// manifest; cheap, and not a check that the manifest is whole.
bool isOwnSheet(QByteArrayView firstBytes);
