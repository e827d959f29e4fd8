#include "picture/ghostscriptguard.h"

#include "picture/readerror.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Generous for a real picture at the pixel limit; a file that loops or grows without end is
// stopped.
constexpr rlim_t ChildMemoryBytes = rlim_t(2) * 1024 * 1024 * 1024;
constexpr rlim_t ChildProcessorSeconds = 30;

// The comments are at the start of the file, or at its end when the box says "(atend)".
constexpr qint64 SearchedBytes = 64 * 1024;

// Process state, unlike the rest of the decoders: the fork handler takes no arguments, and
// only the thread that forks can say whether its child is Ghostscript's.
thread_local bool boundingChildren = false;
pid_t programId = 0;

// Runs in the child between fork and exec: system calls only.
void limitChild()
{
    if (!boundingChildren)
        return;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != programId)
        _exit(127); // the program ended before the line above
    const rlimit memory { ChildMemoryBytes, ChildMemoryBytes };
    setrlimit(RLIMIT_AS, &memory);
    const rlimit processor { ChildProcessorSeconds, ChildProcessorSeconds };
    setrlimit(RLIMIT_CPU, &processor);
}

void registerChildLimits()
{
    static std::once_flag once;
    std::call_once(once, [] {
        programId = getpid();
        pthread_atfork(nullptr, nullptr, limitChild);
    });
}

// The PostScript part of the file: a DOS EPS binary header gives its place.
QByteArray postScriptPart(QFile &file, bool fromEnd)
{
    const QByteArray start = file.read(12);
    qint64 offset = 0;
    qint64 length = file.size();
    if (start.startsWith(QByteArray("\xc5\xd0\xd3\xc6", 4)) && start.size() == 12) {
        const auto *p = reinterpret_cast<const uchar *>(start.constData());
        offset = qint64(p[4]) | qint64(p[5]) << 8 | qint64(p[6]) << 16 | qint64(p[7]) << 24;
        length = qint64(p[8]) | qint64(p[9]) << 8 | qint64(p[10]) << 16 | qint64(p[11]) << 24;
    }
    length = qMin(length, file.size() - offset);
    const qint64 read = qMin(length, SearchedBytes);
    if (length <= 0 || !file.seek(fromEnd ? offset + length - read : offset))
        return {};
    return file.read(read);
}

} // namespace

void checkPostScriptBounds(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return; // the decoder reports it
    static const QRegularExpression box(
        QStringLiteral(
            R"(^%%BoundingBox:[ \t]*([-+0-9.eE]+)[ \t]+([-+0-9.eE]+)[ \t]+([-+0-9.eE]+)[ \t]+([-+0-9.eE]+))"),
        QRegularExpression::MultilineOption);
    for (const bool fromEnd : { false, true }) {
        file.seek(0);
        const QString text = QString::fromLatin1(postScriptPart(file, fromEnd));
        const QRegularExpressionMatch match = box.match(text);
        if (!match.hasMatch())
            continue;
        double corners[4] = {};
        for (int i = 0; i < 4; ++i) {
            bool ok = false;
            corners[i] = match.captured(i + 1).toDouble(&ok);
            if (!ok || !std::isfinite(corners[i]))
                return;
        }
        // One PostScript point is one pixel at 72 dpi.
        const double width = std::ceil(std::abs(corners[2] - corners[0]));
        const double height = std::ceil(std::abs(corners[3] - corners[1]));
        if (width * height > double(MaxPicturePixels) || width > double(MaxPicturePixels)
            || height > double(MaxPicturePixels))
            checkPictureSize(path, qint64(qMin(width, 1e15)), qint64(qMin(height, 1e15)));
        return;
    }
}

void preparePrivateMagickFolder()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const QString prefix = QStringLiteral("vistrel-magick-");
        QDir temp(QDir::tempPath());
        const QStringList earlier =
            temp.entryList({ prefix + QLatin1Char('*') }, QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &name : earlier) {
            bool ok = false;
            const qint64 owner =
                name.mid(prefix.size()).section(QLatin1Char('-'), 0, 0).toLongLong(&ok);
            // Only folders whose process is gone: kill() with signal 0 only asks.
            if (ok && owner > 0 && kill(pid_t(owner), 0) != 0 && errno == ESRCH)
                QDir(temp.filePath(name)).removeRecursively();
        }
        // Kept for the life of the program and removed as it ends normally.
        static const std::unique_ptr<QTemporaryDir> folder = std::make_unique<QTemporaryDir>(
            temp.filePath(prefix + QString::number(getpid()) + QStringLiteral("-XXXXXX")));
        if (folder->isValid())
            qputenv("MAGICK_TMPDIR", QFile::encodeName(folder->path()));
    });
}

BoundedChildren::BoundedChildren()
{
    registerChildLimits();
    boundingChildren = true;
}

BoundedChildren::~BoundedChildren()
{
    boundingChildren = false;
}
