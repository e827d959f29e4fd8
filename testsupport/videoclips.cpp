#include "testsupport/videoclips.h"

#include "testsupport/taggedpictures.h"

#include <QtGlobal>

QString madeClip(const QString &path, const QStringList &outputOptions)
{
    const QStringList arguments = QStringList { QStringLiteral("-v"), QStringLiteral("error"),
        QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("testsrc2=size=160x120:rate=25:duration=2"), QStringLiteral("-c:v"),
        QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p") }
        + outputOptions + QStringList { path };
    if (!runProgram(QStringLiteral("ffmpeg"), arguments))
        qFatal("ffmpeg cannot make %s", qPrintable(path));
    return path;
}
