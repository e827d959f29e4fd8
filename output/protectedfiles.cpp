/*
 * Compares the files about to be written with the protected ones by canonical path, so that
 * different spellings of a path and symbolic links lead to the same entry.
 */
#include "output/protectedfiles.h"

#include "platform/usererror.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

void refuseReplacingProtected(const QList<SaveTarget> &targets, const QList<ProtectedFile> &files)
{
    QList<std::pair<QString, const SaveTarget *>> existing;
    for (const SaveTarget &target : targets) {
        // The canonical path is empty for a file that does not exist, and such a target has
        // nothing to replace.
        const QString file = QFileInfo(target.path).canonicalFilePath();
        if (!file.isEmpty())
            existing.append({ file, &target });
    }
    if (existing.isEmpty())
        return;
    QHash<QString, QString> roles; // canonical path: the first role given for it
    for (const ProtectedFile &protectedFile : files) {
        const QString file = QFileInfo(protectedFile.path).canonicalFilePath();
        // Protected files that are missing are left out, as no existing target can be one of them.
        if (!file.isEmpty() && !roles.contains(file))
            roles.insert(file, protectedFile.role);
    }
    for (const auto &[file, target] : std::as_const(existing)) {
        const auto role = roles.constFind(file);
        if (role != roles.constEnd())
            throw UserError(QStringLiteral("%1 would replace %2, which is %3: choose another name.")
                                .arg(target->what, QDir::toNativeSeparators(target->path), *role));
    }
}
