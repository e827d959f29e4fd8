/*
 * Draws one image at its own size or from a cached reduction. The setters only store and ask for a
 * repaint; paintEvent gets the place from drawnRect and makes the reduction when it is first
 * needed.
 */
#include "app/pictureview.h"

#include <QMouseEvent>
#include <QPainter>

PictureView::PictureView(QWidget *parent)
    : QWidget(parent)
{
}

void PictureView::setImage(const QImage &image)
{
    m_image = image;
    // paintEvent compares sizes only, so a new image reduced to the same size would otherwise show
    // the old picture.
    m_reduced = QPixmap();
    update();
}

void PictureView::setProportional(bool on)
{
    m_proportional = on;
    update();
}

void PictureView::setCenter(bool on)
{
    m_center = on;
    update();
}

QRect PictureView::drawnRect(QSize picture, QSize control, bool proportional, bool center)
{
    const int pw = picture.width(), ph = picture.height();
    const int cw = control.width(), ch = control.height();
    int w = pw, h = ph;
    if (proportional && pw > 0 && ph > 0 && (pw > cw || ph > ch)) {
        const double r = double(pw) / ph;
        // The longer side is fitted first, then the other if it is still too large. 400 by 300 in
        // 200 by 100 gives 200 by 150, which is too high, and so 133 by 100; centred, it starts at
        // x 33.
        if (pw > ph) {
            w = cw;
            h = int(cw / r);
            if (h > ch) {
                h = ch;
                w = int(r * ch);
            }
        } else {
            h = ch;
            w = int(r * ch);
            if (w > cw) {
                w = cw;
                h = int(cw / r);
            }
        }
    }
    QRect rect(0, 0, w, h);
    if (center)
        rect.moveTo((cw - w) / 2, (ch - h) / 2);
    return rect;
}

void PictureView::paintEvent(QPaintEvent *event)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    const QRect target = drawnRect(m_image.size(), size(), m_proportional, m_center);
    if (target.size() == m_image.size()) {
        // Only the exposed part is drawn; moving it back by the target's corner turns control
        // coordinates into picture coordinates.
        painter.drawImage(target.topLeft(), m_image, event->rect().translated(-target.topLeft()));
        return;
    }
    // Scaled again only when the target size changes, not with each repaint.
    if (m_reduced.size() != target.size()) {
        m_reduced = QPixmap::fromImage(
            m_image.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    painter.drawPixmap(target.topLeft(), m_reduced);
}

void PictureView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}
