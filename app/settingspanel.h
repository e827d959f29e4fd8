#pragma once

#include "app/doubleclickedit.h"
#include "app/numberbox.h"
#include "engine/sheetcomposer.h"
#include "settings/settingsstore.h"
#include "settings/sheetsettings.h"

#include <QCheckBox>
#include <QColor>
#include <QLineEdit>
#include <QWidget>

#include <optional>

class ColorSwatch;
class Desktop;
class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;

// The upper area of the window: the source, sheet, pop-up, header and copy controls, the GO
// and SAVE row, and the file count beside the progress bar. It fills its fields from the
// pickers itself and keeps the enable rules of its check boxes; the window reads the values.
class SettingsPanel : public QWidget
{
    Q_OBJECT
public:
    // windowFont is the font the panel will show in once it is in the window.
    SettingsPanel(Desktop &desktop, const QFont &windowFont, QWidget *parent = nullptr);

    // The parameters the settings file keeps. Setting them clamps the numbers into their
    // boxes' ranges, and the check boxes' rules follow.
    SheetSettings settings() const;
    void setSettings(const SheetSettings &values);
    // Only the values of "Vistrel_More", which no control of the panel shows.
    void setMoreSettings(const SheetSettings &values);
    const HeaderFont &headerFont() const { return m_headerFont; }
    void setHeaderFont(const HeaderFont &font);

    // Without the window's own font and colour, which draw the numbers and the footer.
    SheetOptions sheetOptions() const;
    CellOptions cellOptions() const;

    QString sourceFolder() const { return m_sourceFolderEdit->text(); }
    void setSourceFolder(const QString &folder) { m_sourceFolderEdit->setText(folder); }
    QString extensions() const { return m_extensionsEdit->text(); }
    bool includeSubFolders() const { return m_subFoldersCheck->isChecked(); }
    QString defaultImage() const { return m_defaultImageEdit->text(); }
    bool copyFiles() const { return m_copyFilesCheck->isChecked(); }
    QString destinationFolder() const { return m_destinationFolderEdit->text(); }
    bool mapPage() const { return m_mapPageCheck->isChecked(); }
    bool openPageAfterSave() const { return m_openPageCheck->isChecked(); }
    PageStyle pageStyle() const { return m_more.pageStyle; }
    Paper paper() const { return paperFor(m_more.paper); }
    int dotsPerInch() const { return m_more.dotsPerInch; }
    bool landscape() const { return m_more.landscape != 0; }
    int gridColumns() const { return m_more.gridColumns; } // 0: the sheet's columns
    int gridRows() const { return m_more.gridRows; } // 0: as many as fit
    int marginMm() const { return m_more.marginMm; }
    int captionSize() const { return m_more.captionSize; } // in points
    int quality() const { return m_qualityBox->number(); }
    int sides() const { return m_sidesBox->number(); }

    QPushButton *addFilesButton() const { return m_addFilesButton; }
    QPushButton *goButton() const { return m_goButton; }
    QPushButton *saveButton() const { return m_saveButton; }
    QLabel *fileCountLabel() const { return m_fileCountLabel; }
    QProgressBar *progressBar() const { return m_progressBar; }

signals:
    void changed(); // a value of settings() changed
    // A value a running build reads at every cell or for its footer changed: the per-cell
    // options, the source folder or the side border.
    void buildValuesChanged();
    void sourceFolderChosen(); // through the folder picker
    void headerFontChosen(); // confirmed in the font dialog

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void addSourceRows(QGridLayout *grid, int &row);
    void addSheetRows(QGridLayout *grid, int &row);
    QWidget *createPopupSize();
    void addHeaderAndCopyRows(QGridLayout *grid, int &row);
    void addCommandRows(QGridLayout *grid, int &row);
    void connectControls();
    void backgroundImageToggled(bool on);
    void fullSizePopupToggled(bool fullSize);
    void copyFilesToggled(bool copying);
    void keepMoreSettings(const SheetSettings &values);

    void chooseSourceFolder();
    void chooseDestinationFolder();
    void choosePicture(QLineEdit *field);
    void chooseBackgroundColor();
    void chooseHeaderFont();
    void openFolder(const QLineEdit *field);

    Desktop &m_desktop;
    const QFont m_windowFont;
    HeaderFont m_headerFont;
    std::optional<qint32> m_backgroundColorValue; // the stored colour last read
    // Kept for the settings file, the build and SAVE; the "More..." dialog edits them. Only the
    // fields of "Vistrel_More" are read.
    SheetSettings m_more;
    QColor m_lastConfirmedColor = Qt::black;

    DoubleClickEdit *m_sourceFolderEdit = nullptr;
    QPushButton *m_chooseSourceFolderButton = nullptr;
    QLineEdit *m_extensionsEdit = nullptr;
    QCheckBox *m_subFoldersCheck = nullptr;
    QPushButton *m_addFilesButton = nullptr;
    QLineEdit *m_defaultImageEdit = nullptr;
    QPushButton *m_chooseDefaultImageButton = nullptr;
    NumberBox *m_widthBox = nullptr;
    NumberBox *m_columnsBox = nullptr;
    NumberBox *m_spacingBox = nullptr;
    NumberBox *m_sidesBox = nullptr;
    QCheckBox *m_useBackgroundImageCheck = nullptr;
    QLineEdit *m_backgroundImageEdit = nullptr;
    QPushButton *m_chooseBackgroundImageButton = nullptr;
    ColorSwatch *m_backgroundColorSwatch = nullptr;
    NumberBox *m_qualityBox = nullptr;
    QCheckBox *m_fullSizePopupCheck = nullptr;
    QLabel *m_popupSizeLabel = nullptr;
    NumberBox *m_popupWidthBox = nullptr;
    NumberBox *m_popupHeightBox = nullptr;
    DoubleClickEdit *m_headerEdit = nullptr;
    QPushButton *m_headerFontButton = nullptr;
    QCheckBox *m_copyFilesCheck = nullptr;
    QCheckBox *m_resizeCopiesCheck = nullptr;
    NumberBox *m_copySizeBox = nullptr;
    QLabel *m_destinationLabel = nullptr;
    DoubleClickEdit *m_destinationFolderEdit = nullptr;
    QPushButton *m_chooseDestinationButton = nullptr;
    QPushButton *m_goButton = nullptr;
    QCheckBox *m_openPageCheck = nullptr;
    QCheckBox *m_numbersCheck = nullptr;
    QCheckBox *m_mapPageCheck = nullptr;
    QPushButton *m_saveButton = nullptr;
    QLabel *m_fileCountLabel = nullptr;
    QProgressBar *m_progressBar = nullptr;
};
