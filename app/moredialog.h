#pragma once

#include "engine/captiontemplate.h"
#include "settings/sheetsettings.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

// The settings the panel has no room for: captions and their template, how thumbnails fill
// their squares and how numbers are drawn, the order and choice of the pictures, pictures per
// sheet, frame sheets of videos, page style, and the paper, resolution and page layout of a
// PDF. It edits a copy; the caller takes the values on OK, or on "Sort list", which also asks
// for the list to be sorted.
class MoreDialog : public QDialog
{
    Q_OBJECT
public:
    // examplePicture, the number it has on the sheet, is what the caption example shows; empty
    // when the list is. Its metadata is read here, once.
    MoreDialog(const SheetSettings &values, const QString &examplePicture, int exampleNumber,
        QWidget *parent = nullptr);

    // values with the dialog's fields put in; the others stay as they are.
    SheetSettings applied(SheetSettings values) const;
    // The dialog was closed with "Sort list": the list is to be sorted in the order it shows.
    bool sortRequested() const { return m_sortRequested; }

private:
    QWidget *createCaptionGroup(const SheetSettings &values);
    QWidget *createThumbnailGroup(const SheetSettings &values);
    QWidget *createOrderGroup(const SheetSettings &values);
    QWidget *createPageGroup(const SheetSettings &values);
    void insertField(const QString &field);
    void showExample();

    std::optional<CaptionValues> m_example; // none without a picture
    bool m_sortRequested = false;

    QComboBox *m_captionsBox = nullptr;
    QLineEdit *m_captionTemplateEdit = nullptr;
    QToolButton *m_captionFieldsButton = nullptr;
    QLabel *m_captionExample = nullptr;
    QComboBox *m_fitBox = nullptr;
    QCheckBox *m_draftBox = nullptr;
    QCheckBox *m_videoBadgeBox = nullptr;
    QCheckBox *m_treeBox = nullptr;
    QComboBox *m_numberStyleBox = nullptr;
    QComboBox *m_sortBox = nullptr;
    QCheckBox *m_reverseBox = nullptr;
    QPushButton *m_sortListButton = nullptr;
    QComboBox *m_minimumRatingBox = nullptr;
    QLineEdit *m_labelsEdit = nullptr;
    QLineEdit *m_keywordsEdit = nullptr;
    QSpinBox *m_perSheetBox = nullptr;
    QSpinBox *m_framesBox = nullptr;
    QCheckBox *m_accurateFramesBox = nullptr;
    QComboBox *m_pageStyleBox = nullptr;
    QComboBox *m_paperBox = nullptr;
    QSpinBox *m_dotsPerInchBox = nullptr;
    QCheckBox *m_landscapeBox = nullptr;
    QSpinBox *m_gridColumnsBox = nullptr;
    QSpinBox *m_gridRowsBox = nullptr;
    QSpinBox *m_marginsBox = nullptr;
    QSpinBox *m_captionSizeBox = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
};
