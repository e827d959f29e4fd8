#include "app/doubleclickedit.h"

void DoubleClickEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The signal goes first, so that the edit's own word selection sees the text it sets.
    emit doubleClicked();
    QLineEdit::mouseDoubleClickEvent(event);
}
