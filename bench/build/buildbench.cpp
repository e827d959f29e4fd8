// Builds a sheet with copies (reduced to 800 pixels) as the window does: GO pressed on the
// BuildController from the event loop's thread, cells placed there as the workers finish them,
// while a 2 ms timer on the same thread records the longest gap between its ticks, which is how
// long the window would have stood still. Reports the build time and that gap.
// Usage: buildbench [COUNT] [FOLDER]: the first COUNT (100) JPEGs of FOLDER in name order, or
// without FOLDER that many generated 4000 x 3000 pictures (slow to make: give a folder).

#include "cli/clioptions.h"
#include "engine/buildcontroller.h"
#include "engine/sheetassembler.h"
#include "picture/picture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

constexpr int TargetGapMs = 50;

double threadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void quietStartupMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

// The window's host reduced to what a build touches: no message box is ever dismissed here, so
// messages are kept and printed instead.
class WindowLikeHost : public BuildControllerHost
{
public:
    BuildInputs inputs;
    LiveBuildValues live;
    int placed = 0;
    QString status;
    QStringList messages;
    QString failure;
    QImage sheet;

    BuildInputs buildInputs() const override { return inputs; }
    void buildStateChanged(BuildState) override { }
    void buildFailed(const QString &text) override { failure = text; }
    void setProgressMaximum(int) override { }
    void setProgressPosition(int) override { }
    void showMessage(const QString &text) override
    {
        messages.append(text);
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    void setStatus(const QString &text) override { status = text; }
    void stepProgress() override { ++placed; }
    void sheetStarted(int, QSize size) override { assembler.start(size); }
    void sheetRows(const QImage &rows, int rowCount) override { assembler.add(rows, rowCount); }
    void sheetFinished(int, bool) override { sheet = assembler.take(); }
    SheetAssembler assembler;
};

// A smooth colour field with grain, so the JPEG costs what a photograph's does; each file is
// encoded at its own quality so no two are the same.
QStringList generatePictures(const QString &folder, int count)
{
    QImage base(4000, 3000, QImage::Format_RGB888);
    QRandomGenerator random(1);
    for (int y = 0; y < base.height(); ++y) {
        uchar *line = base.scanLine(y);
        for (int x = 0; x < base.width(); ++x) {
            const int grain = int(random.bounded(41)) - 20;
            line[3 * x] = uchar(qBound(0, 128 + int(100 * std::sin(x / 300.0)) + grain, 255));
            line[3 * x + 1] = uchar(qBound(0, 128 + int(100 * std::cos(y / 250.0)) + grain, 255));
            line[3 * x + 2] = uchar(qBound(0, (x + y) * 255 / 7000 + grain, 255));
        }
    }
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString path =
            QStringLiteral("%1/photo-%2.jpg").arg(folder).arg(i + 1, 4, 10, QLatin1Char('0'));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(encodeJpeg(base, 86 + i % 10)) < 0)
            return {};
        files.append(path);
    }
    return files;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform's start-up notes would land among the figures; errors still get through.
    const QtMessageHandler previous = qInstallMessageHandler(quietStartupMessages);
    QGuiApplication app(argc, argv);
    qInstallMessageHandler(previous);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 100;
    if (count < 1) {
        std::fprintf(stderr, "usage: buildbench [COUNT] [FOLDER]\n");
        return 2;
    }

    QTemporaryDir work;
    const QString copies = work.path() + QStringLiteral("/copies/");
    if (!work.isValid() || !QDir().mkpath(copies)) {
        std::fprintf(stderr, "cannot create a temporary folder\n");
        return 1;
    }
    QStringList files;
    if (argc > 2) {
        const QDir folder(QString::fromLocal8Bit(argv[2]));
        const QStringList names = folder.entryList(
            { QStringLiteral("*.jpg"), QStringLiteral("*.jpeg") }, QDir::Files, QDir::Name);
        for (const QString &name : names.mid(0, count))
            files.append(folder.filePath(name));
    } else {
        QElapsedTimer making;
        making.start();
        files = generatePictures(work.path(), count);
        std::printf("generated %d pictures of 4000 x 3000 in %lld ms\n", int(files.size()),
            making.elapsed());
    }
    if (files.size() < count) {
        std::fprintf(stderr, "only %d of %d pictures\n", int(files.size()), count);
        return 1;
    }
    for (const QString &file : files) { // the build starts from the page cache
        QFile read(file);
        if (read.open(QIODevice::ReadOnly))
            read.readAll();
    }

    // The command line's defaults are the window's built-in settings.
    const CliOptions defaults = defaultCliOptions();
    WindowLikeHost host;
    host.inputs.files = files;
    host.inputs.defaultImage = QStringLiteral("(none)"); // every picture here decodes
    host.inputs.copyFiles = true;
    host.inputs.destinationFolder = copies;
    host.inputs.sheet = defaults.sheet;
    host.live.cell = defaults.cell;
    host.live.cell.copyFiles = true;
    host.live.cell.destinationFolder = copies;
    host.live.cell.resizeCopies = true;
    host.live.cell.copySize = 800;
    host.live.fileCount = int(files.size());
    host.live.footerFolder = QStringLiteral("bench");
    host.live.footerSides = defaults.sheet.sides;

    // The first text a process draws loads its fonts; the window has drawn its own captions
    // before GO can be pressed, so that cost is paid here, outside the build, and shown apart.
    QElapsedTimer fontClock;
    fontClock.start();
    {
        QImage scratch(100, 50, QImage::Format_RGB888);
        QPainter painter(&scratch);
        painter.setFont(defaults.sheet.windowFont);
        painter.drawText(QPoint(5, 40), QStringLiteral("12"));
    }
    const qint64 fontMs = fontClock.elapsed();

    BuildController controller(host, host.live);

    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    int placedAtLongestGap = 0;
    int ticks = 0;
    const auto tick = [&] {
        const qint64 gap = sinceTick.restart();
        if (gap > longestGap) {
            longestGap = gap;
            placedAtLongestGap = host.placed;
        }
        ++ticks;
    };
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(2);
    QObject::connect(&ticker, &QTimer::timeout, tick);

    QElapsedTimer buildClock;
    double cpuBefore = 0;
    qint64 buildMs = 0;
    QObject::connect(&controller, &BuildController::buildEnded, &app, [&] {
        buildMs = buildClock.elapsed();
        tick(); // the gap up to the end counts too
        QCoreApplication::quit();
    });
    // GO is pressed from the event loop, so its own checks and drawing count as a gap.
    QTimer::singleShot(0, &app, [&] {
        tick();
        buildClock.start();
        cpuBefore = threadCpuMs();
        controller.startOrStop();
    });
    sinceTick.start();
    ticker.start();
    app.exec();
    const double uiCpuMs = threadCpuMs() - cpuBefore;

    const qint64 written = QDir(copies).entryList(QDir::Files).size();
    const bool complete = !host.sheet.isNull() && host.failure.isEmpty() && written == count;
    std::printf("build: %d pictures, copies at 800, %d workers: %lld ms, %.1f ms/picture; "
                "user-interface thread CPU %.0f ms\n",
        count, QThread::idealThreadCount(), buildMs, double(buildMs) / count, uiCpuMs);
    std::printf(
        "user-interface thread: %d timer ticks (every 2 ms), longest gap %lld ms "
        "(after %d cells placed); target under %d ms %s; fonts loaded before GO in %lld ms\n",
        ticks, longestGap, placedAtLongestGap, TargetGapMs,
        longestGap < TargetGapMs ? "met" : "MISSED", fontMs);
    if (!complete)
        std::printf("build incomplete: sheet %s, %lld of %d copies, failure \"%s\"\n",
            host.sheet.isNull() ? "missing" : "made", written, count, qPrintable(host.failure));
    return complete ? 0 : 1;
}
