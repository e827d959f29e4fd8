#include "desktop/appicon.h"

#include <QGuiApplication>
#include <QTest>

class TestAppIcon : public QObject
{
    Q_OBJECT

private slots:
    void sizes_data();
    void sizes();
};

void TestAppIcon::sizes_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("menu") << 48;
    QTest::newRow("large") << 128;
}

void TestAppIcon::sizes()
{
    // The PNGs come from a resource of a static library, which must still reach the program.
    QFETCH(int, size);
    const QIcon icon = applicationIcon();
    QVERIFY(icon.availableSizes().contains(QSize(size, size)));
    const QImage image = icon.pixmap(QSize(size, size)).toImage();
    QCOMPARE(image.size(), QSize(size, size));
    QVERIFY(image.pixelColor(size / 2, size / 2).alpha() > 0); // drawn, not transparent
}

QTEST_MAIN(TestAppIcon)
#include "tst_appicon.moc"
