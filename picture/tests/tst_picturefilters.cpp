/*
 * Pins down the filter texts built from the table of registered formats, and their conversion for
 * Qt's file dialogs. registeredPictureMask() joins the patterns with semicolons;
 * registeredPictureFilter() makes pairs of label and patterns separated by bars, for one family or
 * for all; dialogNameFilters() turns such a text into a list of Qt name filters. Comparisons are
 * exact, so a change to the table's rows or their order shows up here.
 */
#include "picture/picturefilters.h"

#include <QTest>

class TestPictureFilters : public QObject
{
    Q_OBJECT
private slots:
    void maskHoldsEveryRowLastFirst();
    void jpegFilter();
    void allRowsFilter();
    void dialogNameFilters_data();
    void dialogNameFilters();
};

void TestPictureFilters::maskHoldsEveryRowLastFirst()
{
    // Repeated patterns stay: *.jpg, *.jpeg and *.bmp among others appear twice, because each row
    // adds its own.
    QCOMPARE(registeredPictureMask(),
        "*.mpeg;*.mpg;*.wmv;*.m2ts;*.mts;*.avi;*.webm;*.mkv;*.3gp;*.mov;*.m4v;*.mp4;"
        "*.rwl;*.mos;*.dcr;*.kdc;*.mrw;*.erf;*.iiq;*.3fr;*.x3f;*.srw;*.pef;*.raf;*.rw2;"
        "*.orf;*.sr2;*.srf;*.arw;*.nrw;*.nef;*.crw;*.cr3;*.cr2;*.dng;*.jxl;*.avif;*.hif;"
        "*.heif;*.heic;*.webp;"
        "*.gif;*.png;*.psp;*.cut;*.pcd;*.pic;*.cel;*.pbm;*.pgm;*.ppm;*.pdd;*.psd;*.bw;*.rgb;"
        "*.rgba;*.sgi;*.rla;*.rpf;*.scr;*.pcc;*.pcx;*.eps;*.fax;*.tif;*.tiff;*.icb;*.tga;*.vda;"
        "*.vst;*.win;*.dib;*.rle;*.jpeg;*.jpe;*.jpg;*.jfif;*.emf;*.wmf;*.ico;*.bmp;*.jpg;*.jpeg;"
        "*.bmp;*.ico;*.emf;*.wmf");
}

void TestPictureFilters::jpegFilter()
{
    QCOMPARE(registeredPictureFilter(PictureFamily::Jpeg),
        "All (*.jpeg;*.jpe;*.jpg;*.jfif;*.jpg;*.jpeg)|*.jpeg;*.jpe;*.jpg;*.jfif;*.jpg;*.jpeg"
        "|JPEG images (*.jpeg)|*.jpeg|JPE images (*.jpe)|*.jpe|JPG images (*.jpg)|*.jpg"
        "|JFIF images (*.jfif)|*.jfif|JPEG Image File (*.jpg)|*.jpg"
        "|JPEG Image File (*.jpeg)|*.jpeg");
    // A family of one row gives that row's entry alone, without "All".
    QCOMPARE(registeredPictureFilter(PictureFamily::Gif), "GIF Image (*.gif)|*.gif");
}

void TestPictureFilters::allRowsFilter()
{
    const QStringList parts = registeredPictureFilter().split('|');
    // One pair for "All" and one for each of the 87 rows make 176 parts. No label or pattern holds
    // a bar, so split() is exact.
    QCOMPARE(parts.size(), 2 * (1 + 87));
    QCOMPARE(parts.at(0), "All (" + registeredPictureMask() + ")");
    QCOMPARE(parts.at(1), registeredPictureMask());
    QCOMPARE(parts.at(2), "MPEG videos (*.mpeg)");
    QCOMPARE(parts.last(), "*.wmf");
    QCOMPARE(parts.at(parts.size() - 2), "Metafiles (*.wmf)");
}

void TestPictureFilters::dialogNameFilters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    // Qt separates patterns by spaces, so the semicolons have to go.
    QTest::newRow("jpeg") << registeredPictureFilter(PictureFamily::Jpeg)
                          << QStringList { "All (*.jpeg *.jpe *.jpg *.jfif *.jpg *.jpeg)",
                                 "JPEG images (*.jpeg)", "JPE images (*.jpe)", "JPG images (*.jpg)",
                                 "JFIF images (*.jfif)", "JPEG Image File (*.jpg)",
                                 "JPEG Image File (*.jpeg)" };
    QTest::newRow("one entry") << "JPEG Image (*.jpg)|*.jpg"
                               << QStringList { "JPEG Image (*.jpg)" };
    QTest::newRow("label without patterns")
        << "Pictures|*.png;*.gif" << QStringList { "Pictures (*.png *.gif)" };
    // What follows the bar decides: the pattern shown in the label is replaced.
    QTest::newRow("label showing other patterns")
        << "Mixed (*.a)|*.b" << QStringList { "Mixed (*.b)" };
    // No text gives an empty list, not a list with one empty entry.
    QTest::newRow("empty") << "" << QStringList();
}

void TestPictureFilters::dialogNameFilters()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    // The leading :: is needed because the slot of the same name hides the free function.
    QCOMPARE(::dialogNameFilters(filter), expected);
}

QTEST_GUILESS_MAIN(TestPictureFilters)
#include "tst_picturefilters.moc"
