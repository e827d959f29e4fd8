#include "app/moredialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The items' indexes are the stored values.
QComboBox *makeChoice(
    QWidget *parent, const NumberParameter &parameter, const QStringList &items, int current)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(parameter.control));
    box->addItems(items);
    box->setCurrentIndex(parameter.clamped(current));
    return box;
}

QSpinBox *makeSpinBox(QWidget *parent, const NumberParameter &parameter, int value)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(parameter.control));
    box->setRange(parameter.minimum, parameter.maximum);
    box->setValue(parameter.clamped(value));
    return box;
}

} // namespace

MoreDialog::MoreDialog(const SheetSettings &values, QWidget *parent)
    : QDialog(parent)
{
    using namespace SheetParameter;
    setObjectName(QStringLiteral("moreDialog"));
    setWindowTitle(tr("More settings"));

    m_captionsBox = makeChoice(
        this, Captions, { tr("None"), tr("File name"), tr("File name and date") }, values.captions);
    m_perSheetBox = makeSpinBox(this, PerSheet, values.perSheet);
    m_perSheetBox->setSpecialValueText(tr("No limit")); // shown for the minimum, 0
    m_pageStyleBox = makeChoice(this, PageStyleChoice,
        { tr("Classic: pop-up windows"), tr("Gallery: fits any screen") }, int(values.pageStyle));
    const QString localeName = localePaper() == Paper::Letter ? tr("Letter") : tr("A4");
    m_paperBox = makeChoice(this, PdfPaper,
        { tr("From the locale (%1)").arg(localeName), tr("A4"), tr("Letter"), tr("A3") },
        values.paper);
    m_dotsPerInchBox = makeSpinBox(this, DotsPerInch, values.dotsPerInch);
    m_dotsPerInchBox->setSuffix(tr(" dpi"));

    auto *form = new QFormLayout;
    form->addRow(tr("Captions:"), m_captionsBox);
    form->addRow(tr("Pictures per sheet:"), m_perSheetBox);
    form->addRow(tr("Page style:"), m_pageStyleBox);
    form->addRow(tr("PDF paper:"), m_paperBox);
    form->addRow(tr("PDF resolution:"), m_dotsPerInchBox);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

SheetSettings MoreDialog::applied(SheetSettings values) const
{
    values.captions = m_captionsBox->currentIndex();
    values.perSheet = m_perSheetBox->value();
    values.pageStyle = PageStyle(m_pageStyleBox->currentIndex());
    values.paper = m_paperBox->currentIndex();
    values.dotsPerInch = m_dotsPerInchBox->value();
    return values;
}
