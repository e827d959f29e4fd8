/*
 * Draws cells onto the pages of a PDF with cairo, which writes the file to a QIODevice as it goes.
 * State carries the drawing from one cell to the next: index is a place counted over all pages,
 * and the layout turns it into a page and a rectangle. startSheet only moves index and sets the
 * header; the page itself starts with the next addCell. finish comes last, as it closes the
 * surface that the other calls draw on. Failures stay on the surface until check turns them into a
 * UserError.
 */
#include "output/paperpdf.h"

#include "picture/picture.h"
#include "platform/usererror.h"

#include <QDir>
#include <QFileInfo>

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace {

// Drops one reference only: an image surface that the PDF still holds for its page lives on after
// its pointer is gone.
struct SurfaceCloser
{
    void operator()(cairo_surface_t *surface) const { cairo_surface_destroy(surface); }
};
struct ContextCloser
{
    void operator()(cairo_t *context) const { cairo_destroy(context); }
};
using SurfacePointer = std::unique_ptr<cairo_surface_t, SurfaceCloser>;
using ContextPointer = std::unique_ptr<cairo_t, ContextCloser>;

// closure must be the QIODevice pointer the surface was created with, as the cast checks nothing.
// A short write counts as a failure, which check later reports.
cairo_status_t writeTo(void *closure, const unsigned char *data, unsigned int length)
{
    auto *out = static_cast<QIODevice *>(closure);
    return out->write(reinterpret_cast<const char *>(data), length) == qint64(length)
        ? CAIRO_STATUS_SUCCESS
        : CAIRO_STATUS_WRITE_ERROR;
}

// cairo calls this when it lets go of the JPEG; data is the QByteArray itself, not the bytes it
// holds.
void releaseBytes(void *data)
{
    delete static_cast<QByteArray *>(data);
}

void releasePixels(void *data)
{
    delete static_cast<QImage *>(data);
}

} // namespace

struct PaperPdf::State
{
    // Must outlive the surface, since cairo may still write when the surface is destroyed without
    // finish.
    QIODevice &out;
    PrintLayout layout;
    PaperText text;
    int quality = 90;
    SurfacePointer surface;
    ContextPointer context;
    int index = 0; // the next cell's place: each sheet of a series starts a page
    int page = -1; // being drawn
    // Gathered for the caller and not written into the PDF here. Pages count from 0, and the
    // rectangles are measured from the page's top left.
    QList<PdfLink> links;
    QString group; // of the last cell, with outlineByGroup
    // Needed beside group, which starts empty: a first cell with an empty group still gets its
    // entry.
    int groups = 0; // outline entries made for groups

    State(QIODevice &device, const PrintLayout &paperLayout, const PaperText &pageText, int jpegQuality)
        : out(device)
        , layout(paperLayout)
        , text(pageText)
        , quality(jpegQuality)
    {
    }

    // Call this before textWidth or showLine, which measure and draw with the font last set.
    void setFont(double size, bool bold = false)
    {
        cairo_select_font_face(context.get(), text.fontFamily.toUtf8().constData(),
            CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(context.get(), size);
    }

    double textWidth(const QByteArray &utf8)
    {
        cairo_text_extents_t extents;
        cairo_text_extents(context.get(), utf8.constData(), &extents);
        return extents.x_advance;
    }

    // One line at its baseline, cut with an ellipsis to fit width.
    void showLine(QString line, double x, double baseline, double width, bool centred = false)
    {
        QByteArray utf8 = line.toUtf8();
        // Shortened from the end until the text fits together with its ellipsis. If nothing fits,
        // line runs empty and the ellipsis alone is drawn.
        while (!line.isEmpty() && textWidth(utf8) > width) {
            line.chop(1);
            utf8 = (line + QChar(0x2026)).toUtf8();
        }
        const double shownWidth = textWidth(utf8);
        cairo_move_to(context.get(), centred ? x + (width - shownWidth) / 2 : x, baseline);
        cairo_show_text(context.get(), utf8.constData());
    }

    // Points at the page being drawn, so startPage must have raised page first. The "page="
    // attribute counts from 1.
    void addOutline(const QString &entry)
    {
        cairo_pdf_surface_add_outline(surface.get(), CAIRO_PDF_OUTLINE_ROOT,
            entry.toUtf8().constData(),
            QByteArray("page=" + QByteArray::number(page + 1)).constData(),
            CAIRO_PDF_OUTLINE_FLAG_OPEN);
    }

    void startPage()
    {
        ++page;
        cairo_t *cr = context.get();
        if (!text.outlineByGroup)
            addOutline(QStringLiteral("Page %1").arg(page + 1));
        cairo_set_source_rgb(cr, 0.13, 0.13, 0.13);
        if (!text.header.isEmpty()) {
            // The band is one line high, 1.25 times the font size: 12.5 gives a size of 10.
            const double size = layout.header.height() / 1.25;
            setFont(size, true);
            showLine(text.header, layout.header.left(), layout.header.top() + size,
                layout.header.width(), true);
        }
        const double size = layout.footer.height() / 1.25;
        setFont(size);
        const QString pageText =
            QStringLiteral("Page %1 of %2").arg(page + 1).arg(layout.pageCount);
        // The page number is measured first and the footer text gets what is left, less one font
        // size as a gap: 500 wide with a number of 60 and size 8 leaves 432.
        const double pageWidth = textWidth(pageText.toUtf8());
        const double baseline = layout.footer.top() + size;
        showLine(pageText, layout.footer.right() - pageWidth, baseline, pageWidth);
        if (!text.footer.isEmpty())
            showLine(text.footer, layout.footer.left(), baseline,
                layout.footer.width() - pageWidth - size);
    }

    void drawThumbnail(const PaperCell &cell, const QRectF &shown)
    {
        cairo_t *cr = context.get();
        // A cell without a picture gets no frame, number or link either; addCell still draws its
        // caption.
        if (cell.thumbnail.isNull())
            return;
        // The PDF surface keeps the image until its page is written: the pixels go with it.
        auto *pixels = new QImage(cell.thumbnail.convertToFormat(QImage::Format_RGB32));
        const QImage &rgb = *pixels;
        // cairo reads these pixels in place. Format_RGB32 and CAIRO_FORMAT_RGB24 both keep a pixel
        // in 32 bits with the top byte unused, so no conversion is needed.
        SurfacePointer image(cairo_image_surface_create_for_data(const_cast<uchar *>(rgb.constBits()),
            CAIRO_FORMAT_RGB24, rgb.width(), rgb.height(), int(rgb.bytesPerLine())));
        // cairo tells keys apart by their address, so the key is static and its value does not
        // matter.
        static cairo_user_data_key_t PixelsKey;
        cairo_surface_set_user_data(image.get(), &PixelsKey, pixels, releasePixels);
        // The JPEG is what the file embeds; the pixels are only cairo's fallback.
        auto *jpeg = new QByteArray(encodeJpeg(cell.thumbnail, quality));
        cairo_surface_set_mime_data(image.get(), CAIRO_MIME_TYPE_JPEG,
            reinterpret_cast<const unsigned char *>(jpeg->constData()), jpeg->size(), releaseBytes,
            jpeg);
        // Taken from the width alone, so shown must have the thumbnail's proportions for the frame
        // to fit. 300 pixels shown 150 wide give 0.5.
        const double scale = shown.width() / rgb.width();
        const double width = shown.width();
        const double height = shown.height();
        const double left = shown.left();
        const double top = shown.top();
        cairo_save(cr);
        cairo_translate(cr, left, top);
        cairo_scale(cr, scale, scale);
        cairo_set_source_surface(cr, image.get(), 0, 0);
        cairo_paint(cr);
        // Ends the scaling, which would otherwise apply to the frame and the number too.
        cairo_restore(cr);
        // The frame the screen sheet draws too.
        cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
        cairo_set_line_width(cr, 0.5);
        cairo_rectangle(cr, left, top, width, height);
        cairo_stroke(cr);
        if (cell.number > 0) {
            // White on a dark outline, readable on any picture.
            const double size = std::max(5.0, std::min(9.0, height / 6));
            // A sixth of the height, kept from 5 to 9: a height of 42 gives 7, and 90 gives 9.
            setFont(size, true);
            const QByteArray number = QByteArray::number(cell.number);
            const double x = left + size * 0.4;
            const double baseline = top + height - size * 0.4;
            cairo_move_to(cr, x, baseline);
            cairo_text_path(cr, number.constData());
            cairo_set_source_rgb(cr, 0.12, 0.12, 0.12);
            cairo_set_line_width(cr, size / 5);
            cairo_stroke(cr);
            // The number itself is text, found by a search as the captions are.
            cairo_set_source_rgb(cr, 1, 1, 1);
            // Stroking has used up the path and its current point, so the position is set again.
            // The white text then covers the inner half of the outline.
            cairo_move_to(cr, x, baseline);
            cairo_show_text(cr, number.constData());
        }
        if (!cell.link.isEmpty())
            links.append({ page, QRectF(left, top, width, height), cell.link });
    }

    void drawCaption(const PaperCell &cell, const QRectF &box)
    {
        if (box.isEmpty() || cell.caption.isEmpty())
            return;
        const double size = layout.captionSize;
        cairo_set_source_rgb(context.get(), 0.13, 0.13, 0.13);
        setFont(size);
        double baseline = box.top() + size;
        for (const QString &line : cell.caption) {
            // The small allowance keeps a last line that rounding puts just past the edge. With
            // size 8 in a box 18 high the baselines are 8, 18 and 28 below its top, so two lines
            // are drawn.
            if (baseline > box.bottom() + 1e-6)
                break;
            showLine(line, box.left(), baseline, box.width(), true);
            baseline += size * 1.25;
        }
    }

    void check()
    {
        const cairo_status_t status = cairo_surface_status(surface.get());
        if (status != CAIRO_STATUS_SUCCESS)
            throw UserError(QStringLiteral("Cannot write the PDF: %1")
                                .arg(QString::fromUtf8(cairo_status_to_string(status))));
    }
};

// One entry a file, in the order of files, so a cell's index finds its own; empty when all files
// share a folder. "/p/a/1.jpg", "/p/b/2.jpg" and "/p/3.jpg" give "a", "b" and "p".
QStringList folderOutlineEntries(const QStringList &files)
{
    QStringList folders;
    for (const QString &file : files)
        folders.append(QFileInfo(file).absolutePath());
    if (folders.isEmpty() || folders.count(folders.first()) == folders.size())
        return {};
    // The deepest folder that holds every one of them.
    QString common = folders.first();
    // common moves up until it holds this folder, which keeps the earlier ones inside it. The "/"
    // in the comparison stops "/p/ab" from counting as inside "/p/a".
    for (const QString &folder : folders)
        while (folder != common && !folder.startsWith(common.endsWith(u'/') ? common : common + u'/'))
            common = QFileInfo(common).path();
    const QDir root(common);
    const QString rootName = root.isRoot() ? QStringLiteral("/") : root.dirName();
    QStringList entries;
    for (const QString &folder : folders)
        entries.append(folder == common ? rootName : QDir::toNativeSeparators(root.relativeFilePath(folder)));
    return entries;
}

PaperPdf::PaperPdf(QIODevice &out, const PrintLayout &layout, const PaperText &text, int quality)
    : m_state(std::make_unique<State>(out, layout, text, quality))
{
    m_state->surface.reset(cairo_pdf_surface_create_for_stream(
        writeTo, &out, layout.page.width(), layout.page.height()));
    m_state->check();
    cairo_pdf_surface_set_metadata(m_state->surface.get(), CAIRO_PDF_METADATA_TITLE,
        text.title.toUtf8().constData());
    cairo_pdf_surface_set_metadata(
        m_state->surface.get(), CAIRO_PDF_METADATA_CREATOR, "Vistrel");
    m_state->context.reset(cairo_create(m_state->surface.get()));
}

// Defined where State is complete, as deleting it requires.
PaperPdf::~PaperPdf() = default;

void PaperPdf::addCell(const PaperCell &cell)
{
    State &state = *m_state;
    const int page = state.layout.pageOf(state.index);
    // A page is closed only when a cell falls on another one, so the last page stays open until
    // finish.
    if (page != state.page) {
        if (state.page >= 0)
            cairo_show_page(state.context.get());
        state.startPage();
    }
    // Comes after startPage, so that the entry points at the page that holds the group's first
    // cell.
    if (state.text.outlineByGroup && (state.groups == 0 || cell.group != state.group)) {
        state.addOutline(cell.group);
        state.group = cell.group;
        ++state.groups;
    }
    state.drawThumbnail(cell, state.layout.thumbnail(state.index, cell.thumbnail.size()));
    state.drawCaption(cell, state.layout.caption(state.index));
    ++state.index;
    state.check();
}

void PaperPdf::startSheet(const QString &header)
{
    State &state = *m_state;
    const int perPage = state.layout.perPage();
    // Skips the places left on the page: with 12 a page, 15 moves on to 24, while 24 stays.
    if (state.index % perPage != 0)
        state.index += perPage - state.index % perPage;
    state.text.header = header;
}

int PaperPdf::nextPlace() const
{
    return m_state->index;
}

void PaperPdf::finish()
{
    State &state = *m_state;
    if (state.page < 0)
        state.startPage(); // an empty list still gives a page
    // The context is let go before its surface is finished. Finishing writes out the last page, so
    // the check has to follow it, while the surface is still there to ask.
    state.context.reset();
    cairo_surface_finish(state.surface.get());
    state.check();
    state.surface.reset();
}

const QList<PdfLink> &PaperPdf::links() const
{
    return m_state->links;
}
