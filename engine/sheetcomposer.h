#pragma once

#include "engine/captiontemplate.h"
#include "engine/sheetdefaults.h"
#include "engine/sheetgeometry.h"
#include "engine/thumbnails.h"
#include "picture/maparea.h"
#include "picture/picture.h"
#include "picture/pictureidentity.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <atomic>
#include <exception>
#include <memory>
#include <optional>

class CellCache;
class CellPipeline;
class MemoryBudget;
struct CellWork;
class QThreadPool;

// What the caption band under each thumbnail shows: nothing (no band), the picture's file
// name, the name and a second line with the capture date, or the lines of a caption template
// (CaptionTemplate).
enum class CaptionMode { None = 0, Name = 1, NameAndDate = 2, Template = 3 };

// How a cell's number is drawn: white, or white with a dark outline that stays readable on a
// bright picture.
enum class NumberStyle { Plain = 0, Outline = 1 };

// What becomes of a listed picture that cannot be read (its header or its data).
enum class UnreadablePictures {
    // The default image stands in, or nothing when it cannot be read either. The build ends
    // when such a picture is to be copied, or when a pop-up of its own size has none to take.
    DefaultImage,
    // The default image stands in, else a placeholder drawn by the program that links the
    // picture itself with the fixed pop-up size; the picture gets no copy, and the build goes
    // on.
    Placeholder,
    // The build ends at the first one the default image does not stand in for.
    EndBuild,
};

// Read once, before anything is drawn.
struct SheetOptions
{
    int width = SheetDefault::Width; // of the sheet, in pixels
    int columns = SheetDefault::Columns;
    int sides = SheetDefault::Sides; // the border left and right of the grid
    int spacing = SheetDefault::Spacing; // between the cells
    QString header;
    QFont headerFont; // its pixel size sets the header band's height
    QColor headerColor = Qt::black;
    bool useBackgroundImage = SheetDefault::UseBackgroundImage;
    QString backgroundImage;
    QColor backgroundColor = QColor(SheetDefault::BackgroundColor);
    QFont windowFont; // draws the numbers, the captions and the footer
    QColor windowTextColor = Qt::black;
    // Every picture the build loads (listed, default and background) is turned upright by the
    // orientation it carries, or kept as its file stores it.
    Orientation orientation = Orientation::Upright;
    // Captions in the window's font and colour; the band joins the row pitch.
    CaptionMode captions = CaptionMode(SheetDefault::Captions);
    QString captionTemplate; // the template of CaptionMode::Template
    ThumbnailFit fit = ThumbnailFit::Fit; // filled, centred on a region of interest if any
    NumberStyle numberStyle = NumberStyle::Plain;
    // Pictures per sheet, 0 for no limit; a sheet that would be too high is split anyway.
    int perSheet = SheetDefault::PerSheet;
    UnreadablePictures unreadable = UnreadablePictures::DefaultImage;
    // Read every picture's capture time into the result (a tree's index shows each folder's).
    bool captureTimes = false;
    // A thumbnail is taken from the picture's own preview when one is good enough (a draft:
    // its pixels differ from a decode's); cells that are copied decode their picture anyway.
    bool draft = false;
    // A video clip's thumbnail carries a play mark and the clip's length (videobadge.h).
    bool videoBadge = true;
    // Every length of the sheet and its fonts this many times over, all else as given: the
    // same sheet for screens of that many pixels a point, each place on it that many times
    // its place on the sheet at 1.
    int pixelScale = 1;
};

// A listed picture that could not be shown as it is, told to the host as its cell is placed.
struct PictureProblem
{
    enum class Kind {
        Unreadable, // it could not be read; its "File loading problem" message came first
        Damaged, // it decoded only in part and is placed as it decoded
    };
    Kind kind = Kind::Unreadable;
    int index = 0; // in the list
    QString path;
    QString reason; // "Cannot read <file>: <reason>", or the decoder's warning for a damaged one
};

// Read again at every cell, so a change made during a build applies from the next cell.
struct CellOptions
{
    bool numbers = SheetDefault::Numbers;
    bool copyFiles = false;
    QString destinationFolder;
    bool resizeCopies = false;
    int copySize = SheetDefault::CopySize;
    bool fullSizePopup = true;
    int popupWidth = SheetDefault::PopupWidth;
    int popupHeight = SheetDefault::PopupHeight;
};

// A placed cell's parts before they are drawn on the sheet.
struct PlacedCell
{
    int index = 0; // in the list
    int number = 0; // as drawn; 0 when numbers are off
    QImage thumbnail; // unframed, with a clip's play mark; null: the cell is empty
    QStringList caption; // its lines
    const MapArea *area = nullptr; // what it links to, recorded for it
    const PictureIdentity *picture = nullptr; // for the manifest
};

// Where the composer's sheets go. Each sheet is handed on in rows, from the top, as they become
// final, so that no sheet need be held whole: sheetStarted, then sheetRows until the sheet's
// height is reached, then sheetFinished for a build that is not stopped (last marks the
// build's end; a failed build finishes the sheet it was on). sheetIndex counts from 0;
// SheetAssembler puts the rows back together for a host that wants the whole sheet.
class SheetOutput
{
public:
    virtual ~SheetOutput() = default;
    virtual void sheetStarted(int sheetIndex, QSize size) = 0;
    virtual void sheetRows(const QImage &rows, int rowCount) = 0; // the first rowCount of rows
    virtual void sheetFinished(int sheetIndex, bool last) = 0;
    // With BuildRequest::cellsOnly, each cell as it is placed, in list order, for a host that
    // lays the cells out itself (a PDF laid out for paper).
    virtual void cellPlaced(const PlacedCell &cell) { Q_UNUSED(cell) }
};

// What the window may change while a build runs. Its owner keeps it up to date; the composer
// reads it at every cell, so a change applies from the next cell.
struct LiveBuildValues
{
    CellOptions cell;
    int fileCount = 0; // the list's current length: a list that shrinks ends the build there
    QString footerFolder; // the source folder text, read for the footer
    int footerSides = 0; // the side border read again for the footer
};

// One build, as a value.
struct BuildRequest
{
    SheetOptions sheet;
    QStringList files;
    QString defaultImage;
    // The map areas of the build before: a build that stops or fails keeps their entries past
    // the cell it reached.
    MapAreas earlierMapAreas;
    // Raised to stop the build at the next row start; none: the build runs to its end.
    std::shared_ptr<const std::atomic_bool> stop;
    // Where finished cells are kept between builds; none: every picture is read.
    std::shared_ptr<CellCache> cache;
    // Trimmed at the end when this build added to it; a caller running many builds over one
    // cache trims it once itself.
    bool trimCache = true;
    // A frame sheet's cells: for each listed file the time in ms of the clip's frame it shows,
    // or -1 for the file itself; empty: every file shows itself.
    QList<qint64> frameTimes {};
    bool accurateFrames = false; // the frame shown at each time, not the key frame before it
    // Each sheet's header in a series, in place of SheetOptions::header, which must then not be
    // empty, as it gives the band; empty: the same header on every sheet.
    QStringList sheetHeaders {};
    // The number each listed file's cell carries (drawn, in captions, on the pages and in the
    // manifest), increasing: a sheet of picks keeps the numbers of the sheet they came from;
    // empty: each cell's place in the list, from 1.
    QList<int> numbers {};
    // The host lays the cells out itself from SheetOutput::cellPlaced: no sheet is drawn and no
    // rows are handed on; sheetStarted and sheetFinished still mark the sheets of the series.
    bool cellsOnly = false;
};

// What a build gave, complete once it has ended.
struct BuildResult
{
    MapAreas mapAreas; // one entry per listed file
    // One entry per listed file, for the sheets' manifests: those of the cells placed are set.
    PictureIdentities pictures;
    QList<QSize> sheetSizes; // of every sheet finished, in order
    QList<PictureProblem> problems; // in list order
    int placed = 0; // cells placed: the entries before this index are this build's
    std::exception_ptr error; // what ended the build, if anything
    // The error is that of a picture that could not be read (UnreadablePictures::EndBuild).
    bool endedByUnreadable = false;
    bool stopped = false; // a stop was seen at a row start
    bool complete = false; // the last sheet was handed on
    // The placed pictures' earliest and latest capture times, with SheetOptions::captureTimes.
    QDateTime earliestCapture;
    QDateTime latestCapture;
    int cachedCells = 0; // of those placed, the cells taken from the cache
    // Why the cache went off, said once for all its builds; empty while it works.
    QString cacheProblem;
};

// Where a build reports as it goes: the window shows it, vistrel-cli prints it.
class BuildProgress : public SheetOutput
{
public:
    virtual void showMessage(const QString &text) = 0; // modal: returns when dismissed
    virtual void setStatus(const QString &text) = 0;
    virtual void stepProgress() = 0; // lower the progress position by one, not below 0
    // After the cell's messages; also kept in the result.
    virtual void pictureProblem(const PictureProblem &problem) { Q_UNUSED(problem) }
};

// Composes a sheet, or a series of sheets when the list does not fit on one or a limit per
// sheet is set; numbers run on across the sheets. Workers prepare the cells ahead (CellPipeline);
// the composer places them strictly in list order on its own thread as their work arrives, so that
// thread never waits for a decode. Errors other than those of making one thumbnail end the build
// after the finish has run; error() then holds them.
class SheetComposer : public QObject
{
    Q_OBJECT
public:
    // live and progress outlive the composer.
    SheetComposer(const BuildRequest &request, const LiveBuildValues &live, BuildProgress &progress,
        QThreadPool &pool, MemoryBudget &memory, QObject *parent = nullptr);
    ~SheetComposer() override;

    // Throws UserError, before anything is drawn, for a sheet that cannot be built.
    void start();
    // For callers without an event loop: waits for each cell in turn until the build ends.
    void runToEnd();

    bool hasEnded() const { return m_ended; }
    std::exception_ptr error() const { return m_result.error; }
    // So far while the build runs; whole once it has ended.
    const BuildResult &result() const { return m_result; }

signals:
    void ended();

private:
    void placeReady();
    bool placeNext();
    bool atRowStart() const;
    void paintBackground(const QImage &tile);
    void startSheet(int sheetIndex);
    void advanceBand(int top);
    QPoint inBand(QPoint onSheet) const { return onSheet - QPoint(0, m_bandTop); }
    void placeWork(const CellWork &work, const CellOptions &cell);
    void placedCell(const CellWork &work, int number, const QStringList &caption);
    bool replacesInput(const QString &path);
    void reportProblems(const CellWork &work);
    std::optional<QString> videoBadge(const CellWork &work) const;
    CaptionValues captionValues(const CellWork &work) const;
    void drawCaption(const QStringList &lines, int indexOnSheet);
    void finish(bool last = true);
    void end();

    bool stopRequested() const { return m_stop && m_stop->load(std::memory_order_relaxed); }

    const SheetOptions m_options;
    const QStringList m_files;
    const QList<qint64> m_frameTimes;
    const QStringList m_sheetHeaders;
    const QList<int> m_numbers;
    const std::shared_ptr<const std::atomic_bool> m_stop;
    const std::shared_ptr<CellCache> m_cache;
    const bool m_trimCache;
    const bool m_drawsSheet;
    QThreadPool &m_pool;
    QStringList m_readInputs; // canonical paths of the default image and background picture
    QSet<QString> m_listedInputs; // canonical paths of the listed files, once needed
    const LiveBuildValues &m_live;
    BuildProgress &m_progress;
    BuildResult m_result;
    const SheetSeries m_series;
    SheetGeometry m_geometry; // of the sheet being composed
    const QFont m_headerFont; // the options' fonts at the pixel scale
    const QFont m_windowFont;
    const int m_numberHeight;
    const std::optional<CaptionTemplate> m_caption; // none without captions
    std::unique_ptr<CellPipeline> m_pipeline;
    // The rows of the sheet from m_bandTop down that may still be drawn on: the header and the
    // first row of cells, then one row of cells at a time, then the last row and the footer.
    QImage m_band;
    int m_bandTop = 0;
    QColor m_fill; // the background colour, or white under a background picture
    QImage m_tile; // the background picture, kept for every band
    int m_sheetIndex = 0;
    int m_index = 0;
    int m_stopCheckedAt = -1; // the row start at which STOP was last looked at
    bool m_backgroundPainted = false;
    bool m_placing = false;
    bool m_ended = false;
};

// The whole build on the caller's thread, with jobs workers (0: one per core) whose decodes
// hold at most memoryBytes at once (0: defaultMemoryBudget()); for callers without an event
// loop. A sheet that cannot be built throws UserError before anything is drawn; an error
// during the build is in the result, after the finish has run.
BuildResult composeSheet(const BuildRequest &request, const LiveBuildValues &live,
    BuildProgress &progress, int jobs = 0, qint64 memoryBytes = 0);

// The footer's text: "Created with Vistrel - <date> - <folder>".
QString sheetFooterText(const QString &folderText);

// The geometry composeSheet uses for these options and this many files on one sheet.
SheetGeometry sheetGeometry(const SheetOptions &options, int fileCount);

// The font at scale times its size (SheetOptions::pixelScale).
QFont scaledFont(QFont font, int scale);

// How composeSheet spreads this many files over sheets.
SheetSeries sheetSeries(const SheetOptions &options, int fileCount);

// The options with columns columns whose thumbnails are maximumSide pixels at most: the sheet
// is made as wide as that needs.
SheetOptions sheetOptionsForThumbnails(SheetOptions options, int columns, int maximumSide);

// The caption template of the options; none without captions or for a template that is not
// one (sheetProblem tells why).
std::optional<CaptionTemplate> captionTemplateOf(const SheetOptions &options);

// The caption template the options stand for: "{stem}" for names, "{stem}\n{date}" for names
// and dates, the options' own template, or empty for no captions.
QString captionTemplateText(const SheetOptions &options);

// The text elided in the middle to fit width pixels in the font.
QString elidedInMiddle(const QString &text, const QFont &font, int width);

// Why composeSheet would refuse these options (no room for a thumbnail, or not even one row
// fitting in a JPEG file), or empty.
QString sheetProblem(const SheetOptions &options, int fileCount);

// Where the copy of a cell goes: the folder, a separator unless it ends with one, then the
// copy's file name (CopyNames).
QString copyDestination(const QString &destinationFolder, const QString &copyName);
