#pragma once

#include "output/pagestyle.h"
#include "output/protectedfiles.h"
#include "output/sheetpdf.h"
#include "output/sheetwriter.h"
#include "picture/maparea.h"

#include <QImage>
#include <QString>

#include <optional>

// The window's settings that SAVE reads, as they are when it reads them.
struct SaveSettings
{
    int quality = 60;
    bool mapPage = true; // "MAP file" checked
    PageStyle pageStyle = PageStyle::Classic;
    Paper paper = Paper::A4; // of a PDF
    int dotsPerInch = 300; // of a PDF
    // A PDF laid out for paper (its thumbnails made again for the print resolution) or the
    // sheets fitted onto its pages.
    PdfLayout pdfLayout = PdfLayout::Paper;
    bool landscape = false; // of a PDF's pages
    int gridColumns = 0; // thumbnails across a PDF's page; 0: the sheet's columns
    int gridRows = 0; // down a PDF's page; 0: as many as fit
    int marginMm = 10; // around a PDF's page
    int captionSize = 7; // in points, of a PDF's captions
    bool openPageAfterSave = true; // "Open" checked
    bool copyFiles = false; // "Copy to new folder" checked: the dialog starts in its folder
    QString destinationFolder; // as typed
    QString sourceFolder; // as typed
};

// What SAVE needs of the window: the window implements it in a few lines, tests with a fake.
class SaveHost
{
public:
    virtual ~SaveHost() = default;
    virtual bool hasSheet() const = 0; // the index view holds a sheet, whichever view shows
    virtual QImage sheet() const = 0;
    // The index view's series: 1 for a single sheet. seriesSheet(i) throws UserError when a kept
    // sheet cannot be read back.
    virtual int sheetCount() const = 0;
    virtual QImage seriesSheet(int index) const = 0;
    virtual QString sheetFilter() const = 0; // the save dialog's filter: JPEG, PNG, then PDF
    // The shared save dialog: no replace question; it proposes the name chosen last.
    // An empty initialFolder leaves the folder to the dialog. No value means cancel.
    virtual std::optional<QString> runSaveDialog(
        const QString &filter, const QString &initialFolder, const QString &defaultSuffix) = 0;
    virtual SaveSettings saveSettings() const = 0;
    virtual const MapAreas &mapAreas() const = 0;
    // The listed pictures for the sheets' manifests, as the last build recorded them.
    virtual const PictureIdentities &pictures() const = 0;
    // What no save may replace: the listed pictures, the default image, the background picture
    // and the files the sheet links to.
    virtual QList<ProtectedFile> protectedFiles() const = 0;
    // For a PDF laid out for paper: the last build's cells made again for the print resolution
    // and added to writer (SheetWriter::startPaper, then addPaperCell for each), while the
    // window shows the progress and may stop it. False when stopped; throws UserError.
    virtual bool composePaperCells(SheetWriter &writer) = 0;
    virtual void mapPageWritten(const QString &pagePath) = 0; // enable "Browse last", hint = path
    virtual void openWithShell(const QString &path) = 0;
};

// The SAVE command, in two steps with a pause between them in which the window repaints
// (PauseBeforeWrite, a single-shot timer in the window; nothing waits here). The sheet at the
// chosen path (PNG for a ".png" name, JPEG otherwise), and the page beside it when "MAP file" is
// checked, written as one group. A series is saved whole: NAME.jpg, NAME-2.jpg, ... each with its
// page, all in the one group. A ".pdf" name gets one PDF laid out for the paper of the settings
// (or, with PdfLayout::Sheet, of every sheet fitted onto a page), its links standing in for the
// page; "Open" then opens the PDF.
constexpr int PauseBeforeWrite = 200; // ms

// What SAVE takes when its dialog closes: the name, and the sheet and quality as they are then.
struct SheetToSave
{
    QString imagePath;
    QImage sheet;
    int quality = 0;
};

// The first step: asks for the name. No value when there is no sheet or the dialog is cancelled.
std::optional<SheetToSave> chooseSheetToSave(SaveHost &host);

// The second step, after the pause: a name that would replace a protected file is refused
// before anything is written. Throws UserError; a failure leaves the earlier sheet and page as
// they were, and changes nothing the host remembers.
void writeSheetToSave(SaveHost &host, const SheetToSave &taken);

// The "." + suffix appended to a chosen name without an extension.
QString withDefaultSuffix(const QString &path, const QString &suffix);
