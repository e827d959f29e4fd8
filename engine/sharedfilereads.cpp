/*
 * Runs one read per path and hands its result to every caller. The first caller leaves a future in
 * the map and reads; later ones wait on it.
 */
#include "engine/sharedfilereads.h"

#include "picture/contenthash.h"

template <typename Value, typename Read>
Value SharedFileReads::once(
    std::map<QString, std::shared_future<Value>> &reads, const QString &path, Read read)
{
    std::promise<Value> reading;
    std::shared_future<Value> value;
    {
        // The lock covers the lookup alone, so reads of different files run side by side.
        std::lock_guard lock(m_mutex);
        const auto [found, first] = reads.try_emplace(path);
        if (first)
            found->second = reading.get_future().share();
        else
            value = found->second;
    }
    if (value.valid())
        return value.get();
    try {
        Value result = read(path);
        reading.set_value(result);
        return result;
    } catch (...) {
        // Waiting callers get the same exception; the entry stays, so a failed read is not tried
        // again.
        reading.set_exception(std::current_exception());
        throw;
    }
}

quint64 SharedFileReads::contentHash(const QString &path)
{
    return once(m_hashes, path, [](const QString &file) { return contentHashOfFile(file); });
}

PictureMetadata SharedFileReads::metadata(const QString &path)
{
    return once(m_metadata, path, [](const QString &file) { return readPictureMetadata(file); });
}
