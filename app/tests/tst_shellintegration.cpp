/*
 * These tests exercise the desktop side of the program: reading its command line, choosing where a
 * picker starts, adding and removing its file manager menu entries, and opening its guide. Each
 * test works on real files in a temporary folder that init() makes anew and that also serves as
 * the user's data folder. The menu tests toggle the entry and then look at the four files it
 * consists of. The guide tests put a fake in place of the desktop's opener and wait in the event
 * loop for what it records. The last two tests read the guide files that the build produced.
 */
#include "app/shellintegration.h"
#include "platform/usererror.h"
#include "testsupport/fakeopener.h"
#include "testsupport/filebytes.h"
#include "testsupport/foldertree.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <memory>

// Qt Test runs the private slots in the order declared here. init() runs before each test and
// before each of its data rows, while a slot ending in _data runs once, ahead of the first row.
// The helpers stay out of the slots section so that they are not taken for tests.
class TestShellIntegration : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void commandLineFolder_data();
    void commandLineFolder();
    void commandLineAnswer_data();
    void commandLineAnswer();
    void pickerStartFolder_data();
    void pickerStartFolder();
    void toggleTwice();
    void strayPrimaryCountsAsInstalled();
    void leftoversAreReplaced();
    void addFailureTakesEverythingBack_data();
    void addFailureTakesEverythingBack();
    void unknownDataFolderRefusesAdding();
    void removeFailureKeepsEntry();
    void readme_data();
    void readme();
    void readmeNothingOpens();
    void readmePage_data();
    void readmePage();
    void shippedReadmeIsRtf();
    void shippedReadmePage();

private:
    QString data(const QString &file) const
    {
        return m_dir->filePath(QStringLiteral("data/") + file);
    }
    // The order is part of the contract: tests pick the script with first(), the Nemo action with
    // at(1) and the primary with last(), and the "blocked" rows hold indexes into this list.
    QStringList entryFiles() const;

    // Replaced by init(), which deletes the previous folder. It is not set yet when the first
    // _data slot runs, so the rows write "<tmp>" and the tests fill in the path.
    std::unique_ptr<QTemporaryDir> m_dir;
    const QString m_name = QStringLiteral("Vistrel");
    // Doubles as the file name of the Nautilus script, so entryFiles() must change along with it.
    const QString m_text = QStringLiteral("Create an index with Vistrel");
};

QStringList TestShellIntegration::entryFiles() const
{
    return { data(QStringLiteral("nautilus/scripts/Create an index with Vistrel")),
        data(QStringLiteral("nemo/actions/Vistrel.nemo_action")),
        data(QStringLiteral("kservices5/ServiceMenus/Vistrel.desktop")),
        data(QStringLiteral("kio/servicemenus/Vistrel.desktop")) };
}

void TestShellIntegration::init()
{
    // A fresh data folder for every test, never the user's own.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Must be set before the first call that looks up the data folder. The folder itself is not
    // created here: adding an entry has to make it, and one test puts a plain file in its place.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("data"))));
}

void TestShellIntegration::commandLineFolder_data()
{
    // "<tmp>" stands for a temporary folder holding "Pictures", "a b \"c\" $d" and "file.jpg".
    QTest::addColumn<QStringList>("arguments"); // after the program
    // An empty value means that no folder is taken from the command line.
    QTest::addColumn<QString>("expected");

    QTest::newRow("no argument") << QStringList() << "";
    QTest::newRow("folder") << QStringList { "<tmp>/Pictures" } << "<tmp>/Pictures";
    QTest::newRow("trailing slash kept") << QStringList { "<tmp>/Pictures/" } << "<tmp>/Pictures/";
    QTest::newRow("not normalised")
        << QStringList { "<tmp>//Pictures/../Pictures" } << "<tmp>//Pictures/../Pictures";
    QTest::newRow("blanks quotes dollar")
        << QStringList { "<tmp>/a b \"c\" $d" } << "<tmp>/a b \"c\" $d";
    // Only the first argument after the program counts. The last row shows the reverse case: a
    // valid folder in second place does not make up for a file in the first.
    QTest::newRow("later arguments ignored")
        << QStringList { "<tmp>/Pictures", "--x", "<tmp>" } << "<tmp>/Pictures";
    QTest::newRow("file") << QStringList { "<tmp>/file.jpg" } << "";
    QTest::newRow("missing") << QStringList { "<tmp>/Gone" } << "";
    QTest::newRow("empty") << QStringList { "" } << "";
    QTest::newRow("folder only second") << QStringList { "<tmp>/file.jpg", "<tmp>/Pictures" } << "";
}

void TestShellIntegration::commandLineFolder()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    // A trailing slash asks for a folder, a name without one for a file.
    QVERIFY(makeFileTree(m_dir->path(),
        { QStringLiteral("Pictures/"), QStringLiteral("a b \"c\" $d/"),
            QStringLiteral("file.jpg") }));

    for (QString &argument : arguments)
        argument.replace(QLatin1String("<tmp>"), m_dir->path());
    expected.replace(QLatin1String("<tmp>"), m_dir->path());
    // The leading :: is needed because the test slot has the same name and would hide the function
    // under test. The program's path goes in front because the function expects the whole argument
    // list, as the application receives it.
    QCOMPARE(::commandLineFolder(QStringList { QStringLiteral("/usr/bin/vistrel") } + arguments),
        expected);
}

void TestShellIntegration::commandLineAnswer_data()
{
    QTest::addColumn<QStringList>("arguments"); // after the program
    QTest::addColumn<QString>("starts"); // of the answer; none when empty

    QTest::newRow("help") << QStringList { "--help" } << "Usage: vistrel [FOLDER]\n";
    QTest::newRow("short help") << QStringList { "-h" } << "Usage: vistrel [FOLDER]\n";
    // The version macro has to be a string literal, since it is joined to its neighbours at
    // compile time.
    QTest::newRow("version") << QStringList { "--version" }
                             << "vistrel " VISTREL_VERSION_STRING "\n";
    QTest::newRow("folder") << QStringList { "/tmp" } << "";
    QTest::newRow("help after a folder is ignored") << QStringList { "/tmp", "--help" } << "";
    QTest::newRow("no argument") << QStringList() << "";
    // Options must match in full; sharing the beginning "--help" is not enough.
    QTest::newRow("not quite an option") << QStringList { "--helpful" } << "";
}

void TestShellIntegration::commandLineAnswer()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, starts);
    const std::optional<QString> answer =
        ::commandLineAnswer(QStringList { QStringLiteral("vistrel") } + arguments);
    // An empty "starts" demands no answer at all, not merely an empty one. For the other rows only
    // the beginning is checked, so the rest of the help text can change freely.
    QCOMPARE(answer.has_value(), !starts.isEmpty());
    if (answer)
        QVERIFY2(answer->startsWith(starts), qPrintable(*answer));
}

void TestShellIntegration::pickerStartFolder_data()
{
    // "<tmp>" stands for a temporary folder holding "Pictures/default.png" and "Pictures/sub".
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("file"); // the picker picks a file, not a folder
    QTest::addColumn<QString>("expected"); // "~" for the home folder

    QTest::newRow("source folder") << "<tmp>/Pictures/sub" << false << "<tmp>/Pictures/sub";
    // The slash is dropped here, whereas commandLineFolder() keeps it.
    QTest::newRow("source folder with slash") << "<tmp>/Pictures/" << false << "<tmp>/Pictures";
    QTest::newRow("missing folder") << "<tmp>/Gone" << false << "~";
    QTest::newRow("empty folder field") << "" << false << "~";
    QTest::newRow("a file in a folder field") << "<tmp>/Pictures/default.png" << false << "~";
    QTest::newRow("picture") << "<tmp>/Pictures/default.png" << true << "<tmp>/Pictures";
    // For a file only its folder has to exist, so a renamed picture still leads back to where it
    // was.
    QTest::newRow("picture gone, folder there")
        << "<tmp>/Pictures/renamed.png" << true << "<tmp>/Pictures";
    QTest::newRow("picture in a missing folder") << "<tmp>/Gone/default.png" << true << "~";
    QTest::newRow("empty picture field") << "" << true << "~";
}

void TestShellIntegration::pickerStartFolder()
{
    QFETCH(QString, field);
    QFETCH(bool, file);
    QFETCH(QString, expected);
    QVERIFY(makeFileTree(m_dir->path(),
        { QStringLiteral("Pictures/default.png"), QStringLiteral("Pictures/sub/") }));
    field.replace(QLatin1String("<tmp>"), m_dir->path());
    expected.replace(QLatin1String("<tmp>"), m_dir->path());
    // The home folder differs between machines, so the rows carry "~" and it is resolved only
    // here.
    if (expected == QLatin1String("~"))
        expected = QDir::homePath();
    QCOMPARE(::pickerStartFolder(field, file ? PickedItem::File : PickedItem::Folder), expected);
}

// The return value of the toggle is the new state: true once the entry is added, false once it is
// removed.
void TestShellIntegration::toggleTwice()
{
    QVERIFY(!contextMenuEntryInstalled(m_name));

    QVERIFY(toggleContextMenuEntry(m_name, m_text));
    QVERIFY(contextMenuEntryInstalled(m_name));
    const QByteArray program = QCoreApplication::applicationFilePath().toUtf8();
    for (const QString &path : entryFiles()) {
        const QByteArray content = readFileBytes(path);
        QVERIFY2(content.contains(program), qPrintable(path));
        const bool nemo = path.endsWith(QLatin1String(".nemo_action"));
        // The Nautilus script shows its file name as the menu text, so it has no Name line to
        // check.
        if (!path.contains(QLatin1String("/nautilus/")))
            QVERIFY2(content.contains("Name=" + m_text.toUtf8() + '\n'), qPrintable(path));
        const QFileDevice::Permissions permissions = QFile::permissions(path);
        // The Nemo action must not be executable and the other three files must be. Comparing with
        // "nemo" covers both: for the action the flag has to be false, for the others true.
        QVERIFY2(permissions.testFlag(QFileDevice::ExeOwner) != nemo, qPrintable(path));
        QVERIFY2(!permissions.testFlag(QFileDevice::WriteOther), qPrintable(path));
    }
    // Opening folders stays with the file manager: no application claims them.
    QVERIFY(!QFileInfo::exists(data(QStringLiteral("applications"))));

    QVERIFY(!toggleContextMenuEntry(m_name, m_text));
    QVERIFY(!contextMenuEntryInstalled(m_name));
    for (const QString &path : entryFiles())
        QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
}

// The last file of entryFiles() alone decides whether the entry counts as installed. Here the
// toggle must therefore remove, and must cope with the other three files not being there.
void TestShellIntegration::strayPrimaryCountsAsInstalled()
{
    const QString primary = entryFiles().last();
    QVERIFY(QDir().mkpath(QFileInfo(primary).absolutePath()));
    QVERIFY(writeFileBytes(primary, QByteArray())); // empty: installed, whatever it holds

    QVERIFY(contextMenuEntryInstalled(m_name));
    QVERIFY(!toggleContextMenuEntry(m_name, m_text));
    QVERIFY(!QFileInfo::exists(primary));
}

// With the primary absent the entry counts as not installed, so the toggle adds and meets an old
// script on its way.
void TestShellIntegration::leftoversAreReplaced()
{
    const QString script = entryFiles().first();
    QVERIFY(QDir().mkpath(QFileInfo(script).absolutePath()));
    QVERIFY(writeFileBytes(script, "#!/bin/sh\nexec /old/place/vistrel \"$1\"\n"));
    // Without write permission an ordinary user cannot open the old script for writing, so it has
    // to be replaced rather than rewritten in place. The lost execute permission must come back as
    // well.
    QVERIFY(QFile::setPermissions(script, QFileDevice::ReadOwner));

    QVERIFY(toggleContextMenuEntry(m_name, m_text));
    const QByteArray content = readFileBytes(script);
    QVERIFY(!content.contains("/old/place"));
    QVERIFY(content.contains(QCoreApplication::applicationFilePath().toUtf8()));
    QVERIFY(QFile::permissions(script).testFlag(QFileDevice::ExeOwner));
}

void TestShellIntegration::addFailureTakesEverythingBack_data()
{
    QTest::addColumn<int>("blocked"); // the entry whose folder a plain file stands in for
    // The numbers are positions in entryFiles(). Each file gets its turn to fail, so the outcome
    // must not depend on which one is written first.
    QTest::newRow("nautilus") << 0;
    QTest::newRow("nemo") << 1;
    QTest::newRow("kf5") << 2;
    QTest::newRow("kf6, the primary") << 3;
}

void TestShellIntegration::addFailureTakesEverythingBack()
{
    QFETCH(int, blocked);
    const QString path = entryFiles().at(blocked);
    const QString folder = QFileInfo(path).absolutePath();
    // Only the folder above the blocked one is made. For row 1 that is data/nemo, and "actions"
    // then becomes a plain file, so creating anything below it fails with ENOTDIR.
    QVERIFY(QDir().mkpath(QFileInfo(folder).absolutePath()));
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    try {
        toggleContextMenuEntry(m_name, m_text);
        // Reached only when the toggle did not throw.
        QFAIL("adding reported success");
    } catch (const UserError &error) {
        // The file system's reason follows the fixed text.
        QCOMPARE(error.text(),
            QStringLiteral("Failed to set data for '%1': %2")
                .arg(path, QString::fromLocal8Bit(std::strerror(ENOTDIR))));
    }
    QVERIFY(!contextMenuEntryInstalled(m_name));
    // None of the four may be left, including those written before the failure. A partial entry
    // would otherwise show in some file managers while counting as not installed.
    for (const QString &file : entryFiles())
        QVERIFY2(!QFileInfo(file).isFile(), qPrintable(file));
}

void TestShellIntegration::unknownDataFolderRefusesAdding()
{
    // A data folder below a plain file cannot be made, not even by root.
    QFile blocker(m_dir->filePath(QStringLiteral("data")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // Asking for the state must give a plain "no" here instead of throwing; only the attempt to
    // add reports the error.
    QVERIFY(!contextMenuEntryInstalled(m_name));
    QVERIFY_THROWS_EXCEPTION(UserError, toggleContextMenuEntry(m_name, m_text));
    QVERIFY(!contextMenuEntryInstalled(m_name));
}

// When one file cannot be removed, the primary must still be there afterwards, so that the entry
// counts as installed and the next toggle tries to remove it again.
void TestShellIntegration::removeFailureKeepsEntry()
{
    QVERIFY(toggleContextMenuEntry(m_name, m_text));
    // A folder in the place of the Nemo action cannot be removed as a file.
    const QString nemo = entryFiles().at(1);
    // The file has to go first, as a folder cannot be made under a name already taken. The folder
    // inside keeps the new one from being empty, so it cannot be deleted as an empty folder
    // either.
    QVERIFY(QFile::remove(nemo));
    QVERIFY(QDir().mkpath(nemo + QStringLiteral("/inside")));

    try {
        toggleContextMenuEntry(m_name, m_text);
        QFAIL("removing reported success");
    } catch (const UserError &error) {
        // EISDIR is what Linux reports for unlinking a folder.
        QCOMPARE(error.text(),
            QStringLiteral("Failed to delete '%1': %2")
                .arg(nemo, QString::fromLocal8Bit(std::strerror(EISDIR))));
    }
    QVERIFY(contextMenuEntryInstalled(m_name)); // as the lamp, which keeps its state, still shows
    QVERIFY(QFileInfo::exists(nemo + QStringLiteral("/inside")));
}

void TestShellIntegration::readme_data()
{
    // Paths below a prefix whose bin/ holds the program.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QString>("opened"); // empty: nothing is opened
    const QString beside = QStringLiteral("bin/vistrel.rtf");
    const QString installed = QStringLiteral("share/doc/vistrel/vistrel.rtf");
    QTest::newRow("beside the program") << QStringList { beside } << QStringList() << beside;
    QTest::newRow("installed") << QStringList { installed } << QStringList() << installed;
    // The search order is the program's own folder first, then share/doc/vistrel beside bin.
    QTest::newRow("beside wins") << QStringList { beside, installed } << QStringList() << beside;
    QTest::newRow("missing") << QStringList() << QStringList() << QString();
    QTest::newRow("a folder of that name") << QStringList() << QStringList { beside } << QString();
    // A folder with the right name must be passed over without ending the search.
    QTest::newRow("a folder beside, the file installed")
        << QStringList { installed } << QStringList { beside } << installed;
}

void TestShellIntegration::readme()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, folders);
    QFETCH(QString, opened);
    const QDir prefix(m_dir->path());
    QVERIFY(prefix.mkpath(QStringLiteral("bin")));
    for (const QString &file : files) {
        QVERIFY(prefix.mkpath(QFileInfo(file).path()));
        QVERIFY(writeFileBytes(prefix.filePath(file), "{\\rtf1 guide}"));
    }
    for (const QString &folder : folders)
        QVERIFY(prefix.mkpath(folder));

    // Set up before openReadme() so that the fake is in place when the opener starts.
    FakeOpener opener;
    QStringList messages;
    openReadme(prefix.filePath(QStringLiteral("bin")),
        [&messages](const QString &message) { messages << message; });
    // Another file shows when the opener has had its turn.
    openWithDefaultApplication(QStringLiteral("/tmp/sentinel"));

    // The sentinel makes the expected count 1 even in rows where the guide is not opened. With 0
    // the wait below would pass at once, before a wrongly started opener could be noticed.
    QStringList expected { QStringLiteral("/tmp/sentinel") };
    if (!opened.isEmpty())
        expected.prepend(prefix.filePath(opened));
    // The two openers run side by side, so either may come first.
    QTRY_COMPARE(opener.opened().size(), expected.size());
    QStringList seen = opener.opened();
    seen.sort();
    expected.sort();
    QCOMPARE(seen, expected);
    // A guide that is not found is passed over silently, too.
    QCOMPARE(messages, QStringList());
}

void TestShellIntegration::readmeNothingOpens()
{
    const QString readme = m_dir->filePath(QStringLiteral("vistrel.rtf"));
    QVERIFY(writeFileBytes(readme, "{\\rtf1 guide}"));
    FakeOpener opener(4); // xdg-open finds no application for the type
    QStringList messages;
    openReadme(m_dir->path(), [&messages](const QString &message) { messages << message; });
    // The message arrives only after the opener has ended with its exit code, so the check has to
    // keep the event loop running until then. No page lies beside the guide, so the message names
    // the RTF.
    QTRY_COMPARE(messages,
        QStringList { QStringLiteral("No application opened \"%1\". "
                                     "No application is set up for this type of file.")
                          .arg(readme) });
}

void TestShellIntegration::readmePage_data()
{
    // Paths below a prefix whose bin/ holds the program.
    QTest::addColumn<QStringList>("files");
    // With 4 and ".rtf" the guide is refused and the page accepted; with 4 and an empty suffix
    // both are refused.
    QTest::addColumn<int>("exitCode"); // of the opener, for the names ending in refused
    QTest::addColumn<QString>("refused"); // empty: every name
    QTest::addColumn<QStringList>("opened"); // in order
    QTest::addColumn<QString>("unopened"); // the file the message names; empty: no message
    const QString rtf = QStringLiteral("bin/vistrel.rtf");
    const QString html = QStringLiteral("bin/vistrel.html");
    const QString doc = QStringLiteral("share/doc/vistrel/");
    QTest::newRow("the RTF opens, the page is left alone")
        << QStringList { rtf, html } << 0 << "" << QStringList { rtf } << "";
    QTest::newRow("no program for RTF, the page opens")
        << QStringList { rtf, html } << 4 << ".rtf" << QStringList { rtf, html } << "";
    // A page also lies in bin, but the one to open is in the folder where the guide was found.
    QTest::newRow("installed, the page beside the readme")
        << QStringList { doc + "vistrel.rtf", doc + "vistrel.html", html } << 4 << ".rtf"
        << QStringList { doc + "vistrel.rtf", doc + "vistrel.html" } << "";
    // Both files fail, yet there is one message, and it names the file tried last.
    QTest::newRow("nothing opens the page either")
        << QStringList { rtf, html } << 4 << "" << QStringList { rtf, html } << html;
    QTest::newRow("no page beside the readme")
        << QStringList { rtf } << 4 << ".rtf" << QStringList { rtf } << rtf;
}

void TestShellIntegration::readmePage()
{
    QFETCH(QStringList, files);
    QFETCH(int, exitCode);
    QFETCH(QString, refused);
    QFETCH(QStringList, opened);
    QFETCH(QString, unopened);
    const QDir prefix(m_dir->path());
    QVERIFY(prefix.mkpath(QStringLiteral("bin")));
    for (const QString &file : files) {
        QVERIFY(prefix.mkpath(QFileInfo(file).path()));
        QVERIFY(writeFileBytes(prefix.filePath(file), "guide"));
    }

    FakeOpener opener(exitCode, refused);
    QStringList messages;
    openReadme(prefix.filePath(QStringLiteral("bin")),
        [&messages](const QString &message) { messages << message; });
    // Each opener is a child of the application until it has ended, and the page's opener
    // starts before the readme's goes: none left means nothing more will open.
    QTRY_VERIFY(QCoreApplication::instance()->findChildren<QProcess *>().isEmpty());

    for (QString &file : opened)
        file = prefix.filePath(file);
    // Compared without sorting, unlike in readme(): the page is tried only after the guide has
    // failed, so the order is fixed.
    QCOMPARE(opener.opened(), opened);
    QStringList expected;
    if (!unopened.isEmpty())
        expected << QStringLiteral("No application opened \"%1\". "
                                   "No application is set up for this type of file.")
                        .arg(prefix.filePath(unopened));
    QCOMPARE(messages, expected);
}

// Walks through the braces to show that the file is one complete RTF group. For "{\rtf1 {a}}" the
// depth goes 1, 2, 1, 0, and only white space may follow the brace that brings it back to 0.
void TestShellIntegration::shippedReadmeIsRtf()
{
    // The build puts the guide beside the programs, one folder up from the tests.
    const QByteArray text =
        readFileBytes(QCoreApplication::applicationDirPath() + QStringLiteral("/../vistrel.rtf"));
    QVERIFY(text.startsWith("{\\rtf1"));
    int depth = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skipping one character is enough for control words as well: of "\par" only the "p" is
        // passed over, and the remaining letters do not affect the depth.
        if (text.at(i) == '\\')
            ++i; // an escaped brace or backslash
        else if (text.at(i) == '{')
            ++depth;
        else if (text.at(i) == '}' && --depth == 0)
            QCOMPARE(text.mid(i + 1).trimmed(), QByteArray());
        // Catches a closing brace too many; the check after the loop catches one too few, as in a
        // file cut short.
        QVERIFY(depth >= 0);
    }
    QCOMPARE(depth, 0);
    // The same wording as the menu entry, so that the guide names what the user sees in the file
    // manager.
    QVERIFY(text.contains("Create an index with Vistrel"));
}

void TestShellIntegration::shippedReadmePage()
{
    // The build renders the guide beside its RTF; every paragraph becomes one block of the page.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../");
    const QByteArray rtf = readFileBytes(folder + QStringLiteral("vistrel.rtf"));
    const QByteArray html = readFileBytes(folder + QStringLiteral("vistrel.html"));
    QVERIFY(html.startsWith("<!DOCTYPE html>\n"));
    QVERIFY(html.contains("<title>Vistrel user guide</title>"));
    QVERIFY(html.contains("<h2>Create an index with Vistrel</h2>"));
    // The head is left out, since braces in a style sheet there would be mistaken for RTF.
    const QByteArray body = html.mid(html.indexOf("<body>"));
    QVERIFY2(!body.contains('\\') && !body.contains('{'), "RTF left in the page");
    qsizetype blocks = 0;
    // "<li " finds list items with attributes, and its blank keeps it from counting a "<link" tag.
    // No two of these patterns match at the same place, so no block is counted twice.
    for (const char *tag : { "<h1>", "<h2>", "<p>", "<li>", "<li ", "<pre>" })
        blocks += body.count(tag);
    // Counts paragraphs whose end mark directly precedes the closing brace of their group: "{\pard
    // Text\par}" gives 1, as "\pard" does not match. A paragraph written in another form in the
    // guide would upset the comparison.
    QCOMPARE(blocks, rtf.count("\\par}"));
}

// Supplies main() with an application object, which the tests need for the program's path, for the
// event loop and as the parent of the opener processes.
QTEST_MAIN(TestShellIntegration)
#include "tst_shellintegration.moc"
