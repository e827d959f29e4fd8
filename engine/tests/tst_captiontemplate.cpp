/*
 * Checks how a caption template's text turns into the lines under a picture. Most tests are
 * tables: a _data slot lists rows, and the slot of the same name builds a CaptionTemplate from a
 * row's text, feeds it a CaptionValues and compares the resulting lines. fullValues() supplies one
 * richly filled picture for rows about fields and lines, while other tests fill in just the values
 * they need. Faulty templates must throw from the constructor, before any values are involved. The
 * last test goes through captionTemplateText(), which turns the sheet's caption options into
 * template text.
 */
#include "engine/captiontemplate.h"
#include "engine/sheetcomposer.h"

#include <QTest>

namespace {

// A photograph with everything a camera, a developer and a clip may record.
CaptionValues fullValues()
{
    CaptionValues values;
    // Two dots in the name and a blank in the folder keep the path fields apart: {stem} has to
    // stop at the last dot and give IMG_0042.CR3, {ext} gives jpg, and {folder} gives the last
    // folder alone.
    values.path = QStringLiteral("/photos/2024 Alps/IMG_0042.CR3.jpg");
    values.number = 7;
    values.date = QDateTime(QDate(2024, 7, 3), QTime(14, 5, 9));
    values.make = QStringLiteral("Canon");
    // The model already starts with the make, so {camera} has to print Canon once. Changing either
    // value changes what that row proves.
    values.model = QStringLiteral("Canon EOS R5");
    values.lens = QStringLiteral("RF24-70mm F2.8 L IS USM");
    values.focalLength = 35;
    values.aperture = 2.8;
    // 0.004 s is 1/250 s, the form the exposure rows expect.
    values.exposureTime = 0.004;
    values.iso = 100;
    values.pixelSize = QSize(8192, 5464);
    // Tells decimal from binary units: 4,213,000 / 1,000,000 rounds to 4.2 MB, whereas dividing by
    // 1,048,576 would round to 4.0.
    values.fileSize = 4'213'000;
    values.rating = 3;
    values.label = QStringLiteral("Red");
    values.title = QStringLiteral("Ridge at noon");
    values.description = QStringLiteral("Looking north");
    values.keywords = QStringList { QStringLiteral("alps"), QStringLiteral("snow") };
    values.artist = QStringLiteral("A. Walker");
    values.copyright = QStringLiteral("© 2024 A. Walker");
    values.duration = 83;
    // 30000 / 1001 is 29.97002..., which {fps} has to cut to 29.97.
    values.framesPerSecond = 30000.0 / 1001;
    values.videoCodec = QStringLiteral("hevc");
    return values;
}

} // namespace

// Qt Test runs each private slot as a test of its own, except that a slot ending in _data runs
// first to fill the table, and its partner then runs once per row. The two names must therefore
// match. valuesAreBounded() has no table and runs once.
class TestCaptionTemplate : public QObject
{
    Q_OBJECT

private slots:
    void fields_data();
    void fields();
    void valuesAsPhotographersWriteThem_data();
    void valuesAsPhotographersWriteThem();
    void lines_data();
    void lines();
    void badTemplates_data();
    void badTemplates();
    void valuesAreBounded();
    void captionModesAreTemplates_data();
    void captionModesAreTemplates();
};

void TestCaptionTemplate::fields_data()
{
    QTest::addColumn<QString>("text");
    // Expected texts depend on fullValues(), so a changed value there has to be followed here.
    QTest::addColumn<QString>("expected"); // the one line, on the full values
    QTest::newRow("name") << "{name}"
                          << "IMG_0042.CR3.jpg";
    QTest::newRow("stem: all but the last extension") << "{stem}"
                                                      << "IMG_0042.CR3";
    QTest::newRow("ext") << "{ext}"
                         << "jpg";
    QTest::newRow("folder: its own name") << "{folder}"
                                          << "2024 Alps";
    QTest::newRow("number") << "No. {number}"
                            << "No. 7";
    QTest::newRow("date") << "{date}"
                          << "2024-07-03 14:05";
    QTest::newRow("date with a format") << "{date:d MMM yyyy}"
                                        << "3 Jul 2024";
    QTest::newRow("camera: the make not said twice") << "{camera}"
                                                     << "Canon EOS R5";
    QTest::newRow("lens") << "{lens}"
                          << "RF24-70mm F2.8 L IS USM";
    QTest::newRow("exposure") << "{exposure}"
                              << "35 mm f/2.8 1/250 s ISO 100";
    QTest::newRow("size") << "{size}"
                          << "8192 \u00D7 5464";
    QTest::newRow("file size") << "{filesize}"
                               << "4.2 MB";
    QTest::newRow("rating") << "{rating}"
                            << "\u2605\u2605\u2605\u2606\u2606";
    QTest::newRow("label, title, description") << "{label}: {title} ({description})"
                                               << "Red: Ridge at noon (Looking north)";
    QTest::newRow("keywords") << "{keywords}"
                              << "alps, snow";
    QTest::newRow("artist and copyright") << "{artist} / {copyright}"
                                          << "A. Walker / © 2024 A. Walker";
    QTest::newRow("duration") << "{duration}"
                              << "1:23";
    QTest::newRow("a clip's frame rate and codec") << "{fps} fps {codec}"
                                                   << "29.97 fps hevc";
    // A doubled brace stands for one literal brace. Read from the left, {{ gives {, then {stem} is
    // the field, and the remaining }} gives }.
    QTest::newRow("literal braces") << "{{{stem}}}"
                                    << "{IMG_0042.CR3}";
}

void TestCaptionTemplate::fields()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // Comparing with a whole list, not just its first item, also catches an extra line.
    QCOMPARE(CaptionTemplate(text).lines(fullValues()), QStringList { expected });
}

void TestCaptionTemplate::valuesAsPhotographersWriteThem_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("make");
    QTest::addColumn<QString>("model");
    // One column serves five values, since a row's template names a single field and reads just
    // the one it needs.
    QTest::addColumn<double>("number"); // the focal length, f-number, exposure, duration or fps
    QTest::addColumn<qint64>("fileSize");
    QTest::addColumn<int>("rating");
    QTest::addColumn<QString>("expected");
    // The model starts with the first word of the make, not with the whole make, and still the
    // make must not be put in front.
    QTest::newRow("a make of two words") << "camera"
                                         << "NIKON CORPORATION"
                                         << "NIKON D850" << 0.0 << qint64(0) << 0 << "NIKON D850";
    QTest::newRow("a model without the make") << "camera"
                                              << "FUJIFILM"
                                              << "X-T5" << 0.0 << qint64(0) << 0 << "FUJIFILM X-T5";
    QTest::newRow("only the model") << "camera"
                                    << ""
                                    << "iPhone 15" << 0.0 << qint64(0) << 0 << "iPhone 15";
    // 4.25 is exact in binary, so this is a true tie: it has to round up to 4.3, where rounding
    // half to even would give 4.2.
    QTest::newRow("a focal length with decimals") << "focal"
                                                  << ""
                                                  << "" << 4.25 << qint64(0) << 0 << "4.3 mm";
    QTest::newRow("a whole f-number") << "aperture"
                                      << ""
                                      << "" << 8.0 << qint64(0) << 0 << "f/8";
    QTest::newRow("a long exposure") << "shutter"
                                     << ""
                                     << "" << 2.5 << qint64(0) << 0 << "2.5 s";
    // Below a second the time is shown as a reciprocal rounded to a whole number: 1 / 0.333 is
    // 3.003, hence 1/3.
    QTest::newRow("a third of a second") << "shutter"
                                         << ""
                                         << "" << 0.333 << qint64(0) << 0 << "1/3 s";
    // 3725.4 s is 1 h, 2 min and 5.4 s. Once there are hours, the minutes are padded to two
    // digits, and the fraction of a second is not shown.
    QTest::newRow("an hour's clip") << "duration"
                                    << ""
                                    << "" << 3725.4 << qint64(0) << 0 << "1:02:05";
    QTest::newRow("a whole frame rate") << "fps"
                                        << ""
                                        << "" << 25.0 << qint64(0) << 0 << "25";
    QTest::newRow("a frame rate rounded to two decimals") << "fps"
                                                          << ""
                                                          << "" << 23.976 << qint64(0) << 0
                                                          << "23.98";
    // Together with the rows for 25 and 23.976 this fixes the format: at most two decimals, with
    // no zeros at the end, so neither 12.50 nor 25.00.
    QTest::newRow("a frame rate of one decimal") << "fps"
                                                 << ""
                                                 << "" << 12.5 << qint64(0) << 0 << "12.5";
    // A number far outside any integer type must give an empty field, not a conversion that
    // overflows. The rows for 1e-300 s, whose reciprocal is as large, and for a duration of 1e300
    // s ask the same.
    QTest::newRow("a frame rate no clip has") << "fps"
                                              << ""
                                              << "" << 1e300 << qint64(0) << 0 << "";
    QTest::newRow("a small file") << "filesize"
                                  << ""
                                  << "" << 0.0 << qint64(850) << 0 << "850 B";
    // 84,500 / 1000 is 84.5, a tie that goes up to 85. Units of 1024 would give 83.
    QTest::newRow("kilobytes") << "filesize"
                               << ""
                               << "" << 0.0 << qint64(84'500) << 0 << "85 KB";
    QTest::newRow("five stars") << "rating"
                                << ""
                                << "" << 0.0 << qint64(0) << 5 << "\u2605\u2605\u2605\u2605\u2605";
    QTest::newRow("an exposure no camera makes") << "shutter"
                                                 << ""
                                                 << "" << 1e-300 << qint64(0) << 0 << "";
    QTest::newRow("a duration no clip has") << "duration"
                                            << ""
                                            << "" << 1e300 << qint64(0) << 0 << "";
    QTest::newRow("rejected") << "rating"
                              << ""
                              << "" << 0.0 << qint64(0) << -1 << "Rejected";
}

void TestCaptionTemplate::valuesAsPhotographersWriteThem()
{
    QFETCH(QString, field);
    QFETCH(QString, make);
    QFETCH(QString, model);
    QFETCH(double, number);
    QFETCH(qint64, fileSize);
    QFETCH(int, rating);
    CaptionValues values;
    values.make = make;
    values.model = model;
    // Zero in a row means "not recorded": the values then keep their defaults. Otherwise all five
    // get the same number, and the field in the template picks which one shows.
    if (number > 0)
        values.focalLength = values.aperture = values.exposureTime = values.duration =
            values.framesPerSecond = number;
    if (fileSize > 0)
        values.fileSize = fileSize;
    values.rating = rating;
    // value(0) gives an empty string when lines() returns no line at all, which is how the rows
    // expecting "" pass: a template whose one field is empty has its line left out.
    QTEST(CaptionTemplate(u'{' + field + u'}').lines(values).value(0), "expected");
}

void TestCaptionTemplate::lines_data()
{
    QTest::addColumn<QString>("text");
    // With false, just the path is known, so {stem} shows while {camera}, {lens}, {rating} and
    // {exposure} come out empty.
    QTest::addColumn<bool>("full"); // the full values, or only the path
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("a line break") << "{stem}\n{camera}" << true << 2
                                  << QStringList { "IMG_0042.CR3", "Canon EOS R5" };
    // The text here holds a backslash followed by the letter n, not a line break, and must split
    // the template just the same.
    QTest::newRow("the two characters \\n")
        << "{stem}\\n{exposure}" << true << 2
        << QStringList { "IMG_0042.CR3", "35 mm f/2.8 1/250 s ISO 100" };
    // Taken as two breaks, CR LF would make three lines; split at LF alone, it would leave a CR at
    // the end of the stem.
    QTest::newRow("CR LF as one break")
        << "{stem}\r\n{iso}" << true << 2 << QStringList { "IMG_0042.CR3", "ISO 100" };
    // The last line keeps a single blank between its two empty fields and still counts as empty.
    // The count of 3 is that of the template's lines, whatever the values leave out.
    QTest::newRow("a line that ends up empty is left out")
        << "{camera}\n{stem}\n{lens} {rating}" << false << 3 << QStringList { "IMG_0042.CR3" };
    QTest::newRow("an empty field leaves the text around it")
        << "{stem} ({camera})" << false << 1 << QStringList { "IMG_0042.CR3 ()" };
    // Without a rating the line is a blank, the stem and two blanks; both ends are trimmed because
    // a field was empty. The next row shows that the template's own blanks are otherwise kept.
    QTest::newRow("blanks at the ends go with an empty field")
        << " {stem} {rating} " << false << 1 << QStringList { "IMG_0042.CR3" };
    QTest::newRow("blanks at the ends stay when every field shows")
        << " {stem} " << false << 1 << QStringList { " IMG_0042.CR3 " };
    QTest::newRow("text alone stays") << "Alps" << false << 1 << QStringList { "Alps" };
    QTest::newRow("the exposure from what is known") << "{exposure}" << false << 1 << QStringList();
}

void TestCaptionTemplate::lines()
{
    QFETCH(QString, text);
    QFETCH(bool, full);
    CaptionValues values;
    values.path = fullValues().path;
    const CaptionTemplate caption(text);
    // Asked before any values are given: the count belongs to the template alone, and lines() may
    // return fewer.
    QTEST(caption.lineCount(), "lineCount");
    QTEST(caption.lines(full ? fullValues() : values), "expected");
}

void TestCaptionTemplate::badTemplates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message"); // the start of the error's text
    QTest::newRow("unknown field")
        << "{stem} {shutterspeed}"
        << "The caption template has an unknown field {shutterspeed}; the fields are {name}, ";
    // Only the date takes a format. The message quotes the field together with its format, as the
    // user wrote it.
    QTest::newRow("a format for a field other than the date")
        << "{iso:000}"
        << "The caption template has an unknown field {iso:000};";
    QTest::newRow("an empty field") << "{}"
                                    << "The caption template has an unknown field {};";
    QTest::newRow("an opening brace without its pair")
        << "{stem"
        << "The caption template has a { without its } at character 1";
    // Positions count from 1: a, a blank, then the outer brace at 3. That brace is the one
    // reported, not the inner one at 6.
    QTest::newRow("an opening brace inside a field")
        << "a {st{em}"
        << "The caption template has a { without its } at character 3";
    QTest::newRow("a closing brace alone")
        << "stem}"
        << "The caption template has a } without its { at character 5";
}

void TestCaptionTemplate::badTemplates()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    try {
        CaptionTemplate caption(text);
        // Reached only when the constructor did not throw, so accepting a faulty template is a
        // failure too.
        QFAIL("the template was taken");
    } catch (const CaptionTemplateError &error) {
        QVERIFY2(error.text().startsWith(message), qPrintable(error.text()));
        // Every fault lists the fields, so that the user can mend it from the message alone.
        QVERIFY2(error.text().endsWith(QLatin1String("{duration}, {time}, {date:FORMAT}")),
            qPrintable(error.text()));
    }
}

// Values come from files anyone may have written.
void TestCaptionTemplate::valuesAreBounded()
{
    CaptionValues values;
    // Line breaks, tabs and U+2028 are dropped from a value, so a title cannot add lines of its
    // own. The letters left number 4 + 3 + 3 = 10, and with 190 of the 300 x's they reach the
    // limit of 200 UTF-16 units.
    values.title = QStringLiteral("Line\none\ttab\u2028") + QString(300, u'x');
    // 199 letters and a surrogate pair make 201 units. A plain cut at 200 would keep half the
    // pair, so the whole character has to go and 199 units remain.
    values.description = QString(199, u'a') + QStringLiteral("\U0001F600");
    const QStringList lines =
        CaptionTemplate(QStringLiteral("{title}\n{description}")).lines(values);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0), QStringLiteral("Lineonetab") + QString(190, u'x'));
    // A character of two UTF-16 units is not cut in half.
    QCOMPARE(lines.at(1), QString(199, u'a'));
}

// The caption modes of the sheet are templates that give the lines the sheet always showed: the
// name without its extension, and the capture date in minutes below it, when known.
void TestCaptionTemplate::captionModesAreTemplates_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("dated");
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("none") << int(CaptionMode::None) << true << 0 << QStringList();
    QTest::newRow("name") << int(CaptionMode::Name) << true << 1 << QStringList { "IMG_0042.CR3" };
    QTest::newRow("name and date") << int(CaptionMode::NameAndDate) << true << 2
                                   << QStringList { "IMG_0042.CR3", "2024-07-03 14:05" };
    QTest::newRow("name and an unknown date")
        << int(CaptionMode::NameAndDate) << false << 2 << QStringList { "IMG_0042.CR3" };
}

void TestCaptionTemplate::captionModesAreTemplates()
{
    QFETCH(int, mode);
    QFETCH(bool, dated);
    QFETCH(int, lineCount);
    QFETCH(QStringList, expected);
    CaptionValues values = fullValues();
    // A null date makes {date} empty, so its line is left out of the result while lineCount()
    // still says 2.
    if (!dated)
        values.date = QDateTime();
    SheetOptions options;
    options.captions = CaptionMode(mode);
    options.captionTemplate = QStringLiteral("{title}"); // only the template mode reads it
    const QString text = captionTemplateText(options);
    // Empty text is how captionTemplateText() says "no captions", and it must do so for
    // CaptionMode::None alone.
    QCOMPARE(text.isEmpty(), mode == int(CaptionMode::None));
    // Built for the empty text as well, so the constructor must accept that without throwing. What
    // such a template returns is not checked, as the two comparisons below put in 0 and an empty
    // list for it.
    const CaptionTemplate caption(text);
    QCOMPARE(text.isEmpty() ? 0 : caption.lineCount(), lineCount);
    QCOMPARE(text.isEmpty() ? QStringList() : caption.lines(values), expected);
}

QTEST_GUILESS_MAIN(TestCaptionTemplate)
#include "tst_captiontemplate.moc"
