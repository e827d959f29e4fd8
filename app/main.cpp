#include "app/mainwindow.h"
#include "app/shellintegration.h"
#include "app/vistrelapplication.h"
#include "desktop/appicon.h"
#include "picture/ghostscriptguard.h"

#include <QFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Answered before the application exists, as it would need a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QFile::decodeName(argv[i]));
    if (const std::optional<QString> answer = commandLineAnswer(arguments)) {
        std::fputs(answer->toLocal8Bit().constData(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }

    VistrelApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vistrel"));
    QApplication::setApplicationVersion(QStringLiteral(VISTREL_VERSION_STRING));
    // Wayland shells match the window to its menu entry, and its icon, by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(VISTREL_APP_ID));
    QApplication::setWindowIcon(applicationIcon());
    removeStaleMagickFolders(); // those of a killed program would stay for ever
    MainWindow window(QCoreApplication::arguments());
    window.show();
    return app.exec();
}
