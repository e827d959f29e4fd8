#pragma once

#include "engine/cellwork.h"
#include "picture/metadata.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QMutex>
#include <QSize>
#include <QString>

#include <atomic>
#include <optional>

// Who a file is, as one stat of it tells: a file rewritten, replaced, moved over or touched
// shows another identity even when its size and name stay.
struct FileIdentity
{
    QString path;
    qint64 size = 0;
    qint64 modifiedNs = 0; // modification time in nanoseconds since the epoch
    qint64 changedNs = 0; // status change time in nanoseconds since the epoch
    quint64 inode = 0;
    quint64 device = 0;

    bool operator==(const FileIdentity &) const = default;
};

// What a cached cell stands for: the picture (by its canonical path), the XMP sidecar that its
// metadata would be read with (none: an empty path) and the options that shaped the cell.
struct CellCacheKey
{
    FileIdentity picture;
    FileIdentity sidecar;
    QByteArray optionsDigest; // cellOptionsDigest

    bool operator==(const CellCacheKey &) const = default;
};

// The key of the listed picture at path, or none when it cannot be stat'ed. The sidecar is in
// the key because its rating, label, keywords and region of interest reach the captions and a
// filled thumbnail, and its warnings name it by the listed path.
std::optional<CellCacheKey> cellCacheKey(const QString &path, const QByteArray &optionsDigest);

// A digest of everything in the job that shapes what is cached. The copy options are not in it:
// cells with copies are not cached (isCacheable), as their copy is encoded from the same decode.
QByteArray cellOptionsDigest(const CellJob &job);

// What a cell keeps of its picture once made, so that a later build need not open the file.
struct CachedCell
{
    QImage thumbnail; // RGB888, neither framed nor numbered
    QString damage; // why the picture decoded only in part, or empty
    QSize pictureSize; // for a full-size pop-up, when asked for
    QSize shownSize;
    QDateTime captured;
    qint64 fileSize = -1;
    PictureMetadata metadata;
    PictureIdentity identity; // for the sheet's manifest
};

// Whether the work may be cached: its listed picture was read fine and stands for itself (no
// read, size or thumbnail error, no placeholder, no default image), and it has no copy.
bool isCacheable(const CellWork &work);
CachedCell cachedCellFrom(const CellWork &work);
// Fills work (whose job is set) as prepareCell would have for the picture the cell stands for.
void applyCachedCell(const CachedCell &cell, CellWork &work);

// What the cache may hold unless the user says otherwise: 1 GiB.
inline constexpr qint64 DefaultCellCacheBytes = qint64(1) << 30;

// $XDG_CACHE_HOME/vistrel, else ~/.cache/vistrel.
QString defaultCellCacheFolder();

// Finished cells on disk, one file each, named by a digest of the key in sub-folders by its first
// two hex digits. Each entry holds its whole key and a checksum, so a collision, a foreign or a
// damaged file is a miss (and is removed). Entries are written to a temporary file and renamed
// over, so processes sharing a folder never see half an entry. Any number of threads may call
// find and store at once; nothing here throws. A folder that cannot be made or written, or a
// write that fails, turns the cache off for the rest of the run, with its problem kept to be
// said once.
class CellCache
{
public:
    CellCache(const QString &folder, qint64 maximumBytes);
    CellCache(const CellCache &) = delete;
    CellCache &operator=(const CellCache &) = delete;

    // A hit makes the entry the most recently used.
    std::optional<CachedCell> find(const CellCacheKey &key);
    void store(const CellCacheKey &key, const CachedCell &cell);
    // Removes the least recently used entries until the rest fit in maximumBytes.
    void trim();

    bool enabled() const { return m_enabled.load(); }
    // Why the cache was turned off, for the user; empty while it works.
    QString problem() const;
    // The problem the first time it is asked for, then empty: it is said once.
    QString takeProblem();

    // The file that holds key's entry, whether or not it exists.
    QString entryPath(const CellCacheKey &key) const;

private:
    void turnOff(const QString &reason);

    QString m_folder;
    qint64 m_maximumBytes = 0;
    std::atomic<bool> m_enabled { true };
    mutable QMutex m_problemLock;
    QString m_problem;
    bool m_problemTaken = false;
};
