#pragma once

#include "output/sheetmanifest.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The check of sheets' manifests against the disk (vistrel-cli --verify): which pictures are
// still where a sheet says, which changed, went missing or moved, and which files under the
// root no sheet shows. The disk is seen through DiskView, so the comparison runs without one.

struct DiskFile
{
    qint64 size = 0;
    QDateTime modified; // UTC
};

// What the check asks of the disk. Paths are absolute and clean.
class DiskView
{
public:
    virtual ~DiskView() = default;
    // The regular file at path; nothing when there is none.
    virtual std::optional<DiskFile> file(const QString &path) const = 0;
    // The picture files under the root, however deep, dot names left out; absolute, clean.
    virtual QStringList picturesUnderRoot() const = 0;
    // Content hashes of the files, in the same order (the work of the whole check, so it may
    // run in parallel); nothing for a file that cannot be read, with the reason in *errors.
    virtual QList<std::optional<quint64>> hashes(
        const QStringList &paths, QStringList *errors) const = 0;
    // Whether the file is a sheet of ours, which is no picture to list.
    virtual bool isOwnSheet(const QString &path) const = 0;
};

enum class PictureStatus {
    Present, // size, time and content as listed
    Missing,
    Changed, // see the differs fields
    Moved, // missing where listed, its content found at movedTo
    Unreadable, // there, but its bytes cannot be read: reason
    Refused, // a path no sheet of ours writes (absolute, empty parts): never looked at
};

struct PictureCheck
{
    int number = 0;
    QString path; // as the manifest lists it, relative to the sheet's folder
    PictureStatus status = PictureStatus::Present;
    bool sizeDiffers = false;
    bool timeDiffers = false;
    bool hashDiffers = false;
    QString movedTo; // relative to the sheet's folder
    QString reason; // for Unreadable and Refused
};

struct SheetInput
{
    QString sheet; // as given
    std::optional<SheetManifest> manifest; // nothing when it could not be read: error says why
    QString error;
};

struct SheetCheck
{
    QString sheet; // as given
    QString error; // the manifest could not be read; no pictures then
    QList<PictureCheck> pictures;
};

struct VerifyCounts
{
    int pictures = 0;
    int present = 0;
    int missing = 0;
    int changed = 0;
    int moved = 0;
    int unlisted = 0;
    int unreadable = 0;
    int refused = 0;
};

struct VerifyReport
{
    QList<SheetCheck> sheets;
    QStringList unlisted; // absolute, clean, in the order the view listed them
    VerifyCounts counts;
    int unreadableSheets = 0;

    // Every sheet read, every picture present, nothing unlisted.
    bool allMatch() const;
};

// The name of a status as the report prints it: "present", "missing", ...
QString statusName(PictureStatus status);

// Whether a manifest's path is one our sheets write: relative, no empty part, no NUL. ".." is
// fine: a sheet kept in OUT/ shows pictures in ../photos.
bool isAcceptablePicturePath(const QString &path);

// Relative sheet paths are taken from the current folder, and a manifest's paths from its
// sheet's folder. Sheets named in sheetFiles (absolute, clean) are never listed as pictures.
VerifyReport verifySheets(
    const QList<SheetInput> &sheets, const QStringList &sheetFiles, const DiskView &disk);
