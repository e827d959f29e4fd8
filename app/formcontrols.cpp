#include "app/formcontrols.h"

#include "app/numberbox.h"
#include "app/sheetsettings.h"
#include "output/pictureview.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

void setHint(QWidget *widget, const QString &hint)
{
    widget->setProperty(HintProperty, hint);
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    if (caption == QLatin1String("::"))
        button->setFixedWidth(28);
    return button;
}

QCheckBox *makeCheckBox(
    QWidget *parent, const char *name, const QString &caption, const QString &hint, bool on)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    box->setChecked(on);
    setHint(box, hint);
    return box;
}

NumberBox *makeNumberBox(
    QWidget *parent, const char *name, const NumberParameter &parameter, const QString &hint)
{
    auto *box = new NumberBox(parameter.minimum, parameter.maximum, parameter.defaultValue, parent);
    box->setObjectName(QLatin1String(name));
    setHint(box, hint);
    return box;
}

QLabel *makeLabel(QWidget *parent, const QString &text, QWidget *buddy)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

QHBoxLayout *makeRow(std::initializer_list<QWidget *> widgets, bool endStretch)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    for (QWidget *widget : widgets) {
        if (widget)
            row->addWidget(widget);
        else
            row->addStretch();
    }
    if (endStretch)
        row->addStretch();
    return row;
}
