#pragma once

#include "output/pdfadditions.h"
#include "output/printlayout.h"

#include <QByteArray>
#include <QImage>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// A contact sheet laid out for paper as a PDF, through cairo: each picture a thumbnail in its
// square (embedded as a JPEG of the pixels the print resolution needs), its number on it, its
// caption under it as real text in an embedded font (selectable and searchable); on every page
// the header, the footer's text and "Page N of M"; an outline with an entry a page, or one a
// folder. Pages are
// written out as they are finished. The thumbnails' links are given back, for
// writePdfWithAdditions to add.

// The text every page carries.
struct PaperText
{
    QString title; // the document's title
    QString header; // centred at the top; empty: none
    QString footer; // at the bottom left
    QString fontFamily = QStringLiteral("DejaVu Sans");
    // The outline has an entry a group of cells (PaperCell::group: a folder), at the page its
    // first cell is on, in place of one a page.
    bool outlineByGroup = false;
};

// One picture's cell.
struct PaperCell
{
    QImage thumbnail; // fitted into the layout's pixelSide; null: an empty square
    int number = 0; // drawn on the thumbnail; 0: none
    QStringList caption; // lines under the square
    QString link; // a URL, already percent-encoded; empty: no link
    QString group; // the outline entry it comes under with PaperText::outlineByGroup
};

// Each file's folder as its outline entry: relative to the folder they are all in (that
// folder's own name for the files directly in it); empty when they are all in one folder.
QStringList folderOutlineEntries(const QStringList &files);

class PaperPdf
{
public:
    // out receives the file as pages are finished; it must stay open until finish().
    PaperPdf(QIODevice &out, const PrintLayout &layout, const PaperText &text, int quality);
    ~PaperPdf();
    PaperPdf(const PaperPdf &) = delete;
    PaperPdf &operator=(const PaperPdf &) = delete;

    // The next picture in list order; its page is started when it is the first on it.
    void addCell(const PaperCell &cell);
    // The cells from now on start on a new page (unless none is begun) under this header: the
    // next sheet of a series.
    void startSheet(const QString &header);
    // Where the next cell goes in the layout (PrintLayout::square).
    int nextPlace() const;
    // Ends the last page and the file. Throws UserError when it could not be written.
    void finish();
    // Each thumbnail's link: its page, its rectangle and its URL.
    const QList<PdfLink> &links() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};
