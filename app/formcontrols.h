#pragma once

#include <QString>

#include <initializer_list>

class NumberBox;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;
struct NumberParameter;

// The controls of the window's forms as they are made everywhere: named for tests and the
// settings, their hint in HintProperty where the status bar shows it.

void setHint(QWidget *widget, const QString &hint);
// A "::" caption makes a narrow picker button.
QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption);
QCheckBox *makeCheckBox(
    QWidget *parent, const char *name, const QString &caption, const QString &hint, bool on);
// The box of a parameter, holding its built-in value.
NumberBox *makeNumberBox(
    QWidget *parent, const char *name, const NumberParameter &parameter, const QString &hint);
QLabel *makeLabel(QWidget *parent, const QString &text, QWidget *buddy);
// A row of several controls that sits in one grid cell; a null entry is a stretch.
QHBoxLayout *makeRow(std::initializer_list<QWidget *> widgets, bool endStretch = true);
