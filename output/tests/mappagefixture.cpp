// Writes a sheet, its page and the pictures the page links to into the given folder, through
// the SAVE command, for the browser test (chromium_mappage.py) to open.
#include "platform/filewrite.h"
#include "output/sheetsave.h"
#include "picture/picture.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>

#include <cstdio>

namespace {

class Window : public SaveHost
{
public:
    bool hasSheet() const override { return true; }
    QImage sheet() const override { return image; }
    QString jpegFilter() const override { return QString(); }
    std::optional<QString> runSaveDialog(const QString &, const QString &, const QString &) override
    {
        return imagePath;
    }
    int quality() const override { return 90; }
    bool mapPage() const override { return true; }
    bool openPageAfterSave() const override { return false; }
    bool copyFiles() const override { return false; }
    QString destinationFolder() const override { return QString(); }
    QString sourceFolder() const override { return QString(); }
    const MapAreas &mapAreas() const override { return recs; }
    void mapPageWritten(const QString &) override { }
    void openWithShell(const QString &) override { }
    void processEvents() override { }

    QImage image;
    QString imagePath;
    MapAreas recs;
};

QImage picture(int width, int height, Qt::GlobalColor color)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(color);
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: mappage_fixture <empty folder>\n");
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

    Window window;
    window.image = picture(400, 200, Qt::lightGray);
    QPainter painter(&window.image);
    painter.fillRect(10, 20, 100, 75, Qt::darkGreen);
    painter.fillRect(120, 20, 100, 66, Qt::darkRed);
    painter.end();
    window.imagePath = root.filePath(QStringLiteral("Out/sheet.jpg"));
    window.recs = {
        MapArea { 10, 20, 100, 75, beach, 820, 620 },
        MapArea { 120, 20, 100, 66, tom, 500, 400 },
    };
    try {
        writeFileAtomically(beach, encodeJpeg(picture(640, 480, Qt::darkGreen), 90));
        writeFileAtomically(tom, encodeJpeg(picture(300, 200, Qt::darkRed), 90));
        saveSheet(window);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
