#pragma once

#include <QSpinBox>

// A whole number stepped by 1. Every value put in, and the text when the box loses the focus,
// is clamped into the range; a text that is not a whole number reads as the minimum.
class NumberBox : public QSpinBox
{
    Q_OBJECT
public:
    NumberBox(int minimum, int maximum, int value, QWidget *parent = nullptr);

    // The text as it stands, read by the rules above, also while it is still being typed.
    int number() const;

signals:
    // Any change of the text, also one the box does not take as its value yet.
    void numberTextChanged();

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
    int valueFromText(const QString &text) const override;
};
