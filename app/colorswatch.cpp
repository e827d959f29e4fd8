/*
 * Paints a framed square in its colour, reports real changes of that colour, and turns a mouse
 * press into a signal, leaving the choice of a new colour to the listener.
 */
#include "app/colorswatch.h"

#include <QPainter>

ColorSwatch::ColorSwatch(QWidget *parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::Box);
    setFixedSize(24, 24);
}

void ColorSwatch::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
    emit colorChanged(color);
}

void ColorSwatch::paintEvent(QPaintEvent *event)
{
    // The temporary painter ends with this statement, before QFrame paints on the same widget.
    QPainter(this).fillRect(contentsRect(), m_color);
    QFrame::paintEvent(event);
}

void ColorSwatch::mousePressEvent(QMouseEvent *)
{
    emit pressed();
}
