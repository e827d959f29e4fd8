#pragma once

#include "collect/folderwalker.h"
#include "engine/pictureselection.h"
#include "engine/sheetcomposer.h"
#include "output/sheetpdf.h"
#include "output/sheetwriter.h"
#include "settings/sheetsettings.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <stdexcept>

// Everything one vistrel-cli run needs, filled from its arguments.
struct CliOptions
{
    SheetOptions sheet;
    CellOptions cell;
    QString output; // -o: the sheet's file, JPEG, PNG or PDF by its extension; with --tree, the folder
    QString tree; // --tree: the root of a tree built a sheet a folder, or empty
    // --shard K/N: only the folders of shard K of N (1-based); 0 of 0 for the whole tree.
    int shard = 0;
    int shardCount = 0;
    bool indexOnly = false; // --index-only: the top page from the folders' sheets, nothing built
    int frames = 0; // --frames N: a sheet of N frames a clip; 0: clips are pictures
    bool accurateFrames = false; // --accurate
    QStringList pictures; // in the order given
    QString defaultImage; // empty: a placeholder stands in for a picture that cannot be loaded
    bool strict = false; // --strict: such a picture ends the run instead
    QString folderText; // the footer's folder
    bool folderTextSet = false; // --folder-text given, so a folder argument does not replace it
    QString extensions = QStringLiteral(".jpg.jpeg"); // filter for folder arguments; "*": all
    bool includeSubFolders = false; // --subs
    // --sort, --reverse, --min-rating, --label, --keyword: applied to the whole list before
    // numbering.
    PictureSelection selection;
    QString mapJson;
    bool noMap = false; // no HTML page beside the sheet
    bool hidpi = false; // --hidpi: each sheet also at twice the size (hidpiSheetPath)
    // Their built-in values are those of the settings file (defaultCliOptions).
    PageStyle pageStyle = PageStyle(SheetParameter::PageStyleChoice.defaultValue); // --page
    Paper paper = Paper::A4; // --paper, for a PDF; the locale's paper unless given
    int dotsPerInch = SheetParameter::DotsPerInch.defaultValue; // --dpi, for a PDF
    PdfLayout pdfLayout = PdfLayout::Paper; // --pdf-layout
    PaperChoice paperChoice; // --landscape, --grid, --margins, --caption-size
    int quality = SheetParameter::Quality.defaultValue;
    bool quiet = false;
    int jobs = 0; // --jobs: threads preparing pictures; 0 for one per core
    int memory = 0; // --memory: MB (MiB) their decodes may hold at once; 0 for the default
    // --cache, --no-cache: where finished cells are kept between runs; empty: nowhere.
    QString cacheFolder;
    qint64 cacheBytes = 0; // --cache-size
    bool help = false;
    bool version = false;
    // --verify: the sheets (the arguments) checked against the disk; nothing is built.
    bool verify = false;
    // --pick: the numbers, the sheet the one picture argument; --force; and, without -o, the
    // folder --copy-to copies them into (empty: their paths are listed).
    QString pick;
    bool force = false;
    QString pickCopyTo;
    QString verifyRoot; // --root; empty: the first sheet's folder
    bool json = false; // --json
};

// A wrong command line: printed as one line, exit status 2.
class CliUsageError : public std::runtime_error
{
public:
    explicit CliUsageError(const QString &text)
        : std::runtime_error(text.toStdString())
        , m_text(text)
    {
    }
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

// The built-in values of the window's controls, as the command line starts from them.
CliOptions defaultCliOptions();

// arguments excludes the program name. Throws CliUsageError naming the offending option.
CliOptions parseCliOptions(const QStringList &arguments);

// Folders among the pictures become what "Add files" lists from them, in argument order; the
// first such folder names the footer unless --folder-text was given. Returns the whole
// expansion, for the folders that yielded no file and the names skipped. A raised stop flag
// ends the walk at its next folder.
PictureArguments expandFolderArguments(
    CliOptions &options, std::shared_ptr<const std::atomic_bool> stop = nullptr);

// The --help text.
QString cliHelpText();
