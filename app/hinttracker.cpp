#include "app/hinttracker.h"

#include "app/pictureview.h"

#include <QApplication>
#include <QEvent>

HintTracker::HintTracker(QWidget *window, Show show)
    : QObject(window)
    , m_window(window)
    , m_show(std::move(show))
{
    qApp->installEventFilter(this);
}

QString HintTracker::longPart(const QString &hint)
{
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.mid(bar + 1);
}

QString HintTracker::hintOf(const QWidget *widget)
{
    for (; widget; widget = widget->parentWidget()) {
        const QString hint = widget->property(HintProperty).toString();
        if (!hint.isEmpty())
            return hint;
        if (widget->isWindow())
            break;
    }
    return {};
}

bool HintTracker::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    // Enter reaches the widget entered; leaving a child returns the pointer to its parent
    // without an Enter there, and a move to a sibling sends its Enter after this Leave.
    if (event->type() == QEvent::Enter && widget->window() == m_window)
        pointerOver(widget);
    else if (event->type() == QEvent::Leave && widget == m_under)
        pointerOver(widget->isWindow() ? nullptr : widget->parentWidget());
    return false;
}

void HintTracker::pointerOver(QWidget *widget)
{
    m_under = widget;
    if (m_suspended)
        return;
    const QString hint = hintOf(widget);
    if (hint == m_current)
        return;
    m_current = hint;
    m_show(longPart(hint));
}
