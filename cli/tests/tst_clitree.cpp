/*
 * Starts the command-line program as a child process for each case and judges it from outside: by
 * its exit code, by what it prints and by the files it leaves. One temporary folder, filled with
 * the sample tree before the first test, also takes the outputs, so each test picks its own names
 * under it. The rerun and termination tests build trees of their own there, which they can change
 * or fill without touching the sample. Whether a second run wrote a file again is told by inode
 * and time, compared before and after.
 */
#include "archive/tests/sampletree.h"
#include "picture/picture.h"

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <csignal>
#include <sys/stat.h>

namespace {

// Every file under folder by its relative path, with its inode and modification time in ns, so
// that a file written again (even with the same bytes) shows.
QMap<QString, QPair<quint64, qint64>> fileStamps(const QString &folder)
{
    // The folder must come without a trailing slash, since a key is the path after folder.size() +
    // 1 characters: for /t/out, the file /t/out/a/a.jpg gets the key a/a.jpg.
    QMap<QString, QPair<quint64, qint64>> stamps;
    // Hidden files are listed too, so that a dot file left behind by a run shows as well.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat info {};
        // A file that stat() fails on gets no entry and so looks to the caller like one that is
        // not there.
        if (::stat(QFile::encodeName(path).constData(), &info) == 0)
            stamps.insert(path.mid(folder.size() + 1),
                { quint64(info.st_ino),
                    qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec });
    }
    return stamps;
}

// The three outputs of one folder, named after the last part of its path: c/d gives
// c/d/d-preview.jpg, c/d/d.jpg and c/d/d_index.html. A name without a slash is kept whole, since
// lastIndexOf() then gives -1 and mid() starts at 0.
QStringList folderFiles(const QString &name)
{
    const QString base = name.mid(name.lastIndexOf('/') + 1);
    return { name + "/" + base + "-preview.jpg", name + "/" + base + ".jpg",
        name + "/" + base + "_index.html" };
}

} // namespace

// Runs the built vistrel-cli --tree on the sample tree, as a script would.
class TestCliTree : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the other tests and runs none of them if it fails, so they
    // can rely on m_root.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_root = makeSampleTree(m_dir.path());
    }

    void tree_data()
    {
        QTest::addColumn<QStringList>("extra");
        // The result each contains() check on the messages must give: false demands that the text
        // is absent, so the quiet row tests the silence too.
        QTest::addColumn<bool>("told");
        QTest::newRow("summary and links told") << QStringList() << true;
        QTest::newRow("quiet") << QStringList { "--quiet" } << false;
    }

    // Every folder's sheet under its mapped path, the copies mirrored, the top page written;
    // the summary and the links out of the root and back said unless --quiet.
    void tree()
    {
        QFETCH(QStringList, extra);
        QFETCH(bool, told);
        // The row's name goes into both folder names, which keeps the rows apart. These names hold
        // spaces, at least in the first row; the arguments go to the program as a list, without a
        // shell, so they need no quoting.
        const QString out = m_dir.path() + "/out-" + QTest::currentDataTag();
        const QString copies = m_dir.path() + "/copies-" + QTest::currentDataTag();
        QVERIFY(QDir().mkpath(copies));
        QProcess process;
        process.start(VISTREL_CLI_PATH,
            QStringList { "--tree", m_root, "-o", out, "--width", "400", "--sides", "10", "--cols",
                "3", "--copy-to", copies }
                + extra);
        // If the wait runs out, QVERIFY leaves the test and the QProcess destructor kills the
        // program.
        QVERIFY(process.waitForFinished(60000));
        const QString stdOut = QString::fromUtf8(process.readAllStandardOutput());
        const QString stdErr = QString::fromUtf8(process.readAllStandardError());
        QCOMPARE(process.exitCode(), 0);
        for (const QString &folder : sampleOutputFolders()) {
            // An empty entry is the root, whose files are named Photos and lie directly in out. An
            // entry such as 2019/x_y would give out/2019/x_y/x_y.jpg and its two companions.
            const QString name = folder.isEmpty() ? "Photos" : folder.mid(folder.lastIndexOf('/') + 1);
            const QString prefix = out + "/" + (folder.isEmpty() ? "" : folder + "/") + name;
            for (const char *suffix : { ".jpg", "_index.html", "-preview.jpg" })
                QVERIFY2(QFileInfo::exists(prefix + suffix), qPrintable(prefix + suffix));
        }
        QVERIFY(QFileInfo::exists(out + "/index.html"));
        QVERIFY(QFileInfo::exists(copies + "/2019/x_y/c.jpg"));
        QVERIFY(QFileInfo::exists(copies + "/away/o.jpg"));
        QCOMPARE(stdOut.contains("6 sheets written for 6 folders (7 pictures)"), told);
        QCOMPARE(stdOut.contains("Index page written to " + out + "/index.html"), told);
        // What is said about links goes to standard error, apart from the summary on standard
        // output.
        QCOMPARE(stdErr.contains("Followed a link out of the tree: " + m_root + "/away/"), told);
        QCOMPARE(stdErr.contains("not walked again: " + m_root + "/2019/loop"), told);
    }

    // A root given relative to the folder the run starts in: each page still links its
    // pictures from where the page is.
    void relativeRootLinkedFromThePages()
    {
        const QString out = m_dir.path() + "/out-relative";
        QProcess process;
        // Both the root and -o are relative to this folder, while the test itself looks at the
        // output by its absolute path.
        process.setWorkingDirectory(m_dir.path());
        process.start(VISTREL_CLI_PATH,
            QStringList { "--tree", QDir(m_dir.path()).relativeFilePath(m_root), "-o",
                "out-relative", "--width", "400", "--sides", "10", "--cols", "3", "--quiet",
                "--no-cache" });
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        // Counted so that the test cannot pass by finding no page or no link, in which case the
        // checks in the loop would not run.
        int links = 0;
        QDirIterator pages(out, { "*_index.html" }, QDir::Files, QDirIterator::Subdirectories);
        while (pages.hasNext()) {
            QFile page(pages.next());
            QVERIFY(page.open(QIODevice::ReadOnly));
            // The pages are UTF-16: read as an 8-bit text, the letters would be parted by zero
            // bytes and the pattern below would match nothing.
            const QString text = QStringDecoder(QStringConverter::Utf16)(page.readAll());
            const QRegularExpression opened("NewWindow\\('([^']*)'");
            for (const QRegularExpressionMatch &match : opened.globalMatch(text)) {
                // The link is percent-encoded as in a URL: a%20b.jpg must become "a b.jpg" before
                // it can be looked up on disk.
                const QString linked = QUrl::fromPercentEncoding(match.captured(1).toUtf8());
                QVERIFY2(QFileInfo::exists(QFileInfo(page).path() + "/" + linked),
                    qPrintable(page.fileName() + ": " + linked));
                ++links;
            }
        }
        // One link for each picture of the sample tree, which tree() expects to be summed up as 7
        // pictures.
        QCOMPARE(links, 7);
    }

    // Exit code 2 goes with arguments that do not fit together, 1 with a --tree folder that is not
    // there or holds no pictures.
    void refused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        const QString root = m_dir.path() + "/Photos";
        QTest::newRow("pictures too") << QStringList { "--tree", root, "-o", "x", "a.jpg" } << 2
                                      << "--tree takes no PICTURE";
        QTest::newRow("no output") << QStringList { "--tree", root } << 2 << "--tree needs -o OUTDIR";
        // The trailing slash makes the two arguments differ as text, so comparing them as they
        // stand would not catch this case.
        QTest::newRow("output is the root")
            << QStringList { "--tree", root, "-o", root + "/" } << 2 << "-o must be a folder outside";
        QTest::newRow("output above the root")
            << QStringList { "--tree", root, "-o", m_dir.path() } << 2 << "-o must be a folder outside";
        QTest::newRow("no folder") << QStringList { "--tree", root + "/none", "-o", "x" } << 1
                                   << "--tree names no folder";
        QTest::newRow("no pictures")
            << QStringList { "--tree", root + "/empty", "-o", m_dir.path() + "/out-empty" } << 1
            << "holds no files with the extensions";
    }
    void refused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QProcess process;
        process.setWorkingDirectory(m_dir.path());
        process.start(VISTREL_CLI_PATH, arguments);
        QVERIFY(process.waitForFinished(60000));
        const QString stdErr = QString::fromUtf8(process.readAllStandardError());
        QCOMPARE(process.exitCode(), exitCode);
        QVERIFY2(stdErr.contains(message), qPrintable(stdErr));
        // Some rows give x as the output, relative to the working directory set above: the refusal
        // must come before that folder is made.
        QVERIFY(!QFileInfo::exists(m_dir.path() + "/x"));
    }

    // SIGTERM while a long folder builds: it writes nothing, every other folder is whole or
    // absent, no top page, nothing half-written anywhere.
    void terminateLeavesWholeFolders()
    {
        const QString root = m_dir.path() + "/long";
        QVERIFY(QDir().mkpath(root + "/a") && QDir().mkpath(root + "/big"));
        QVERIFY(writeFileBytes(root + "/a/broken.jpg", "not a picture"));
        const QByteArray large = encodeJpeg(filledPicture({ 1200, 900 }, Qt::cyan), 90);
        // Many large pictures keep big building long enough for the signal to arrive in the
        // middle. The numbers are padded to three digits, so 7 gives 007.jpg.
        for (int i = 0; i < 150; ++i)
            QVERIFY(writeFileBytes(root + QStringLiteral("/big/%1.jpg").arg(i, 3, 10, QChar('0')), large));
        const QString out = m_dir.path() + "/out-long";
        QProcess process;
        // waitForReadyRead() reports only on the current read channel, and the message awaited
        // below comes on standard error.
        process.setReadChannel(QProcess::StandardError);
        process.start(VISTREL_CLI_PATH,
            { "--tree", root, "-o", out, "--cols", "1", "--width", "300", "--sides", "10" });
        // The broken picture's message comes as its cell is placed, long before big's end.
        QByteArray err;
        // Ends at the first line break, or when nothing arrives for 30 seconds or the program
        // ends; the check after it tells these apart.
        while (!err.contains('\n') && process.waitForReadyRead(30000))
            err += process.readAllStandardError();
        QVERIFY2(err.contains("File loading problem"), err.constData());
        ::kill(pid_t(process.processId()), SIGTERM);
        QVERIFY(process.waitForFinished(60000));
        err += process.readAllStandardError();
        // A program killed by the signal itself would give CrashExit. NormalExit shows that it
        // caught the signal and ended on its own.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 130);
        QVERIFY(err.contains("Operation aborted"));
        QVERIFY(!QFileInfo::exists(out + "/index.html"));
        QStringList found;
        // If the run stopped before it made the output folder, the iterator yields nothing and
        // found stays empty, which is accepted.
        QDirIterator it(out, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            found.append(it.next().mid(out.size() + 1));
        found.sort();
        // In sorted order, as found is: "-" comes before "." and "." before "_". Whether folder a
        // was done when the signal came is a matter of timing, so both outcomes pass, but a part
        // of its files does not.
        const QStringList whole { "a/a-preview.jpg", "a/a.jpg", "a/a_index.html" };
        QVERIFY2(found.isEmpty() || found == whole, qPrintable(found.join(", ")));
    }

    void rerunRebuildsOnlyWhatChanged_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("extra");
        // The files under out that must differ after the second run, new ones included; their
        // order is free, as the test sorts them.
        QTest::addColumn<QStringList>("rewritten");
        QTest::addColumn<QString>("summary");
        const QStringList all = folderFiles("a") + folderFiles("b") + folderFiles("c/d")
            + QStringList { "index.html" };
        QTest::newRow("nothing changed, nothing written")
            << "" << QStringList() << QStringList() << "3 folders up to date, 0 rebuilt";
        // The top page's bytes stay the same: count and dates are as they were.
        QTest::newRow("a picture touched") << "touch" << QStringList() << folderFiles("a")
                                           << "2 folders up to date, 1 rebuilt";
        QTest::newRow("a picture replaced by one of another size")
            << "resize" << QStringList() << folderFiles("a") << "2 folders up to date, 1 rebuilt";
        // Here b goes from one picture to two, so the top page differs as well.
        QTest::newRow("a picture added")
            << "add" << QStringList() << folderFiles("b") + QStringList { "index.html" }
            << "2 folders up to date, 1 rebuilt";
        QTest::newRow("an option changed") << "" << QStringList { "--width", "420" } << all
                                           << "3 sheets written for 3 folders";
        // Only b/b.jpg is removed, yet all three files of b must be new: a folder is rebuilt as a
        // whole.
        QTest::newRow("a sheet deleted") << "delete" << QStringList() << folderFiles("b")
                                         << "2 folders up to date, 1 rebuilt";
        // The folder before the new one links to it now.
        QTest::newRow("a folder added")
            << "folder" << QStringList()
            << folderFiles("c/d") + folderFiles("e") + QStringList { "index.html" }
            << "2 folders up to date, 2 rebuilt";
    }

    // A second run leaves every output whose folder's pictures and options are as they were
    // untouched (same inode and time), and writes the top page only when its bytes differ.
    void rerunRebuildsOnlyWhatChanged()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, extra);
        QFETCH(QStringList, rewritten);
        QFETCH(QString, summary);
        // A fresh base for each row, rerun-0, rerun-1 and so on, so that no row finds outputs of
        // another.
        const QString base = m_dir.path() + "/rerun-" + QString::number(m_rerun++);
        const QString root = base + "/root";
        const QString out = base + "/out";
        const QByteArray picture = encodeJpeg(filledPicture({ 64, 48 }, Qt::red), 90);
        for (const char *path : { "a/1.jpg", "a/2.jpg", "b/3.jpg", "c/d/4.jpg" }) {
            QVERIFY(QDir().mkpath(QFileInfo(root + "/" + path).path()));
            QVERIFY(writeFileBytes(root + "/" + path, picture));
        }
        const QStringList options { "--tree", root, "-o", out, "--width", "400", "--sides", "10",
            "--cols", "3" };
        // Tells failure by its result, because the bare return in QVERIFY does not fit a lambda
        // that gives a bool. stdOut is set only on success.
        const auto run = [&](const QStringList &arguments, QString *stdOut) {
            QProcess process;
            process.start(VISTREL_CLI_PATH, arguments);
            if (!process.waitForFinished(60000) || process.exitCode() != 0) {
                qWarning() << process.readAllStandardError();
                return false;
            }
            *stdOut = QString::fromUtf8(process.readAllStandardOutput());
            return true;
        };
        QString told;
        QVERIFY(run(options, &told));
        const auto before = fileStamps(out);
        // Three files each for a, b and c/d, and the top page: 3 x 3 + 1 = 10. The folder c holds
        // no picture of its own and gets no sheet.
        QCOMPARE(before.size(), 10);

        if (change == "touch") {
            QFile file(root + "/a/2.jpg");
            // ReadWrite does not truncate, so the content stays and only the time changes.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(file.fileTime(QFileDevice::FileModificationTime).addSecs(5),
                QFileDevice::FileModificationTime));
        } else if (change == "resize") {
            // The same time, another size.
            const QDateTime time = QFileInfo(root + "/a/2.jpg").lastModified();
            // Writing sets a new time, so the old one is read before and put back after; the size
            // is then what gives the change away.
            QVERIFY(writeFileBytes(root + "/a/2.jpg", picture + QByteArray(100, '\0')));
            QFile file(root + "/a/2.jpg");
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
        } else if (change == "add") {
            QVERIFY(writeFileBytes(root + "/b/5.jpg", picture));
        } else if (change == "delete") {
            QVERIFY(QFile::remove(out + "/b/b.jpg"));
        } else if (change == "folder") {
            QVERIFY(QDir().mkpath(root + "/e"));
            QVERIFY(writeFileBytes(root + "/e/6.jpg", picture));
        }
        // For the changed option --width stands twice, 400 and then 420, and the row relies on the
        // later one counting.
        QVERIFY(run(options + extra, &told));
        QVERIFY2(told.contains(summary), qPrintable(told));
        const auto after = fileStamps(out);
        QStringList changed;
        // For a new file before.value() gives the pair 0, 0, which differs from a real stamp, so
        // the file counts as changed.
        for (auto it = after.begin(); it != after.end(); ++it)
            if (before.value(it.key()) != it.value())
                changed.append(it.key());
        // The loop above sees only files that are still there; those that vanished are added here.
        for (const QString &gone : before.keys())
            if (!after.contains(gone))
                changed.append(gone);
        changed.sort();
        rewritten.sort();
        QCOMPARE(changed, rewritten);
    }

private:
    int m_rerun = 0;
    // Deletes the folder with everything in it when the test object goes.
    QTemporaryDir m_dir;
    QString m_root;
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included after
// it.
QTEST_MAIN(TestCliTree)
#include "tst_clitree.moc"
