#include "app/mainwindow.h"
#include "app/vistrelapplication.h"
#include "desktop/appicon.h"

int main(int argc, char *argv[])
{
    VistrelApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vistrel"));
    QApplication::setApplicationVersion(QStringLiteral(VISTREL_VERSION_STRING));
    // Wayland shells match the window to its menu entry, and its icon, by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(VISTREL_APP_ID));
    QApplication::setWindowIcon(applicationIcon());
    MainWindow window(QCoreApplication::arguments());
    window.show();
    return app.exec();
}
