#include "picture/picture.h"
#include "testsupport/filebytes.h"
#include "testsupport/pictures.h"
#include "testsupport/taggedpictures.h"

#include <QDate>
#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Every file under folder by its path relative to it.
QMap<QString, QByteArray> filesUnder(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path.mid(folder.size() + 1), readFileBytes(path));
    }
    return files;
}

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

Run run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    Run result;
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

} // namespace

// An archive built as shards by GNU parallel, as a cluster's job runner would run them, then
// its top page on its own, gives what one run gives.
class TestCliShards : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_parallel = QStandardPaths::findExecutable("parallel");
        QVERIFY2(!m_parallel.isEmpty(), "GNU parallel is needed: run scripts/install-deps");
        // Five years of twelve months, 1 to 4 pictures a month; two carry capture dates.
        m_root = m_dir.path() + "/Archive";
        int made = 0;
        for (int year = 2020; year < 2025; ++year)
            for (int month = 1; month <= 12; ++month) {
                const QString folder =
                    QString("%1/%2/%3").arg(m_root).arg(year).arg(month, 2, 10, QChar('0'));
                QVERIFY(QDir().mkpath(folder));
                for (int i = 0; i < 1 + (year + month) % 4; ++i) {
                    const QColor colour = QColor::fromHsv((made++ * 37) % 360, 200, 220);
                    QVERIFY(writeFileBytes(QString("%1/%2.jpg").arg(folder).arg(i),
                        encodeJpeg(filledPicture({ 64, 48 }, colour), 90)));
                }
            }
        taggedJpeg(
            m_root + "/2021/03/tagged.jpg", { "-EXIF:DateTimeOriginal=2021:03:14 10:00:00" });
        taggedJpeg(
            m_root + "/2024/12/tagged.jpg", { "-EXIF:DateTimeOriginal=2024:12:31 23:00:00" });
    }

    // Four shards under GNU parallel sharing one cache, then --index-only: every file, sheets
    // with their manifests included, is byte for byte that of a single run into the same
    // folder.
    void shardsGiveWhatOneRunGives()
    {
        const QDate started = QDate::currentDate();
        const QString out = m_dir.path() + "/out";
        const Run single = run(VISTREL_CLI_PATH,
            sheetOptions() + QStringList { "-o", out, "--cache", m_dir.path() + "/cache-single" });
        QVERIFY2(single.exitCode == 0, qPrintable(single.err));
        QVERIFY(QDir().rename(out, m_dir.path() + "/single"));

        const Run shards = run(m_parallel,
            QStringList { "--will-cite", "--halt", "now,fail=1", VISTREL_CLI_PATH } + sheetOptions()
                + QStringList { "-o", out, "--cache", m_dir.path() + "/cache-shards", "--shard",
                    "{}/4", ":::", "1", "2", "3", "4" });
        QVERIFY2(shards.exitCode == 0, qPrintable(shards.err));
        // Every shard built a part, and none wrote the top page another may still be missing.
        for (int shard = 1; shard <= 4; ++shard)
            QVERIFY2(
                shards.out.contains(QString("Shard %1/4: ").arg(shard)), qPrintable(shards.out));
        QVERIFY(!QFile::exists(out + "/index.html"));

        const Run index =
            run(VISTREL_CLI_PATH, sheetOptions() + QStringList { "-o", out, "--index-only" });
        QCOMPARE(index.exitCode, 0);
        QVERIFY2(index.out.contains("for 60 folders"), qPrintable(index.out));
        if (QDate::currentDate() != started)
            QSKIP("the day changed during the runs, and with it the sheets' footers");
        const QMap<QString, QByteArray> expected = filesUnder(m_dir.path() + "/single");
        const QMap<QString, QByteArray> found = filesUnder(out);
        QCOMPARE(found.keys(), expected.keys());
        QCOMPARE(found.size(), 60 * 3 + 1);
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QVERIFY2(found.value(it.key()) == it.value(), qPrintable(it.key() + " differs"));
    }

    // A folder that no shard has built yet is named, left off the top page, and fails the run.
    void missingFolderTold()
    {
        const QString out = m_dir.path() + "/out";
        QVERIFY(QFile::exists(out + "/index.html"));
        QVERIFY(QDir(out + "/2022/07").removeRecursively());
        const Run index =
            run(VISTREL_CLI_PATH, sheetOptions() + QStringList { "-o", out, "--index-only" });
        QCOMPARE(index.exitCode, 1);
        QVERIFY2(index.err.contains("1 folder has no sheet yet and is not on the top page: "
                     + m_root + "/2022/07/"),
            qPrintable(index.err));
        QVERIFY2(index.out.contains("for 59 folders"), qPrintable(index.out));
        const QByteArray page = readFileBytes(out + "/index.html");
        QVERIFY(page.contains("2022/06/06_index.html"));
        QVERIFY(!page.contains("2022/07/07_index.html"));
    }

private:
    QStringList sheetOptions() const
    {
        return { "--tree", m_root, "--width", "400", "--cols", "4", "--sides", "10" };
    }

    QTemporaryDir m_dir;
    QString m_root;
    QString m_parallel;
};

QTEST_MAIN(TestCliShards)
#include "tst_clishards.moc"
