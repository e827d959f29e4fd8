#pragma once

#include "platform/usererror.h"

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// A file that could not be written: shown as "Cannot create file "<path>". <reason>", with the
// file system's own reason ("No space left on device"), which callers with a text of their
// own take from reason().
class FileWriteError : public UserError
{
public:
    FileWriteError(const QString &path, const QString &reason);
    const QString &path() const { return m_path; }
    const QString &reason() const { return m_reason; }

private:
    QString m_path;
    QString m_reason;
};

// What a write does with a symbolic link at its target's name: a file the user names is
// written through to the file the link names; a file the program names in a folder it fills
// (a copy) replaces the link itself, so it can never reach a file elsewhere.
enum class LinkAtTarget { WriteThrough, Replace };

// Files written whole or not at all, as one group: add() writes each file's bytes to a
// temporary file in the target's folder, flushed, checked and synced to the disk; commit()
// then renames them over their targets in the order added and syncs the folders. Until
// commit(), and whenever add() fails, every target keeps its bytes, and a group that is not
// committed removes its temporary files. A target that is a link is written through to the
// file it names; a replaced file keeps its permissions. Temporary files are named
// "<target's name>.vistrel-tmp-XXXXXX"; ones left by a program that was killed are removed at
// the next write to their folder.
class AtomicFileGroup
{
public:
    AtomicFileGroup() = default;
    ~AtomicFileGroup();
    AtomicFileGroup(const AtomicFileGroup &) = delete;
    AtomicFileGroup &operator=(const AtomicFileGroup &) = delete;

    // Throws FileWriteError and then drops the whole group; permissions, when given, replace
    // those of a new or earlier file.
    void add(const QString &path, const QByteArray &bytes,
        std::optional<QFileDevice::Permissions> permissions = std::nullopt,
        LinkAtTarget link = LinkAtTarget::WriteThrough);
    // The same with the bytes of the file source, read in blocks rather than held whole. A
    // source that cannot be read throws FileWriteError for path with the reason.
    void addCopyOf(const QString &path, const QString &source,
        std::optional<QFileDevice::Permissions> permissions = std::nullopt,
        LinkAtTarget link = LinkAtTarget::WriteThrough);
    // Throws FileWriteError when a rename fails; the files renamed before it stay new.
    void commit();

private:
    struct Pending
    {
        QString target; // links resolved, unless a link is to be replaced
        QString temporary;
        int descriptor = -1; // kept open and locked, so no other writer takes the file as stale
    };
    // fill writes the bytes to the temporary file's descriptor and returns 0 or an errno.
    void addFilled(const QString &path, std::optional<QFileDevice::Permissions> permissions,
        LinkAtTarget link, const std::function<int(int)> &fill);
    void discard();

    std::vector<Pending> m_pending;
};

// One file written whole or not at all (a group of one). Throws FileWriteError; the earlier
// file, if any, stays as it was.
void writeFileAtomically(const QString &path, const QByteArray &bytes,
    std::optional<QFileDevice::Permissions> permissions = std::nullopt,
    LinkAtTarget link = LinkAtTarget::WriteThrough);

// One file written whole or not at all with the bytes of the file source (the copy of a clip).
void writeFileCopyAtomically(const QString &path, const QString &source,
    std::optional<QFileDevice::Permissions> permissions = std::nullopt,
    LinkAtTarget link = LinkAtTarget::WriteThrough);

// Throws the FileWriteError that writing path would give for its place: the folder missing or
// closed to new files, the target a folder or a file that may not be replaced. Nothing is
// left behind.
void checkFilePlace(const QString &path);
