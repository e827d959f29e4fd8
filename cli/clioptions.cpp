/*
 * Turns the command line into one CliOptions value, or throws CliUsageError with a message that
 * names the wrong option. The values are laid down in layers: built-in defaults first, then the
 * file of --settings, then the options given, each reader using what is already there as its
 * fallback. Help, --verify and --pick without -o leave early with only their own fields read, and
 * the rest goes through the full set of checks. Folders among the arguments stay unexpanded until
 * expandFolderArguments is called on the parsed options. The help text is made from the same
 * option list that parsing uses.
 */
#include "cli/clioptions.h"

#include "cli/climodeoptions.h"
#include "cli/clipaperoptions.h"
#include "cli/clioptionlist.h"
#include "cli/clioptionvalues.h"
#include "cli/clisettingsfile.h"
#include "collect/folderwalker.h"
#include "collect/localfilenames.h"
#include "engine/captiontemplate.h"
#include "engine/cellcache.h"
#include "output/sheetsave.h"
#include "platform/usererror.h"
#include "settings/profilefile.h"
#include "settings/sheetsettings.h"

#include <QColor>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QRegularExpression>
#include <QScreen>

namespace {

using namespace SheetParameter;

// Used for the header and the window font in defaultCliOptions. The help of --header-font repeats
// the name as text.
const QString DefaultFontFamily = QStringLiteral("Lucida Sans");

// "1G", "500M", "65536": bytes, with an optional binary K, M or G.
qint64 cacheSize(const QCommandLineParser &parser)
{
    const QString name = QStringLiteral("cache-size");
    if (!parser.isSet(name))
        return DefaultCellCacheBytes;
    const QString text = parser.value(name);
    // Blanks around the size are allowed, signs and fractions are not, so "-1" and "1.5G" are
    // refused. The pattern is static because it need be compiled only once.
    static const QRegularExpression size(
        QStringLiteral("^\\s*(\\d{1,13})\\s*([KkMmGg]?)\\s*$"));
    const QRegularExpressionMatch match = size.match(text);
    if (!match.hasMatch())
        throw CliUsageError(
            QStringLiteral("--cache-size takes a size in bytes, with K, M or G for KiB, MiB or "
                           "GiB (500M, 2G), not \"%1\"")
                .arg(text));
    // The unit is optional and may be in either case. "500m" gives a shift of 20 and so 500 *
    // 1048576 = 524288000 bytes; with no unit the shift is 0 and "65536" stays 65536.
    const QString unit = match.captured(2).toUpper();
    const int shift = unit == QLatin1String("K") ? 10
        : unit == QLatin1String("M")             ? 20
        : unit == QLatin1String("G")             ? 30
                                                 : 0;
    // At most 13 digits and a shift of 30 stay far inside 64 bits.
    return match.captured(1).toLongLong() << shift;
}

// The fallback is returned unchecked when the option is missing. Names QColor knows, such as
// "red", pass as well as #RRGGBB. "#80FF0000" is read with an alpha of 128 and refused, and an
// empty value is refused as an invalid colour.
QColor colour(const QCommandLineParser &parser, const QString &name, const QColor &fallback)
{
    if (!parser.isSet(name))
        return fallback;
    const QString text = parser.value(name).trimmed();
    QColor colour(text);
    // QColor also takes #AARRGGBB and such; the sheet has no transparency.
    if (!colour.isValid() || colour.alpha() != 255)
        throw CliUsageError(
            QStringLiteral("%1 takes a colour as #RRGGBB, not \"%2\"").arg(dashedOption(name), text));
    return colour;
}

// The sheet's format follows the name, so a name that promises another format is refused.
void checkOutputName(const QString &output)
{
    // Cutting at the last slash keeps a dot in a folder's name from counting: "out.jpg/sheet" is
    // judged by "sheet" alone. Without a slash lastIndexOf() gives -1, so mid(0) takes the whole
    // name. Lower case lets "SHEET.JPG" through.
    const QString extension = extensionOf(output.mid(output.lastIndexOf(u'/') + 1)).toLower();
    if (extension != QStringLiteral(".jpg") && extension != QStringLiteral(".jpeg")
        && extension != QStringLiteral(".png") && extension != QStringLiteral(".pdf"))
        throw CliUsageError(
            QStringLiteral("-o takes a name ending in .jpg, .jpeg, .png or .pdf, not \"%1\"")
                .arg(output));
}

// The words are compared exactly, so "Gallery" is refused. The fallback carries the style that the
// defaults or --settings left in the options.
PageStyle pageStyle(const QCommandLineParser &parser, PageStyle fallback)
{
    if (!parser.isSet(optionName(PageStyleChoice)))
        return fallback;
    const QString text = parser.value(optionName(PageStyleChoice));
    if (text == QStringLiteral("classic"))
        return PageStyle::Classic;
    if (text == QStringLiteral("gallery"))
        return PageStyle::Gallery;
    throw CliUsageError(QStringLiteral("--page takes classic or gallery, not \"%1\"").arg(text));
}

// The index of the option's word among names, or fallback when it is not given.
int choice(const QCommandLineParser &parser, const NumberParameter &parameter,
    const QStringList &names, int fallback)
{
    // Callers cast the index to an enum, so the order of names has to follow the enumerators'
    // values. With fit and fill, "fill" gives 1.
    const QString name = optionName(parameter);
    if (!parser.isSet(name))
        return fallback;
    const QString text = parser.value(name);
    const qsizetype index = names.indexOf(text);
    if (index < 0) {
        // The last word is split off so that the message reads "fit or fill", or "a, b or c" for a
        // longer list. names must hold at least one word.
        QStringList words = names;
        const QString last = words.takeLast();
        // One arg() call with four texts fills the places at once, so a typed value that contains
        // "%1" is shown as it is.
        throw CliUsageError(QStringLiteral("%1 takes %2 or %3, not \"%4\"")
                                .arg(dashedOption(name), words.join(QStringLiteral(", ")), last, text));
    }
    return int(index);
}

// Which pictures, in which order; given options replace what --settings gave.
void readSelection(const QCommandLineParser &parser, PictureSelection &selection)
{
    if (parser.isSet(optionName(SortOrder))) {
        const QString text = parser.value(optionName(SortOrder));
        const std::optional<SortKey> key = sortKeyFromName(text);
        if (!key)
            throw CliUsageError(
                QStringLiteral("--sort takes given, name, date, mtime or size, not \"%1\"")
                    .arg(text));
        selection.sort = *key;
    }
    // Can only turn the reversal on; an order already reversed by --settings stays so without the
    // option.
    if (parser.isSet(QStringLiteral("reverse")))
        selection.reverse = true;
    // An entry made on the spot takes the name and the upper limit from MinimumRating but starts
    // at 0, the lowest rating the help offers.
    if (parser.isSet(optionName(MinimumRating)))
        selection.minimumRating = wholeNumber(
            parser, { nullptr, nullptr, MinimumRating.option, 0, MinimumRating.maximum, 0 }, 0);
    // Reads a repeatable option into a list. Values are trimmed, blank ones refused, and repeats
    // that differ only in case dropped with the first spelling kept: --label Red --label red
    // leaves just "Red".
    const auto words = [&](const QString &name, QStringList &into) {
        if (!parser.isSet(name))
            return;
        // Clearing comes after the isSet() test, so the words given replace the list from
        // --settings, and that list survives when the option is missing.
        into.clear();
        for (const QString &value : parser.values(name)) {
            if (value.trimmed().isEmpty())
                throw CliUsageError(QStringLiteral("%1 needs a value").arg(dashedOption(name)));
            if (!into.contains(value.trimmed(), Qt::CaseInsensitive))
                into.append(value.trimmed());
        }
    };
    words(QStringLiteral("label"), selection.labels);
    words(QStringLiteral("keyword"), selection.keywords);
}

// Most fields are passed in as their own fallback, so an option left out keeps the value already
// there. This is why the defaults and the settings file must have been applied before the call.
void readSheetOptions(const QCommandLineParser &parser, SheetOptions &sheet)
{
    sheet.width = wholeNumber(parser, Width, sheet.width);
    sheet.columns = wholeNumber(parser, Columns, sheet.columns);
    sheet.spacing = wholeNumber(parser, Spacing, sheet.spacing);
    sheet.sides = wholeNumber(parser, Sides, sheet.sides);
    sheet.header = parser.value(QStringLiteral("header"));
    if (parser.isSet(QStringLiteral("header-font")))
        sheet.headerFont.setFamily(nonEmpty(parser, QStringLiteral("header-font")));
    // Reads the size back in pixels, which works only for a font sized in pixels:
    // QFont::pixelSize() returns -1 for one sized in points. defaultCliOptions sets it in pixels
    // for this.
    sheet.headerFont.setPixelSize(wholeNumber(parser, HeaderSize, sheet.headerFont.pixelSize()));
    if (parser.isSet(QStringLiteral("background"))) {
        sheet.backgroundColor = colour(parser, QStringLiteral("background"), sheet.backgroundColor);
        sheet.useBackgroundImage = false; // a colour asked for here beats a picture from --settings
    }
    // Tested after --background, so when both are given the picture wins and the colour is still
    // stored.
    if (parser.isSet(QStringLiteral("background-image"))) {
        sheet.backgroundImage = nonEmpty(parser, QStringLiteral("background-image"));
        sheet.useBackgroundImage = true;
    }
    if (parser.isSet(QStringLiteral("keep-orientation")))
        sheet.orientation = Orientation::AsStored;
    if (parser.isSet(optionName(Captions))) {
        const QString text = parser.value(optionName(Captions));
        if (text == QLatin1String("name"))
            sheet.captions = CaptionMode::Name;
        else if (text == QLatin1String("name+date"))
            sheet.captions = CaptionMode::NameAndDate;
        else
            throw CliUsageError(
                QStringLiteral("--captions takes name or name+date, not \"%1\"").arg(text));
    }
    // Comes after --captions so that the template sets the mode last. A wrong word for --captions
    // is still refused when both are given.
    if (parser.isSet(QStringLiteral("caption"))) {
        sheet.captionTemplate = parser.value(QStringLiteral("caption"));
        sheet.captions = CaptionMode::Template;
        try {
            // The temporary object is built only to have the template parsed and is dropped at
            // once; the sheet keeps the text. This reports a bad template before a picture is
            // read, as a usage error like the others.
            CaptionTemplate { sheet.captionTemplate };
        } catch (const CaptionTemplateError &error) {
            throw CliUsageError(QStringLiteral("--caption: %1").arg(error.text()));
        }
        if (sheet.captionTemplate.trimmed().isEmpty())
            throw CliUsageError(QStringLiteral("--caption needs a value"));
    }
    // The words stand in the order of the enum's values, as choice() returns an index. The current
    // value goes in as a number for the fallback.
    sheet.fit = ThumbnailFit(choice(
        parser, FitChoice, { QStringLiteral("fit"), QStringLiteral("fill") }, int(sheet.fit)));
    sheet.numberStyle = NumberStyle(choice(parser, NumberStyleChoice,
        { QStringLiteral("plain"), QStringLiteral("outline") }, int(sheet.numberStyle)));
    if (parser.isSet(optionName(DraftChoice)))
        sheet.draft = true;
    if (parser.isSet(optionName(VideoBadgeChoice)))
        sheet.videoBadge = false;
    // 0, the settings file's "no limit", is no limit one would type.
    sheet.perSheet = wholeNumber(parser,
        { nullptr, nullptr, PerSheet.option, PerSheet.minimum + 1, PerSheet.maximum, 0 },
        sheet.perSheet);
}

// A fixed pop-up size in place of each picture's own.
void readPopupSize(const QCommandLineParser &parser, CellOptions &cell)
{
    if (!parser.isSet(optionName(PopupWidth)))
        return;
    const QString text = parser.value(optionName(PopupWidth));
    // Nine digits at most keep toInt() within an int, as 999999999 is below 2147483647. "800x600"
    // and "800X600" match; "800" and "800 x 600" do not.
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d{1,9})[xX](\\d{1,9})\\s*$"));
    const auto match = pattern.match(text);
    // Text that does not match leaves 0 in both sides, so it falls to the range test below and
    // gets the same message as a size out of range.
    const int w = match.hasMatch() ? match.captured(1).toInt() : 0;
    const int h = match.hasMatch() ? match.captured(2).toInt() : 0;
    if (PopupWidth.clamped(w) != w || PopupHeight.clamped(h) != h)
        throw CliUsageError(
            QStringLiteral("--popup takes WIDTHxHEIGHT, each from %1 to %2, not \"%3\"")
                .arg(PopupWidth.minimum)
                .arg(PopupWidth.maximum)
                .arg(text));
    // Set only after the test, so a refused size changes nothing in cell.
    cell.fullSizePopup = false;
    cell.popupWidth = w;
    cell.popupHeight = h;
}

void readCellOptions(const QCommandLineParser &parser, CellOptions &cell)
{
    if (parser.isSet(QStringLiteral("no-numbers")))
        cell.numbers = false;
    cell.destinationFolder = nonEmpty(parser, QStringLiteral("copy-to"));
    // The folder alone decides whether copies are made: without --copy-to it is empty and copying
    // is off. A folder given as "copies" is stored as "copies/", one given as "copies/" stays as
    // it is.
    cell.copyFiles = !cell.destinationFolder.isEmpty();
    // The folder picker supplies a trailing separator and copies are named folder + file name.
    if (cell.copyFiles && !cell.destinationFolder.endsWith(QLatin1Char('/')))
        cell.destinationFolder += QLatin1Char('/');
    // Needs copyFiles, so it has to stay below the lines that set it.
    if (parser.isSet(optionName(CopySize))) {
        if (!cell.copyFiles)
            throw CliUsageError(QStringLiteral("--resize needs --copy-to"));
        cell.resizeCopies = true;
        cell.copySize = wholeNumber(parser, CopySize, 0);
    }
    readPopupSize(parser, cell);
}

} // namespace

// The lowest layer of the options. Default-made SheetSettings go through applyCliSettings, and the
// fonts are set after that call so that its result does not decide them.
CliOptions defaultCliOptions()
{
    CliOptions options;
    applyCliSettings(SheetSettings(), QPalette(), options);
    SheetOptions &sheet = options.sheet;
    sheet.headerFont.setFamily(DefaultFontFamily);
    sheet.headerFont.setPixelSize(HeaderSize.defaultValue);
    // No reader in this file changes the window font, so it keeps this family and size unless
    // --settings or a frame sheet alters the sheet options.
    sheet.windowFont.setFamily(DefaultFontFamily);
    sheet.windowFont.setPixelSize(WindowFontPixels);
    return options;
}

// The order of the steps matters: later ones read fields that earlier ones filled, and each early
// return leaves out the checks of runs it does not belong to.
CliOptions parseCliOptions(const QStringList &arguments)
{
    QCommandLineParser parser;
    addCliOptions(parser);
    // QCommandLineParser skips the first entry as the program name.
    if (!parser.parse(QStringList { QStringLiteral("vistrel-cli") } + arguments)) {
        // Unknown names are reported first and with their dashes. The parser's own text serves for
        // the rest, such as a missing value.
        if (!parser.unknownOptionNames().isEmpty())
            throw CliUsageError(QStringLiteral("unknown option %1")
                                    .arg(dashedOption(parser.unknownOptionNames().first())));
        throw CliUsageError(parser.errorText());
    }

    CliOptions options = defaultCliOptions();
    // Looked at after parsing, so --help beside an unknown option is still an error, but before
    // the other checks, so --help alone does not ask for -o.
    options.help = parser.isSet(QStringLiteral("help"));
    options.version = parser.isSet(QStringLiteral("version"));
    if (options.help || options.version)
        return options;
    readVerifyOptions(parser, options);
    if (options.verify)
        return options;
    readPickOptions(parser, options);
    // With -o a pick builds a sheet and goes on through the whole of the reading below; without it
    // the pictures are only listed or copied.
    if (!options.pick.isEmpty() && !parser.isSet(QStringLiteral("o")))
        return options;

    // Must precede the readers below, which take the current values as their fallbacks. Applied
    // later, the file would overwrite the options given.
    if (parser.isSet(QStringLiteral("settings")))
        applySettingsFile(options, nonEmpty(parser, QStringLiteral("settings")));

    readSheetOptions(parser, options.sheet);
    readCellOptions(parser, options.cell);

    options.output = nonEmpty(parser, QStringLiteral("o"));
    options.tree = nonEmpty(parser, QStringLiteral("tree"));
    // Both values are read before this test, so the message can say which form of -o is needed, a
    // sheet's name or a folder.
    if (options.output.isEmpty())
        throw CliUsageError(options.tree.isEmpty() ? QStringLiteral("-o SHEET.jpg is required")
                                                   : QStringLiteral("--tree needs -o OUTDIR"));
    // With --tree -o names a folder, which needs no picture extension.
    if (options.tree.isEmpty())
        checkOutputName(options.output);
    options.quality = wholeNumber(parser, Quality, options.quality);
    if (parser.isSet(QStringLiteral("default-image")))
        options.defaultImage = nonEmpty(parser, QStringLiteral("default-image"));
    options.folderText = parser.value(QStringLiteral("folder-text"));
    // Kept apart from the text because --folder-text "" asks for an empty footer, which
    // expandFolderArguments must not fill with a folder's name.
    options.folderTextSet = parser.isSet(QStringLiteral("folder-text"));
    if (parser.isSet(QStringLiteral("extensions")))
        options.extensions = parser.value(QStringLiteral("extensions"));
    options.includeSubFolders = parser.isSet(QStringLiteral("subs"));
    readSelection(parser, options.selection);
    options.mapJson = nonEmpty(parser, QStringLiteral("map-json"));
    options.noMap = parser.isSet(QStringLiteral("no-map"));
    options.pageStyle = pageStyle(parser, options.pageStyle);
    if (parser.isSet(optionName(PdfPaper))) {
        const QString text = parser.value(optionName(PdfPaper));
        const std::optional<Paper> paper = paperFromName(text);
        if (!paper)
            throw CliUsageError(
                QStringLiteral("--paper takes a4, a3, a5, letter, legal or tabloid, not \"%1\"")
                    .arg(text));
        options.paper = *paper;
    }
    options.dotsPerInch = wholeNumber(parser, DotsPerInch, options.dotsPerInch);
    readPaperOptions(parser, options);
    // A PDF holds the sheets; a page beside it would show a picture that is not there.
    if (options.tree.isEmpty() && isPdfSheetPath(options.output))
        options.noMap = true;
    options.hidpi = parser.isSet(QStringLiteral("hidpi"));
    // Relies on tree and output having been read above.
    if (options.hidpi && !options.tree.isEmpty())
        throw CliUsageError(QStringLiteral("--hidpi does not work with --tree"));
    if (options.hidpi && isPdfSheetPath(options.output))
        throw CliUsageError(QStringLiteral("--hidpi needs a JPEG or PNG sheet, not a PDF"));
    options.quiet = parser.isSet(QStringLiteral("quiet"));
    options.strict = parser.isSet(QStringLiteral("strict"));
    // A sheet of thousands of pictures is not lost to one damaged file unless asked.
    options.sheet.unreadable =
        options.strict ? UnreadablePictures::EndBuild : UnreadablePictures::Placeholder;
    options.jobs = wholeNumber(parser, CliParameter::Jobs, 0);
    options.memory = wholeNumber(parser, CliParameter::Memory, 0);
    if (parser.isSet(QStringLiteral("no-cache")) && parser.isSet(QStringLiteral("cache")))
        throw CliUsageError(QStringLiteral("--cache and --no-cache exclude each other"));
    if (!parser.isSet(QStringLiteral("no-cache")))
        options.cacheFolder = parser.isSet(QStringLiteral("cache"))
            ? nonEmpty(parser, QStringLiteral("cache"))
            : defaultCellCacheFolder();
    // Read even with --no-cache, so a malformed size is reported in that case too.
    options.cacheBytes = cacheSize(parser);
    options.pictures = parser.positionalArguments();
    // Has to follow the reading of tree, cell, selection, extensions and sheet: it refuses some of
    // them beside --frames and replaces the last two with those of a frame sheet.
    readFrameOptions(parser, options);
    if (!options.tree.isEmpty()) {
        // The tree is the list, and every folder's sheet is a JPEG named after it.
        const QString refused = !options.pictures.isEmpty() ? QStringLiteral("PICTURE")
            : !options.mapJson.isEmpty()                      ? QStringLiteral("--map-json")
            : options.includeSubFolders                       ? QStringLiteral("--subs")
                                                              : QString();
        if (!refused.isEmpty())
            throw CliUsageError(QStringLiteral("--tree takes no %1").arg(refused));
        readShardOptions(parser, options);
        return options;
    }
    // Only the --tree branch above reads these two, so here they would go unnoticed; they are
    // refused instead.
    for (const QString &name : { QStringLiteral("shard"), QStringLiteral("index-only") })
        if (parser.isSet(name))
            throw CliUsageError(QStringLiteral("%1 needs --tree").arg(dashedOption(name)));
    if (options.pictures.isEmpty())
        throw CliUsageError(QStringLiteral("no PICTURE given"));
    return options;
}

// Replaces the arguments by the files they stand for. Call it after parsing, since it uses the
// final extensions and includeSubFolders. The result is returned whole, as options keeps only the
// files and the footer text.
PictureArguments expandFolderArguments(
    CliOptions &options, std::shared_ptr<const std::atomic_bool> stop)
{
    const PictureArguments expanded = expandPictureArguments(
        options.pictures, options.extensions, options.includeSubFolders, std::move(stop));
    options.pictures = expanded.files;
    // The first folder is named in the footer only when --folder-text was not given. With files
    // alone firstFolder is empty and the text stays as it was.
    if (!options.folderTextSet && !expanded.firstFolder.isEmpty())
        options.folderText = expanded.firstFolder;
    return expanded;
}

QString cliHelpText()
{
    QCommandLineParser parser;
    addCliOptions(parser);
    QString text = parser.helpText();
    // The parser names the program as it was invoked, path and all.
    const qsizetype firstLineEnd = text.indexOf(QLatin1Char('\n'));
    // Replaces the text up to the first line break and leaves the break, so the description
    // follows on its own line. These usage lines are typed by hand and have to be kept in step
    // with the options.
    text.replace(0, firstLineEnd,
        QStringLiteral("Usage: vistrel-cli [options] -o SHEET.jpg PICTURE...\n"
                       "       vistrel-cli [options] --tree ROOT -o OUTDIR [--shard K/N | --index-only]\n"
                       "       vistrel-cli --verify SHEET... [--root FOLDER] [--json]\n"
                       "       vistrel-cli --pick NUMBERS SHEET [--copy-to DIR | -o PICKS.jpg] [--force]"));
    return text;
}
