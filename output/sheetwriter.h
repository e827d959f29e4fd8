#pragma once

#include "output/pagestyle.h"
#include "output/paperpdf.h"
#include "output/printlayout.h"
#include "output/sheetmanifest.h"
#include "output/sheetpdf.h"
#include "picture/maparea.h"
#include "picture/pictureidentity.h"
#include "platform/filewrite.h"

#include <QImage>
#include <QString>

#include <memory>
#include <optional>

class QTemporaryFile;

// How a PDF is made: laid out for its paper (pages of cells, each thumbnail decoded for the
// print resolution), or the screen sheets fitted onto its pages, a sheet a page.
enum class PdfLayout { Paper, Sheet };

// The pages of a PDF laid out for paper.
struct PaperChoice
{
    bool landscape = false;
    int columns = 0; // per page; 0: the sheet's
    int rows = 0; // per page; 0: as many as fit
    double marginMm = 10;
    double captionSize = 7; // in points
};

// How a build's sheets are written, the same for the window's SAVE and vistrel-cli.
struct SheetFiles
{
    QString imagePath; // a ".png" name gives PNG files, a ".pdf" name one PDF, any other JPEG
    int quality = 60; // of a JPEG sheet, and of the sheets in a PDF
    bool mapPage = true; // the page beside each sheet (none for a PDF, whose links stand in)
    PageStyle pageStyle = PageStyle::Classic;
    Paper paper = Paper::A4; // of a PDF
    int dotsPerInch = 300; // of a PDF
    PdfLayout pdfLayout = PdfLayout::Sheet;
    PaperChoice paperChoice; // of a PDF laid out for paper
    QString mapJson; // the JSON map of every area, or empty for none
    std::optional<TreeLinks> treeLinks; // the pages' links in a tree of sheets, one a folder
    QByteArray optionsDigest; // carried by every manifest when set (SheetManifest::optionsDigest)
    // Each sheet also at twice the size (hidpiSheetPath), which a gallery page offers to
    // high-density screens; not for a PDF.
    bool hidpiSheets = false;
};

// One file a save writes, known before anything is written.
struct SheetFileTarget
{
    enum class Kind { Sheet, Page, Pdf, JsonMap, HidpiSheet };
    QString path;
    Kind kind = Kind::Sheet;
    int sheetIndex = 0; // of a sheet or a page
};

// Whether the files are a PDF laid out for paper.
bool isPaperPdf(const SheetFiles &files);

// Whether the name ends in ".png" or ".pdf", in any case.
bool isPngSheetPath(const QString &path);
bool isPdfSheetPath(const QString &path);

// The sheet's file: PNG when the name ends in ".png" (in any case), JPEG at quality otherwise.
QByteArray sheetFileBytes(const QString &path, const QImage &sheet, int quality);

// The areas of one sheet of a build, in list order: those recorded for it, each with the
// number drawn on it (its place in areas, from 1).
MapAreas sheetMapAreas(const MapAreas &areas, int sheetIndex);

// The pictures of one sheet of a build, in list order: those placed on it.
PictureIdentities sheetPictures(const PictureIdentities &pictures, int sheetIndex);

// The manifest of the sheet saved at sheetPath from its pictures (sheetPictures): its number
// range, and the pictures whose bytes were read, with paths relative to the sheet's folder.
SheetManifest sheetManifest(
    const PictureIdentities &pictures, int sheetIndex, int sheetCount, const QString &sheetPath);

// The layout of a PDF laid out for paper for sheets of sheetColumns columns with captions of
// captionLines lines, and a header or none.
PrintLayoutRequest printLayoutRequest(
    const SheetFiles &files, int sheetColumns, int captionLines, bool header);

// The link of a PDF's thumbnail to the file it shows, an absolute path.
QString pdfLinkUri(const QString &fileName);

// The JSON map: every area, with the sheet it is on (from 1) when there are several.
QByteArray mapAreasJson(const MapAreas &areas, bool series);

// Writes the sheets of one build, their pages, the PDF and the JSON map as one group: every file
// is written to a temporary file beside its target and checked before the first replaces an
// earlier one, so they are all new or all as they were. Sheets are added in order as they are
// ready, so no more than one need be in memory. Every sheet carries its manifest (sheetManifest):
// in the JPEG or PNG, as a file embedded in the PDF, and in a gallery page; the classic page has
// none. Throws FileWriteError; the group is then dropped.
class SheetWriter
{
public:
    // sheetCount: the sheets of the series, 1 for a single sheet.
    SheetWriter(const SheetFiles &files, int sheetCount);
    ~SheetWriter();

    // Every file the save will write: the sheets, each followed by its page, or the PDF; then the
    // JSON map.
    QList<SheetFileTarget> targets() const;
    bool writesPdf() const { return m_pdf.has_value() || writesPaperPdf(); }
    // Whether the PDF is laid out for paper: its cells are added with addPaperCell, not sheets.
    bool writesPaperPdf() const;
    // Whether a sheet's file is a JPEG, which may be encoded as its rows are made.
    bool writesJpeg() const;

    // The next sheet, with its own areas (sheetMapAreas) and pictures (sheetPictures).
    void addSheet(const QImage &sheet, const MapAreas &areas, const PictureIdentities &pictures);
    // The next sheet as its file's bytes, encoded as it was made (a JPEG only).
    void addEncodedSheet(QSize size, const QByteArray &bytes, const MapAreas &areas,
        const PictureIdentities &pictures);
    // The sheet of that index at twice the size, as an encoded JPEG, with its own pictures;
    // with SheetFiles::hidpiSheets only.
    void addHidpiSheet(int sheetIndex, const QByteArray &jpeg, const PictureIdentities &pictures);
    // Starts the PDF laid out for paper for sheets of sheetColumns columns whose captions have
    // captionLines lines, a header when text has one, and as many pictures a sheet as
    // sheetCounts gives (each sheet of a series starts a page). Its pages go to a private
    // temporary file as they are finished. Returns the layout, whose pixelSide the thumbnails
    // are to be made at. Throws UserError when not one cell fits the paper.
    const PrintLayout &startPaper(
        int sheetColumns, int captionLines, const PaperText &text, const QList<int> &sheetCounts);
    // The next sheet of a series on paper: its cells start a page, under its header.
    void startPaperSheet(const QString &header);
    // The next cell of the PDF laid out for paper, with the picture its manifest lists.
    void addPaperCell(const PaperCell &cell, const PictureIdentity &picture);
    const PrintLayout &paperLayout() const { return m_paperLayout; }
    const SheetFiles &files() const { return m_files; }
    // Another file of the group, such as a sheet's preview.
    void addFile(const QString &path, const QByteArray &bytes) { m_group.add(path, bytes); }
    // The capture times the manifests of the sheets added from now on carry.
    void setCaptureRange(const QDateTime &earliest, const QDateTime &latest)
    {
        m_earliestCapture = earliest;
        m_latestCapture = latest;
    }
    // The PDF and the JSON map of every area (on paper, each thumbnail's rectangle in points and
    // its page), then every file replaces its earlier one.
    void commit(const MapAreas &allAreas);

    // The pages added so far, in order, as absolute paths.
    const QStringList &pagePaths() const { return m_pagePaths; }
    int sheetsAdded() const { return m_added; }

private:
    QString sheetPath(int index) const;
    SheetManifest manifestFor(
        const PictureIdentities &pictures, const QString &path, int sheetIndex) const;
    void addPage(
        const QString &sheetPath, QSize size, const MapAreas &areas, const QByteArray &manifest);
    void addPaperPdf();
    MapAreas paperAreas(MapAreas areas) const;

    const SheetFiles m_files;
    const int m_sheetCount;
    std::optional<SheetPdf> m_pdf;
    PrintLayout m_paperLayout;
    std::unique_ptr<QTemporaryFile> m_paperFile;
    std::unique_ptr<PaperPdf> m_paperPdf;
    PictureIdentities m_paperPictures;
    QList<std::pair<int, QRect>> m_paperPlaces; // each cell's page and thumbnail, in points
    AtomicFileGroup m_group;
    QStringList m_pagePaths;
    int m_added = 0;
    QDateTime m_earliestCapture;
    QDateTime m_latestCapture;
};
