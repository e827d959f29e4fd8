#pragma once

#include "picture/metadata.h"

#include <QString>

#include <future>
#include <map>
#include <mutex>

// What the cells of one build read of a file that several of them show, read once and shared:
// each frame of a clip's frame sheet is a cell of its own, and hashing a 2 GB clip or reading
// its metadata once a frame would be most of the build. Cells that ask while the first read
// runs wait for it. Any number of threads may call it at once.
class SharedFileReads
{
public:
    // contentHashOfFile(path); throws as it does, to every cell that asks.
    quint64 contentHash(const QString &path);
    // readPictureMetadata(path).
    PictureMetadata metadata(const QString &path);

private:
    template <typename Value, typename Read>
    Value once(std::map<QString, std::shared_future<Value>> &reads, const QString &path, Read read);

    std::mutex m_mutex;
    std::map<QString, std::shared_future<quint64>> m_hashes;
    std::map<QString, std::shared_future<PictureMetadata>> m_metadata;
};
