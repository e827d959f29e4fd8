#include "app/mainwindow.h"
#include "app/vistrelapplication.h"

int main(int argc, char *argv[])
{
    VistrelApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vistrel"));
    QApplication::setApplicationVersion(QStringLiteral(VISTREL_VERSION_STRING));
    MainWindow window(QCoreApplication::arguments());
    window.show();
    return app.exec();
}
