/*
 * Refuses each picture it is given: the size query and the decoder both throw, whatever the file
 * holds.
 */
#include "platform/paintshopdecoder.h"

#include "platform/bytereader.h"

QSize paintShopSize(const QString &path)
{
    throw readError(path, QStringLiteral("unsupported Paint Shop Pro file"));
}

QImage decodePaintShop(const QString &path)
{
    throw readError(path, QStringLiteral("unsupported Paint Shop Pro file"));
}
