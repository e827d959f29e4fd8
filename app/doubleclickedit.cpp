#include "app/doubleclickedit.h"

#include <QEvent>

bool DoubleClickEdit::event(QEvent *event)
{
    // Here rather than in mouseDoubleClickEvent(), which a disabled widget never gets. The
    // signal goes first, so that the edit's own word selection sees the text it sets.
    if (event->type() == QEvent::MouseButtonDblClick)
        emit doubleClicked();
    return QLineEdit::event(event);
}
