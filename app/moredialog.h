#pragma once

#include "settings/sheetsettings.h"

#include <QDialog>

class QComboBox;
class QSpinBox;

// The settings the panel has no room for: captions, pictures per sheet, page style, and the
// paper and resolution of a PDF. It edits a copy; the caller takes the values on OK.
class MoreDialog : public QDialog
{
    Q_OBJECT
public:
    explicit MoreDialog(const SheetSettings &values, QWidget *parent = nullptr);

    // values with the dialog's five fields put in; the others stay as they are.
    SheetSettings applied(SheetSettings values) const;

private:
    QComboBox *m_captionsBox = nullptr;
    QSpinBox *m_perSheetBox = nullptr;
    QComboBox *m_pageStyleBox = nullptr;
    QComboBox *m_paperBox = nullptr;
    QSpinBox *m_dotsPerInchBox = nullptr;
};
