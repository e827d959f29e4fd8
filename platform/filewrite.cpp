#include "platform/filewrite.h"

#include "platform/usererror.h"

#include <QDir>
#include <QSaveFile>

namespace {

[[noreturn]] void throwWriteError(const QString &path, const QString &reason)
{
    throw UserError(QStringLiteral("Cannot create file \"%1\". %2")
                        .arg(QDir::toNativeSeparators(path), reason));
}

} // namespace

void writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    // No direct-write fallback: in a folder we may not create files in, failing is better
    // than overwriting the target in place and risking a damaged file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throwWriteError(path, file.errorString());
    // Qt 6.4's commit() ignores a failed flush of its buffer, so a file the disk could not
    // hold would replace the good one: flush here and check.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throwWriteError(path, reason);
    }
    if (!file.commit())
        throwWriteError(path, file.errorString());
}
