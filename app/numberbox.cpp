/*
 * Keeps one reading of the typed text for both the editing rules and the callers. validate lets
 * any text stand, fixup rewrites it through valueFromText, and number reads it the same way
 * without changing the box's value.
 */
#include "app/numberbox.h"

#include <QLineEdit>

NumberBox::NumberBox(int minimum, int maximum, int value, QWidget *parent)
    : QSpinBox(parent)
{
    // The range comes first, because setValue clamps to the range in force, which is 0 to 99 until
    // set.
    setRange(minimum, maximum);
    setValue(value);
    connect(lineEdit(), &QLineEdit::textChanged, this, &NumberBox::numberTextChanged);
}

int NumberBox::number() const
{
    return valueFromText(text());
}

QValidator::State NumberBox::validate(QString &input, int &) const
{
    bool whole = false;
    const int number = input.trimmed().toInt(&whole);
    // Any text may be typed; what is not a whole number in range is settled by fixup.
    return whole && number >= minimum() && number <= maximum() ? QValidator::Acceptable
                                                               : QValidator::Intermediate;
}

void NumberBox::fixup(QString &input) const
{
    input = QString::number(valueFromText(input));
}

int NumberBox::valueFromText(const QString &text) const
{
    bool whole = false;
    const int number = text.trimmed().toInt(&whole);
    // With a range of 10 to 100, "250" gives 100, "5" gives 10 and "abc" gives 10.
    return whole ? qBound(minimum(), number, maximum()) : minimum();
}
