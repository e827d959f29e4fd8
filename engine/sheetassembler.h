#pragma once

#include <QImage>
#include <QSize>

// Puts the rows a composer hands on (BuildHost::sheetStarted, sheetRows) back together into
// the whole sheet, for a host that shows or keeps it whole.
class SheetAssembler
{
public:
    // Throws UserError when there is no memory for the sheet.
    void start(QSize size);
    void add(const QImage &rows, int rowCount);
    // The sheet, once every row has arrived; null before. The assembler is empty afterwards.
    QImage take();

private:
    QImage m_sheet;
    int m_filled = 0;
};
