/*
 * Runs ProfileFile against real files in temporary folders and checks both the values it returns
 * and the exact bytes it leaves on disk. Tests that write let the object change values, call
 * close(), and only then read the bytes back, since close() may still have writing to do and can
 * itself fail. Text expectations go through utf16(), so byte comparisons cover the mark and line
 * ends as well as the text. Methods ending in _data supply rows, and Qt Test runs the method of
 * the same name once per row.
 */
#include "platform/usererror.h"
#include "settings/profilefile.h"
#include "settings/tests/settingsfilebytes.h"
#include "testsupport/filebytes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestProfileFile : public QObject
{
    Q_OBJECT

private slots:
    void missingFileGetsByteOrderMark();
    void writesInPlaceAndAppends();
    void readsValues_data();
    void readsValues();
    void integers_data();
    void integers();
    void fileWithoutMarkIsRewrittenAsUtf16_data();
    void fileWithoutMarkIsRewrittenAsUtf16();
    void longValuesAreCut();
    void secondMarkIsKept();
    void readOnlyFileRefusesWrites_data();
    void readOnlyFileRefusesWrites();
    void uncreatableFileIsReported();
};

void TestProfileFile::missingFileGetsByteOrderMark()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vistrel.dat"));
    {
        ProfileFile file(path);
        QCOMPARE(file.readInteger(QStringLiteral("S"), QStringLiteral("Width"), 1500), 1500);
        file.close();
    }
    // Reading alone creates the file with just the UTF-16 little-endian mark; the default 1500 is
    // returned but not stored.
    QCOMPARE(readFileBytes(path), QByteArray("\xFF\xFE", 2));
}

void TestProfileFile::writesInPlaceAndAppends()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vistrel.dat"));
    QVERIFY(
        writeFileBytes(path, utf16(QStringLiteral("[One]\r\nA=1\r\nB=2\r\n\r\n[Two]\r\nC=3\r\n"))));
    {
        ProfileFile file(path);
        // Section and key match whatever their case, and the line is replaced where it stands with
        // the caller's spelling of the key: B=2 becomes b=20 under an unchanged [One].
        file.writeString(QStringLiteral("one"), QStringLiteral("b"), QStringLiteral("20"));
        // A new key goes after the section's last entry, before the blank line that separates it
        // from [Two].
        file.writeInteger(QStringLiteral("ONE"), QStringLiteral("D"), -4);
        // An unknown section is added at the end of the file, and true is stored as 1.
        file.writeBool(QStringLiteral("Three"), QStringLiteral("E"), true);
        file.close();
    }
    QCOMPARE(readFileBytes(path),
        utf16(QStringLiteral(
            "[One]\r\nA=1\r\nb=20\r\nD=-4\r\n\r\n[Two]\r\nC=3\r\n[Three]\r\nE=1\r\n")));
}

void TestProfileFile::readsValues_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << "Key=value"
                           << "value";
    QTest::newRow("blanks around key and value") << "  Key  =  value  "
                                                 << "value";
    QTest::newRow("inner blanks kept") << "Key=a  b"
                                       << "a  b";
    // Blanks are trimmed outside the quotes only, so quoting is how a value keeps its leading and
    // trailing blanks.
    QTest::newRow("double quotes removed") << "Key=\" spaced \""
                                           << " spaced ";
    QTest::newRow("single quotes removed") << "Key='x'"
                                           << "x";
    QTest::newRow("unmatched quote kept") << "Key=\"x"
                                          << "\"x";
    QTest::newRow("empty") << "Key="
                           << "";
    QTest::newRow("case of key ignored") << "kEY=v"
                                         << "v";
}

void TestProfileFile::readsValues()
{
    QFETCH(QString, line);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.dat"));
    // The header has blanks inside and outside its brackets and a lower-case name, so each row
    // also checks that looking up "Sect" tolerates them.
    QVERIFY(writeFileBytes(
        path, utf16(QStringLiteral(" [ sect ] \r\n") + line + QStringLiteral("\r\n"))));
    ProfileFile file(path);
    // The default "d" tells an empty value from a missing one: "Key=" must give an empty string,
    // not "d".
    QCOMPARE(file.readString(QStringLiteral("Sect"), QStringLiteral("Key"), QStringLiteral("d")),
        expected);
}

void TestProfileFile::integers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");

    QTest::newRow("decimal") << "99999" << 99999;
    QTest::newRow("leading blanks") << "   50" << 50;
    QTest::newRow("plus") << "+7" << 7;
    QTest::newRow("minus") << "-16777208" << -16777208;
    // integers() passes -1 as the fallback, so a row expecting -1 means the whole text was
    // refused; "12abc" does not yield 12.
    QTest::newRow("text") << "abc" << -1;
    QTest::newRow("trailing text") << "12abc" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("sign alone") << "-" << -1;
    QTest::newRow("0x") << "0x5DC" << 1500;
    QTest::newRow("0X") << "0X5dc" << 1500;
    QTest::newRow("dollar") << "$5DC" << 1500;
    QTest::newRow("x") << "x5DC" << 1500;
    QTest::newRow("prefix alone") << "$" << -1;
    QTest::newRow("negative hex") << "-$10" << -16;
    // Eight hex digits are taken as a 32-bit pattern: 0xFF000008 is 4278190088, less 4294967296
    // gives -16777208.
    QTest::newRow("top bit set") << "$FF000008" << -16777208;
    QTest::newRow("leading zeros not significant") << "0x00000000000005DC" << 1500;
    QTest::newRow("nine hex digits") << "$1FFFFFFFF" << -1;
    QTest::newRow("largest") << "2147483647" << 2147483647;
    // 2147483648 does not fit an int, so the smallest int is written as a subtraction that stays
    // within range.
    QTest::newRow("smallest") << "-2147483648" << int(-2147483647 - 1);
    QTest::newRow("overflow") << "2147483648" << -1;
    QTest::newRow("far overflow") << "99999999999999999999" << -1;
}

void TestProfileFile::integers()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(parseProfileInteger(text, -1), expected);
}

void TestProfileFile::fileWithoutMarkIsRewrittenAsUtf16_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("value");

    QTest::newRow("utf-8") << QByteArray("[S]\nName=Caf\xC3\xA9\n") << QStringLiteral("Café");
    // A lone E9 byte is not valid UTF-8, so this row needs the Latin-1 reading to give the same é
    // as C3 A9 above.
    QTest::newRow("latin-1") << QByteArray("[S]\nName=Caf\xE9\n") << QStringLiteral("Café");
}

void TestProfileFile::fileWithoutMarkIsRewrittenAsUtf16()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, value);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.dat"));
    QVERIFY(writeFileBytes(path, bytes));
    {
        ProfileFile file(path);
        QCOMPARE(file.readString(QStringLiteral("S"), QStringLiteral("Name"), {}), value);
        file.writeInteger(QStringLiteral("S"), QStringLiteral("N"), 1);
        file.close();
    }
    // The rewrite converts the whole file: the old lines' LF ends become CRLF, not just the added
    // line's.
    QCOMPARE(readFileBytes(path),
        utf16(QStringLiteral("[S]\r\nName=") + value + QStringLiteral("\r\nN=1\r\n")));
}

// A second mark after the first is the file's text: writing keeps it, so the line after it
// does not turn into a section header the next time the file is read.
void TestProfileFile::secondMarkIsKept()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.dat"));
    const QByteArray bytes = utf16(QStringLiteral("\uFEFF[S]\r\nA=1\r\n")); // two marks
    QVERIFY(writeFileBytes(path, bytes));
    // The second pass reads what the first wrote. Had the second mark been lost, [S] would now be
    // a header and A would return 1 instead of the empty default.
    for (int pass = 0; pass < 2; ++pass) {
        ProfileFile file(path);
        QCOMPARE(file.readString(QStringLiteral("S"), QStringLiteral("A"), {}), QString());
        file.writeInteger(QStringLiteral("S"), QStringLiteral("B"), 2);
        file.close();
    }
    const ProfileFile again(path);
    QCOMPARE(again.readInteger(QStringLiteral("S"), QStringLiteral("B"), 0), 2);
    // B went into a new [S] section after the original bytes, which must still open the file
    // unchanged.
    QVERIFY(readFileBytes(path).startsWith(bytes));
}

void TestProfileFile::longValuesAreCut()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.dat"));
    const QString value = QString(3000, QLatin1Char('v'));
    {
        ProfileFile file(path);
        file.writeString(QStringLiteral("S"), QStringLiteral("K"), value);
        file.close();
    }
    // A fresh object reads the value back from disk; 3000 characters come back as the first 2047,
    // whether cut on writing or on reading.
    ProfileFile file(path);
    QCOMPARE(file.readString(QStringLiteral("S"), QStringLiteral("K"), {}), value.left(2047));
}

void TestProfileFile::readOnlyFileRefusesWrites_data()
{
    QTest::addColumn<bool>("markedAfterWrites");
    QTest::newRow("read-only when written") << false;
    // Renaming the new file into place would bypass the mark.
    QTest::newRow("made read-only before release") << true;
}

void TestProfileFile::readOnlyFileRefusesWrites()
{
    QFETCH(bool, markedAfterWrites);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.dat"));
    const QByteArray before = utf16(QStringLiteral("[S]\r\nK=1\r\n"));
    QVERIFY(writeFileBytes(path, before));
    const auto markReadOnly = [&] {
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    };
    // In the first row writeInteger() must throw; in the second it succeeds and close() must
    // throw, as the file changed in between.
    if (!markedAfterWrites)
        markReadOnly();
    // Built outside the try block, so opening a file that is already read-only must not throw.
    ProfileFile file(path);
    try {
        file.writeInteger(QStringLiteral("S"), QStringLiteral("K"), 2);
        if (markedAfterWrites) {
            markReadOnly();
            file.close();
        }
        QFAIL("a read-only file took a value");
    } catch (const UserError &error) {
        QCOMPARE(error.text(), QStringLiteral("Unable to write to ") + path);
    }
    // Closing after the refusal must not throw again, and the refused value must not reach the
    // file.
    file.close();
    QCOMPARE(readFileBytes(path), before);
}

void TestProfileFile::uncreatableFileIsReported()
{
    const QString path = QStringLiteral("/nonexistent-folder/vistrel.dat");
    try {
        ProfileFile file(path);
        QFAIL("a file was opened in a missing folder");
    } catch (const UserError &error) {
        // Only the start of the message is compared; the text after it is left open and printed if
        // the check fails.
        QVERIFY2(error.text().startsWith(
                     QStringLiteral("Cannot create file \"") + path + QStringLiteral("\". ")),
            qPrintable(error.text()));
    }
}

// No test needs a window, so this main runs without a display.
QTEST_GUILESS_MAIN(TestProfileFile)
#include "tst_profilefile.moc"
