/*
 * Builds a PDF as one growing byte array. Each object opened through beginObject records its byte
 * offset, and finish() turns these offsets into the cross-reference table, so earlier bytes must
 * not move or change length once written. addSheet writes a page's image, drawing commands, links
 * and optional manifest as objects of their own, and finish() then writes the reserved objects 1
 * and 2 that tie the pages together. Paper names and sizes come from one table, which the lookups
 * here share.
 */
#include "output/sheetpdf.h"

#include "picture/bitmap.h"
#include "picture/jpegcodec.h"

#include <QUrl>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <langinfo.h>

namespace {

QByteArray number(double value)
{
    QByteArray text = QByteArray::number(value, 'f', 2);
    // Two decimals always leave a point in the text, so this stops there and cannot eat the zeros
    // of a whole number: 100.00 becomes "100." and then "100", 10.50 becomes "10.5".
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    // A tiny negative such as -0.001 rounds to "-0.00", which the trimming leaves as "-0".
    return text == "-0" ? QByteArray("0") : text;
}

// Generation 0 matches the "0 obj" that beginObject and finish() write.
QByteArray reference(int object)
{
    return QByteArray::number(object) + " 0 R";
}

// A literal string: only the three characters that end or escape it need a backslash.
QByteArray literalString(const QByteArray &text)
{
    QByteArray out = "(";
    for (const char c : text) {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + ')';
}

// Any text, as UTF-16BE with its byte-order mark in hexadecimal.
QByteArray textString(const QString &text)
{
    // Four hex digits for each UTF-16 unit, so "A" gives 0041 and a character beyond the basic
    // plane gives its two surrogates.
    QByteArray out = "<FEFF";
    for (const QChar c : text)
        out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return out + '>';
}

} // namespace

namespace {

struct PaperEntry
{
    Paper paper;
    QLatin1StringView name;
    QSizeF points; // portrait
};

// Every paper, its name on the command line and its size.
constexpr PaperEntry Papers[] = {
    { Paper::A4, QLatin1StringView("a4"), { 595.28, 841.89 } },
    { Paper::Letter, QLatin1StringView("letter"), { 612.0, 792.0 } },
    { Paper::A3, QLatin1StringView("a3"), { 841.89, 1190.55 } },
    { Paper::A5, QLatin1StringView("a5"), { 419.53, 595.28 } },
    { Paper::Legal, QLatin1StringView("legal"), { 612.0, 1008.0 } },
    { Paper::Tabloid, QLatin1StringView("tabloid"), { 792.0, 1224.0 } },
};

const PaperEntry &paperEntry(Paper paper)
{
    for (const PaperEntry &entry : Papers)
        if (entry.paper == paper)
            return entry;
    // A value outside the table falls back to its first entry, A4, so the reference is valid for
    // any argument.
    return Papers[0];
}

} // namespace

std::optional<Paper> paperFromName(const QString &name)
{
    for (const PaperEntry &entry : Papers)
        if (name.compare(entry.name, Qt::CaseInsensitive) == 0)
            return entry.paper;
    return std::nullopt;
}

QString paperName(Paper paper)
{
    return paperEntry(paper).name;
}

Paper localePaper()
{
    // glibc keeps the paper of LC_PAPER in millimetres; Qt knows only the measurement system.
    const char *before = std::setlocale(LC_PAPER, nullptr);
    // A copy, because the string setlocale returns may be overwritten by the next call.
    const QByteArray kept = before ? QByteArray(before) : QByteArray("C");
    std::setlocale(LC_PAPER, "");
    // For this item glibc returns the number itself in place of a pointer, so the result is cast
    // and must not be dereferenced.
    const auto width = reinterpret_cast<quintptr>(nl_langinfo(_NL_PAPER_WIDTH));
    std::setlocale(LC_PAPER, kept.constData());
    // 8.5 inches is 215.9 mm, kept as 216. Only the width is compared, so a locale with legal
    // paper gives Letter too.
    return width == 216 ? Paper::Letter : Paper::A4;
}

QSizeF paperSizePoints(Paper paper)
{
    return paperEntry(paper).points;
}

SheetPdf::SheetPdf(Paper paper, int dotsPerInch, int quality, const QString &title)
    : m_page(paperSizePoints(paper))
    , m_dotsPerInch(std::max(dotsPerInch, 1))
    , m_quality(quality)
    , m_title(title)
{
    // The binary comment line tells transfer programs the file is not text.
    m_bytes = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    // These two slots make the first object from beginObject number 3.
    m_offsets = { 0, 0 }; // the catalogue and the page tree are written last
}

int SheetPdf::beginObject()
{
    // Taken before the object's first byte is appended. The list's new size is then the object's
    // number, which keeps object n at index n - 1. Objects do not nest: endObject must close one
    // before the next begins.
    m_offsets.append(m_bytes.size());
    const int object = m_offsets.size();
    m_bytes += QByteArray::number(object) + " 0 obj\n";
    return object;
}

void SheetPdf::endObject()
{
    m_bytes += "\nendobj\n";
}

int SheetPdf::addStreamObject(const QByteArray &dictionary, const QByteArray &stream)
{
    const int object = beginObject();
    // Length counts the stream's own bytes, not the line break added before endstream.
    m_bytes += "<<" + dictionary + " /Length " + QByteArray::number(stream.size()) + ">>\nstream\n"
        + stream + "\nendstream";
    endObject();
    return object;
}

// The image, drawing commands and links are written before the page because the page names them by
// object number. The manifest follows the page, since its number is the count of pages including
// this one.
void SheetPdf::addSheet(const QImage &sheet, const MapAreas &areas, const QByteArray &manifest)
{
    Q_ASSERT(sheet.format() == QImage::Format_RGB888 && !sheet.isNull());
    const double printableWidth = m_page.width() - 2 * PdfPageMargin;
    const double printableHeight = m_page.height() - 2 * PdfPageMargin;
    // Points per sheet pixel, the smaller ratio so that both sides fit. On A4 the printable area
    // is about 538.59 by 785.20 points, so a 3000 by 2000 sheet gets 0.1795 and fills the width.
    const double scale = std::min(printableWidth / sheet.width(), printableHeight / sheet.height());
    const double drawnWidth = sheet.width() * scale;
    const double drawnHeight = sheet.height() * scale;

    // As many pixels as the resolution prints, and no more.
    const int neededWidth = std::max(1, int(std::ceil(drawnWidth / 72.0 * m_dotsPerInch)));
    // The same 3000 by 2000 sheet at 300 dpi needs 538.59 / 72 * 300 = 2244.1, so 2245 pixels
    // across and 1497 down. A sheet already that narrow is embedded at its own size.
    QImage embedded = sheet;
    if (neededWidth < sheet.width()) {
        const int neededHeight =
            std::max(1, int(std::lround(double(sheet.height()) * neededWidth / sheet.width())));
        embedded = QImage(neededWidth, neededHeight, QImage::Format_RGB888);
        areaAverageScale(sheet, embedded);
    }
    const QByteArray jpeg = encodeJpegRgb888(embedded, m_quality);
    const int image = addStreamObject("/Type /XObject /Subtype /Image /Width "
            + QByteArray::number(embedded.width()) + " /Height "
            + QByteArray::number(embedded.height())
            + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode",
        jpeg);

    // Centred across the page but set against the top margin. PDF measures y upwards from the
    // page's lower edge, hence the subtraction.
    const double left = PdfPageMargin + (printableWidth - drawnWidth) / 2;
    const double bottom = m_page.height() - PdfPageMargin - drawnHeight;
    // An image is drawn into a unit square, so the matrix carries its size in points and its lower
    // left corner; q and Q keep that matrix from outlasting the drawing.
    const int contents = addStreamObject({},
        "q " + number(drawnWidth) + " 0 0 " + number(drawnHeight) + ' ' + number(left) + ' '
            + number(bottom) + " cm /Sheet Do Q");

    QByteArray annotations;
    for (const MapArea &area : areas) {
        if (area.width <= 0 || area.height <= 0 || !area.fileName.startsWith(u'/'))
            continue;
        // Areas are in pixels of the sheet passed in, so scale applies even when the embedded
        // image was reduced. Their top counts downwards and is flipped: an area with top 0 ends at
        // the drawn image's upper edge.
        const double x1 = left + area.left * scale;
        const double y2 = bottom + drawnHeight - area.top * scale;
        const double x2 = x1 + area.width * scale;
        const double y1 = y2 - area.height * scale;
        const int link = beginObject();
        m_bytes += "<</Type /Annot /Subtype /Link /Rect [" + number(x1) + ' ' + number(y1) + ' '
            + number(x2) + ' ' + number(y2) + "] /Border [0 0 0] /A <</S /URI /URI "
            + literalString(QUrl::fromLocalFile(area.fileName).toEncoded()) + ">>>>";
        endObject();
        annotations += (annotations.isEmpty() ? "" : " ") + reference(link);
    }

    const int page = beginObject();
    m_bytes += "<</Type /Page /Parent 2 0 R /MediaBox [0 0 " + number(m_page.width()) + ' '
        + number(m_page.height()) + "] /Resources <</XObject <</Sheet " + reference(image)
        + ">>>> /Contents " + reference(contents);
    if (!annotations.isEmpty())
        m_bytes += " /Annots [" + annotations + ']';
    m_bytes += ">>";
    endObject();
    m_pageObjects.append(page);

    if (manifest.isEmpty())
        return;
    // #2F is the slash of the media type, which would otherwise start a new PDF name.
    const int stream =
        addStreamObject("/Type /EmbeddedFile /Subtype /application#2Frdf+xml", manifest);
    const int file = beginObject();
    const QByteArray sheetNumber = QByteArray::number(m_pageObjects.size());
    m_bytes += "<</Type /Filespec /F (manifest.xmp) /UF (manifest.xmp) /Desc (Manifest of sheet "
        + sheetNumber + ") /EF <</F " + reference(stream) + ">>>>";
    endObject();
    // A name tree's keys are unique and sorted: the sheet's number, zero-padded.
    m_embeddedFiles += (m_embeddedFiles.isEmpty() ? "(" : " (") + sheetNumber.rightJustified(6, '0')
        + ") " + reference(file);
}

QByteArray SheetPdf::finish()
{
    // Replaces the zero the constructor put here; the catalogue waits until now because it lists
    // the embedded files of every sheet.
    m_offsets[0] = m_bytes.size();
    m_bytes += "1 0 obj\n<</Type /Catalog /Pages 2 0 R";
    if (!m_embeddedFiles.isEmpty())
        m_bytes += " /Names <</EmbeddedFiles <</Names [" + m_embeddedFiles + "]>>>>";
    m_bytes += ">>\nendobj\n";
    m_offsets[1] = m_bytes.size();
    QByteArray kids;
    for (const int page : std::as_const(m_pageObjects))
        kids += (kids.isEmpty() ? "" : " ") + reference(page);
    m_bytes += "2 0 obj\n<</Type /Pages /Kids [" + kids + "] /Count "
        + QByteArray::number(m_pageObjects.size()) + ">>\nendobj\n";
    // Must come before the table, which needs this object's offset as well.
    const int info = beginObject();
    m_bytes += "<</Title " + textString(m_title) + " /Producer (Vistrel)>>";
    endObject();

    const qint64 table = m_bytes.size();
    // The count is one more than the objects, for the free entry 0. Each entry must be exactly 20
    // bytes, which is why a space stands before its line break.
    m_bytes += "xref\n0 " + QByteArray::number(m_offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (const qint64 offset : std::as_const(m_offsets))
        m_bytes += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    m_bytes += "trailer\n<</Size " + QByteArray::number(m_offsets.size() + 1)
        + " /Root 1 0 R /Info " + reference(info) + ">>\nstartxref\n" + QByteArray::number(table)
        + "\n%%EOF\n";
    // Leaves the byte array empty, so a second call would not yield the document again.
    return std::exchange(m_bytes, {});
}
