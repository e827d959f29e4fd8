#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// SGI pictures (.sgi, .rgb, .rgba, .bw): a 512-byte big-endian header, then the channels one
// after another, each stored bottom row first, verbatim or run-length encoded. One channel is
// grey, three are RGB; a second or fourth channel (alpha) is dropped. Samples of 2 bytes are
// reduced to 8 bits. Throw UserError.
QImage decodeSgi(const QString &path);
QSize sgiSize(const QString &path);
