/*
 * Places and paints the play mark in a thumbnail's bottom right corner. All measures derive from
 * the cell's side through layoutFor, which both public functions call with the same arguments.
 * videoBadgeRect decides what fits and returns the box; drawVideoBadge asks it first, paints
 * nothing when the box is empty, and otherwise fills the box from a fresh layout.
 */
#include "engine/videobadge.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>

namespace {

// The mark's height: a tenth of the cell, never so small that the length cannot be read.
int badgeHeight(int maximumSide)
{
    return std::max(12, maximumSide / 10);
}

int badgeMargin(int height)
{
    return std::max(2, height / 4);
}

QFont badgeFont(const QFont &font, int height)
{
    QFont sized = font;
    // Two thirds of the height, so 16 gives 10 pixels. layoutFor measures with this same font, so
    // the measured width matches the drawn text.
    sized.setPixelSize(std::max(8, height * 2 / 3));
    sized.setBold(true);
    return sized;
}

// The triangle's square and the gaps around it and the text.
struct BadgeLayout
{
    int height = 0;
    int padding = 0;
    int triangle = 0;
    int textWidth = 0; // 0: no text
    int width() const
    {
        return padding + triangle + padding + (textWidth > 0 ? textWidth + padding : 0);
    }
};

// For a side of 160 the height is 16, the padding 3 and the triangle 10, so the width is 16
// without text and 43 with a text 24 wide.
BadgeLayout layoutFor(int maximumSide, const QString &duration, const QFont &font)
{
    BadgeLayout layout;
    layout.height = badgeHeight(maximumSide);
    layout.padding = std::max(2, layout.height / 5);
    layout.triangle = layout.height - 2 * layout.padding;
    if (!duration.isEmpty())
        layout.textWidth = QFontMetrics(badgeFont(font, layout.height)).horizontalAdvance(duration);
    return layout;
}

} // namespace

QRect videoBadgeRect(
    QSize thumbnail, int maximumSide, const QString &duration, const QFont &font, int numberRight)
{
    BadgeLayout layout = layoutFor(maximumSide, duration, font);
    const int margin = badgeMargin(layout.height);
    // The number keeps its place: the mark never covers it.
    const int room = thumbnail.width() - margin - std::max(0, numberRight) - margin;
    // The text goes first; width() is computed on each call, so the next test sees the narrower
    // mark. With a room of 32, 43 shrinks to 16 and fits.
    if (layout.width() > room)
        layout.textWidth = 0;
    if (layout.width() > room || layout.height + 2 * margin > thumbnail.height())
        return {};
    return QRect(thumbnail.width() - margin - layout.width(),
        thumbnail.height() - margin - layout.height, layout.width(), layout.height);
}

void drawVideoBadge(
    QImage &thumbnail, int maximumSide, const QString &duration, const QFont &font, int numberRight)
{
    const QRect box = videoBadgeRect(thumbnail.size(), maximumSide, duration, font, numberRight);
    if (box.isEmpty())
        return;
    const BadgeLayout layout = layoutFor(maximumSide, duration, font);
    // The fresh layout still holds the text width even where the rectangle left it out, so only
    // the box's width tells whether there is text.
    const bool withText = box.width() > layout.padding * 2 + layout.triangle;
    QPainter painter(&thumbnail);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 160));
    const qreal radius = layout.height / 4.0;
    painter.drawRoundedRect(QRectF(box), radius, radius);
    // The triangle points right, its centre a little right of its square's, as the eye expects.
    const QRectF square(
        box.left() + layout.padding, box.top() + layout.padding, layout.triangle, layout.triangle);
    const qreal inset = layout.triangle / 8.0;
    painter.setBrush(Qt::white);
    painter.drawPolygon(QPolygonF { QPointF(square.left() + inset, square.top()),
        QPointF(square.right(), square.center().y()),
        QPointF(square.left() + inset, square.bottom()) });
    if (withText) {
        painter.setFont(badgeFont(font, layout.height));
        // Text is drawn with the pen, which was off for the shapes.
        painter.setPen(Qt::white);
        const QRect text(
            int(square.right()) + layout.padding, box.top(), layout.textWidth, box.height());
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, duration);
    }
}
