#pragma once

#include <QLineEdit>

// A line edit that reports a double click. A disabled one gets none of its own: the panel
// that holds it passes such a click on, so that the field still answers.
class DoubleClickEdit : public QLineEdit
{
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};
