/*
 * Computes 64-bit XXH3 hashes of bytes in memory, of bytes added piece by piece, or of a file read
 * in blocks of 1 MiB. The same bytes give the same hash each way, however they are split.
 */
#include "picture/contenthash.h"

#include "platform/usererror.h"

#include <QDir>
#include <QFile>

#include <xxhash.h>

quint64 contentHash(QByteArrayView bytes)
{
    return XXH3_64bits(bytes.data(), size_t(bytes.size()));
}

struct ContentHasher::State
{
    std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> state { XXH3_createState(),
        &XXH3_freeState };
};

ContentHasher::ContentHasher()
    : m_state(std::make_unique<State>())
{
    // XXH3_createState returns null when memory runs out, and the reset below needs a state.
    if (!m_state->state)
        throw std::bad_alloc();
    XXH3_64bits_reset(m_state->state.get());
}

ContentHasher::~ContentHasher() = default;

void ContentHasher::add(QByteArrayView bytes)
{
    XXH3_64bits_update(m_state->state.get(), bytes.data(), size_t(bytes.size()));
}

quint64 ContentHasher::result() const
{
    // Taking the digest leaves the state unchanged, so more bytes may be added afterwards.
    return XXH3_64bits_digest(m_state->state.get());
}

quint64 contentHashOfFile(const QString &path)
{
    QFile file(path);
    const auto readError = [&] {
        return UserError(QStringLiteral("Cannot read %1: %2")
                             .arg(QDir::toNativeSeparators(path), file.errorString()));
    };
    if (!file.open(QIODevice::ReadOnly))
        throw readError();
    ContentHasher hasher;
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    while (true) {
        const qint64 read = file.read(block.data(), block.size());
        if (read < 0)
            throw readError();
        if (read == 0)
            return hasher.result();
        // A read may fill just part of the block; the rest is stale or uninitialized and must stay
        // out of the hash.
        hasher.add(QByteArrayView(block).first(read));
    }
}
