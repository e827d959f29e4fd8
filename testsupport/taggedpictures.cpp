/*
 * Makes JPEG fixtures in two steps: Qt draws and encodes the picture, then exiftool changes the
 * written file in place. runProgram is the shared way to run an outside program and judge its
 * success.
 */
#include "testsupport/taggedpictures.h"

#include "testsupport/filebytes.h"
#include "testsupport/pictures.h"

#include <QImage>
#include <QPainter>
#include <QProcess>

namespace {

// A picture with something in it, so that its JPEG has a scan of some length after the headers.
QImage drawnPicture()
{
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    QPainter painter(&image);
    for (int i = 0; i < 40; ++i) {
        // The last hue is 39 * 9 = 351, still below the 360 that fromHsv needs.
        painter.setPen(QColor::fromHsv(i * 9, 200, 255));
        painter.drawEllipse(QPoint(i * 8, 120 + (i % 7) * 10), i + 3, 40 - i / 2);
    }
    return image;
}

} // namespace

bool runProgram(const QString &program, const QStringList &arguments)
{
    QProcess process;
    // With both channels merged, readAll() below also returns what the program wrote on its error
    // output.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), process.readAll().constData());
        return false;
    }
    return true;
}

bool writeTags(const QString &path, const QStringList &tags)
{
    // Without -overwrite_original exiftool would leave a backup copy beside the picture.
    return runProgram(QStringLiteral("exiftool"),
        QStringList {
            QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("-overwrite_original") }
            + tags + QStringList { path });
}

QString taggedJpeg(const QString &path, const QStringList &tags)
{
    if (!writeFileBytes(path, encodedPicture(drawnPicture(), "JPEG", 90)))
        qFatal("cannot write %s", qPrintable(path));
    // Without tags exiftool is not run at all, so the file stays as Qt wrote it.
    if (!tags.isEmpty() && !writeTags(path, tags))
        qFatal("exiftool cannot tag %s", qPrintable(path));
    return path;
}
