// Starts the real window as the program does, with the folder argument, then does what a
// person would: picks the default image, presses "Add files", then GO once the scan is done.
// Prints the window's frame as "geometry WxH+X+Y" when the sheet is shown, and keeps running
// until it is ended, so a script can capture the screen.
// With --more-dialog it adds the folder's files instead, selects the first, and opens
// "More..." on a caption template; the geometry printed is the dialog's.
// Usage: screenshotdriver FOLDER DEFAULT_IMAGE HEADER
//        screenshotdriver --more-dialog FOLDER TEMPLATE
#include "app/mainwindow.h"
#include "app/moredialog.h"
#include "app/settingspanel.h"
#include "app/vistrelapplication.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace {

void printGeometry(const QWidget &widget)
{
    const QRect frame = widget.frameGeometry();
    std::printf("geometry %dx%d+%d+%d\nwindow %llu\n", frame.width(), frame.height(), frame.x(),
        frame.y(), static_cast<unsigned long long>(widget.winId()));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    VistrelApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vistrel"));
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 4) {
        std::fprintf(stderr,
            "usage: screenshotdriver FOLDER DEFAULT_IMAGE HEADER\n"
            "       screenshotdriver --more-dialog FOLDER TEMPLATE\n");
        return 2;
    }
    const bool moreDialog = arguments.at(1) == QLatin1String("--more-dialog");
    MainWindow window({ arguments.at(0), arguments.at(moreDialog ? 2 : 1) });
    window.show();
    if (!moreDialog) {
        window.findChild<QLineEdit *>(QStringLiteral("defaultImageEdit"))->setText(arguments.at(2));
        window.findChild<QLineEdit *>(QStringLiteral("headerEdit"))->setText(arguments.at(3));
    }
    auto *addFiles = window.findChild<QPushButton *>(QStringLiteral("addFilesButton"));
    auto *go = window.findChild<QPushButton *>(QStringLiteral("goButton"));

    // The dialog on settings someone might choose: a template, filled squares, outlined
    // numbers, the date order and one star or more.
    const auto openMoreDialog = [&] {
        window.findChild<QListWidget *>(QStringLiteral("fileList"))->setCurrentRow(0);
        auto *panel = window.findChild<SettingsPanel *>(QStringLiteral("settingsPanel"));
        SheetSettings values = panel->settings();
        values.captions = int(CaptionMode::Template);
        values.captionTemplate = arguments.at(3);
        values.fit = 1;
        values.numberStyle = 1;
        values.sort = int(SortKey::Date);
        values.minimumRating = 1;
        panel->setMoreSettings(values);
        window.findChild<QPushButton *>(QStringLiteral("moreButton"))->click();
    };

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
                if (moreDialog)
                    openMoreDialog();
                else
                    go->click(); // the build runs on as its pictures arrive
                step = 2;
            }
            break;
        case 2:
            if (!window.building())
                step = 3;
            break;
        case 3:
            if (moreDialog)
                printGeometry(*window.findChild<MoreDialog *>(QStringLiteral("moreDialog")));
            else
                printGeometry(window);
            step = 4;
            break;
        default:
            break;
        }
    });
    poll.start(300);
    return app.exec();
}
