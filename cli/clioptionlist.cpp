/*
 * Describes the command line to QCommandLineParser: the names, help texts and value names of the
 * options, and the PICTURE argument. Constructing one ParserSetup on the caller's parser does the
 * whole job, and the order of its calls fixes the order in which --help prints the options. No
 * value is read or checked here; ranges and forbidden combinations are dealt with after parsing,
 * by readers that ask the parser for these same names. Names and limits taken from a
 * NumberParameter are shared with those readers, while those written as plain text have to be kept
 * equal by hand.
 */
#include "cli/clioptionlist.h"

#include <QCommandLineOption>

using namespace SheetParameter;

// The table holds the name without dashes, the form the parser wants in addOption(), isSet() and
// value(). For CliParameter::Jobs this gives "jobs".
QString optionName(const NumberParameter &parameter)
{
    return QString::fromLatin1(parameter.option);
}

// The length alone decides: "q" becomes "-q" and "quiet" becomes "--quiet". Pass the bare name,
// since "--quiet" would get two more dashes.
QString dashedOption(const QString &name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

namespace {

// "100 to 5000 (1500)": the range and the built-in value, as the help shows them.
QString rangeText(const NumberParameter &parameter)
{
    // The entry of CliParameter::Jobs would come out as "1 to 64 (0)". Options whose built-in
    // value is only a sign, like that 0, therefore write out their range themselves.
    return QStringLiteral("%1 to %2 (%3)")
        .arg(parameter.minimum)
        .arg(parameter.maximum)
        .arg(parameter.defaultValue);
}

// The options in the order --help lists them.
struct ParserSetup
{
    // Borrowed, not owned: the object only fills the parser, and nothing of it is needed once the
    // constructor has returned.
    QCommandLineParser &parser;
    explicit ParserSetup(QCommandLineParser &target)
        : parser(target)
    {
        // In this mode the letters after one dash are single-letter options: -qh is -q and -h, and
        // -oSHEET.jpg gives -o the value SHEET.jpg. A long name therefore needs two dashes.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
        parser.setApplicationDescription(
            QStringLiteral("Makes an index sheet: every PICTURE as a numbered thumbnail in a grid, "
                           "saved as one JPEG or PNG file."));
        // Moving one of these calls moves its options in the help and changes nothing in how they
        // are parsed.
        addSheetOptions();
        addCellOptions();
        addListOptions();
    }

private:
    // A value name that is not empty is what makes the option expect a value. The parser gets no
    // default, so value() yields an empty string for an option left out; readers that must tell
    // this from an empty value ask isSet() first.
    void value(const QString &name, const QString &help, const QString &valueName)
    {
        // A new option needs a name of its own: addOption() turns down one that is already taken.
        parser.addOption(QCommandLineOption(QStringList { name }, help, valueName));
    }
    // Without a value name the option is a plain switch. The names in one list are aliases, so
    // isSet() with "quiet" is also true when -q was typed. optionNames() reports the name as
    // typed, which is why readPickOptions lets both "quiet" and "q" through.
    void flag(const QStringList &names, const QString &help)
    {
        parser.addOption(QCommandLineOption(names, help));
    }
    // "Sheet width, 100 to 5000 (1500).": a whole number's help from the table.
    void number(const NumberParameter &parameter, const QString &what,
        const QString &valueName = QStringLiteral("N"))
    {
        // Both texts go in with one call of arg(), so a percent sign followed by a digit in the
        // first is not filled by the second.
        value(optionName(parameter), QStringLiteral("%1, %2.").arg(what, rangeText(parameter)),
            valueName);
    }

    void addSheetOptions()
    {
        // The parser does not enforce "required". parseCliOptions does, after the runs that build
        // no sheet, --verify and --pick without -o, have returned.
        value(QStringLiteral("o"),
            QStringLiteral("The sheet's file (required): JPEG for .jpg or .jpeg, PNG for .png, "
                           "or a PDF laid out for its paper for .pdf (no HTML page); with --tree, "
                           "the folder the sheets go to."),
            QStringLiteral("SHEET.jpg"));
        number(Width, QStringLiteral("Sheet width"));
        number(Columns, QStringLiteral("Columns"));
        number(Spacing, QStringLiteral("Spacing between thumbnails"));
        number(Sides, QStringLiteral("Side borders"));
        value(QStringLiteral("header"), QStringLiteral("Header line above the thumbnails."),
            QStringLiteral("TEXT"));
        // The family in brackets is typed here and has to match DefaultFontFamily in
        // clioptions.cpp, from which the header font starts.
        value(QStringLiteral("header-font"),
            QStringLiteral("Header font family (\"Lucida Sans\")."), QStringLiteral("FAMILY"));
        number(HeaderSize, QStringLiteral("Header font height in pixels"), QStringLiteral("PX"));
        value(QStringLiteral("background"), QStringLiteral("Background colour (#FFFFFF)."),
            QStringLiteral("#RRGGBB"));
        value(QStringLiteral("background-image"),
            QStringLiteral("Picture tiled as the background instead of the colour."),
            QStringLiteral("FILE"));
        number(Quality, QStringLiteral("JPEG quality of the sheet"));
        // This switch and --keep-orientation work one way: they change what the defaults or a
        // --settings file say, and no option changes it back.
        flag({ QStringLiteral("no-numbers") }, QStringLiteral("Do not number the thumbnails."));
        flag({ QStringLiteral("keep-orientation") },
            QStringLiteral("Show every picture as its file stores it, without turning it upright "
                           "by the orientation it carries (EXIF)."));
        // The value is a word, yet the name comes from a table entry, because readSheetOptions
        // looks it up with optionName(Captions).
        value(optionName(Captions),
            QStringLiteral("Caption under every thumbnail: name (the file name) or name+date "
                           "(and the date it was taken)."),
            QStringLiteral("name|name+date"));
        // The doubled backslash makes the help show \n as two characters. The fields listed are
        // plain text, while CaptionTemplate decides what is accepted, so a new field needs a
        // change in both places. --caption replaces --captions because readSheetOptions reads it
        // second.
        value(QStringLiteral("caption"),
            QStringLiteral("Caption from a template: text and fields in braces, a caption line "
                           "for each template line (\\n also breaks a line): {name} {stem} {ext} "
                           "{folder} {number} "
                           "{date} {date:FORMAT} {camera} {lens} {focal} {aperture} {shutter} "
                           "{iso} {exposure} {size} {filesize} {rating} {label} {title} "
                           "{description} {keywords} {artist} {copyright} {fps} {codec} "
                           "{duration} {time}; {{ and }} are "
                           "braces. Replaces --captions."),
            QStringLiteral("TEMPLATE"));
        // The words have to be spelled as in the list readSheetOptions gives to choice(), which
        // compares them exactly. The same holds for fit and fill below.
        value(optionName(NumberStyleChoice),
            QStringLiteral("Numbers plain (white, the default) or outline (white with a dark "
                           "outline, readable on bright pictures)."),
            QStringLiteral("plain|outline"));
        value(optionName(FitChoice),
            QStringLiteral("Thumbnails fit (the whole picture, the default) or fill (the square "
                           "filled, the picture cropped around its centre or the region of "
                           "interest its metadata names)."),
            QStringLiteral("fit|fill"));
        flag({ optionName(DraftChoice) },
            QStringLiteral("Fast draft: take each thumbnail from the picture's own preview (its "
                           "EXIF thumbnail, a HEIF thumbnail, a raw preview, or the desktop's "
                           "thumbnail cache) when one is large enough and in the picture's "
                           "proportions; the pixels differ from a full build's."));
        flag({ optionName(VideoBadgeChoice) },
            QStringLiteral("Leave out the play mark and the length drawn on the thumbnails of "
                           "video clips."));
        // The lower limit shown is one above the table's, and readSheetOptions checks with the
        // same offset. Change both together, or the help promises a range that is not the one
        // accepted.
        value(optionName(PerSheet),
            QStringLiteral("At most N pictures a sheet, %1 to %2; more make a series NAME.jpg, "
                           "NAME-2.jpg, ... (a list too long for one sheet is split anyway).")
                .arg(PerSheet.minimum + 1)
                .arg(PerSheet.maximum),
            QStringLiteral("N"));
    }

    void addCellOptions()
    {
        value(QStringLiteral("default-image"),
            QStringLiteral("Picture shown in place of any that cannot be loaded; without it, "
                           "a grey square with a cross stands in."),
            QStringLiteral("FILE"));
        flag({ QStringLiteral("strict") },
            QStringLiteral("End the run, writing nothing, at the first picture that cannot be "
                           "loaded and that no --default-image stands in for."));
        // With --pick and no -o the same option has another meaning: the picked files themselves
        // are copied, as readPickOptions keeps its folder apart in pickCopyTo.
        value(QStringLiteral("copy-to"),
            QStringLiteral("Also write a JPEG copy of every picture into this existing folder."),
            QStringLiteral("DIR"));
        value(optionName(CopySize),
            QStringLiteral("Reduce the copies to this longest side, %1 to %2 (needs --copy-to).")
                .arg(CopySize.minimum)
                .arg(CopySize.maximum),
            QStringLiteral("N"));
        // One option sets both sides, so it borrows its name from the width's entry; readPopupSize
        // splits the text at the x.
        value(optionName(PopupWidth),
            QStringLiteral("Fixed pop-up size, each side %1 to %2, instead of each picture's "
                           "own size.")
                .arg(PopupWidth.minimum)
                .arg(PopupWidth.maximum),
            QStringLiteral("WxH"));
    }

    // Checking sheets against the disk instead of making one.
    void addVerifyOptions()
    {
        // The parser knows the arguments only as PICTURE; readVerifyOptions is what takes them as
        // sheets when this switch is set.
        flag({ QStringLiteral("verify") },
            QStringLiteral("Check the pictures that each SHEET (the arguments, in place of "
                           "PICTURE; no -o) shows: report each one missing, changed (size, time "
                           "or content) or moved (its content found elsewhere under the root), "
                           "and the pictures under the root that no sheet shows. Exit status 0 "
                           "when everything matches, 1 otherwise."));
        value(QStringLiteral("root"),
            QStringLiteral("With --verify: the folder searched for moved pictures and for "
                           "pictures that no sheet shows (the first sheet's folder)."),
            QStringLiteral("FOLDER"));
        flag({ QStringLiteral("json") },
            QStringLiteral("With --verify: the report as one JSON document."));
    }

    void addListOptions()
    {
        value(QStringLiteral("folder-text"), QStringLiteral("The folder named in the footer."),
            QStringLiteral("TEXT"));
        // Left out, the value depends on the run: readVerifyOptions uses "*" and readFrameOptions
        // the video extensions.
        value(QStringLiteral("extensions"),
            QStringLiteral("Extensions a folder's files must have, as free text "
                           "(\".jpg.jpeg\"); * for every picture format the program reads."),
            QStringLiteral("TEXT"));
        flag({ QStringLiteral("subs") }, QStringLiteral("Also list the sub-folders of folders."));
        value(QStringLiteral("tree"),
            QStringLiteral("A sheet for every folder under ROOT that holds pictures, each with its "
                           "page in -o's folder under the folder's own path, and a top page "
                           "index.html that links them; no PICTURE."),
            QStringLiteral("ROOT"));
        // number() would add "(0)" as the default, but 0 here means that no frame sheet is asked
        // for. The range comes out as "1 to 1000".
        value(optionName(CliParameter::Frames),
            QStringLiteral("A sheet of N frames of each VIDEO (the arguments), evenly spaced "
                           "over it, each captioned with its time, under a header that "
                           "describes the clip; a series for several clips. Folders give "
                           "their clips. %1 to %2.")
                .arg(CliParameter::Frames.minimum)
                .arg(CliParameter::Frames.maximum),
            QStringLiteral("N"));
        flag({ QStringLiteral("accurate") },
            QStringLiteral("With --frames: each frame the one shown at its time, decoded from "
                           "the key frame before it (slower), not that key frame."));
        value(QStringLiteral("pick"),
            QStringLiteral("The pictures of these numbers on SHEET (the one argument; the other "
                           "sheets of its series beside it are read as needed), such as "
                           "\"3,17,42-45\": their paths on standard output, or with --copy-to "
                           "their own files copied there, or with -o a sheet of just them, "
                           "keeping their numbers. A picture changed since the sheet was made "
                           "is told and left out."),
            QStringLiteral("NUMBERS"));
        flag({ QStringLiteral("force") },
            QStringLiteral("With --pick: take pictures changed since the sheet was made too."));
        // The parser takes any text here. readShardOptions wants K from 1 to N, so 2/5 passes
        // while 0/5 and 6/5 are refused.
        value(QStringLiteral("shard"),
            QStringLiteral("With --tree: build only the folders of shard K of N, about as many "
                           "pictures each, and no top page; run every shard, then --index-only."),
            QStringLiteral("K/N"));
        flag({ QStringLiteral("index-only") },
            QStringLiteral("With --tree: write only the top page, from the sheets the folders "
                           "already have."));
        // The keys stand in three places that have to agree: this text, the message in
        // readSelection, and sortKeyFromName, which does the matching.
        value(optionName(SortOrder),
            QStringLiteral("Order of the pictures: given (as listed, the default), name (natural "
                           "order of the names, folder by folder), date (when taken, else the "
                           "file's time), mtime (the file's time) or size."),
            QStringLiteral("KEY"));
        flag({ QStringLiteral("reverse") }, QStringLiteral("Reverse the order."));
        // The limits are typed here, while readSelection takes the upper one from
        // MinimumRating.maximum; a change in the table needs this text changed too.
        value(optionName(MinimumRating),
            QStringLiteral("Leave out pictures rated below N stars, 0 to 5, and rejected ones."),
            QStringLiteral("N"));
        // Repeating works because readSelection asks for values(), which returns each occurrence,
        // where value() would return just the last. --keyword is read the same way.
        value(QStringLiteral("label"),
            QStringLiteral("Keep only pictures with this colour label; repeat for any of "
                           "several."),
            QStringLiteral("COLOUR"));
        value(QStringLiteral("keyword"),
            QStringLiteral("Keep only pictures with this keyword; repeat for any of several."),
            QStringLiteral("WORD"));
        value(QStringLiteral("map-json"),
            QStringLiteral("Write every thumbnail's place and link as a JSON array."),
            QStringLiteral("FILE"));
        flag({ QStringLiteral("no-map") },
            QStringLiteral("Do not write the HTML page (SHEET_index.html) beside the sheet."));
        value(optionName(PageStyleChoice),
            QStringLiteral("The page's style: classic, an image map whose pictures open in "
                           "pop-up windows (the default); or gallery, a page that fits any "
                           "screen and shows the pictures in itself."),
            QStringLiteral("STYLE"));
        flag({ QStringLiteral("hidpi") },
            QStringLiteral("Also write each sheet at twice the size (SHEET@2x.jpg) for "
                           "high-density screens; the gallery page uses it."));
        value(optionName(PdfPaper),
            QStringLiteral("The PDF's paper: a4, a3, a5, letter, legal or tabloid (the locale's "
                           "paper)."),
            QStringLiteral("SIZE"));
        value(optionName(DotsPerInch),
            QStringLiteral("The PDF's resolution: its thumbnails are decoded for it, and with "
                           "--pdf-layout sheet a sheet with more pixels than it prints is "
                           "reduced, %1.")
                .arg(rangeText(DotsPerInch)),
            QStringLiteral("N"));
        value(QStringLiteral("pdf-layout"),
            QStringLiteral("How a PDF is laid out: paper, pages of thumbnails with their numbers, "
                           "captions, header, footer and \"Page N of M\" (the default); or sheet, "
                           "each sheet fitted onto a page."),
            QStringLiteral("LAYOUT"));
        flag({ QStringLiteral("landscape") }, QStringLiteral("The PDF's pages in landscape."));
        value(QStringLiteral("grid"),
            QStringLiteral("Thumbnails per PDF page, as COLUMNSxROWS such as 4x6, or COLUMNS "
                           "alone (the sheet's columns, and as many rows as fit)."),
            QStringLiteral("COLSxROWS"));
        // These limits, like those of --caption-size, come from no table entry, so a change to
        // them has to be repeated in this text.
        value(QStringLiteral("margins"),
            QStringLiteral("The PDF's margins in millimetres, 0 to 50 (10)."),
            QStringLiteral("MM"));
        value(QStringLiteral("caption-size"),
            QStringLiteral("The PDF's captions in points, 4 to 24 (7)."), QStringLiteral("PT"));
        // The place of this option on the command line does not matter: parseCliOptions applies
        // the file before it reads the sheet options, which is how the others win.
        value(QStringLiteral("settings"),
            QStringLiteral("Start from the sheet parameters and the header font kept in this "
                           "settings file of the window; the options given here still win."),
            QStringLiteral("FILE"));
        // Shown as "1 to 64". The table's default of 0 lies outside that range and is left out,
        // the words in brackets standing for it.
        value(optionName(CliParameter::Jobs),
            QStringLiteral("Pictures prepared at once, on as many threads, %1 to %2 (one per "
                           "core).")
                .arg(CliParameter::Jobs.minimum)
                .arg(CliParameter::Jobs.maximum),
            QStringLiteral("N"));
        value(optionName(CliParameter::Memory),
            QStringLiteral("Memory in MB that the pictures being prepared may hold at once, "
                           "%1 to %2 (a quarter of the machine's, at most 2048); a picture "
                           "that would need more waits for the others.")
                .arg(CliParameter::Memory.minimum)
                .arg(CliParameter::Memory.maximum),
            QStringLiteral("MB"));
        value(QStringLiteral("cache"),
            QStringLiteral("Keep finished thumbnails in this folder, so that a later run reads "
                           "only the pictures that changed ($XDG_CACHE_HOME/vistrel)."),
            QStringLiteral("DIR"));
        flag({ QStringLiteral("no-cache") },
            QStringLiteral("Read every picture and keep nothing for later runs."));
        // The 1G is typed here; the size used without the option is DefaultCellCacheBytes, in
        // cacheSize.
        value(QStringLiteral("cache-size"),
            QStringLiteral("Most the cache may hold, in bytes or with K, M or G for KiB, MiB or "
                           "GiB (1G); the thumbnails used least recently go first."),
            QStringLiteral("SIZE"));
        // Called in the middle of the group only to place these options before --quiet in the
        // help.
        addVerifyOptions();
        flag({ QStringLiteral("quiet"), QStringLiteral("q") },
            QStringLiteral("No progress and no summary; errors are still shown."));
        // Help and version are ordinary switches, so parse() merely records them. parseCliOptions
        // passes them on as options.help and options.version and prints nothing itself.
        flag({ QStringLiteral("help"), QStringLiteral("h") }, QStringLiteral("Show this help."));
        flag({ QStringLiteral("version") }, QStringLiteral("Show the version."));
        // This shapes the help alone, as QCommandLineParser does not check how many arguments are
        // given. The readers do: at least one for a sheet or --verify, exactly one for --pick,
        // none for --tree.
        parser.addPositionalArgument(QStringLiteral("PICTURE"),
            QStringLiteral("Picture files and folders, shown in the order given. A folder adds "
                           "its files that pass --extensions, in name order; the first folder "
                           "is named in the footer unless --folder-text is given."),
            QStringLiteral("PICTURE..."));
    }
};

} // namespace

void addCliOptions(QCommandLineParser &parser)
{
    // Only the constructor's effect on the parser is wanted. parseCliOptions and cliHelpText both
    // come through here, so the help lists the same options that parsing knows.
    ParserSetup setup(parser);
}
