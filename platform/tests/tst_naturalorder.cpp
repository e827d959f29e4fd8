/*
 * Sorts file names with the collator from naturalCollator() under the locale of each data row and
 * compares the result with the expected order.
 */
#include "platform/naturalorder.h"

#include <QTest>

#include <algorithm>

class TestNaturalOrder : public QObject
{
    Q_OBJECT

private slots:
    void sortsAsFileManagersDo_data();
    void sortsAsFileManagersDo();
};

void TestNaturalOrder::sortsAsFileManagersDo_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("expected");

    // Sorting by code point would give A.jpg, IMG_1.jpg, IMG_10.jpg, b.jpg, img_2.jpg; the
    // expected order ignores case and reads 2 as less than 10.
    const QStringList camera { "IMG_10.jpg", "img_2.jpg", "IMG_1.jpg", "b.jpg", "A.jpg" };
    const QStringList ordered { "A.jpg", "b.jpg", "IMG_1.jpg", "img_2.jpg", "IMG_10.jpg" };
    QTest::newRow("C locale") << "C" << camera << ordered;
    QTest::newRow("German") << "de_DE" << camera << ordered;
    QTest::newRow("accents beside their letter")
        << "en_US" << QStringList { "b.jpg", "Äa.jpg", "a.jpg" }
        << QStringList { "a.jpg", "Äa.jpg", "b.jpg" };
}

void TestNaturalOrder::sortsAsFileManagersDo()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, names);
    QFETCH(QStringList, expected);
    const QLocale before;
    // The default locale is process-wide, so it is put back before the check, which may leave the
    // function early.
    QLocale::setDefault(QLocale(locale));
    const QCollator collator = naturalCollator();
    QLocale::setDefault(before);
    std::sort(names.begin(), names.end(), collator);
    QCOMPARE(names, expected);
}

QTEST_GUILESS_MAIN(TestNaturalOrder)
#include "tst_naturalorder.moc"
