#pragma once

#include "engine/sheetcomposer.h"

#include <QString>
#include <QStringList>

class SheetWriter;

// A build's cells, as the composer hands them on (SheetOutput::cellPlaced), drawn onto the
// pages of a PDF laid out for paper, the same for vistrel-cli and the window's SAVE.
class PaperCells
{
public:
    // Starts writer's PDF for files built with sheet: its series (each sheet starts a page, under
    // its own header from sheetHeaders, else the sheet's), an outline entry a folder when the
    // files come from several, the footer naming footerFolder. Throws UserError when not one
    // cell fits the paper.
    PaperCells(SheetWriter &writer, const SheetOptions &sheet, const QStringList &files,
        const QStringList &sheetHeaders, const QString &footerFolder);

    // The options to build the cells with: the layout's columns, and thumbnails of the pixels
    // their squares print at.
    const SheetOptions &buildOptions() const { return m_buildOptions; }
    // The next cell placed. Throws UserError or FileWriteError.
    void add(const PlacedCell &cell);

private:
    QString sheetHeader(int sheetIndex) const;

    SheetWriter &m_writer;
    const SheetOptions m_sheet;
    const SheetSeries m_series;
    const QStringList m_sheetHeaders;
    const QStringList m_outlineFolders; // each file's entry; empty: an entry a page
    SheetOptions m_buildOptions;
};
