// Starts the real window as the program does, with the folder argument, then does what a
// person would: picks the default image, presses "Add files", then GO once the scan is done.
// Prints the window's frame as "geometry WxH+X+Y" when the sheet is shown, and keeps running
// until it is ended, so a script can capture the screen.
// Usage: screenshotdriver FOLDER DEFAULT_IMAGE HEADER
#include "app/mainwindow.h"
#include "app/vistrelapplication.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    VistrelApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vistrel"));
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 4) {
        std::fprintf(stderr, "usage: screenshotdriver FOLDER DEFAULT_IMAGE HEADER\n");
        return 2;
    }
    MainWindow window({ arguments.at(0), arguments.at(1) });
    window.show();
    window.findChild<QLineEdit *>(QStringLiteral("defaultImageEdit"))->setText(arguments.at(2));
    window.findChild<QLineEdit *>(QStringLiteral("headerEdit"))->setText(arguments.at(3));
    auto *addFiles = window.findChild<QPushButton *>(QStringLiteral("addFilesButton"));
    auto *go = window.findChild<QPushButton *>(QStringLiteral("goButton"));

    QTimer poll;
    int step = 0;
    QObject::connect(&poll, &QTimer::timeout, &window, [&] {
        switch (step) {
        case 0:
            addFiles->click();
            step = 1;
            break;
        case 1: // the scan has ended when the caption is back
            if (addFiles->text() == QLatin1String("Add files")) {
                go->click(); // the build runs on as its pictures arrive
                step = 2;
            }
            break;
        case 2:
            if (!window.building())
                step = 3;
            break;
        case 3: {
            const QRect frame = window.frameGeometry();
            std::printf(
                "geometry %dx%d+%d+%d\n", frame.width(), frame.height(), frame.x(), frame.y());
            std::fflush(stdout);
            step = 4;
            break;
        }
        default:
            break;
        }
    });
    poll.start(300);
    return app.exec();
}
