#include "engine/sheetassembler.h"

#include "platform/usererror.h"

#include <cstring>
#include <utility>

void SheetAssembler::start(QSize size)
{
    m_sheet = QImage(); // an unfinished sheet before goes first
    // Not filled: every row is written by the rows handed on.
    m_sheet = QImage(size, QImage::Format_RGB888);
    if (m_sheet.isNull())
        throw UserError(QStringLiteral("Not enough memory for a picture of %1 x %2 pixels")
                            .arg(size.width())
                            .arg(size.height()));
    m_filled = 0;
}

void SheetAssembler::add(const QImage &rows, int rowCount)
{
    // A failed build may hand on its sheet again after a failure in taking it.
    if (m_sheet.isNull() || m_filled + rowCount > m_sheet.height())
        return;
    Q_ASSERT(rows.format() == QImage::Format_RGB888 && rows.width() == m_sheet.width());
    const size_t rowBytes = size_t(3 * m_sheet.width());
    for (int y = 0; y < rowCount; ++y)
        std::memcpy(m_sheet.scanLine(m_filled + y), rows.constScanLine(y), rowBytes);
    m_filled += rowCount;
}

QImage SheetAssembler::take()
{
    if (m_sheet.isNull() || m_filled < m_sheet.height())
        return QImage();
    m_filled = 0;
    return std::exchange(m_sheet, QImage());
}
