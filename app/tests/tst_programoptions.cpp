// The two programs answer --help and --version and end, on a machine without any display.
#include <QProcess>
#include <QTest>

// Runs the built programs as child processes and judges them by exit status, standard output and
// standard error.
class TestProgramOptions : public QObject
{
    Q_OBJECT

private slots:
    void answersWithoutDisplay_data();
    void answersWithoutDisplay();
};

void TestProgramOptions::answersWithoutDisplay_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("starts"); // of standard output
    // QStringLiteral needs a string literal, so the path macros must expand to quoted text; the
    // version macro is joined to its neighbours at compile time.
    const QString window = QStringLiteral(VISTREL_PATH);
    const QString cli = QStringLiteral(VISTREL_CLI_PATH);
    QTest::newRow("vistrel --help") << window << "--help"
                                    << "Usage: vistrel [FOLDER]\n";
    QTest::newRow("vistrel -h") << window << "-h"
                                << "Usage: vistrel [FOLDER]\n";
    QTest::newRow("vistrel --version") << window << "--version"
                                       << "vistrel " VISTREL_VERSION_STRING "\n";
    QTest::newRow("vistrel-cli --help") << cli << "--help"
                                        << "Usage: vistrel-cli [options]";
    QTest::newRow("vistrel-cli --version") << cli << "--version"
                                           << "vistrel-cli " VISTREL_VERSION_STRING "\n";
}

void TestProgramOptions::answersWithoutDisplay()
{
    QFETCH(QString, program);
    QFETCH(QString, option);
    QFETCH(QString, starts);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes too: an inherited value such as offscreen would let a program create
    // its GUI without a display and hide the failure.
    for (const char *name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
        environment.remove(QLatin1String(name));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, { option });
    // Also returns false when the program cannot be started, so a wrong path fails here.
    QVERIFY(process.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
    // Checked first because an exit code means nothing after a crash.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QVERIFY2(output.startsWith(starts), qPrintable(output));
    // Standard output may continue after the expected start, but a single warning on standard
    // error fails the row.
    QCOMPARE(QString::fromLocal8Bit(process.readAllStandardError()), QString());
}

// Uses a main without a GUI application, so the test itself needs no display.
QTEST_GUILESS_MAIN(TestProgramOptions)
#include "tst_programoptions.moc"
