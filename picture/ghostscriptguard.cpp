#include "picture/ghostscriptguard.h"

#include "picture/readerror.h"
#include "platform/privatetemp.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <csignal>
#include <ctime>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// Generous for a real picture at the pixel limit; a file that loops or grows without end is
// stopped.
constexpr rlim_t ChildMemoryBytes = rlim_t(2) * 1024 * 1024 * 1024;
// A backstop to the wall-time budget, which a child that blocks the timer's signal escapes.
constexpr rlim_t ChildProcessorSeconds = GhostscriptTime.count();

const QString MagickFolderPrefix = QStringLiteral("vistrel-magick-");

// The comments are at the start of the file, or at its end when the box says "(atend)".
constexpr qint64 SearchedBytes = 64 * 1024;

// Process state, unlike the rest of the decoders: the fork handler takes no arguments, and
// only the thread that forks can say whether its child is Ghostscript's.
thread_local bool boundingChildren = false;
thread_local timespec childDeadline {}; // on CLOCK_MONOTONIC, which steady_clock reads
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
    const rlimit processor { ChildProcessorSeconds, ChildProcessorSeconds + 1 };
    setrlimit(RLIMIT_CPU, &processor);
    // A real-time timer outlives exec and, with the default action, ends the program it runs.
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    long long left = (childDeadline.tv_sec - now.tv_sec) * 1'000'000LL
        + (childDeadline.tv_nsec - now.tv_nsec) / 1000;
    if (left <= 0)
        _exit(127); // the file's time is spent
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigaction(SIGALRM, &action, nullptr);
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    sigprocmask(SIG_UNBLOCK, &alarm, nullptr);
    const itimerval timer { {}, { time_t(left / 1'000'000), suseconds_t(left % 1'000'000) } };
    setitimer(ITIMER_REAL, &timer, nullptr);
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

QString privateMagickFolder()
{
    static std::once_flag once;
    static QString path;
    std::call_once(once, [] {
        removeStaleMagickFolders();
        // Kept for the life of the program and removed as it ends normally.
        static const std::unique_ptr<QTemporaryDir> folder = std::make_unique<QTemporaryDir>(
            QDir(QDir::tempPath())
                .filePath(
                    MagickFolderPrefix + QString::number(getpid()) + QStringLiteral("-XXXXXX")));
        if (!folder->isValid())
            return;
        path = folder->path();
        qputenv("MAGICK_TMPDIR", QFile::encodeName(path));
    });
    return path;
}

void removeStaleMagickFolders()
{
    removeStaleProcessFolders(QDir::tempPath(), MagickFolderPrefix);
}

BoundedChildren::BoundedChildren(ChildTimeBudget &budget)
    : m_budget(budget)
    , m_start(std::chrono::steady_clock::now())
{
    registerChildLimits();
    const auto deadline = (m_start + budget.left()).time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(deadline);
    childDeadline = { time_t(seconds.count()), long((deadline - seconds).count()) };
    boundingChildren = true;
}

BoundedChildren::~BoundedChildren()
{
    boundingChildren = false;
    m_budget.m_left -= std::chrono::steady_clock::now() - m_start;
}
