#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QSize>
#include <QString>

#include <memory>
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

    friend bool operator==(const SheetManifest &, const SheetManifest &) = default;
};

// XXH3-64 (seed 0) of a file's bytes, in one piece or fed block by block.
quint64 contentHash(QByteArrayView bytes);

class ContentHasher
{
public:
    ContentHasher();
    ~ContentHasher();
    void add(QByteArrayView bytes);
    quint64 result() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Throws UserError "Cannot read <file>: <reason>".
quint64 contentHashOfFile(const QString &path);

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

// Whether a file's first bytes (a few hundred KB are plenty) are a JPEG or PNG that carries our
// manifest; cheap, and not a check that the manifest is whole.
bool isOwnSheet(const QByteArray &firstBytes);
