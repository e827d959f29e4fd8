/*
 * Passes the cells of a build on to a PDF laid out for paper. The constructor has to run before
 * the cells are built, because starting the PDF yields the layout from which buildOptions takes
 * its columns and pixels. After that add takes the cells, and the index of each one decides its
 * header, its outline entry and whether a new sheet starts before it.
 */
#include "output/papercells.h"

#include "output/sheetwriter.h"

#include <QFileInfo>

PaperCells::PaperCells(SheetWriter &writer, const SheetOptions &sheet, const QStringList &files,
    const QStringList &sheetHeaders, const QString &footerFolder)
    : m_writer(writer)
    , m_sheet(sheet)
    , m_series(sheetSeries(sheet, int(files.size())))
    , m_sheetHeaders(sheetHeaders)
    , m_outlineFolders(folderOutlineEntries(files))
{
    const int count = int(files.size());
    PaperText text;
    text.title = QFileInfo(writer.files().imagePath).completeBaseName();
    text.header = sheetHeader(0);
    text.footer = sheetFooterText(footerFolder);
    text.outlineByGroup = !m_outlineFolders.isEmpty();
    QList<int> sheetCounts;
    for (int sheetIndex = 0; sheetIndex < m_series.sheets; ++sheetIndex)
        sheetCounts.append(m_series.countOn(sheetIndex, count));
    const std::optional<CaptionTemplate> caption = captionTemplateOf(sheet);
    const PrintLayout &layout = writer.startPaper(
        sheet.columns, caption ? caption->lineCount() : 0, text, sheetCounts);
    m_buildOptions = sheetOptionsForThumbnails(sheet, layout.columns, layout.pixelSide);
}

QString PaperCells::sheetHeader(int sheetIndex) const
{
    // Only a missing entry falls back to the sheet's header; an empty one is used as it is.
    return m_sheetHeaders.value(sheetIndex, m_sheet.header);
}

void PaperCells::add(const PlacedCell &cell)
{
    // The sheets of the series asked for, not those the build splits for its own reasons.
    if (cell.index > 0 && m_series.indexOnSheet(cell.index) == 0)
        m_writer.startPaperSheet(sheetHeader(m_series.sheetOf(cell.index)));
    // Without outline folders, value gives an empty group.
    PaperCell paper { cell.thumbnail, cell.number, cell.caption, {},
        m_outlineFolders.value(cell.index) };
    if (!cell.area->fileName.isEmpty())
        paper.link = pdfLinkUri(QFileInfo(cell.area->fileName).absoluteFilePath());
    m_writer.addPaperCell(paper, *cell.picture);
}
