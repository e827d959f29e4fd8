#pragma once

#include <QByteArray>
#include <QString>

// Writes the bytes to a temporary file in the target's folder and renames it over the target,
// so a failure never leaves a half-written file in place of a good one. Throws UserError with
// the file system's error text; the earlier file, if any, stays as it was.
void writeFileAtomically(const QString &path, const QByteArray &bytes);
