#include "cli/clioptions.h"

#include "cli/clisettingsfile.h"
#include "collect/folderwalker.h"
#include "collect/localfilenames.h"
#include "engine/captiontemplate.h"
#include "output/sheetsave.h"
#include "picture/pictureformats.h"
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

// Threads that prepare pictures; the default, one per core, is given as 0.
constexpr NumberParameter Jobs { nullptr, nullptr, "jobs", 1, 64, 0 };
// Megabytes the decodes in flight may hold; the default, defaultMemoryBudget(), is given as 0.
constexpr NumberParameter Memory { nullptr, nullptr, "memory", 16, 1048576, 0 };

using namespace SheetParameter;

// The option's name as the table gives it.
QString option(const NumberParameter &parameter)
{
    return QString::fromLatin1(parameter.option);
}

const QString DefaultFontFamily = QStringLiteral("Lucida Sans");

// "100 to 5000 (1500)": the range and the built-in value, as the help shows them.
QString rangeText(const NumberParameter &parameter)
{
    return QStringLiteral("%1 to %2 (%3)")
        .arg(parameter.minimum)
        .arg(parameter.maximum)
        .arg(parameter.defaultValue);
}

QString dashed(const QString &name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// The options in the order --help lists them.
struct ParserSetup
{
    QCommandLineParser parser;
    ParserSetup()
    {
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
        parser.setApplicationDescription(
            QStringLiteral("Makes an index sheet: every PICTURE as a numbered thumbnail in a grid, "
                           "saved as one JPEG or PNG file."));
        addSheetOptions();
        addCellOptions();
        addListOptions();
    }

private:
    void value(const QString &name, const QString &help, const QString &valueName)
    {
        parser.addOption(QCommandLineOption(QStringList { name }, help, valueName));
    }
    void flag(const QStringList &names, const QString &help)
    {
        parser.addOption(QCommandLineOption(names, help));
    }
    // "Sheet width, 100 to 5000 (1500).": a whole number's help from the table.
    void number(const NumberParameter &parameter, const QString &what,
        const QString &valueName = QStringLiteral("N"))
    {
        value(option(parameter), QStringLiteral("%1, %2.").arg(what, rangeText(parameter)),
            valueName);
    }

    void addSheetOptions()
    {
        value(QStringLiteral("o"),
            QStringLiteral("The sheet's file (required): JPEG for .jpg or .jpeg, PNG for .png, "
                           "or a PDF of every sheet, a page each, for .pdf (no HTML page)."),
            QStringLiteral("SHEET.jpg"));
        number(Width, QStringLiteral("Sheet width"));
        number(Columns, QStringLiteral("Columns"));
        number(Spacing, QStringLiteral("Spacing between thumbnails"));
        number(Sides, QStringLiteral("Side borders"));
        value(QStringLiteral("header"), QStringLiteral("Header line above the thumbnails."),
            QStringLiteral("TEXT"));
        value(QStringLiteral("header-font"),
            QStringLiteral("Header font family (\"Lucida Sans\")."), QStringLiteral("FAMILY"));
        number(HeaderSize, QStringLiteral("Header font height in pixels"), QStringLiteral("PX"));
        value(QStringLiteral("background"), QStringLiteral("Background colour (#FFFFFF)."),
            QStringLiteral("#RRGGBB"));
        value(QStringLiteral("background-image"),
            QStringLiteral("Picture tiled as the background instead of the colour."),
            QStringLiteral("FILE"));
        number(Quality, QStringLiteral("JPEG quality of the sheet"));
        flag({ QStringLiteral("no-numbers") }, QStringLiteral("Do not number the thumbnails."));
        flag({ QStringLiteral("keep-orientation") },
            QStringLiteral("Show every picture as its file stores it, without turning it upright "
                           "by the orientation it carries (EXIF)."));
        value(option(Captions),
            QStringLiteral("Caption under every thumbnail: name (the file name) or name+date "
                           "(and the date it was taken)."),
            QStringLiteral("name|name+date"));
        value(QStringLiteral("caption"),
            QStringLiteral("Caption from a template: text and fields in braces, a caption line "
                           "for each template line (\\n also breaks a line): {name} {stem} {ext} "
                           "{folder} {number} "
                           "{date} {date:FORMAT} {camera} {lens} {focal} {aperture} {shutter} "
                           "{iso} {exposure} {size} {filesize} {rating} {label} {title} "
                           "{description} {keywords} {artist} {copyright}; {{ and }} are "
                           "braces. Replaces --captions."),
            QStringLiteral("TEMPLATE"));
        value(option(NumberStyleChoice),
            QStringLiteral("Numbers plain (white, the default) or outline (white with a dark "
                           "outline, readable on bright pictures)."),
            QStringLiteral("plain|outline"));
        value(option(FitChoice),
            QStringLiteral("Thumbnails fit (the whole picture, the default) or fill (the square "
                           "filled, the picture cropped around its centre or the region of "
                           "interest its metadata names)."),
            QStringLiteral("fit|fill"));
        value(option(PerSheet),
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
        value(QStringLiteral("copy-to"),
            QStringLiteral("Also write a JPEG copy of every picture into this existing folder."),
            QStringLiteral("DIR"));
        value(option(CopySize),
            QStringLiteral("Reduce the copies to this longest side, %1 to %2 (needs --copy-to).")
                .arg(CopySize.minimum)
                .arg(CopySize.maximum),
            QStringLiteral("N"));
        value(option(PopupWidth),
            QStringLiteral("Fixed pop-up size, each side %1 to %2, instead of each picture's "
                           "own size.")
                .arg(PopupWidth.minimum)
                .arg(PopupWidth.maximum),
            QStringLiteral("WxH"));
    }

    void addListOptions()
    {
        value(QStringLiteral("folder-text"), QStringLiteral("The folder named in the footer."),
            QStringLiteral("TEXT"));
        value(QStringLiteral("extensions"),
            QStringLiteral("Extensions a folder's files must have, as free text "
                           "(\".jpg.jpeg\"); * for every picture format the program reads."),
            QStringLiteral("TEXT"));
        flag({ QStringLiteral("subs") }, QStringLiteral("Also list the sub-folders of folders."));
        value(option(SortOrder),
            QStringLiteral("Order of the pictures: given (as listed, the default), name (natural "
                           "order of the names, folder by folder), date (when taken, else the "
                           "file's time), mtime (the file's time) or size."),
            QStringLiteral("KEY"));
        flag({ QStringLiteral("reverse") }, QStringLiteral("Reverse the order."));
        value(option(MinimumRating),
            QStringLiteral("Leave out pictures rated below N stars, 0 to 5, and rejected ones."),
            QStringLiteral("N"));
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
        value(option(PageStyleChoice),
            QStringLiteral("The page's style: classic, an image map whose pictures open in "
                           "pop-up windows (the default); or gallery, a page that fits any "
                           "screen and shows the pictures in itself."),
            QStringLiteral("STYLE"));
        value(option(PdfPaper),
            QStringLiteral("The PDF's paper: a4, letter or a3 (the locale's paper)."),
            QStringLiteral("SIZE"));
        value(option(DotsPerInch),
            QStringLiteral("The PDF's resolution: a sheet with more pixels than it prints is "
                           "reduced, %1.")
                .arg(rangeText(DotsPerInch)),
            QStringLiteral("N"));
        value(QStringLiteral("settings"),
            QStringLiteral("Start from the sheet parameters and the header font kept in this "
                           "settings file of the window; the options given here still win."),
            QStringLiteral("FILE"));
        value(option(Jobs),
            QStringLiteral("Pictures prepared at once, on as many threads, %1 to %2 (one per "
                           "core).")
                .arg(Jobs.minimum)
                .arg(Jobs.maximum),
            QStringLiteral("N"));
        value(option(Memory),
            QStringLiteral("Memory in MB that the pictures being prepared may hold at once, "
                           "%1 to %2 (a quarter of the machine's, at most 2048); a picture "
                           "that would need more waits for the others.")
                .arg(Memory.minimum)
                .arg(Memory.maximum),
            QStringLiteral("MB"));
        flag({ QStringLiteral("quiet"), QStringLiteral("q") },
            QStringLiteral("No progress and no summary; errors are still shown."));
        flag({ QStringLiteral("help"), QStringLiteral("h") }, QStringLiteral("Show this help."));
        flag({ QStringLiteral("version") }, QStringLiteral("Show the version."));
        parser.addPositionalArgument(QStringLiteral("PICTURE"),
            QStringLiteral("Picture files and folders, shown in the order given. A folder adds "
                           "its files that pass --extensions, in name order; the first folder "
                           "is named in the footer unless --folder-text is given."),
            QStringLiteral("PICTURE..."));
    }
};

// The value of range's option, or fallback when it is not given.
int wholeNumber(const QCommandLineParser &parser, const NumberParameter &range, int fallback)
{
    const QString name = option(range);
    if (!parser.isSet(name))
        return fallback;
    const QString text = parser.value(name);
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < range.minimum || value > range.maximum)
        throw CliUsageError(QStringLiteral("%1 takes a whole number from %2 to %3, not \"%4\"")
                                .arg(dashed(name))
                                .arg(range.minimum)
                                .arg(range.maximum)
                                .arg(text));
    return value;
}

QString nonEmpty(const QCommandLineParser &parser, const QString &name)
{
    const QString text = parser.value(name);
    if (parser.isSet(name) && text.isEmpty())
        throw CliUsageError(QStringLiteral("%1 needs a value").arg(dashed(name)));
    return text;
}

QColor colour(const QCommandLineParser &parser, const QString &name, const QColor &fallback)
{
    if (!parser.isSet(name))
        return fallback;
    const QString text = parser.value(name).trimmed();
    QColor colour(text);
    // QColor also takes #AARRGGBB and such; the sheet has no transparency.
    if (!colour.isValid() || colour.alpha() != 255)
        throw CliUsageError(
            QStringLiteral("%1 takes a colour as #RRGGBB, not \"%2\"").arg(dashed(name), text));
    return colour;
}

// The sheet's format follows the name, so a name that promises another format is refused.
void checkOutputName(const QString &output)
{
    const QString extension = extensionOf(output.mid(output.lastIndexOf(u'/') + 1)).toLower();
    if (extension != QStringLiteral(".jpg") && extension != QStringLiteral(".jpeg")
        && extension != QStringLiteral(".png") && extension != QStringLiteral(".pdf"))
        throw CliUsageError(
            QStringLiteral("-o takes a name ending in .jpg, .jpeg, .png or .pdf, not \"%1\"")
                .arg(output));
}

PageStyle pageStyle(const QCommandLineParser &parser, PageStyle fallback)
{
    if (!parser.isSet(option(PageStyleChoice)))
        return fallback;
    const QString text = parser.value(option(PageStyleChoice));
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
    const QString name = option(parameter);
    if (!parser.isSet(name))
        return fallback;
    const QString text = parser.value(name);
    const qsizetype index = names.indexOf(text);
    if (index < 0) {
        QStringList words = names;
        const QString last = words.takeLast();
        throw CliUsageError(QStringLiteral("%1 takes %2 or %3, not \"%4\"")
                                .arg(dashed(name), words.join(QStringLiteral(", ")), last, text));
    }
    return int(index);
}

// Which pictures, in which order; given options replace what --settings gave.
void readSelection(const QCommandLineParser &parser, PictureSelection &selection)
{
    if (parser.isSet(option(SortOrder))) {
        const QString text = parser.value(option(SortOrder));
        const std::optional<SortKey> key = sortKeyFromName(text);
        if (!key)
            throw CliUsageError(
                QStringLiteral("--sort takes given, name, date, mtime or size, not \"%1\"")
                    .arg(text));
        selection.sort = *key;
    }
    if (parser.isSet(QStringLiteral("reverse")))
        selection.reverse = true;
    if (parser.isSet(option(MinimumRating)))
        selection.minimumRating = wholeNumber(
            parser, { nullptr, nullptr, MinimumRating.option, 0, MinimumRating.maximum, 0 }, 0);
    const auto words = [&](const QString &name, QStringList &into) {
        if (!parser.isSet(name))
            return;
        into.clear();
        for (const QString &value : parser.values(name)) {
            if (value.trimmed().isEmpty())
                throw CliUsageError(QStringLiteral("%1 needs a value").arg(dashed(name)));
            if (!into.contains(value.trimmed(), Qt::CaseInsensitive))
                into.append(value.trimmed());
        }
    };
    words(QStringLiteral("label"), selection.labels);
    words(QStringLiteral("keyword"), selection.keywords);
}

void readSheetOptions(const QCommandLineParser &parser, SheetOptions &sheet)
{
    sheet.width = wholeNumber(parser, Width, sheet.width);
    sheet.columns = wholeNumber(parser, Columns, sheet.columns);
    sheet.spacing = wholeNumber(parser, Spacing, sheet.spacing);
    sheet.sides = wholeNumber(parser, Sides, sheet.sides);
    sheet.header = parser.value(QStringLiteral("header"));
    if (parser.isSet(QStringLiteral("header-font")))
        sheet.headerFont.setFamily(nonEmpty(parser, QStringLiteral("header-font")));
    sheet.headerFont.setPixelSize(wholeNumber(parser, HeaderSize, sheet.headerFont.pixelSize()));
    if (parser.isSet(QStringLiteral("background"))) {
        sheet.backgroundColor = colour(parser, QStringLiteral("background"), sheet.backgroundColor);
        sheet.useBackgroundImage = false; // a colour asked for here beats a picture from --settings
    }
    if (parser.isSet(QStringLiteral("background-image"))) {
        sheet.backgroundImage = nonEmpty(parser, QStringLiteral("background-image"));
        sheet.useBackgroundImage = true;
    }
    if (parser.isSet(QStringLiteral("keep-orientation")))
        sheet.orientation = Orientation::AsStored;
    if (parser.isSet(option(Captions))) {
        const QString text = parser.value(option(Captions));
        if (text == QLatin1String("name"))
            sheet.captions = CaptionMode::Name;
        else if (text == QLatin1String("name+date"))
            sheet.captions = CaptionMode::NameAndDate;
        else
            throw CliUsageError(
                QStringLiteral("--captions takes name or name+date, not \"%1\"").arg(text));
    }
    if (parser.isSet(QStringLiteral("caption"))) {
        sheet.captionTemplate = parser.value(QStringLiteral("caption"));
        sheet.captions = CaptionMode::Template;
        try {
            CaptionTemplate { sheet.captionTemplate };
        } catch (const CaptionTemplateError &error) {
            throw CliUsageError(QStringLiteral("--caption: %1").arg(error.text()));
        }
        if (sheet.captionTemplate.trimmed().isEmpty())
            throw CliUsageError(QStringLiteral("--caption needs a value"));
    }
    sheet.fit = ThumbnailFit(choice(
        parser, FitChoice, { QStringLiteral("fit"), QStringLiteral("fill") }, int(sheet.fit)));
    sheet.numberStyle = NumberStyle(choice(parser, NumberStyleChoice,
        { QStringLiteral("plain"), QStringLiteral("outline") }, int(sheet.numberStyle)));
    // 0, the settings file's "no limit", is no limit one would type.
    sheet.perSheet = wholeNumber(parser,
        { nullptr, nullptr, PerSheet.option, PerSheet.minimum + 1, PerSheet.maximum, 0 },
        sheet.perSheet);
}

// A fixed pop-up size in place of each picture's own.
void readPopupSize(const QCommandLineParser &parser, CellOptions &cell)
{
    if (!parser.isSet(option(PopupWidth)))
        return;
    const QString text = parser.value(option(PopupWidth));
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d{1,9})[xX](\\d{1,9})\\s*$"));
    const auto match = pattern.match(text);
    const int w = match.hasMatch() ? match.captured(1).toInt() : 0;
    const int h = match.hasMatch() ? match.captured(2).toInt() : 0;
    if (PopupWidth.clamped(w) != w || PopupHeight.clamped(h) != h)
        throw CliUsageError(
            QStringLiteral("--popup takes WIDTHxHEIGHT, each from %1 to %2, not \"%3\"")
                .arg(PopupWidth.minimum)
                .arg(PopupWidth.maximum)
                .arg(text));
    cell.fullSizePopup = false;
    cell.popupWidth = w;
    cell.popupHeight = h;
}

void readCellOptions(const QCommandLineParser &parser, CellOptions &cell)
{
    if (parser.isSet(QStringLiteral("no-numbers")))
        cell.numbers = false;
    cell.destinationFolder = nonEmpty(parser, QStringLiteral("copy-to"));
    cell.copyFiles = !cell.destinationFolder.isEmpty();
    // The folder picker supplies a trailing separator and copies are named folder + file name.
    if (cell.copyFiles && !cell.destinationFolder.endsWith(QLatin1Char('/')))
        cell.destinationFolder += QLatin1Char('/');
    if (parser.isSet(option(CopySize))) {
        if (!cell.copyFiles)
            throw CliUsageError(QStringLiteral("--resize needs --copy-to"));
        cell.resizeCopies = true;
        cell.copySize = wholeNumber(parser, CopySize, 0);
    }
    readPopupSize(parser, cell);
}

} // namespace

CliOptions defaultCliOptions()
{
    CliOptions options;
    applyCliSettings(SheetSettings(), QPalette(), options);
    SheetOptions &sheet = options.sheet;
    sheet.headerFont.setFamily(DefaultFontFamily);
    sheet.headerFont.setPixelSize(HeaderSize.defaultValue);
    sheet.windowFont.setFamily(DefaultFontFamily);
    sheet.windowFont.setPixelSize(WindowFontPixels);
    return options;
}

CliOptions parseCliOptions(const QStringList &arguments)
{
    ParserSetup setup;
    QCommandLineParser &parser = setup.parser;
    // QCommandLineParser skips the first entry as the program name.
    if (!parser.parse(QStringList { QStringLiteral("vistrel-cli") } + arguments)) {
        if (!parser.unknownOptionNames().isEmpty())
            throw CliUsageError(QStringLiteral("unknown option %1")
                                    .arg(dashed(parser.unknownOptionNames().first())));
        throw CliUsageError(parser.errorText());
    }

    CliOptions options = defaultCliOptions();
    options.help = parser.isSet(QStringLiteral("help"));
    options.version = parser.isSet(QStringLiteral("version"));
    if (options.help || options.version)
        return options;

    if (parser.isSet(QStringLiteral("settings")))
        applySettingsFile(options, nonEmpty(parser, QStringLiteral("settings")));

    readSheetOptions(parser, options.sheet);
    readCellOptions(parser, options.cell);

    options.output = nonEmpty(parser, QStringLiteral("o"));
    if (options.output.isEmpty())
        throw CliUsageError(QStringLiteral("-o SHEET.jpg is required"));
    checkOutputName(options.output);
    options.quality = wholeNumber(parser, Quality, options.quality);
    if (parser.isSet(QStringLiteral("default-image")))
        options.defaultImage = nonEmpty(parser, QStringLiteral("default-image"));
    options.folderText = parser.value(QStringLiteral("folder-text"));
    options.folderTextSet = parser.isSet(QStringLiteral("folder-text"));
    if (parser.isSet(QStringLiteral("extensions")))
        options.extensions = parser.value(QStringLiteral("extensions"));
    options.includeSubFolders = parser.isSet(QStringLiteral("subs"));
    readSelection(parser, options.selection);
    options.mapJson = nonEmpty(parser, QStringLiteral("map-json"));
    options.noMap = parser.isSet(QStringLiteral("no-map"));
    options.pageStyle = pageStyle(parser, options.pageStyle);
    if (parser.isSet(option(PdfPaper))) {
        const QString text = parser.value(option(PdfPaper));
        const std::optional<Paper> paper = paperFromName(text);
        if (!paper)
            throw CliUsageError(
                QStringLiteral("--paper takes a4, letter or a3, not \"%1\"").arg(text));
        options.paper = *paper;
    }
    options.dotsPerInch = wholeNumber(parser, DotsPerInch, options.dotsPerInch);
    // A PDF holds the sheets; a page beside it would show a picture that is not there.
    if (isPdfSheetPath(options.output))
        options.noMap = true;
    options.quiet = parser.isSet(QStringLiteral("quiet"));
    options.strict = parser.isSet(QStringLiteral("strict"));
    // A sheet of thousands of pictures is not lost to one damaged file unless asked.
    options.sheet.unreadable =
        options.strict ? UnreadablePictures::EndBuild : UnreadablePictures::Placeholder;
    options.jobs = wholeNumber(parser, Jobs, 0);
    options.memory = wholeNumber(parser, Memory, 0);
    options.pictures = parser.positionalArguments();
    if (options.pictures.isEmpty())
        throw CliUsageError(QStringLiteral("no PICTURE given"));
    return options;
}

PictureArguments expandFolderArguments(
    CliOptions &options, std::shared_ptr<const std::atomic_bool> stop)
{
    const PictureArguments expanded = expandPictureArguments(
        options.pictures, options.extensions, options.includeSubFolders, std::move(stop));
    options.pictures = expanded.files;
    if (!options.folderTextSet && !expanded.firstFolder.isEmpty())
        options.folderText = expanded.firstFolder;
    return expanded;
}

QString cliHelpText()
{
    ParserSetup setup;
    QString text = setup.parser.helpText();
    // The parser names the program as it was invoked, path and all.
    const qsizetype firstLineEnd = text.indexOf(QLatin1Char('\n'));
    text.replace(
        0, firstLineEnd, QStringLiteral("Usage: vistrel-cli [options] -o SHEET.jpg PICTURE..."));
    return text;
}
