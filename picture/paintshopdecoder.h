#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Paint Shop Pro files of version 6 and later (file format 4 on) by their merged picture,
// where the file carries it as JPEG at full size; others fail with a clear error. Throw
// UserError.
QImage decodePaintShop(const QString &path);
QSize paintShopSize(const QString &path);
