#pragma once

#include <QString>

#include <initializer_list>

class NumberBox;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QFont;
class QPushButton;
class QWidget;
struct NumberParameter;

// The controls of the window's forms as they are made everywhere: named for tests and the
// settings, their hint in HintProperty where the status bar shows it.

void setHint(QWidget *widget, const QString &hint);
template <typename Edit> Edit *makeLineEdit(QWidget *parent, const char *name, const QString &hint)
{
    auto *edit = new Edit(parent);
    edit->setObjectName(QLatin1String(name));
    setHint(edit, hint);
    return edit;
}
// A "::" caption makes a narrow picker button.
QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption);
QCheckBox *makeCheckBox(
    QWidget *parent, const char *name, const QString &caption, const QString &hint, bool on);
// The box of a parameter, named and ranged by the table, holding its built-in value.
NumberBox *makeNumberBox(QWidget *parent, const NumberParameter &parameter, const QString &hint);
QLabel *makeLabel(QWidget *parent, const QString &text, QWidget *buddy);
// A row of several controls that sits in one grid cell; a null entry is a stretch.
QHBoxLayout *makeRow(std::initializer_list<QWidget *> widgets, bool endStretch = true);
// Puts two boxes into a label that names both, each just after its word: the first after
// throughFirst, the label's text up to and with its first word, the second at the label's end.
// beforeSecond, the text up to the second word, gives the blanks the first box covers. Sizes
// are measured in font.
void placeAfterWords(QLabel *label, const QFont &font, QWidget *first, const QString &throughFirst,
    QWidget *second, const QString &beforeSecond);
