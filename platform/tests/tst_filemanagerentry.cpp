/*
 * Checks file manager entries by installing them and running them for real. init() points the
 * user's data folder into m_dir, where startsProgramOnFolder() then finds, writes and starts the
 * entry its row names. A script is executed directly; for a desktop entry, execValue() and the
 * field code step do the launcher's part and /bin/sh runs the resulting command. The stub program
 * leaves its arguments in a file beside itself, and those bytes decide the result. A separate test
 * covers the removal of entries.
 */
#include "platform/filemanagerentry.h"
#include "testsupport/filebytes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Each row starts the program the way its file manager would, through a stub that records the
// arguments it gets, and checks that it got exactly the clicked folder.
class TestFileManagerEntry : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void startsProgramOnFolder_data();
    void startsProgramOnFolder();
    void removeLeavesLinkTargets();

private:
    // Lives as long as the test object, so rows that name the same entry file write to the same
    // path.
    QTemporaryDir m_dir;
};

namespace {

// Single quotes make the shell take everything literally except a single quote, which has to close
// the word, follow escaped and open it again: it's becomes 'it'\''s'.
QString shellWord(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("'\\''"))
        + QLatin1Char('\'');
}

// The Exec value as a key-file reader gets it.
QString execValue(const QByteArray &content)
{
    const QString text = QString::fromUtf8(content);
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // The match is at the line's start, so a "TryExec=" line does not count, and the first hit
        // is the one returned.
        if (!line.startsWith(QLatin1String("Exec=")))
            continue;
        QString value;
        const QString raw = line.mid(5);
        for (qsizetype i = 0; i < raw.size(); ++i) {
            // A backslash and the character after it are consumed together, so an escaped
            // backslash cannot start another escape: a\\s\s gives a\s and a space. A lone
            // backslash at the end stays as it is.
            if (raw.at(i) != QLatin1Char('\\') || i + 1 == raw.size()) {
                value += raw.at(i);
                continue;
            }
            const QChar next = raw.at(++i);
            value += next == QLatin1Char('n') ? QChar(u'\n')
                : next == QLatin1Char('t')    ? QChar(u'\t')
                : next == QLatin1Char('r')    ? QChar(u'\r')
                : next == QLatin1Char('s')    ? QChar(u' ')
                                              : next;
        }
        return value;
    }
    return {};
}

// Field codes as a desktop-entry launcher expands them; the quoting rules of Exec are those of a
// POSIX shell's double quotes, so the shell stands in for the launcher's splitting.
QString expandFieldCodes(const QString &exec, const QString &folder)
{
    QString command;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        if (exec.at(i) != QLatin1Char('%') || i + 1 == exec.size()) {
            command += exec.at(i);
            continue;
        }
        // Taking the second character here keeps "%%f" from being read as a folder code; it gives
        // "%f". With the folder "/a b", "100%% %F" becomes "100% '/a b'". Other codes vanish
        // together with their percent sign.
        const QChar code = exec.at(++i);
        if (code == QLatin1Char('%'))
            command += code;
        else if (code == QLatin1Char('f') || code == QLatin1Char('F'))
            command += shellWord(folder);
    }
    return command;
}

} // namespace

void TestFileManagerEntry::init()
{
    QVERIFY(m_dir.isValid());
    // Must be set before fileManagerEntries() is called, as the test looks for the entry's path
    // below this folder.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("data"))));
}

void TestFileManagerEntry::startsProgramOnFolder_data()
{
    QTest::addColumn<QString>("file"); // below the data folder
    QTest::addColumn<QString>("programFolder");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("relative"); // the file manager passes the name from the folder on show

    const QString script = QStringLiteral("nautilus/scripts/Create an index with Vistrel");
    const QString kf6 = QStringLiteral("kio/servicemenus/Vistrel.desktop");
    const QString kf5 = QStringLiteral("kservices5/ServiceMenus/Vistrel.desktop");
    const QString nemo = QStringLiteral("nemo/actions/Vistrel.nemo_action");
    // One path with characters that mean something to the shell, to key files or to field codes,
    // so that a missing layer of escaping changes the argument or the program started.
    const QString awkward = QStringLiteral("it's \"my\" $HOME `id` back\\slash; 100% & more");
    const QString folder = QStringLiteral("Holiday 'n \"fun\" $PATH `date` \\ 50%");
    // execValue() reads a single line, so a line break left raw in the program's path would cut
    // the command short.
    const QString blankNewline = QStringLiteral(" lead\nline\ttab");

    QTest::newRow("script, plain") << script << "bin"
                                   << "Pictures" << false;
    QTest::newRow("script, awkward") << script << awkward << folder << false;
    QTest::newRow("script, relative name") << script << awkward << folder << true;
    // The argument begins with a hyphen here, yet the stub must still receive the folder's full
    // path and not an option.
    QTest::newRow("script, name like an option") << script << "bin"
                                                 << "-rf" << true;
    QTest::newRow("script, blank and newline") << script << blankNewline << "a\nb" << false;
    QTest::newRow("kf6 menu, plain") << kf6 << "bin"
                                     << "Pictures" << false;
    QTest::newRow("kf6 menu, awkward") << kf6 << awkward << folder << false;
    QTest::newRow("kf6 menu, blank and newline") << kf6 << blankNewline << folder << false;
    QTest::newRow("kf5 menu, awkward") << kf5 << awkward << folder << false;
    // Nemo reads the first "%" of the line as a field code, so the program path has none here.
    QTest::newRow("nemo, plain") << nemo << "bin"
                                 << "Pictures" << false;
    QTest::newRow("nemo, awkward")
        << nemo << QStringLiteral("it's \"my\" $HOME `id` back\\slash") << folder << false;
    QTest::newRow("nemo, blank and newline") << nemo << blankNewline << folder << false;
}

void TestFileManagerEntry::startsProgramOnFolder()
{
    QFETCH(QString, file);
    QFETCH(QString, programFolder);
    QFETCH(QString, folder);
    QFETCH(bool, relative);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkpath(programFolder));
    QVERIFY(QDir(root.path()).mkpath(folder));
    const QString program = root.filePath(programFolder) + QStringLiteral("/vistrel");
    QVERIFY(writeFileBytes(
        program, "#!/bin/sh\nfor a do printf '%s\\000' \"$a\"; done > \"${0%/*}/args\"\n"));
    QVERIFY(QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner));

    const QList<FileManagerEntry> entries = fileManagerEntries(
        QStringLiteral("Vistrel"), QStringLiteral("Create an index with Vistrel"), program);
    const QString path = m_dir.filePath(QStringLiteral("data/") + file);
    const auto entry = std::find_if(
        entries.begin(), entries.end(), [&](const FileManagerEntry &e) { return e.path == path; });
    QVERIFY2(entry != entries.end(), qPrintable(path));
    QCOMPARE(writeFileManagerEntry(*entry), std::nullopt);

    QProcess process;
    // Relative rows pass the bare folder name, which has a meaning only from this directory.
    process.setWorkingDirectory(root.path());
    const QString target = relative ? folder : root.filePath(folder);
    if (file.startsWith(QLatin1String("nautilus/"))) {
        process.start(entry->path, { target }); // runs only with the execute bits set
    } else {
        const QString exec = execValue(entry->content);
        // Nemo's "%F" is replaced as plain text and no other percent sign is touched, so a doubled
        // one would reach the shell doubled.
        const QString command = file.startsWith(QLatin1String("nemo/"))
            ? QString(exec).replace(QLatin1String("%F"), shellWord(target))
            : expandFieldCodes(exec, target);
        process.start(QStringLiteral("/bin/sh"), { QStringLiteral("-c"), command });
    }
    // Also false when the process could not be started, for instance a script without its execute
    // bit.
    QVERIFY(process.waitForFinished());
    QCOMPARE(process.exitCode(), 0);

    // The path is absolute on relative rows too, so the entry has to complete the name. The single
    // zero byte at the end proves a single argument: "a b" split in two would read "a", zero, "b",
    // zero.
    const QByteArray expected = QFile::encodeName(root.filePath(folder)) + '\0';
    QCOMPARE(readFileBytes(root.filePath(programFolder) + QStringLiteral("/args")), expected);
}

void TestFileManagerEntry::removeLeavesLinkTargets()
{
    const QString target = m_dir.filePath(QStringLiteral("mine.desktop"));
    QVERIFY(writeFileBytes(target, QByteArray()));
    const QString link = m_dir.filePath(QStringLiteral("link.desktop"));
    QVERIFY(QFile::link(target, link));

    QCOMPARE(removeFileManagerEntry(link), std::nullopt);
    // isSymLink() looks at the link itself, where exists() would follow it to the target.
    QVERIFY(!QFileInfo(link).isSymLink());
    QVERIFY(QFile::exists(target));
    // Removing an entry that is not there counts as success.
    QCOMPARE(removeFileManagerEntry(m_dir.filePath(QStringLiteral("never there"))), std::nullopt);
    // a folder is nobody's menu entry
    QCOMPARE(removeFileManagerEntry(m_dir.path()), QStringLiteral("Is a directory"));
}

QTEST_GUILESS_MAIN(TestFileManagerEntry)
#include "tst_filemanagerentry.moc"
