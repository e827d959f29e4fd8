// Scans a generated tree (by default 100,000 empty files in 1,000 folders) twice: on the
// calling thread, and as "Add files" does, on a worker feeding a list widget while the
// user-interface thread keeps a timer ticking. Reports entries per second and the longest
// gap between two ticks, which is how long the window would have stood still.

#include "collect/folderscanner.h"
#include "collect/folderwalker.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

// The machine may be shared: CPU time says what the walk costs, wall time what the user waits.
double threadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

class ListHost : public ScanHost
{
public:
    QString folder;
    QListWidget list;

    QString folderText() const override { return folder; }
    QString extensionsText() const override { return QStringLiteral(".jpg.jpeg"); }
    bool includeSubFolders() const override { return true; }
    int fileCount() const override { return list.count(); }
    void showMessage(const QString &text) override { std::printf("%s\n", qPrintable(text)); }
    void setCountText(const QString &) override { }
    void setCaption(const QString &) override { }
    void saveAndSetBusyPointer() override { }
    void restorePointer() override { }
};

bool makeTree(const QString &root, int folders, int perFolder)
{
    for (int f = 0; f < folders; ++f) {
        const QString folder = QStringLiteral("%1/Folder %2").arg(root).arg(f);
        if (!QDir().mkpath(folder))
            return false;
        for (int i = 0; i < perFolder; ++i) {
            // Mixed case and unpadded numbers, so the sort has real work; one name in ten is
            // filtered out.
            const QString name = i % 10 == 9 ? QStringLiteral("notes %1.txt").arg(i)
                : i % 2                      ? QStringLiteral("IMG_%1.JPG").arg(i)
                                             : QStringLiteral("img_%1.jpeg").arg(i);
            QFile file(folder + QLatin1Char('/') + name);
            if (!file.open(QIODevice::WriteOnly))
                return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int folders = argc > 1 ? QByteArray(argv[1]).toInt() : 1000;
    const int perFolder = argc > 2 ? QByteArray(argv[2]).toInt() : 100;

    QTemporaryDir dir;
    QElapsedTimer clock;
    clock.start();
    if (!dir.isValid() || !makeTree(dir.path(), folders, perFolder)) {
        std::fprintf(stderr, "cannot create the tree under %s\n", qPrintable(dir.path()));
        return 1;
    }
    std::printf("tree: %d files in %d folders, made in %lld ms\n", folders * perFolder, folders,
        clock.elapsed());

    clock.restart();
    const double cpuBefore = threadCpuMs();
    const QStringList direct = listFiles({ dir.path(), QStringLiteral(".jpg.jpeg"), true, true });
    const double cpuMs = std::max(threadCpuMs() - cpuBefore, 1.0);
    const qint64 directMs = std::max<qint64>(clock.elapsed(), 1);
    std::printf("on the calling thread: %lld entries in %lld ms, %.0f entries/s "
                "(CPU %.0f ms, %.0f entries per CPU second)\n",
        qint64(direct.size()), directMs, direct.size() * 1000.0 / directMs, cpuMs,
        direct.size() * 1000.0 / cpuMs);

    ListHost host;
    host.folder = dir.path();
    FolderScanner scanner(host);
    int batches = 0;
    QObject::connect(
        &scanner, &FolderScanner::entriesFound, &host.list, [&](const QStringList &entries) {
            host.list.addItems(entries);
            ++batches;
        });
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    int ticks = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(2);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.restart());
        ++ticks;
    });
    QObject::connect(&scanner, &FolderScanner::scanFinished, &app, &QApplication::quit);

    clock.restart();
    sinceTick.start();
    ticker.start();
    scanner.scanSourceFolder();
    app.exec();
    const qint64 threadedMs = std::max<qint64>(clock.elapsed(), 1);
    longestGap = std::max(longestGap, sinceTick.elapsed());

    std::printf("on a worker into a list widget: %d entries in %lld ms, %.0f entries/s, "
                "%d batches\n",
        host.list.count(), threadedMs, host.list.count() * 1000.0 / threadedMs, batches);
    std::printf("user-interface thread: %d timer ticks (every 2 ms), longest gap %lld ms\n", ticks,
        longestGap);
    const bool same = host.list.count() == direct.size()
        && host.list.item(0)->text() == direct.first()
        && host.list.item(host.list.count() - 1)->text() == direct.last();
    std::printf("both scans list the same entries: %s\n", same ? "yes" : "NO");
    return same ? 0 : 1;
}
