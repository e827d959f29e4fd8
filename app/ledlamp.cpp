/*
 * Paints the lamp from m_on alone; setOn() stores the state and schedules the repaint.
 */
#include "app/ledlamp.h"

#include <QPainter>
#include <QRadialGradient>

LedLamp::LedLamp(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(sizeHint());
}

void LedLamp::setOn(bool on)
{
    m_on = on;
    update();
}

void LedLamp::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = m_on ? QColor(0, 200, 0) : QColor(210, 0, 0);
    // One pixel stays free on each side for the outline: 14 x 14 leaves a lamp of 12 x 12.
    const QRectF lamp = QRectF(rect()).adjusted(1, 1, -1, -1);
    QRadialGradient glow(lamp.center() - QPointF(2, 2), lamp.width() / 2);
    glow.setColorAt(0, colour.lighter(170));
    glow.setColorAt(1, colour);
    painter.setBrush(glow);
    painter.setPen(colour.darker(160));
    painter.drawEllipse(lamp);
}
