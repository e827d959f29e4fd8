/*
 * Checks the desktop helpers: appending a slash to a path, choosing a folder in a dialog and
 * opening a file with its default application. The picker tests queue an action before calling
 * pickFolder(), which blocks until that action closes the dialog. The opening tests set up a
 * FakeOpener first and then wait with the QTRY macros, because the open runs in a separate process
 * and its outcome arrives through the event loop.
 */
#include "platform/shell.h"
#include "testsupport/fakeopener.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class TestShell : public QObject
{
    Q_OBJECT

private slots:
    void addSlash_data();
    void addSlash();
    void pickerCancelled();
    void pickerConfirmed_data();
    void pickerConfirmed();
    void openHandsOverAbsolutePath_data();
    void openHandsOverAbsolutePath();
    void nothingOpens_data();
    void nothingOpens();
};

namespace {

// Acts on the picker once it is up, from inside its modal loop.
void whenPickerShows(const std::function<void(QFileDialog *)> &act)
{
    // The zero timer fires only once an event loop runs, here the picker's, so this must be called
    // before pickFolder(). act is copied into the lambda because the timer outlives this call.
    QTimer::singleShot(0, qApp, [act] {
        QFileDialog *picker = nullptr;
        // QTRY_VERIFY keeps processing events until a modal QFileDialog is active; on a timeout it
        // returns from the lambda, and act is not run.
        QTRY_VERIFY((picker = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())));
        act(picker);
    });
}

} // namespace

void TestShell::addSlash_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    QTest::newRow("root") << "/"
                          << "/";
    QTest::newRow("folder") << "/home/me/Pictures"
                            << "/home/me/Pictures/";
    QTest::newRow("already ends in one") << "/home/me/Pictures/"
                                         << "/home/me/Pictures/";
    // Only a forward slash counts as the separator, so a path ending in a backslash still gets
    // one.
    QTest::newRow("backslash is a name character") << "/tmp/a\\"
                                                   << "/tmp/a\\/";
    QTest::newRow("relative") << "Pictures"
                              << "Pictures/";
    QTest::newRow("blank at the end kept") << "/tmp/a "
                                           << "/tmp/a /";
    // A slash added to an empty path would turn it into the root folder.
    QTest::newRow("empty stays empty") << ""
                                       << "";
}

void TestShell::addSlash()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(withTrailingSlash(path), expected);
}

void TestShell::pickerCancelled()
{
    QString title;
    whenPickerShows([&](QFileDialog *picker) {
        title = picker->windowTitle();
        picker->reject();
    });
    QCOMPARE(pickFolder(QString()), QString());
    QCOMPARE(title, QStringLiteral("Select source folder"));
}

void TestShell::pickerConfirmed_data()
{
    QTest::addColumn<QString>("typed"); // into the picker's text field, below the root
    QTest::addColumn<QString>("expected"); // below the root

    QTest::newRow("folder chosen") << "Holiday 2024"
                                   << "Holiday 2024/";
    // With nothing typed the picker is accepted in its starting folder; the expected path is then
    // the root with a slash.
    QTest::newRow("root itself") << ""
                                 << "";
}

void TestShell::pickerConfirmed()
{
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("Holiday 2024")));

    QString startedIn;
    whenPickerShows([&](QFileDialog *picker) {
        startedIn = picker->directory().absolutePath();
        if (!typed.isEmpty())
            picker->selectFile(typed);
        static_cast<QDialog *>(picker)->accept(); // protected in QFileDialog, public in QDialog
    });
    const QString chosen = pickFolder(root.path());
    QCOMPARE(startedIn, root.path());
    QCOMPARE(chosen, root.path() + QLatin1Char('/') + expected);
}

void TestShell::openHandsOverAbsolutePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected"); // the local file the desktop is asked to open

    QTest::newRow("page") << "/tmp/sheet_index.html"
                          << "/tmp/sheet_index.html";
    // Pasted into a URL unescaped, this path would lose everything from the # on as a fragment,
    // and the % would start a broken escape.
    QTest::newRow("characters a URL reserves") << "/tmp/a #1 50%.jpg"
                                               << "/tmp/a #1 50%.jpg";
    // A relative path is expected to be resolved against the current folder of the process.
    QTest::newRow("relative") << "sheet.jpg" << QDir::current().absoluteFilePath("sheet.jpg");
    QTest::newRow("empty opens nothing") << ""
                                         << "";
}

void TestShell::openHandsOverAbsolutePath()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    FakeOpener opener;
    QStringList reasons;
    openWithDefaultApplication(path, [&reasons](const QString &reason) { reasons << reason; });

    if (expected.isEmpty()) {
        // Nothing was started: a later file is the only one the opener hears of.
        openWithDefaultApplication(QStringLiteral("/tmp/later.jpg"));
        QTRY_COMPARE(opener.opened(), QStringList { QStringLiteral("/tmp/later.jpg") });
    } else {
        QTRY_COMPARE(opener.opened(), QStringList { expected });
    }
    // Once the opener has ended well, nothing is reported.
    QTRY_VERIFY(QCoreApplication::instance()->findChildren<QProcess *>().isEmpty());
    // reasons is read only after no QProcess child is left, since a failure report could otherwise
    // still be on its way.
    QCOMPARE(reasons, QStringList());
}

void TestShell::nothingOpens_data()
{
    QTest::addColumn<int>("exitCode"); // xdg-open's
    QTest::addColumn<QString>("reason");
    QTest::newRow("no application for the type")
        << 4 << "No application is set up for this type of file.";
    QTest::newRow("missing file") << 2 << "The file does not exist.";
    QTest::newRow("tool missing") << 3 << "A program the desktop needs to open it is missing.";
}

void TestShell::nothingOpens()
{
    QFETCH(int, exitCode);
    QFETCH(QString, reason);
    FakeOpener opener(exitCode);
    QStringList reasons;
    openWithDefaultApplication(
        QStringLiteral("/tmp/a.rtf"), [&reasons](const QString &said) { reasons << said; });
    // The reason is waited for first; by then the opener has run, so its record is compared
    // without waiting.
    QTRY_COMPARE(reasons, QStringList { reason });
    QCOMPARE(opener.opened(), QStringList { QStringLiteral("/tmp/a.rtf") });
}

QTEST_MAIN(TestShell)
#include "tst_shell.moc"
