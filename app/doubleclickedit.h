#pragma once

#include <QLineEdit>

// A line edit that reports a double click, also while it is disabled: the destination field
// opens its folder whether copying is on or not.
class DoubleClickEdit : public QLineEdit
{
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

signals:
    void doubleClicked();

protected:
    bool event(QEvent *event) override;
};
