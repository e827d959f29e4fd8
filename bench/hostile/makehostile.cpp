// Writes the small hostile files of picture/tests/hostilefixtures.h into a folder, so that the
// whole program can be measured on them.
#include "picture/tests/hostilefixtures.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    // Status 2 means a wrong call, 1 a file that could not be written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: makehostile FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // Every byte array is built before the first file is opened, so all of them are in memory
    // together.
    const QList<std::pair<QString, QByteArray>> files {
        { QStringLiteral("progressive-12000.jpg"), hugeProgressiveJpeg(false) },
        { QStringLiteral("progressive-12000-cmyk.jpg"), hugeProgressiveJpeg(true) },
        { QStringLiteral("cmyk-12247-no-pixels.psd"), photoshopWithoutPixels() },
        { QStringLiteral("packbits-16777236x6.psd"), photoshopShortPackBitsRows() },
        { QStringLiteral("boundingbox-100000.eps"), postScriptHugeBoundingBox() },
        { QStringLiteral("description-at-end.emf"), metafileDescriptionAtEnd() },
    };
    for (const auto &[name, bytes] : files) {
        QFile file(folder.filePath(name));
        // An empty array or a short write counts as a failure. Opening does not create the folder,
        // so it must exist; files written before the failure stay there.
        if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly)
            || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    return 0;
}
