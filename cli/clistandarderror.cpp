#include "cli/clistandarderror.h"

#include <QStringList>

#include <fcntl.h>
#include <unistd.h>

#ifdef VISTREL_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

FILE *ownErrorStream = nullptr;
FILE *ownOutputStream = nullptr;

// A stream on a copy of descriptor, which then points at /dev/null; null when any step fails,
// and descriptor is left as it was.
FILE *takeOver(int descriptor)
{
    const int original = fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
    if (original < 0)
        return nullptr;
    FILE *stream = fdopen(original, "w");
    if (!stream) {
        close(original);
        return nullptr;
    }
    const int nothing = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nothing < 0 || dup2(nothing, descriptor) < 0) {
        fclose(stream);
        if (nothing >= 0)
            close(nothing);
        return nullptr;
    }
    close(nothing);
    return stream;
}

} // namespace

void separateLibraryOutput()
{
    if (ownErrorStream || qEnvironmentVariableIntValue("VISTREL_LIBRARY_MESSAGES") != 0)
        return;
    fflush(stdout);
    ownErrorStream = takeOver(STDERR_FILENO);
    if (ownErrorStream) {
        setvbuf(ownErrorStream, nullptr, _IONBF, 0); // unbuffered, as standard error is
#ifdef VISTREL_SANITIZED
        // A sanitizer's report is no library noise: it must reach whoever runs the program.
        __sanitizer_set_report_fd(reinterpret_cast<void *>(intptr_t(fileno(ownErrorStream))));
#endif
    }
    ownOutputStream = takeOver(STDOUT_FILENO);
}

FILE *ownMessages()
{
    return ownErrorStream ? ownErrorStream : stderr;
}

FILE *ownOutput()
{
    return ownOutputStream ? ownOutputStream : stdout;
}

QString withProgramPrefix(const QString &text)
{
    // A library's message may end in a line break; a line of the prefix alone says nothing.
    QStringList lines = text.split(QLatin1Char('\n'));
    lines.removeIf([](const QString &line) { return line.trimmed().isEmpty(); });
    if (lines.isEmpty())
        lines.append(QStringLiteral("unknown error"));
    for (QString &line : lines)
        line.prepend(QStringLiteral("vistrel-cli: "));
    return lines.join(QLatin1Char('\n'));
}
