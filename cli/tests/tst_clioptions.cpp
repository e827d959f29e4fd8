/*
 * Checks how command-line arguments and a settings file become a CliOptions, and how messages are
 * prefixed for standard error. Apart from the message test, the tests are tables: a row gives
 * arguments, parseCliOptions() turns them into options, and the result is compared with the row's
 * expectation. The helper field() lets one table check many differently typed members by name.
 * Rows on accepted input and rows on refused input belong together, since they mark the two sides
 * of the same limits. Folder arguments need a second step, expandFolderArguments(), after the
 * parse.
 */
#include "cli/clioptions.h"
#include "cli/clistandarderror.h"
#include "collect/localfilenames.h"
#include "settings/tests/settingsfilebytes.h"
#include "testsupport/filebytes.h"
#include "testsupport/foldertree.h"

#include <QTemporaryDir>
#include <QTest>

// Qt Test pairs the slots by name: accepted_data() fills a table, then accepted() runs once per
// row of it, and so on for the others. A new test needs its slot declared here, and its table slot
// must carry the same name plus _data, or the rows are not found.
class TestCliOptions : public QObject
{
    Q_OBJECT

private slots:
    void accepted_data();
    void accepted();
    void usageError_data();
    void usageError();
    void folderArguments_data();
    void folderArguments();
    void settingsFile_data();
    void settingsFile();
    void messageLines_data();
    void messageLines();
};

namespace {

// The smallest complete command line: an output and one picture. Rows that add pictures therefore
// expect a.jpg first, as in "a.jpg|z.jpg|b.png".
const QStringList Required { QStringLiteral("-o"), QStringLiteral("sheet.jpg"),
    QStringLiteral("a.jpg") };

// Looks an option up by the name used in the tables and returns it as a QVariant, so that numbers,
// flags and texts share one "expected" column. An option that a row wants to check needs an entry
// in the map first.
QVariant field(const CliOptions &o, const QString &name)
{
    // Values are flattened to types that compare simply. Enums become int, colours become
    // "#rrggbb" text, lists are joined with "|", and a minimum rating that is not set becomes -1,
    // which keeps it apart from a real rating of 0. The paper layout becomes one text: landscape
    // flag, columns x rows, margin, caption size, for example "1 3x5 15 9".
    const QMap<QString, QVariant> fields {
        { "width", o.sheet.width },
        { "cols", o.sheet.columns },
        { "space", o.sheet.spacing },
        { "sides", o.sheet.sides },
        { "header", o.sheet.header },
        { "headerFamily", o.sheet.headerFont.family() },
        { "headerPixels", o.sheet.headerFont.pixelSize() },
        { "headerBold", o.sheet.headerFont.bold() },
        { "headerItalic", o.sheet.headerFont.italic() },
        { "headerColor", o.sheet.headerColor.name() },
        { "windowFamily", o.sheet.windowFont.family() },
        { "windowPixels", o.sheet.windowFont.pixelSize() },
        { "background", o.sheet.backgroundColor.name() },
        { "useBackgroundImage", o.sheet.useBackgroundImage },
        { "paperLayout",
            QStringLiteral("%1 %2x%3 %4 %5")
                .arg(int(o.paperChoice.landscape))
                .arg(o.paperChoice.columns)
                .arg(o.paperChoice.rows)
                .arg(o.paperChoice.marginMm)
                .arg(o.paperChoice.captionSize) },
        { "keepOrientation", o.sheet.orientation == Orientation::AsStored },
        { "backgroundImage", o.sheet.backgroundImage },
        { "quality", o.quality },
        { "numbers", o.cell.numbers },
        { "copyFiles", o.cell.copyFiles },
        { "destinationFolder", o.cell.destinationFolder },
        { "resizeCopies", o.cell.resizeCopies },
        { "copySize", o.cell.copySize },
        { "fullSizePopup", o.cell.fullSizePopup },
        { "popup", QStringLiteral("%1x%2").arg(o.cell.popupWidth).arg(o.cell.popupHeight) },
        { "defaultImage", o.defaultImage },
        { "folderText", o.folderText },
        { "extensions", o.extensions },
        { "subs", o.includeSubFolders },
        { "captions", int(o.sheet.captions) },
        { "perSheet", o.sheet.perSheet },
        { "mapJson", o.mapJson },
        { "page", int(o.pageStyle) },
        { "paper", int(o.paper) },
        { "dpi", o.dotsPerInch },
        { "quiet", o.quiet },
        { "unreadable", int(o.sheet.unreadable) },
        { "jobs", o.jobs },
        { "memory", o.memory },
        { "output", o.output },
        { "pictures", o.pictures.join(QLatin1Char('|')) },
        { "captionTemplate", o.sheet.captionTemplate },
        { "fit", int(o.sheet.fit) },
        { "numberStyle", int(o.sheet.numberStyle) },
        { "draft", o.sheet.draft },
        { "videoBadge", o.sheet.videoBadge },
        { "sort", int(o.selection.sort) },
        { "reverse", o.selection.reverse },
        { "minimumRating", o.selection.minimumRating.value_or(-1) },
        { "labels", o.selection.labels.join(QLatin1Char('|')) },
        { "keywords", o.selection.keywords.join(QLatin1Char('|')) },
    };
    // A misspelt name stops a debug build here. With asserts compiled out, value() returns an
    // invalid QVariant instead, which does not equal the row's expected value.
    Q_ASSERT(fields.contains(name));
    return fields.value(name);
}

} // namespace

void TestCliOptions::accepted_data()
{
    // The values streamed into a row must follow the order and the types of these columns, and
    // accepted() fetches them by the same names.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("expected");

    // With no extra arguments only the required part is parsed, so such a row pins a built-in
    // default. Changing a default means changing its row here.
    const QStringList none;
    QTest::newRow("default width") << none << "width" << QVariant(1500);
    QTest::newRow("default cols") << none << "cols" << QVariant(8);
    QTest::newRow("default space") << none << "space" << QVariant(10);
    QTest::newRow("default sides") << none << "sides" << QVariant(200);
    QTest::newRow("default quality") << none << "quality" << QVariant(60);
    QTest::newRow("default header font") << none << "headerFamily" << QVariant("Lucida Sans");
    QTest::newRow("default header size") << none << "headerPixels" << QVariant(24);
    QTest::newRow("window font") << none << "windowFamily" << QVariant("Lucida Sans");
    QTest::newRow("window font size") << none << "windowPixels" << QVariant(13);
    QTest::newRow("default background") << none << "background" << QVariant("#ffffff");
    QTest::newRow("numbers by default") << none << "numbers" << QVariant(true);
    QTest::newRow("own pop-up size by default") << none << "fullSizePopup" << QVariant(true);
    QTest::newRow("no copies by default") << none << "copyFiles" << QVariant(false);
    QTest::newRow("no default image") << none << "defaultImage" << QVariant(QString());
    QTest::newRow("upright by default") << none << "keepOrientation" << QVariant(false);
    QTest::newRow("no captions by default") << none << "captions" << QVariant(0);
    // The default and --strict are two values of one setting: without the switch an unreadable
    // picture maps to Placeholder, with it to EndBuild.
    QTest::newRow("a placeholder for a picture that cannot be read")
        << none << "unreadable" << QVariant(int(UnreadablePictures::Placeholder));
    QTest::newRow("--strict ends the build at one") << QStringList { "--strict" } << "unreadable"
                                                    << QVariant(int(UnreadablePictures::EndBuild));
    // Zero stands for "no limit" and cannot be typed: usageError_data() has a row in which
    // --per-sheet 0 is refused.
    QTest::newRow("no limit a sheet by default") << none << "perSheet" << QVariant(0);
    QTest::newRow("captions: name")
        << QStringList { "--captions", "name" } << "captions" << QVariant(1);
    QTest::newRow("captions: name and date")
        << QStringList { "--captions", "name+date" } << "captions" << QVariant(2);
    QTest::newRow("one picture a sheet")
        << QStringList { "--per-sheet", "1" } << "perSheet" << QVariant(1);

    // The limits themselves are accepted. The matching rows in usageError_data() step one past
    // them: 99 and 5001 are refused, 100 and 5000 pass.
    QTest::newRow("width at minimum")
        << QStringList { "--width", "100" } << "width" << QVariant(100);
    QTest::newRow("width at maximum, = form")
        << QStringList { "--width=5000" } << "width" << QVariant(5000);
    // A repeated option overrides the earlier one instead of being refused. Other rows lean on
    // this when they give a second -o after the one in Required.
    QTest::newRow("last value wins")
        << QStringList { "--width", "300", "--width", "400" } << "width" << QVariant(400);
    QTest::newRow("cols at maximum") << QStringList { "--cols", "25" } << "cols" << QVariant(25);
    QTest::newRow("space at minimum") << QStringList { "--space", "1" } << "space" << QVariant(1);
    QTest::newRow("sides at maximum")
        << QStringList { "--sides", "500" } << "sides" << QVariant(500);
    QTest::newRow("quality at minimum")
        << QStringList { "--quality", "10" } << "quality" << QVariant(10);
    // Header text is not trimmed, unlike a label, where " green " is stored as "green".
    QTest::newRow("header of spaces kept")
        << QStringList { "--header", "   " } << "header" << QVariant("   ");
    QTest::newRow("header font") << QStringList { "--header-font", "DejaVu Serif" }
                                 << "headerFamily" << QVariant("DejaVu Serif");
    // On the command line the header size is already in pixels, so 40 stays 40. The size in a
    // settings file is in points and gets converted.
    QTest::newRow("header size") << QStringList { "--header-size", "40" } << "headerPixels"
                                 << QVariant(40);
    // Compared in lower case because QColor::name() returns lower-case digits whatever the case
    // typed.
    QTest::newRow("background colour")
        << QStringList { "--background", "#1A2b3C" } << "background" << QVariant("#1a2b3c");
    // One option sets two members: the picture's path and the flag that makes the sheet use it.
    // This row checks the flag.
    QTest::newRow("background image turns tiling on") << QStringList { "--background-image",
        "tile.png" } << "useBackgroundImage" << QVariant(true);
    QTest::newRow("no numbers") << QStringList { "--no-numbers" } << "numbers" << QVariant(false);
    QTest::newRow("keep orientation")
        << QStringList { "--keep-orientation" } << "keepOrientation" << QVariant(true);
    QTest::newRow("default image")
        << QStringList { "--default-image", "d.png" } << "defaultImage" << QVariant("d.png");
    // Copying has no switch of its own: naming a folder turns it on.
    QTest::newRow("copy-to turns copies on")
        << QStringList { "--copy-to", "/tmp/out" } << "copyFiles" << QVariant(true);
    // The stored folder ends in a separator, so a file name can be appended to it directly. One is
    // added to "/tmp/out", while the next row shows that "out/" does not get a second.
    QTest::newRow("copy-to folder gets its separator")
        << QStringList { "--copy-to", "/tmp/out" } << "destinationFolder" << QVariant("/tmp/out/");
    QTest::newRow("copy-to folder keeps its separator")
        << QStringList { "--copy-to", "out/" } << "destinationFolder" << QVariant("out/");
    // Copying and reducing are separate flags. --copy-to alone leaves resizeCopies off, and
    // --resize turns it on as well as setting the size.
    QTest::newRow("copies keep their size without resize")
        << QStringList { "--copy-to", "out" } << "resizeCopies" << QVariant(false);
    QTest::newRow("resize at maximum")
        << QStringList { "--copy-to", "out", "--resize", "2000" } << "copySize" << QVariant(2000);
    QTest::newRow("resize turns reduction on") << QStringList { "--copy-to", "out", "--resize",
        "100" } << "resizeCopies" << QVariant(true);
    // Width and height share one range, so a single value tests both ends: 100 as the width is the
    // smallest allowed, 2000 as the height the largest.
    QTest::newRow("popup at both limits")
        << QStringList { "--popup", "100x2000" } << "popup" << QVariant("100x2000");
    // Giving a size clears the full-size default. The capital X shows that the separator is
    // matched in either case.
    QTest::newRow("popup turns own size off")
        << QStringList { "--popup", "640X480" } << "fullSizePopup" << QVariant(false);
    QTest::newRow("folder text") << QStringList { "--folder-text", "/photos/2024" } << "folderText"
                                 << QVariant("/photos/2024");
    QTest::newRow("extensions by default")
        << QStringList() << "extensions" << QVariant(".jpg.jpeg");
    QTest::newRow("extensions") << QStringList { "--extensions", "*" } << "extensions"
                                << QVariant("*");
    QTest::newRow("sub-folders") << QStringList { "--subs" } << "subs" << QVariant(true);
    QTest::newRow("map json") << QStringList { "--map-json", "m.json" } << "mapJson"
                              << QVariant("m.json");
    QTest::newRow("quiet, short") << QStringList { "-q" } << "quiet" << QVariant(true);
    // Zero means "not given" here. It cannot be confused with a typed value, since --jobs 0 is
    // refused.
    QTest::newRow("jobs: one per core unless given") << QStringList {} << "jobs" << QVariant(0);
    QTest::newRow("jobs") << QStringList { "--jobs", "3" } << "jobs" << QVariant(3);
    // As with jobs, zero marks an option that was not given; a typed value as low as 15 is
    // refused.
    QTest::newRow("memory: the default unless given") << none << "memory" << QVariant(0);
    QTest::newRow("memory") << QStringList { "--memory", "512" } << "memory" << QVariant(512);
    // The value may follow the short option without a space, and this later -o replaces sheet.jpg
    // from the required part.
    QTest::newRow("output attached to -o")
        << QStringList { "-oother.jpg" } << "output" << QVariant("other.jpg");
    QTest::newRow("pictures in the order given")
        << QStringList { "z.jpg", "b.png" } << "pictures" << QVariant("a.jpg|z.jpg|b.png");
    QTest::newRow("classic page by default") << none << "page" << QVariant(0);
    QTest::newRow("gallery page") << QStringList { "--page", "gallery" } << "page" << QVariant(1);
    // Asks for gallery first so that the final 0 comes from --page=classic and not from the
    // default, which is also 0.
    QTest::newRow("classic page asked for")
        << QStringList { "--page", "gallery", "--page=classic" } << "page" << QVariant(0);
    // The last -o wins, so each row's name is the one checked.
    QTest::newRow("-o .jpeg") << QStringList { "-o", "out/sheet.jpeg" } << "output"
                              << QVariant("out/sheet.jpeg");
    QTest::newRow("-o capitals") << QStringList { "-o", "SHEET.JPG" } << "output"
                                 << QVariant("SHEET.JPG");
    QTest::newRow("-o .png") << QStringList { "-o", "sheet.png" } << "output"
                             << QVariant("sheet.png");
    // The type is read from the end of the file name in either case. The dot in the folder "v1.2"
    // must not count, and the name is stored as typed, not in lower case.
    QTest::newRow("-o .PnG in a dotted folder")
        << QStringList { "-o", "v1.2/Sheet.PnG" } << "output" << QVariant("v1.2/Sheet.PnG");
    // After "--" an argument that begins with a dash is a picture. Without it, "-x.jpg" would be
    // read as options, and -x is an unknown one.
    QTest::newRow("-- ends the options")
        << QStringList { "--", "-x.jpg" } << "pictures" << QVariant("a.jpg|-x.jpg");
    // --caption sets the mode as well as the text, so the mode is Template here although
    // --captions name was also given.
    QTest::newRow("caption template replaces the caption mode")
        << QStringList { "--captions", "name", "--caption", "{stem}\\n{exposure}" } << "captions"
        << QVariant(int(CaptionMode::Template));
    // The C++ "\\n" is a backslash and an n, not a line break. Parsing checks the template but
    // stores it unexpanded, with its escapes and tripled braces intact.
    QTest::newRow("caption template kept as given")
        << QStringList { "--caption", "{{{stem}}}\\n{date:yyyy}" } << "captionTemplate"
        << QVariant("{{{stem}}}\\n{date:yyyy}");
    QTest::newRow("fit by default") << none << "fit" << QVariant(0);
    QTest::newRow("fill") << QStringList { "--fit", "fill" } << "fit" << QVariant(1);
    QTest::newRow("plain numbers by default") << none << "numberStyle" << QVariant(0);
    QTest::newRow("no draft by default") << none << "draft" << QVariant(false);
    QTest::newRow("draft") << QStringList { "--draft" } << "draft" << QVariant(true);
    QTest::newRow("a play mark on clips by default") << none << "videoBadge" << QVariant(true);
    QTest::newRow("no play mark")
        << QStringList { "--no-video-badge" } << "videoBadge" << QVariant(false);
    QTest::newRow("outlined numbers")
        << QStringList { "--numbers-style", "outline" } << "numberStyle" << QVariant(1);
    QTest::newRow("given order by default") << none << "sort" << QVariant(int(SortKey::Given));
    QTest::newRow("sort by date") << QStringList { "--sort", "date" } << "sort"
                                  << QVariant(int(SortKey::Date));
    QTest::newRow("reverse") << QStringList { "--reverse" } << "reverse" << QVariant(true);
    // The -1 comes from field(), which uses it for an empty optional. It is not a rating that the
    // parser stores.
    QTest::newRow("no rating chosen by default") << none << "minimumRating" << QVariant(-1);
    // Rating 0 must stay different from no rating given: the optional then holds 0, and field()
    // returns 0 instead of -1.
    QTest::newRow("rating 0") << QStringList { "--min-rating", "0" } << "minimumRating"
                              << QVariant(0);
    // Labels are trimmed and compared without regard to case, and the first spelling stays. "Red",
    // " green " and "RED" give "Red|green".
    QTest::newRow("labels repeated, the same once") << QStringList { "--label", "Red", "--label",
        " green ", "--label", "RED" } << "labels" << QVariant("Red|green");
    // A space does not split a keyword; a second keyword needs the option again.
    QTest::newRow("keywords with spaces") << QStringList { "--keyword", "Mont Blanc", "--keyword",
        "snow" } << "keywords" << QVariant("Mont Blanc|snow");
}

void TestCliOptions::accepted()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, field);
    QFETCH(QVariant, expected);

    // The required part first, so a row's own "--" or pictures come after it.
    const CliOptions options = parseCliOptions(Required + arguments);
    // The leading :: is needed because QFETCH declares a local QString called field, which hides
    // the helper function of the same name.
    QCOMPARE(::field(options, field), expected);
}

void TestCliOptions::usageError_data()
{
    QTest::addColumn<QStringList>("arguments");
    // A part of the message is enough, so wording can change as long as the option, field or file
    // at fault is still named.
    QTest::addColumn<QString>("named"); // the message must name this

    // Wraps the extra arguments in an otherwise complete command line, so that the message is
    // about them and not about a missing output or picture. The picture comes last, which matters
    // for an option without its value.
    const auto row = [](const char *name, const QStringList &extra, const char *named) {
        QTest::newRow(name) << (QStringList { "-o", "sheet.jpg" } + extra + QStringList { "a.jpg" })
                            << QString::fromLatin1(named);
    };
    row("width below range", { "--width", "99" }, "--width");
    row("width above range", { "--width", "5001" }, "--width");
    row("width not a number", { "--width", "wide" }, "--width");
    row("width with a fraction", { "--width", "1500.5" }, "--width");
    // The value starts with a dash, so it could be taken for an option. The message still has to
    // name --width, not -200.
    row("width negative", { "--width", "-200" }, "--width");
    row("cols zero", { "--cols", "0" }, "--cols");
    row("cols above range", { "--cols", "26" }, "--cols");
    row("space zero", { "--space", "0" }, "--space");
    row("space above range", { "--space", "21" }, "--space");
    row("sides zero", { "--sides", "0" }, "--sides");
    row("sides above range", { "--sides", "501" }, "--sides");
    row("quality below range", { "--quality", "9" }, "--quality");
    row("quality above range", { "--quality", "101" }, "--quality");
    // The parser uses 0 for "not given", so a typed 0 is refused instead of quietly choosing the
    // default.
    row("jobs zero", { "--jobs", "0" }, "--jobs");
    row("jobs above range", { "--jobs", "65" }, "--jobs");
    row("memory below range", { "--memory", "15" }, "--memory");
    row("memory above range", { "--memory", "1048577" }, "--memory");
    // Only a plain number is taken: "2G" is refused as a whole, not read as 2.
    row("memory with a unit", { "--memory", "2G" }, "--memory");
    row("header size below range", { "--header-size", "3" }, "--header-size");
    row("header size above range", { "--header-size", "501" }, "--header-size");
    row("resize below range", { "--copy-to", "out", "--resize", "99" }, "--resize");
    row("resize above range", { "--copy-to", "out", "--resize", "2001" }, "--resize");
    // --resize has a valid value here; it is refused because without --copy-to there are no copies
    // to reduce.
    row("resize without copy-to", { "--resize", "800" }, "--resize");
    row("popup width below range", { "--popup", "99x500" }, "--popup");
    row("popup height above range", { "--popup", "500x2001" }, "--popup");
    row("popup with one side", { "--popup", "800" }, "--popup");
    // 99999999999 does not fit a 32-bit int. It has to end as a usage error like any other side
    // out of range, not wrap round to a number that might pass.
    row("popup with a huge side", { "--popup", "99999999999x500" }, "--popup");
    row("background short", { "--background", "#12345" }, "--background");
    // QColor itself would read eight digits as alpha, red, green and blue, so the parser has to
    // refuse this form on its own account.
    row("background with alpha", { "--background", "#80FFFFFF" }, "--background");
    row("background unknown name", { "--background", "sunset" }, "--background");
    row("empty copy-to", { "--copy-to", "" }, "--copy-to");
    row("unknown long option", { "--colour", "red" }, "--colour");
    row("page style unknown", { "--page", "grid" }, "--page");
    // Style names are matched exactly: "gallery" is accepted, "Gallery" is not. Sheet extensions
    // are laxer, as "SHEET.JPG" passes.
    row("page style in capitals", { "--page", "Gallery" }, "--page");
    // The message lists what is accepted.
    const auto output = [](const char *name, const char *sheet) {
        QTest::newRow(name) << QStringList { "-o", sheet, "a.jpg" }
                            << QStringLiteral(".jpg, .jpeg, .png or .pdf, not \"%1\"").arg(sheet);
    };
    output("-o .gif", "sheet.gif");
    output("-o without extension", "sheet");
    // The counterpart of the accepted "v1.2/Sheet.PnG": here the only dot is in the folder, so the
    // file has no extension at all.
    output("-o with a dot in the folder only", "v1.2/sheet");
    output("-o .jpg inside the name", "sheet.jpg.bak");
    output("-o .tiff", "sheet.tiff");
    row("paper unknown", { "--paper", "b5" }, "--paper");
    row("dpi below range", { "--dpi", "71" }, "--dpi");
    row("dpi above range", { "--dpi", "1201" }, "--dpi");
    // The date is offered only together with the name, as "name+date"; "date" alone is not a mode.
    row("captions unknown", { "--captions", "date" }, "--captions");
    row("captions empty", { "--captions", "" }, "--captions");
    row("captions in capitals", { "--captions", "NAME" }, "--captions");
    row("per sheet zero", { "--per-sheet", "0" }, "--per-sheet");
    // Caption rows look for the faulty piece of the template instead of the option's name, so the
    // user can see which part to correct.
    row("caption with an unknown field", { "--caption", "{stem} {f-number}" }, "{f-number}");
    row("caption with an open brace", { "--caption", "{stem" }, "{ without its }");
    row("caption with a lone closing brace", { "--caption", "stem}" }, "} without its {");
    // Looks for a field that was not typed: finding {exposure} in the message shows that it lists
    // the fields one may use.
    row("caption lists the fields", { "--caption", "{lens" }, "{exposure}");
    row("caption empty", { "--caption", "" }, "--caption");
    // A format after the colon belongs to the date alone: {date:yyyy} is accepted above, {iso:000}
    // is not.
    row("format on a field other than the date", { "--caption", "{iso:000}" }, "{iso:000}");
    row("sort unknown", { "--sort", "rating" }, "--sort takes given, name, date, mtime or size");
    row("fit unknown", { "--fit", "crop" }, "--fit takes fit or fill");
    row("numbers style unknown", { "--numbers-style", "bold" }, "--numbers-style");
    row("rating below range", { "--min-rating", "-1" }, "--min-rating");
    row("rating above range", { "--min-rating", "6" }, "--min-rating");
    // A single space counts as empty because labels are trimmed before the check.
    row("label empty", { "--label", " " }, "--label");
    row("keyword empty", { "--keyword", "" }, "--keyword");
    row("per sheet above range", { "--per-sheet", "1000001" }, "--per-sheet");
    row("unknown short option", { "-x" }, "-x");
    // A settings file asked for by name must exist. Its absence is an error and does not fall back
    // to the defaults.
    row("settings file missing", { "--settings", "/no/such/folder/vistrel.dat" }, "--settings");
    // The byte E9 is not valid UTF-8 on its own, so the message has to show it as the visible text
    // \xE9. In the C++ literal the escape ends at the dot; a hexadecimal digit right after it
    // would be read as part of the same escape.
    QTest::newRow("settings file named in Latin-1") << QStringList { "-o", "sheet.jpg",
        "--settings", fileNameFromBytes("caf\xe9.dat"), "a.jpg" }
                                                    << "--settings names caf\\xE9.dat";
    // Written out because row() would put a.jpg after --width, where it would stand in the place
    // of the missing value.
    QTest::newRow("value missing at the end")
        << QStringList { "-o", "sheet.jpg", "a.jpg", "--width" } << "--width";
    // A command line for a whole tree: the root takes the place of the pictures, and -o has no
    // picture extension. Rows that test an option without --tree use row() instead.
    const auto tree = [](const char *name, const QStringList &extra, const char *named) {
        QTest::newRow(name) << (QStringList { "--tree", "root", "-o", "out" } + extra)
                            << QString::fromLatin1(named);
    };
    // K counts from 1 to N, so with four shards 0/4 and 5/4 both fall outside. The next row checks
    // that the refused value is quoted back.
    tree("shard zero", { "--shard", "0/4" }, "--shard takes K/N");
    tree("shard past the count", { "--shard", "5/4" }, "not \"5/4\"");
    tree("shard without a count", { "--shard", "2" }, "--shard takes K/N");
    tree("shard with spaces", { "--shard", "1 / 4" }, "--shard takes K/N");
    tree("shard and index only", { "--shard", "1/4", "--index-only" }, "exclude each other");
    row("shard without a tree", { "--shard", "1/4" }, "--shard needs --tree");
    // The rows from here on mostly test combinations: the option is well formed, but another one
    // it depends on is absent or one it cannot work with is present. The message names both
    // options, so the user knows which pair to change.
    row("accurate without frames", { "--accurate" }, "--accurate needs --frames");
    row("frames zero", { "--frames", "0" }, "--frames");
    row("frames with copies", { "--frames", "4", "--copy-to", "out" }, "--frames does not go with --copy-to");
    tree("frames of a tree", { "--frames", "4" }, "--frames does not go with --tree");
    row("index only without a tree", { "--index-only" }, "--index-only needs --tree");
    // Needs its own output name, since the refusal depends on the sheet being a PDF and row()
    // always writes a JPEG.
    QTest::newRow("hidpi of a PDF") << QStringList { "-o", "sheet.pdf", "--hidpi", "a.jpg" }
                                    << "--hidpi needs a JPEG or PNG sheet";
    tree("hidpi of a tree", { "--hidpi" }, "--hidpi does not work with --tree");
    QTest::newRow("no output") << QStringList { "a.jpg" } << "-o";
    QTest::newRow("no picture") << QStringList { "-o", "sheet.jpg" } << "PICTURE";
}

void TestCliOptions::usageError()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);

    // Only CliUsageError counts as a proper refusal. Any other exception leaves this function
    // uncaught, and a normal return reaches QFAIL, which records the failure and leaves the test.
    try {
        parseCliOptions(arguments);
        QFAIL("accepted");
    } catch (const CliUsageError &e) {
        // The whole message is passed along as the failure text, so a failing row shows what was
        // said instead of just "false".
        QVERIFY2(e.text().contains(named), qPrintable(e.text()));
        // A usage error is a single line, even when it lists the accepted values or fields.
        QVERIFY2(!e.text().contains(QLatin1Char('\n')), qPrintable(e.text()));
    }
}

void TestCliOptions::folderArguments_data()
{
    QTest::addColumn<QStringList>("arguments"); // "@" stands for the test folder
    QTest::addColumn<QStringList>("pictures");
    QTest::addColumn<QString>("folderText");
    // x.png is never created, yet it is expected in the result: an argument that is not a folder
    // is passed on without a look at the disk.
    QTest::newRow("pictures only keep the footer empty")
        << QStringList { "x.png", "@/a.jpg" } << QStringList { "x.png", "@/a.jpg" } << "";
    // The folder "two" holds only c.png, which the default extensions leave out, so it adds no
    // picture but still names the footer as the first folder given. Within "one" the numbers in
    // the names are compared as numbers, so IMG_2 comes before IMG_10, and .JPG matches .jpg.
    QTest::newRow("first folder names the footer, order kept")
        << QStringList { "x.png", "@/two", "@/one", "@/a.jpg" }
        << QStringList { "x.png", "@/one/IMG_2.JPG", "@/one/IMG_10.jpg", "@/a.jpg" } << "@/two";
    // Without --subs only the folder's own files are taken: a.jpg is found, while the pictures in
    // "one" and "two" are not.
    QTest::newRow("folder text given wins")
        << QStringList { "--folder-text", "Trip", "@" } << QStringList { "@/a.jpg" } << "Trip";
    // An empty text that was given is not the same as no text: the folder's name must not replace
    // it.
    QTest::newRow("empty folder text given wins")
        << QStringList { "--folder-text", "", "@" } << QStringList { "@/a.jpg" } << "";
    // "*" still leaves out notes.txt. The footer keeps the folder as typed, with its slash, while
    // the picture paths must not get a doubled one.
    QTest::newRow("star and sub-folders")
        << QStringList { "--extensions", "*", "--subs", "@/" }
        << QStringList { "@/a.jpg", "@/one/IMG_2.JPG", "@/one/IMG_10.jpg", "@/two/c.png" } << "@/";
    // a.jpg stays although only .png is asked for, because it was named directly; the filter works
    // on what is found inside "two".
    QTest::newRow("extensions apply to folders only")
        << QStringList { "--extensions", ".png", "@/a.jpg", "@/two" }
        << QStringList { "@/a.jpg", "@/two/c.png" } << "@/two";
}

void TestCliOptions::folderArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, pictures);
    QFETCH(QString, folderText);
    QTemporaryDir dir;
    QVERIFY(makeFileTree(
        dir.path(), { "a.jpg", "notes.txt", "one/IMG_10.jpg", "one/IMG_2.JPG", "two/c.png" }));
    // The folder's path is known only at run time, so "@" is replaced in the arguments and in both
    // expectations. Missing one of the three would compare a real path with the placeholder.
    arguments.replaceInStrings("@", dir.path());
    pictures.replaceInStrings("@", dir.path());
    folderText.replace("@", dir.path());

    CliOptions options = parseCliOptions(QStringList { "-o", "sheet.jpg" } + arguments);
    // Changes the options in place: folders give way to the pictures found in them, and the footer
    // text is filled in if none was given. It has to run before the two comparisons.
    expandFolderArguments(options);
    QCOMPARE(options.pictures, pictures);
    QCOMPARE(options.folderText, folderText);
}

// The rows fix an order of precedence: the command line beats the settings file, and the file
// beats the built-in defaults. Bad values in the file are clamped or ignored, where the same
// mistake on the command line is an error.
void TestCliOptions::settingsFile_data()
{
    QTest::addColumn<QString>("settings"); // the file's text
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("expected");

    const QStringList none;
    // Section headers end in a line break so that a row can append its keys directly. The test
    // adds the final break after the last key.
    const QString sheet = QStringLiteral("[Vistrel_Settings]\r\n");
    const QString font = QStringLiteral("[Headerfont]\r\n");
    QTest::newRow("empty file keeps the built-in width") << "" << none << "width" << QVariant(1500);
    QTest::newRow("width") << sheet + "Width=2000" << none << "width" << QVariant(2000);
    // 99999 is brought down to the maximum of 5000, whereas --width 5001 is refused.
    QTest::newRow("width clamped") << sheet + "Width=99999" << none << "width" << QVariant(5000);
    QTest::newRow("command line wins")
        << sheet + "Width=2000" << QStringList { "--width", "300" } << "width" << QVariant(300);
    // Text that is not a number counts as no value at all, which leaves the default of 8 columns.
    QTest::newRow("unreadable cols") << sheet + "Cols=abc" << none << "cols" << QVariant(8);
    // A leading $ marks a hexadecimal number: $5A is 5 * 16 + 10 = 90.
    QTest::newRow("hexadecimal quality")
        << sheet + "Quality=$5A" << none << "quality" << QVariant(90);
    QTest::newRow("spacer and sides")
        << sheet + "Spacer=3\r\nSides=40" << none << "sides" << QVariant(40);
    QTest::newRow("no numbers") << sheet + "Numbers=0" << none << "numbers" << QVariant(false);
    // The number holds red in its lowest byte, the reverse of "#rrggbb": 255 is 0x0000FF and gives
    // #ff0000. The header colour below follows the same order, with 65280 = 0x00FF00 giving green.
    QTest::newRow("colour") << sheet + "BackColor=255" << none << "background"
                            << QVariant("#ff0000");
    QTest::newRow("background picture") << sheet + "BackImage=tile.png\r\nUse_Back=1" << none
                                        << "useBackgroundImage" << QVariant(true);
    QTest::newRow("background picture path") << sheet + "BackImage=tile.png\r\nUse_Back=1" << none
                                             << "backgroundImage" << QVariant("tile.png");
    // The file turns the background picture on. A colour from the command line has to switch it
    // off again, or the picture would still be used in place of the colour asked for.
    QTest::newRow("colour asked for beats the picture")
        << sheet + "BackImage=tile.png\r\nUse_Back=1" << QStringList { "--background", "#000000" }
        << "useBackgroundImage" << QVariant(false);
    QTest::newRow("default image")
        << sheet + "Default=d.png" << none << "defaultImage" << QVariant("d.png");
    QTest::newRow("default image from the command line")
        << sheet + "Default=d.png" << QStringList { "--default-image", "e.png" } << "defaultImage"
        << QVariant("e.png");
    QTest::newRow("header face") << font + "Name=DejaVu Serif" << none << "headerFamily"
                                 << QVariant("DejaVu Serif");
    // Points become pixels at 96 to the inch: 30 * 96 / 72 = 40.
    QTest::newRow("header size in points")
        << font + "Size=30" << none << "headerPixels" << QVariant(40);
    // The value from the command line is in pixels and is not converted, so 50 stays 50.
    QTest::newRow("header size from the command line")
        << font + "Size=30" << QStringList { "--header-size", "50" } << "headerPixels"
        << QVariant(50);
    QTest::newRow("header bold") << font + "Style=3" << none << "headerBold" << QVariant(true);
    QTest::newRow("header italic") << font + "Style=3" << none << "headerItalic" << QVariant(true);
    QTest::newRow("gallery page") << "[Vistrel_More]\r\nPage_Style=1" << none << "page"
                                  << QVariant(1);
    // An unknown style falls back to 0 and is not clamped to the nearest known one, which would
    // give the gallery page.
    QTest::newRow("unknown page style keeps the classic page")
        << "[Vistrel_More]\r\nPage_Style=7" << none << "page" << QVariant(0);
    QTest::newRow("page style from the command line")
        << "[Vistrel_More]\r\nPage_Style=1" << QStringList { "--page", "classic" } << "page"
        << QVariant(0);
    QTest::newRow("header colour")
        << font + "Color=65280" << none << "headerColor" << QVariant("#00ff00");
    const QString more = QStringLiteral("[Vistrel_More]\r\n");
    QTest::newRow("captions") << more + "Captions=2" << none << "captions" << QVariant(2);
    QTest::newRow("paper") << more + "Paper=3" << none << "paper" << QVariant(int(Paper::A3));
    QTest::newRow("paper from the command line")
        << more + "Paper=3" << QStringList { "--paper", "letter" } << "paper"
        << QVariant(int(Paper::Letter));
    QTest::newRow("dpi") << more + "Dpi=150" << none << "dpi" << QVariant(150);
    QTest::newRow("dpi from the command line")
        << more + "Dpi=150" << QStringList { "--dpi", "600" } << "dpi" << QVariant(600);
    QTest::newRow("captions from the command line")
        << more + "Captions=2" << QStringList { "--captions", "name" } << "captions" << QVariant(1);
    // Falls back to no captions, like the unknown page style: 9 is not treated as the highest
    // mode.
    QTest::newRow("captions unknown: none")
        << more + "Captions=9" << none << "captions" << QVariant(0);
    QTest::newRow("per sheet") << more + "Per_Sheet=120" << none << "perSheet" << QVariant(120);
    QTest::newRow("per sheet from the command line")
        << more + "Per_Sheet=120" << QStringList { "--per-sheet", "40" } << "perSheet"
        << QVariant(40);
    // Captions=3 selects the template mode and Caption holds its text. The file contains a
    // backslash and an n, which are kept as they are, just as on the command line.
    QTest::newRow("caption template") << more + "Captions=3\r\nCaption={stem}\\n{exposure}" << none
                                      << "captionTemplate" << QVariant("{stem}\\n{exposure}");
    QTest::newRow("caption template from the command line")
        << more + "Captions=3\r\nCaption={stem}" << QStringList { "--caption", "{iso}" }
        << "captionTemplate" << QVariant("{iso}");
    QTest::newRow("sort and reverse") << more + "Sort=3\r\nReverse=1" << none << "sort"
                                      << QVariant(int(SortKey::ModificationTime));
    QTest::newRow("sort unknown: as listed")
        << more + "Sort=9" << none << "sort" << QVariant(int(SortKey::Given));
    QTest::newRow("sort from the command line")
        << more + "Sort=3" << QStringList { "--sort", "size" } << "sort"
        << QVariant(int(SortKey::Size));
    QTest::newRow("minimum rating")
        << more + "Min_Rating=4" << none << "minimumRating" << QVariant(4);
    // One key holds the whole list, separated by commas. The blank entry between "Red" and
    // "Purple" is dropped, not refused as an empty --label is.
    QTest::newRow("labels, commas and blanks")
        << more + "Labels=Red, ,Purple" << none << "labels" << QVariant("Red|Purple");
    // The lists are not merged: one --label discards the labels of the file.
    QTest::newRow("labels from the command line replace them")
        << more + "Labels=Red" << QStringList { "--label", "Blue" } << "labels" << QVariant("Blue");
    QTest::newRow("keywords") << more + "Keywords=alps,sea" << none << "keywords"
                              << QVariant("alps|sea");
    QTest::newRow("fill and outline")
        << more + "Fit=1\r\nNumber_Style=1" << none << "numberStyle" << QVariant(1);
    QTest::newRow("draft from the file") << more + "Draft=1" << none << "draft" << QVariant(true);
    QTest::newRow("no play mark from the file")
        << more + "VideoBadge=0" << none << "videoBadge" << QVariant(false);
    // The expected text is the one field() builds: landscape 1, 3 columns by 5 rows, margin 15,
    // caption size 9.
    QTest::newRow("paper layout") << more + "Landscape=1\r\nGrid_Columns=3\r\nGrid_Rows=5\r\n"
                                            "Margins=15\r\nCaption_Size=9"
                                  << none << "paperLayout" << QVariant("1 3x5 15 9");
    // Values are overridden one option at a time. --grid 2 sets 2 columns and also resets the
    // file's 5 rows to 0, and --margins 0 replaces 15. Landscape stays at 1 from the file, and the
    // caption size is the default of 7 because neither source gives one.
    QTest::newRow("paper layout from the command line")
        << more + "Landscape=1\r\nGrid_Columns=3\r\nGrid_Rows=5\r\nMargins=15"
        << QStringList { "-o", "p.pdf", "--grid", "2", "--margins", "0" } << "paperLayout"
        << QVariant("1 2x0 0 7");
    // A file without the later section leaves those settings at their defaults, so a file that
    // lacks it can still be read.
    QTest::newRow("no section: no captions, no limit")
        << sheet + "Width=2000" << none << "perSheet" << QVariant(0);
}

void TestCliOptions::settingsFile()
{
    QFETCH(QString, settings);
    QFETCH(QStringList, arguments);
    QFETCH(QString, field);
    QFETCH(QVariant, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vistrel.dat"));
    // Kept as bytes, not text, so that the comparison at the end would also notice a change of
    // encoding or line ends.
    const QByteArray before = utf16(settings + QStringLiteral("\r\n"));
    QVERIFY(writeFileBytes(path, before));

    // The path goes in as the value of --settings, and the row's own arguments follow it, so a row
    // can override what the file says.
    const CliOptions options =
        parseCliOptions(Required + QStringList { QStringLiteral("--settings"), path } + arguments);
    QCOMPARE(::field(options, field), expected);
    QCOMPARE(readFileBytes(path), before); // only read
}

void TestCliOptions::messageLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // Expected texts carry the program's prefix on every line, so a message of several lines
    // remains recognisable in mixed output.
    QTest::newRow("one line") << "Cannot read a.avif: damaged file"
                              << "vistrel-cli: Cannot read a.avif: damaged file";
    QTest::newRow("two lines") << "a\nb"
                               << "vistrel-cli: a\nvistrel-cli: b";
    // The break at the end must not produce a second line holding only the prefix.
    QTest::newRow("a library's line break at the end") << "a\n"
                                                       << "vistrel-cli: a";
    // A line with nothing but a space counts as blank and is dropped, so two lines come out of
    // three.
    QTest::newRow("blank lines between") << "a\n \nb"
                                         << "vistrel-cli: a\nvistrel-cli: b";
    // An empty message still yields a line, so a failure is never reported by silence.
    QTest::newRow("nothing to say") << ""
                                    << "vistrel-cli: unknown error";
}

// Every line on standard error has text after the prefix.
void TestCliOptions::messageLines()
{
    QFETCH(QString, text);
    // QTEST fetches the expected value from the "shown" column itself, which is why only the text
    // is fetched above.
    QTEST(withProgramPrefix(text), "shown");
}

QTEST_MAIN(TestCliOptions)
#include "tst_clioptions.moc"
