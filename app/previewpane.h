#pragma once

#include "output/keptsheets.h"
#include "output/protectedfiles.h"
#include "picture/picture.h"

#include <QByteArray>
#include <QImage>
#include <QScrollArea>
#include <QWidget>

class PictureView;
class QPushButton;
class QStackedLayout;

// What the pane needs of the window: the shared save dialog, the quality and the shell.
class PreviewHost
{
public:
    virtual ~PreviewHost() = default;
    // The picture save dialog with the given filter; its folder and proposed name are kept
    // from its last use. Empty when cancelled.
    virtual QString chooseSavePath(const QString &filter) = 0;
    virtual int quality() const = 0; // the "Image quality" box, 10 to 100
    virtual void openWithShell(const QString &path) = 0;
    virtual void showError(const QString &text) = 0; // a refused or failed button command
    // What "Save image" may not replace, as for SAVE.
    virtual QList<ProtectedFile> protectedFiles() const = 0;
};

// The scroll box that holds the index view: vertical line step 44 pixels, horizontal line
// step a tenth of the page, pages nine tenths of the visible extent.
class IndexScrollBox : public QScrollArea
{
    Q_OBJECT
public:
    explicit IndexScrollBox(QWidget *parent = nullptr);
    // 0 lays the view out exactly as large as the visible area; a larger range scrolls.
    void setScrollRange(QSize range);

    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void adjustSteps();
};

// The right-hand side of the window: the index view of the last sheet or the single view of
// one listed picture, and the bar with "Browse last", "Save image", "View image" and
// "Copy image", and for a series of sheets "< Previous" and "Next >", which page through
// them one at a time. Handlers throw UserError; the window reports it.
class PreviewPane : public QWidget
{
    Q_OBJECT
public:
    explicit PreviewPane(PreviewHost &host, QWidget *parent = nullptr);

    // The index view's sheet; the mode and the showing view stay as they are.
    void showSheet(const QImage &sheet);
    // A series of sheets, the first shown; throws UserError when it cannot be read back.
    void showSeries(const KeptSheets &sheets);
    void clearSheet();
    bool hasSheet() const;
    QImage sheet() const; // the one shown
    int sheetCount() const; // 1 for a single sheet, 0 for none
    int shownSheet() const { return m_shownSheet; } // from 0
    QImage seriesSheet(int index) const; // throws UserError
    void showPreviousSheet();
    void showNextSheet();

    void showIndexView(); // the remembered path stays
    bool indexViewShowing() const;
    QString rememberedPath() const;

    QPushButton *browseButton() const { return m_browse; }

    void toggleFullSize();
    // currentEntry is the file list's current entry, empty when it has none.
    void showListedPicture(const QString &currentEntry);
    void saveShownPicture(); // Save image
    void copyShownPicture(); // Copy image
    void viewShownPicture(); // View image

private:
    // The single view's picture in the forms the buttons need.
    struct SinglePicture
    {
        QImage image;
        PictureKind kind = PictureKind::Raster;
        bool gif = false;
        // The file as read: JPEG data is saved unchanged unless it had to be turned upright,
        // GIF data is copied.
        QByteArray data;
    };

    QByteArray singleAsJpeg(int quality) const;
    void setRememberedPath(const QString &path);
    void displaySheet(const QImage &sheet);
    void showSeriesSheet(int index, const QImage &sheet);
    void runButton(void (PreviewPane::*handler)());

    PreviewHost &m_host;
    QStackedLayout *m_views = nullptr;
    PictureView *m_index = nullptr;
    PictureView *m_single = nullptr;
    IndexScrollBox *m_scrollBox = nullptr;
    QPushButton *m_browse = nullptr;
    QPushButton *m_previousSheet = nullptr;
    QPushButton *m_nextSheet = nullptr;
    KeptSheets m_series; // empty for a single sheet
    int m_shownSheet = 0;
    SinglePicture m_picture;
};

// Writes data to path whole or not at all (writeFileAtomically): an earlier file is replaced
// only once the new one is complete. Throws UserError with the system's reason.
void writeWholeFile(const QString &path, const QByteArray &data);
