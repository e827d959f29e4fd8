#include "cli/clirun.h"
#include "cli/clistandarderror.h"
#include "collect/localfilenames.h"
#include "picture/ghostscriptguard.h"

#include <QGuiApplication>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// Start-up notes of the platform (a missing XDG_RUNTIME_DIR for root on a server, ...) and the
// image readers' warnings (qt.gui.imageio: a picture over the allocation limit, ...) say
// nothing the program's own messages do not; errors still get through.
void onlyErrorMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        fprintf(ownMessages(), "%s\n", qPrintable(withProgramPrefix(message)));
}

} // namespace

int main(int argc, char *argv[])
{
    // Drawing text needs a QGuiApplication, which needs a platform; servers have no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // Taken before QGuiApplication removes its own options, so a picture named like one
    // (-platform, -reverse, ...) stays a picture.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(fileNameFromBytes(QByteArray(argv[i]))); // keeps bytes that are not UTF-8

    // Past a file-size limit (ulimit -f) a write then fails with "File too large" and the
    // run ends with that message, instead of the program being killed half-way.
    std::signal(SIGXFSZ, SIG_IGN);

    const bool stderrIsTerminal = isatty(STDERR_FILENO) == 1;
    separateLibraryOutput();
    qInstallMessageHandler(onlyErrorMessages);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("vistrel-cli"));
    QGuiApplication::setApplicationVersion(QStringLiteral(VISTREL_VERSION_STRING));
    removeStaleMagickFolders();
    return runCli(arguments, stderrIsTerminal);
}
