#pragma once

#include <QImage>
#include <QSize>

#include <memory>
#include <vector>

class QTemporaryFile;

// The sheets of a series, kept as their pixels in temporary files of the private temporary
// folder rather than in memory: a series may run to many sheets of 300 MB each. Copies share
// the files, which go when the last copy does.
class KeptSheets
{
public:
    // Throws UserError when the pixels cannot be written.
    void append(const QImage &sheet);
    int count() const { return int(m_sheets.size()); }
    // Throws UserError when the pixels cannot be read back.
    QImage sheet(int index) const;
    QSize sheetSize(int index) const { return m_sheets.at(size_t(index)).size; }
    void clear() { m_sheets.clear(); }

private:
    struct Kept
    {
        std::shared_ptr<QTemporaryFile> file;
        QSize size;
        QImage::Format format = QImage::Format_RGB888;
    };
    std::vector<Kept> m_sheets;
};
