#include "platform/shell.h"
#include "testsupport/openrecorder.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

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
};

namespace {

// Acts on the picker once it is up, from inside its modal loop.
void whenPickerShows(const std::function<void(QFileDialog *)> &act)
{
    QTimer::singleShot(0, qApp, [act] {
        QFileDialog *picker = nullptr;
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
    QTest::newRow("backslash is a name character") << "/tmp/a\\"
                                                   << "/tmp/a\\/";
    QTest::newRow("relative") << "Pictures"
                              << "Pictures/";
    QTest::newRow("blank at the end kept") << "/tmp/a "
                                           << "/tmp/a /";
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
    QTest::newRow("characters a URL reserves") << "/tmp/a #1 50%.jpg"
                                               << "/tmp/a #1 50%.jpg";
    QTest::newRow("relative") << "sheet.jpg" << QDir::current().absoluteFilePath("sheet.jpg");
    QTest::newRow("empty opens nothing") << ""
                                         << "";
}

void TestShell::openHandsOverAbsolutePath()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    OpenRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    openWithDefaultApplication(path);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    if (expected.isEmpty()) {
        QVERIFY(recorder.opened.isEmpty());
        return;
    }
    QCOMPARE(recorder.opened.size(), 1);
    QCOMPARE(recorder.opened.first().toLocalFile(), expected);
}

QTEST_MAIN(TestShell)
#include "tst_shell.moc"
