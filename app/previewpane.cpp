/*
 * Shows either a built sheet in a scrolling index view or one picture loaded from disk, and lets
 * the save, copy and view commands act on the view in front. A series is paged by reading one
 * sheet at a time from m_series into the index view. The bar's command buttons go through
 * runButton, which hands a UserError to the host as a message, while direct callers get the
 * exception. The path of the last listed picture is kept as the single view's hint and decides
 * whether a request loads a picture or returns to the sheet.
 */
#include "app/previewpane.h"

#include "app/pictureview.h"
#include "picture/pictureformats.h"
#include "platform/filewrite.h"
#include "platform/privatetemp.h"
#include "platform/usererror.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QMimeData>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

constexpr int ViewQuality = 90;

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The bar has no layout, so x places the button in pixels: one at 6, 99 wide, ends at 105, and the
// next can stand at 111.
QPushButton *barButton(
    QWidget *bar, const char *name, const QString &caption, int x, const QString &hint)
{
    auto *button = new QPushButton(caption, bar);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(x, 4, 99, 22);
    button->setProperty(HintProperty, hint);
    return button;
}

} // namespace

void writeWholeFile(const QString &path, const QByteArray &data)
{
    // No writing in place where no temporary file can be made: a failure there would leave
    // a damaged file where a good one was.
    writeFileAtomically(path, data);
}

IndexScrollBox::IndexScrollBox(QWidget *parent)
    : QScrollArea(parent)
{
    // The view then fills the visible area unless its minimum size is larger, which is what
    // setScrollRange relies on.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setBackgroundRole(QPalette::Button);
    viewport()->setBackgroundRole(QPalette::Button);
}

// Works through the view's minimum size. In a visible area of 800 by 600, a range of 1200 by 500
// gives a view of 1200 by 600 that scrolls sideways only, apart from the room a scroll bar takes.
void IndexScrollBox::setScrollRange(QSize range)
{
    if (widget())
        widget()->setMinimumSize(range);
    adjustSteps();
}

bool IndexScrollBox::eventFilter(QObject *watched, QEvent *event)
{
    // The base class goes first, because it sets the scroll bars anew when the view is resized;
    // adjustSteps must have the last word on the steps.
    const bool handled = QScrollArea::eventFilter(watched, event);
    if (watched == widget() && event->type() == QEvent::Resize)
        adjustSteps();
    return handled;
}

void IndexScrollBox::resizeEvent(QResizeEvent *event)
{
    // As in eventFilter, the base class sets the bars first and the steps are put right after it.
    QScrollArea::resizeEvent(event);
    adjustSteps();
}

// A visible width of 800 gives a horizontal page of 720 and a line step of 72. qMax keeps a step
// at 1 or more when the area is so small that the division gives 0.
void IndexScrollBox::adjustSteps()
{
    const QSize visible = viewport()->size();
    horizontalScrollBar()->setPageStep(qMax(1, visible.width() * 9 / 10));
    horizontalScrollBar()->setSingleStep(qMax(1, horizontalScrollBar()->pageStep() / 10));
    verticalScrollBar()->setPageStep(qMax(1, visible.height() * 9 / 10));
    verticalScrollBar()->setSingleStep(44);
}

// The host is kept as a reference and must outlive the pane.
PreviewPane::PreviewPane(PreviewHost &host, QWidget *parent)
    : QWidget(parent)
    , m_host(host)
{
    setObjectName(QStringLiteral("previewPane"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *viewArea = new QWidget(this);
    m_views = new QStackedLayout(viewArea);
    m_single = new PictureView(viewArea);
    m_single->setObjectName(QStringLiteral("singleView"));
    m_scrollBox = new IndexScrollBox(viewArea);
    m_scrollBox->setObjectName(QStringLiteral("indexScrollArea"));
    // Made without a parent, since setWidget below takes ownership of it.
    m_index = new PictureView;
    m_index->setObjectName(QStringLiteral("indexView"));
    m_index->setProperty(
        HintProperty, QStringLiteral("Double-click to show full size or proportional"));
    m_scrollBox->setWidget(m_index);
    m_views->addWidget(m_single);
    m_views->addWidget(m_scrollBox);
    // A stacked layout shows the first widget added, which is the single view, so the index view
    // is brought to the front here.
    m_views->setCurrentWidget(m_scrollBox);
    layout->addWidget(viewArea, 1);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("previewBar"));
    bar->setFixedHeight(30);
    m_browse = barButton(bar, "browseLastButton", tr("Browse last"), 6,
        QStringLiteral("Load last saved map file into browser"));
    // Starts disabled and is not connected here; browseButton hands it out for that.
    m_browse->setEnabled(false);
    auto *save = barButton(bar, "saveImageButton", tr("Save image"), 111,
        QStringLiteral("Save current showing image as JPEG"));
    auto *view = barButton(bar, "viewImageButton", tr("View image"), 215,
        QStringLiteral("Open current showing image in system default viewer"));
    auto *copy = barButton(bar, "copyImageButton", tr("Copy image"), 319,
        QStringLiteral("Copy current showing image to clipboard"));
    m_previousSheet = barButton(bar, "previousSheetButton", tr("< Previous"), 423,
        QStringLiteral("Show the sheet before this one"));
    m_nextSheet = barButton(
        bar, "nextSheetButton", tr("Next >"), 527, QStringLiteral("Show the sheet after this one"));
    // Paging is for a series only: showSeries shows these two buttons and showSheet hides them
    // again.
    m_previousSheet->hide();
    m_nextSheet->hide();
    layout->addWidget(bar);

    connect(m_index, &PictureView::doubleClicked, this, &PreviewPane::toggleFullSize);
    connect(
        save, &QPushButton::clicked, this, [this] { runButton(&PreviewPane::saveShownPicture); });
    connect(
        view, &QPushButton::clicked, this, [this] { runButton(&PreviewPane::viewShownPicture); });
    connect(
        copy, &QPushButton::clicked, this, [this] { runButton(&PreviewPane::copyShownPicture); });
    connect(m_previousSheet, &QPushButton::clicked, this,
        [this] { runButton(&PreviewPane::showPreviousSheet); });
    connect(m_nextSheet, &QPushButton::clicked, this,
        [this] { runButton(&PreviewPane::showNextSheet); });
}

// An exception must not leave a slot into Qt's event loop, so a UserError ends here. Any other
// exception type passes through.
void PreviewPane::runButton(void (PreviewPane::*handler)())
{
    try {
        (this->*handler)();
    } catch (const UserError &error) {
        m_host.showError(error.text());
    }
}

void PreviewPane::showSheet(const QImage &sheet)
{
    // The series is dropped first, so that sheetCount and seriesSheet go by the single sheet from
    // now on.
    m_series.clear();
    m_shownSheet = 0;
    m_previousSheet->hide();
    m_nextSheet->hide();
    displaySheet(sheet);
}

void PreviewPane::displaySheet(const QImage &sheet)
{
    m_index->setImage(sheet);
    // Full size follows the new sheet's size, so a larger sheet is not cut off.
    if (!m_index->proportional())
        m_scrollBox->setScrollRange(sheet.size());
}

void PreviewPane::showSeries(const KeptSheets &sheets)
{
    // An empty series changes nothing: the sheet shown so far stays.
    if (sheets.count() == 0)
        return;
    const QImage first = sheets.sheet(0); // read before anything changes
    m_series = sheets;
    m_previousSheet->show();
    m_nextSheet->show();
    showSeriesSheet(0, first);
}

// Only the sheet shown is in memory; the others stay in their files.
void PreviewPane::showSeriesSheet(int index, const QImage &sheet)
{
    displaySheet(sheet);
    m_shownSheet = index;
    // In a series of three, index 0 turns Previous off, index 1 leaves both on and index 2 turns
    // Next off.
    m_previousSheet->setEnabled(index > 0);
    m_nextSheet->setEnabled(index + 1 < m_series.count());
}

void PreviewPane::showPreviousSheet()
{
    // The sheet is read while the arguments are made, so a read that throws leaves both the shown
    // sheet and its index as they were.
    if (m_shownSheet > 0 && m_shownSheet - 1 < m_series.count())
        showSeriesSheet(m_shownSheet - 1, m_series.sheet(m_shownSheet - 1));
}

void PreviewPane::showNextSheet()
{
    // For a single sheet the series is empty and the test is 1 < 0, so nothing happens.
    if (m_shownSheet + 1 < m_series.count())
        showSeriesSheet(m_shownSheet + 1, m_series.sheet(m_shownSheet + 1));
}

int PreviewPane::sheetCount() const
{
    // The series counts first; without one, a sheet in the index view counts as 1.
    return m_series.count() > 0 ? m_series.count() : hasSheet() ? 1 : 0;
}

QImage PreviewPane::seriesSheet(int index) const
{
    // The sheet in view is already in memory and is not read from its file again. Without a series
    // the index is not looked at.
    if (m_series.count() == 0 || index == m_shownSheet)
        return sheet();
    return m_series.sheet(index);
}

void PreviewPane::clearSheet()
{
    // A null image makes hasSheet false and sheetCount 0, and showSheet drops the series on the
    // way.
    showSheet(QImage());
}

bool PreviewPane::hasSheet() const
{
    return !m_index->image().isNull();
}

QImage PreviewPane::sheet() const
{
    return m_index->image();
}

void PreviewPane::showIndexView()
{
    m_views->setCurrentWidget(m_scrollBox);
}

bool PreviewPane::indexViewShowing() const
{
    return m_views->currentWidget() == m_scrollBox;
}

QString PreviewPane::rememberedPath() const
{
    // A property never set reads as an empty string, which stands for no remembered picture.
    return m_single->property(HintProperty).toString();
}

void PreviewPane::setRememberedPath(const QString &path)
{
    m_single->setProperty(HintProperty, path);
}

void PreviewPane::toggleFullSize()
{
    if (!hasSheet())
        return;
    // fitted is the state to change to, not the present one. Full size also turns centring off, so
    // the sheet starts at the top left corner, and sets the scroll range to the sheet's own size;
    // fitting sets the range back to 0.
    const bool fitted = !m_index->proportional();
    m_index->setProportional(fitted);
    m_index->setCenter(fitted);
    m_scrollBox->setScrollRange(fitted ? QSize(0, 0) : m_index->image().size());
}

void PreviewPane::showListedPicture(const QString &currentEntry)
{
    if (currentEntry.isEmpty())
        return;
    // Asking for the same entry again goes back to the sheet, so three requests in a row for one
    // picture give picture, sheet, picture. After a failed load, too, the next request returns to
    // the sheet.
    if (currentEntry == rememberedPath()) {
        setRememberedPath(QString());
        showIndexView();
        return;
    }
    // Taken before the load, so a picture that fails stays remembered.
    setRememberedPath(currentEntry);
    const Picture picture = Picture::load(currentEntry);
    // Filled aside and taken over only when everything has been read, so a failure leaves
    // m_picture and the view in front unchanged.
    SinglePicture loaded;
    loaded.image = picture.toImage();
    loaded.kind = picture.kind();
    loaded.gif = familyForPath(currentEntry) == PictureFamily::Gif;
    // A turned JPEG is saved as the upright pixels shown, without the orientation that would
    // turn it again.
    const bool jpegAsStored = loaded.kind == PictureKind::Jpeg && picture.orientation() == 1;
    // For other pictures data stays empty, and singleAsJpeg takes that as the sign that there are
    // no stored bytes to hand out.
    if (jpegAsStored || loaded.gif) {
        QFile file(currentEntry);
        if (!file.open(QIODevice::ReadOnly))
            throw UserError(QStringLiteral("Cannot read %1: %2")
                                .arg(nativePath(currentEntry), file.errorString()));
        loaded.data = file.readAll();
    }
    m_picture = loaded;
    m_single->setImage(m_picture.image);
    m_views->setCurrentWidget(m_single);
}

// The order of the tests matters. Stored JPEG bytes go out first and unchanged, so quality has no
// effect on them; a turned JPEG has none and is encoded from its upright pixels. GIF, icon and
// metafile are refused by a throw, and an empty picture gives empty data.
QByteArray PreviewPane::singleAsJpeg(int quality) const
{
    if (m_picture.kind == PictureKind::Jpeg && !m_picture.data.isEmpty())
        return m_picture.data;
    if (m_picture.gif)
        throw UserError(QStringLiteral("Cannot convert a GIF picture to JPEG"));
    if (m_picture.kind == PictureKind::Icon)
        throw UserError(QStringLiteral("Cannot convert an icon to JPEG"));
    if (m_picture.kind == PictureKind::Metafile)
        throw UserError(QStringLiteral("Cannot convert a metafile to JPEG"));
    if (m_picture.image.isNull())
        return {};
    return encodeJpeg(m_picture.image, quality);
}

void PreviewPane::saveShownPicture()
{
    // Read once before the dialog opens, so that the tests, the name in the message and the bytes
    // written all speak of the same view.
    const bool index = indexViewShowing();
    if (index && !hasSheet())
        return;
    if (!index && m_picture.image.isNull())
        return;
    const QString path = m_host.chooseSavePath(QStringLiteral("JPEG Image (*.jpg)|*.jpg"));
    if (path.isEmpty())
        return;
    // Checked before anything is encoded or written.
    refuseReplacingProtected(
        { { path, index ? QStringLiteral("The sheet") : QStringLiteral("The picture") } },
        m_host.protectedFiles());
    const int quality = m_host.quality();
    writeWholeFile(path, index ? encodeJpeg(sheet(), quality) : singleAsJpeg(quality));
}

void PreviewPane::copyShownPicture()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (indexViewShowing()) {
        if (hasSheet())
            clipboard->setImage(sheet());
        return;
    }
    if (m_picture.image.isNull())
        return;
    if (m_picture.kind == PictureKind::Icon) {
        // Emptied before the refusal, so that a later paste does not bring up earlier content in
        // the icon's place.
        clipboard->clear();
        throw UserError(QStringLiteral("Clipboard does not support Icons"));
    }
    auto *mimeData = new QMimeData;
    mimeData->setImageData(m_picture.image);
    // A GIF is offered twice, as the decoded image and as its file bytes, so the receiving program
    // can take either form.
    if (m_picture.gif)
        mimeData->setData(QStringLiteral("image/gif"), m_picture.data);
    // The clipboard takes ownership of the data, which is why it is made without a parent and not
    // deleted here.
    clipboard->setMimeData(mimeData);
}

void PreviewPane::viewShownPicture()
{
    if (indexViewShowing()) {
        if (!hasSheet())
            return;
        // Encoded in memory first, so a failed encoding throws before the temporary file is
        // touched.
        QByteArray bmp;
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "bmp");
        // The conversion gives 24 bits per pixel and drops any alpha channel.
        if (!writer.write(sheet().convertToFormat(QImage::Format_RGB888)))
            throw UserError(writer.errorString());
        const QString path = privateTempFolder() + QStringLiteral("Vistrel_temp.bmp");
        writeWholeFile(path, bmp);
        m_host.openWithShell(path);
        return;
    }
    if (m_picture.image.isNull())
        return;
    // Made before the file is written: a GIF, icon or metafile throws here, and neither the
    // temporary file nor the viewer is touched. A JPEG with stored bytes is opened as it is, other
    // pictures at ViewQuality.
    const QByteArray jpeg = singleAsJpeg(ViewQuality);
    const QString path = privateTempFolder() + QStringLiteral("Vistrel_temp.jpg");
    writeWholeFile(path, jpeg);
    m_host.openWithShell(path);
}
