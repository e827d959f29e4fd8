#pragma once

#include "picture/maparea.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>

#include <optional>

// The paper a PDF of sheets is printed on.
enum class Paper { A4, Letter, A3, A5, Legal, Tabloid };

// "a4", "letter", "a3", "a5", "legal", "tabloid" (any case); nothing for another name.
std::optional<Paper> paperFromName(const QString &name);
QString paperName(Paper paper);

// The paper the user's locale prints on (LC_PAPER): Letter where it is letter-sized, else A4.
Paper localePaper();

// Width and height in points (1/72 inch), portrait.
QSizeF paperSizePoints(Paper paper);

// Sheets as the pages of one PDF file, one page a sheet: each sheet is fitted into the page's
// printable area (scaled to its width, or to its height when it is too tall), no larger than
// the resolution needs (a sheet with more pixels is reduced, never enlarged), embedded as a JPEG
// at the sheet's quality, and each thumbnail links to its picture file. The file holds no date,
// so the same sheets give the same bytes.
class SheetPdf
{
public:
    SheetPdf(Paper paper, int dotsPerInch, int quality, const QString &title);

    // sheet is 24-bit (Format_RGB888); areas are in its pixels; empty fileNames get no link.
    // manifest, the sheet's XMP packet, is embedded as a file "manifest.xmp", its stream left
    // uncompressed so that a reader may find the packet by scanning the bytes.
    void addSheet(const QImage &sheet, const MapAreas &areas, const QByteArray &manifest = {});
    int pageCount() const { return m_pageObjects.size(); }

    // The whole file; no sheet may be added after.
    QByteArray finish();

private:
    int beginObject();
    void endObject();
    int addStreamObject(const QByteArray &dictionary, const QByteArray &stream);

    QSizeF m_page;
    int m_dotsPerInch;
    int m_quality;
    QString m_title;
    QByteArray m_bytes;
    QList<qint64> m_offsets; // of object n at index n - 1
    QList<int> m_pageObjects;
    QByteArray m_embeddedFiles; // the name tree's entries: key and file dictionary, in order
};

// Margin kept blank on every side of a PDF page, in points (10 mm).
inline constexpr double PdfPageMargin = 72.0 * 10.0 / 25.4;
