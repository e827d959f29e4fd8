// Writes a sheet, its page and the pictures the page links to into the given folder, through
// the SAVE command, for the browser test (chromium_mappage.py) to open.
#include "output/sheetsave.h"
#include "output/tests/fakesavehost.h"
#include "picture/picture.h"
#include "platform/filewrite.h"
#include "testsupport/pictures.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: mappage_fixture <empty folder> [clip]\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    // The sheet in Out; one picture below it, one in a sibling folder with a name that needs
    // escaping in the page and percent-encoding in the link.
    const QString beach = root.filePath(QStringLiteral("Out/Trip/Beach 1.JPG"));
    const QString tom = root.filePath(QStringLiteral("Pics/Tom's #1 & co.jpg"));
    if (!root.mkpath(QStringLiteral("Out/Trip")) || !root.mkpath(QStringLiteral("Pics"))) {
        std::fprintf(stderr, "cannot make the folders\n");
        return 1;
    }

    FakeSaveHost window;
    window.image = filledPicture({ 400, 200 }, Qt::lightGray);
    window.settings.quality = 90;
    window.settings.openPageAfterSave = false;
    QPainter painter(&window.image);
    painter.fillRect(10, 20, 100, 75, Qt::darkGreen);
    painter.fillRect(120, 20, 100, 66, Qt::darkRed);
    painter.end();
    window.answer = root.filePath(QStringLiteral("Out/sheet.jpg"));
    window.areas = {
        MapArea { 10, 20, 100, 75, beach, 820, 620 },
        MapArea { 120, 20, 100, 66, tom, 500, 400 },
    };
    // With a clip (already made, 320x240): a third area that opens it at its display size.
    if (argc == 3)
        window.areas.append(
            MapArea { 230, 20, 100, 75, QString::fromLocal8Bit(argv[2]), 340, 260 });
    try {
        writeFileAtomically(beach, encodeJpeg(filledPicture({ 640, 480 }, Qt::darkGreen), 90));
        writeFileAtomically(tom, encodeJpeg(filledPicture({ 300, 200 }, Qt::darkRed), 90));
        saveWithoutPause(window);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
