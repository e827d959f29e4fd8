/*
 * Helpers that make and set up the controls of a form and keep nothing themselves. Hints go
 * through setHint(), which stores them as a property of the widget, where HintTracker looks them
 * up as the pointer moves. placeAfterWords() differs from the makers: it arranges widgets that
 * exist already.
 */
#include "app/formcontrols.h"

#include "app/numberbox.h"
#include "app/pictureview.h"
#include "settings/sheetsettings.h"

#include <QCheckBox>
#include <QFontMetrics>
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

NumberBox *makeNumberBox(QWidget *parent, const NumberParameter &parameter, const QString &hint)
{
    auto *box = new NumberBox(parameter.minimum, parameter.maximum, parameter.defaultValue, parent);
    box->setObjectName(QLatin1String(parameter.control));
    setHint(box, hint);
    return box;
}

QLabel *makeLabel(QWidget *parent, const QString &text, QWidget *buddy)
{
    auto *label = new QLabel(text, parent);
    // An & in the text makes a shortcut that moves the focus to the buddy; null leaves the label
    // without one.
    label->setBuddy(buddy);
    return label;
}

QHBoxLayout *makeRow(std::initializer_list<QWidget *> widgets, bool endStretch)
{
    // The row has no parent yet; the caller must add it to another layout, which takes it over.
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

void placeAfterWords(QLabel *label, const QFont &font, QWidget *first, const QString &throughFirst,
    QWidget *second, const QString &beforeSecond)
{
    // With words ending at 40, blanks up to 110 and the whole text 170 wide, the boxes are 110 -
    // 40 - 4 = 66 wide, at 40 and 170, and the label 236. Blanks narrower than 48 would let the
    // first box cover the second word.
    const QFontMetrics metrics(font);
    const int afterFirst = metrics.horizontalAdvance(throughFirst);
    const int beforeSecondWord = metrics.horizontalAdvance(beforeSecond);
    const int afterSecond = metrics.horizontalAdvance(label->text());
    // The box covers the blanks between the two words, as the label's text leaves room for it.
    const int boxWidth = qMax(48, beforeSecondWord - afterFirst - 4);
    const int boxHeight = first->sizeHint().height();
    // setParent() moves a widget to 0, 0 in its new parent, so the geometry is set afterwards.
    first->setParent(label);
    second->setParent(label);
    first->setGeometry(afterFirst, 0, boxWidth, boxHeight);
    second->setGeometry(afterSecond, 0, boxWidth, boxHeight);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // No layout holds the boxes, so the label must be given the room for the second one beyond its
    // text.
    label->setFixedSize(afterSecond + boxWidth, boxHeight);
}
