// Writes a PNG sheet, its gallery page and the pictures the page links to into the given
// folder, through the SAVE command, for the browser test (chromium_gallerypage.py) to open.
#include "output/sheetsave.h"
#include "output/tests/fakesavehost.h"
#include "picture/picture.h"
#include "platform/filewrite.h"
#include "testsupport/pictures.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>

#include <cstdio>

namespace {

// "Out/picks_index.html": a sheet of 48 thumbnails in rows of 8, numbered 1 to 48 in list
// order, for the picks to reach numbers of two digits and runs. Its pictures are
// "Pics/Pick NN & 'co'.jpg" (NN the number in two digits).
int writePicksPage(const QDir &root)
{
    FakeSaveHost window;
    window.image = filledPicture({ 960, 660 }, Qt::lightGray);
    window.settings.quality = 90;
    window.settings.openPageAfterSave = false;
    window.settings.pageStyle = PageStyle::Gallery;
    window.answer = root.filePath(QStringLiteral("Out/picks.png"));
    QPainter painter(&window.image);
    try {
        const QByteArray picture = encodeJpeg(filledPicture({ 64, 48 }, Qt::darkBlue), 90);
        for (int index = 0; index < 48; ++index) {
            const QString path = root.filePath(
                QStringLiteral("Pics/Pick %1 & 'co'.jpg").arg(index + 1, 2, 10, QLatin1Char('0')));
            writeFileAtomically(path, picture);
            const QRect cell(10 + 120 * (index % 8), 10 + 110 * (index / 8), 100, 75);
            painter.fillRect(cell, Qt::darkBlue);
            window.areas.append(
                MapArea { cell.left(), cell.top(), cell.width(), cell.height(), path, 84, 68 });
        }
        painter.end();
        saveWithoutPause(window);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: gallery_fixture <empty folder> [clip | --picks]\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    if (!root.mkpath(QStringLiteral("Out/Trip")) || !root.mkpath(QStringLiteral("Pics"))) {
        std::fprintf(stderr, "cannot make the folders\n");
        return 1;
    }
    if (argc == 3 && qstrcmp(argv[2], "--picks") == 0)
        return writePicksPage(root);
    // With a clip (a path in the folder, already made): a page of two pictures with the clip
    // between them, "Out/clips_index.html", instead.
    const QString clip = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString();
    // Five pictures of different sizes, so the browser test can tell which one is shown; the
    // names need escaping in the page and percent-encoding in the links. The script knows
    // these names, sizes and places.
    struct Entry
    {
        const char *name;
        QSize size;
    };
    const QList<Entry> entries = clip.isEmpty() ? QList<Entry> {
        { "Out/Trip/Beach 1.JPG", { 640, 480 } },
        { "Pics/Tom's #1 & co.jpg", { 300, 200 } },
        { "Pics/100% <ü>?.jpg", { 333, 222 } },
        { "Out/a\"b.jpg", { 444, 111 } },
        { "Pics/Ærø 日本.jpg", { 555, 123 } },
    } : QList<Entry> {
        { "Out/Trip/Beach 1.JPG", { 640, 480 } },
        { nullptr, {} }, // the clip
        { "Pics/Tom's #1 & co.jpg", { 300, 200 } },
    };

    FakeSaveHost window;
    window.image = filledPicture({ 1200, 400 }, Qt::lightGray);
    window.settings.quality = 90;
    window.settings.openPageAfterSave = false;
    window.settings.pageStyle = PageStyle::Gallery;
    window.answer = root.filePath(clip.isEmpty() ? QStringLiteral("Out/sheet.png")
                                                 : QStringLiteral("Out/clips.png"));
    QPainter painter(&window.image);
    try {
        int left = 20;
        for (const Entry &entry : entries) {
            const QString path = root.filePath(entry.name ? QString::fromUtf8(entry.name) : clip);
            if (entry.name)
                writeFileAtomically(path, encodeJpeg(filledPicture(entry.size, Qt::darkGreen), 90));
            painter.fillRect(left, 100, 200, 150, Qt::darkGreen);
            window.areas.append(MapArea { left, 100, 200, 150, path, 800, 600 });
            left += 230;
        }
        painter.end();
        saveWithoutPause(window);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
