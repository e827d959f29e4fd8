#pragma once

#include <QByteArrayView>
#include <QString>

#include <memory>

// XXH3-64 (seed 0) of a file's bytes, in one piece or fed block by block: what a sheet's
// manifest says of each picture, so that a changed file is told from an unchanged one.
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
