#include "platform/decoders.h"

#include "platform/usererror.h"

#include <QCoreApplication>
#include <QDir>

// Placeholder until the readers land: every such family is refused with a clear error.
QImage decodeOtherFamily(const QString &path, PictureFamily)
{
    throw UserError(QStringLiteral("Cannot read %1: unsupported picture format")
                        .arg(QDir::toNativeSeparators(path)));
}

QSize otherFamilySize(const QString &path, PictureFamily family)
{
    return decodeOtherFamily(path, family).size();
}
