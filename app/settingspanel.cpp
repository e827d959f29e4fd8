/*
 * Builds the form for setting up a sheet and translates between its controls and SheetSettings,
 * SheetOptions and CellOptions. The constructor lays out the rows group by group with one running
 * row number and connects the signals last. settings() reads the controls and adds the fields kept
 * in m_more; sheetOptions() and cellOptions() start from it and add what it does not carry, such
 * as the header and the copying. Edits come out as changed or buildValuesChanged, and the first
 * raises the second. The pickers ask m_desktop and put the answer into the controls.
 */
#include "app/settingspanel.h"

#include "app/colorswatch.h"
#include "app/desktop.h"
#include "app/doubleclickedit.h"
#include "app/formcontrols.h"
#include "app/numberbox.h"
#include "app/shellintegration.h"
#include "app/usermessage.h"
#include "picture/picturefilters.h"
#include "settings/buildsettings.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>

#include <initializer_list>

namespace {

// values with the fields of "Vistrel_More" taken from more: no control of the panel shows them.
SheetSettings withMoreSettings(SheetSettings values, const SheetSettings &more)
{
    // Used in two directions: settings() lays m_more over the values of the controls, and
    // keepMoreSettings lays given values over defaults, so that m_more holds nothing else of note.
    // A further field without a control must be copied here, or settings() would return its
    // default.
    values.captions = more.captions;
    values.perSheet = more.perSheet;
    values.pageStyle = more.pageStyle;
    values.paper = more.paper;
    values.dotsPerInch = more.dotsPerInch;
    values.captionTemplate = more.captionTemplate;
    values.sort = more.sort;
    values.reverse = more.reverse;
    values.minimumRating = more.minimumRating;
    values.labels = more.labels;
    values.keywords = more.keywords;
    values.fit = more.fit;
    values.numberStyle = more.numberStyle;
    values.draft = more.draft;
    values.tree = more.tree;
    values.videoBadge = more.videoBadge;
    values.frames = more.frames;
    values.accurateFrames = more.accurateFrames;
    values.landscape = more.landscape;
    values.gridColumns = more.gridColumns;
    values.gridRows = more.gridRows;
    values.marginMm = more.marginMm;
    values.captionSize = more.captionSize;
    return values;
}

} // namespace

SettingsPanel::SettingsPanel(Desktop &desktop, const QFont &windowFont, QWidget *parent)
    : QWidget(parent)
    , m_desktop(desktop)
    , m_windowFont(windowFont)
    , m_headerFont(builtInHeaderFont(windowFont, QGuiApplication::palette()))
{
    setObjectName(QStringLiteral("settingsPanel"));
    setFixedHeight(366);
    setMinimumWidth(478);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(6, 6, 6, 4);
    grid->setVerticalSpacing(4);
    // Passed by reference through the four groups. Each leaves it on the last row it used, and the
    // next group steps on before placing anything.
    int row = 0;
    addSourceRows(grid, row);
    addSheetRows(grid, row);
    addHeaderAndCopyRows(grid, row);
    addCommandRows(grid, row);
    grid->setColumnStretch(1, 1);
    // The rows run from 0 to 11, so row 12, which is empty, takes the spare height and the others
    // stay together at the top.
    grid->setRowStretch(row + 1, 1);
    // Must come last, as it uses the pointers the row methods fill. The start values set there
    // therefore raise no signal of the panel.
    connectControls();
}

// The first group, and so the one that starts on the given row without stepping on; it fills rows
// 0 to 2.
void SettingsPanel::addSourceRows(QGridLayout *grid, int &row)
{
    m_sourceFolderEdit = makeLineEdit<DoubleClickEdit>(
        this, "sourceFolderEdit", QStringLiteral("Select the source folder"));
    m_chooseSourceFolderButton = makeButton(this, "chooseSourceFolderButton", QStringLiteral("::"));
    grid->addWidget(makeLabel(this, tr("Source folder"), m_sourceFolderEdit), row, 0);
    grid->addWidget(m_sourceFolderEdit, row, 1);
    grid->addWidget(m_chooseSourceFolderButton, row, 2);

    ++row;
    m_extensionsEdit = makeLineEdit<QLineEdit>(
        this, "extensionsEdit", QStringLiteral("Extensions to select.  Use * for all"));
    m_extensionsEdit->setText(QStringLiteral(".jpg.jpeg"));
    m_subFoldersCheck =
        makeCheckBox(this, "subFoldersCheck", tr("Include sub-folders"), QString(), false);
    m_addFilesButton = makeButton(this, "addFilesButton", tr("Add files"));
    m_addFilesButton->setMinimumWidth(90);
    grid->addWidget(makeLabel(this, tr("Extensions"), m_extensionsEdit), row, 0);
    auto *extensionsRow = makeRow({ m_extensionsEdit, m_subFoldersCheck, m_addFilesButton }, false);
    // The edit is item 0 and takes the spare width; the check box and the button keep their own.
    extensionsRow->setStretch(0, 1);
    // Spans columns 1 and 2, because this row has no small chooser button in column 2.
    grid->addLayout(extensionsRow, row, 1, 1, 2);

    ++row;
    m_defaultImageEdit = makeLineEdit<QLineEdit>(this, "defaultImageEdit",
        QStringLiteral(
            "You must select a default image that will be used if an image fails to load"));
    m_chooseDefaultImageButton = makeButton(this, "chooseDefaultImageButton", QStringLiteral("::"));
    grid->addWidget(makeLabel(this, tr("Default image"), m_defaultImageEdit), row, 0);
    grid->addWidget(m_defaultImageEdit, row, 1);
    grid->addWidget(m_chooseDefaultImageButton, row, 2);
}

// Fills rows 3 to 6: the measures, the background image, the colour with the quality, and the
// pop-up size.
void SettingsPanel::addSheetRows(QGridLayout *grid, int &row)
{
    using namespace SheetParameter;
    ++row;
    m_widthBox = makeNumberBox(this, Width, QStringLiteral("Main image width"));
    m_columnsBox = makeNumberBox(this, Columns, QStringLiteral("Number of columns in image"));
    m_spacingBox = makeNumberBox(this, Spacing, QStringLiteral("Spacer between thumbnail images"));
    m_sidesBox =
        makeNumberBox(this, Sides, QStringLiteral("Border space both sides of thumbnails"));
    grid->addWidget(makeLabel(this, tr("Image width"), m_widthBox), row, 0);
    grid->addLayout(
        makeRow({ m_widthBox, nullptr, makeLabel(this, tr("Cols"), m_columnsBox), m_columnsBox,
                    nullptr, makeLabel(this, tr("Space"), m_spacingBox), m_spacingBox, nullptr,
                    makeLabel(this, tr("Sides"), m_sidesBox), m_sidesBox },
            false),
        row, 1, 1, 2);

    ++row;
    m_useBackgroundImageCheck = makeCheckBox(this, "useBackgroundImageCheck", QString(),
        QStringLiteral("Select to use background image"), false);
    m_backgroundImageEdit = makeLineEdit<QLineEdit>(
        this, "backgroundImageEdit", QStringLiteral("Image used as background - will be tiled"));
    // Set by hand to match the unticked box: toggled comes only with a change, so
    // backgroundImageToggled has not run for the start state.
    m_backgroundImageEdit->setEnabled(false);
    m_chooseBackgroundImageButton =
        makeButton(this, "chooseBackgroundImageButton", QStringLiteral("::"));
    // The label belongs to the check box here, not to the edit, and both share column 0.
    grid->addLayout(makeRow({ m_useBackgroundImageCheck,
                        makeLabel(this, tr("Back image"), m_useBackgroundImageCheck) }),
        row, 0);
    grid->addWidget(m_backgroundImageEdit, row, 1);
    grid->addWidget(m_chooseBackgroundImageButton, row, 2);

    ++row;
    m_backgroundColorSwatch = new ColorSwatch(this);
    m_backgroundColorSwatch->setObjectName(QStringLiteral("backgroundColorSwatch"));
    setHint(m_backgroundColorSwatch,
        QStringLiteral("Background color if background image not selected"));
    m_qualityBox = makeNumberBox(
        this, Quality, QStringLiteral("JPEG compression quality used for saved image"));
    grid->addWidget(makeLabel(this, tr("Back color"), m_backgroundColorSwatch), row, 0);
    grid->addLayout(makeRow({ m_backgroundColorSwatch, nullptr,
                                makeLabel(this, tr("Image quality"), m_qualityBox), m_qualityBox },
                        false),
        row, 1, 1, 2);

    ++row;
    m_fullSizePopupCheck = makeCheckBox(this, "fullSizePopupCheck", tr("Display"),
        QStringLiteral("Display pop-up image full size"), true);
    grid->addWidget(m_fullSizePopupCheck, row, 0);
    grid->addLayout(makeRow({ createPopupSize() }), row, 1, 1, 2);
}

// One label for both boxes: each box stands just after its word.
QWidget *SettingsPanel::createPopupSize()
{
    // The run of blanks in the caption is the room in which the width box stands between the two
    // words. A change to the caption has to be made in the strings given to placeAfterWords below
    // as well, since they repeat its beginning.
    m_popupSizeLabel = makeLabel(this, QStringLiteral(" Width                Height  "), nullptr);
    m_popupSizeLabel->setObjectName(QStringLiteral("popupSizeLabel"));
    m_popupWidthBox = makeNumberBox(
        this, SheetParameter::PopupWidth, QStringLiteral("Display width if not full size"));
    m_popupHeightBox = makeNumberBox(
        this, SheetParameter::PopupHeight, QStringLiteral("Display height if not full size"));
    // The start state for a ticked full size box, as fullSizePopupToggled would set it; no toggle
    // has happened yet.
    m_popupWidthBox->setEnabled(false);
    m_popupHeightBox->setEnabled(false);
    // The label exists before its boxes, because they are placed by it, so it was made without a
    // buddy and gets one now.
    m_popupSizeLabel->setBuddy(m_popupWidthBox);
    placeAfterWords(m_popupSizeLabel, m_windowFont, m_popupWidthBox, QStringLiteral(" Width "),
        m_popupHeightBox, QStringLiteral(" Width                "));
    return m_popupSizeLabel;
}

// Fills rows 7 to 9: the header, the copy options and the destination folder.
void SettingsPanel::addHeaderAndCopyRows(QGridLayout *grid, int &row)
{
    ++row;
    m_headerEdit = makeLineEdit<DoubleClickEdit>(this, "headerEdit",
        QStringLiteral("Header text - double click to copy source folder text"));
    m_headerFontButton = makeButton(this, "headerFontButton", tr("Font"));
    setHint(m_headerFontButton, QStringLiteral("Header font"));
    grid->addWidget(makeLabel(this, tr("Header"), m_headerEdit), row, 0);
    auto *headerRow = makeRow({ m_headerEdit, m_headerFontButton }, false);
    headerRow->setStretch(0, 1);
    grid->addLayout(headerRow, row, 1, 1, 2);

    ++row;
    m_copyFilesCheck =
        makeCheckBox(this, "copyFilesCheck", tr("Copy to new folder"), QString(), false);
    m_resizeCopiesCheck =
        makeCheckBox(this, "resizeCopiesCheck", tr("Resize images to:"), QString(), false);
    // This box, the size box, the destination edit, its label and its button all start disabled,
    // which is the state copyFilesToggled gives them while copying is off. A widget added to that
    // list needs the same start state here.
    m_resizeCopiesCheck->setEnabled(false);
    m_copySizeBox = makeNumberBox(
        this, SheetParameter::CopySize, QStringLiteral("Maximum image dimension in pixels"));
    m_copySizeBox->setEnabled(false);
    grid->addLayout(
        makeRow({ m_copyFilesCheck, nullptr, m_resizeCopiesCheck, m_copySizeBox }), row, 0, 1, 3);

    ++row;
    m_destinationFolderEdit = makeLineEdit<DoubleClickEdit>(
        this, "destinationFolderEdit", QStringLiteral("Select the destination folder"));
    m_destinationFolderEdit->setEnabled(false);
    m_destinationLabel = makeLabel(this, tr("Dest folder"), m_destinationFolderEdit);
    m_destinationLabel->setObjectName(QStringLiteral("destinationLabel"));
    m_destinationLabel->setEnabled(false);
    m_chooseDestinationButton = makeButton(this, "chooseDestinationButton", QStringLiteral("::"));
    m_chooseDestinationButton->setEnabled(false);
    grid->addWidget(m_destinationLabel, row, 0);
    grid->addWidget(m_destinationFolderEdit, row, 1);
    grid->addWidget(m_chooseDestinationButton, row, 2);
}

void SettingsPanel::addCommandRows(QGridLayout *grid, int &row)
{
    ++row;
    m_goButton = makeButton(this, "goButton", QStringLiteral("GO"));
    // The font and the palette are changed on copies and set back, so only the weight and the text
    // colour differ from those of the other buttons.
    QFont bold = m_goButton->font();
    bold.setBold(true);
    m_goButton->setFont(bold);
    QPalette red = m_goButton->palette();
    red.setColor(QPalette::ButtonText, Qt::red);
    m_goButton->setPalette(red);
    m_goButton->setMinimumWidth(90);
    m_openPageCheck = makeCheckBox(this, "openPageCheck", tr("Open"),
        QStringLiteral("Open the map file in a browser after saving"), true);
    m_numbersCheck =
        makeCheckBox(this, "numbersCheck", tr("Number"), QStringLiteral("Number thumbnails"), true);
    m_mapPageCheck = makeCheckBox(
        this, "mapPageCheck", tr("MAP file"), QStringLiteral("Create a map file"), true);
    m_saveButton = makeButton(this, "saveButton", tr("SAVE"));
    m_saveButton->setMinimumWidth(90);
    setHint(m_saveButton, QStringLiteral("Save image and create a MAP file if selected"));
    // Spans all three columns, so the commands do not follow the label column of the rows above.
    grid->addLayout(makeRow({ m_goButton, nullptr, m_openPageCheck, m_numbersCheck, m_mapPageCheck,
                                nullptr, m_saveButton },
                        false),
        row, 0, 1, 3);

    ++row;
    m_fileCountLabel = new QLabel(QStringLiteral("0"), this);
    m_fileCountLabel->setObjectName(QStringLiteral("fileCountLabel"));
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(0);
    m_progressBar->setTextVisible(false);
    grid->addLayout(
        makeRow({ makeLabel(this, tr("Files"), m_fileCountLabel), m_fileCountLabel }), row, 0);
    grid->addWidget(m_progressBar, row, 1, 1, 2);
}

void SettingsPanel::connectControls()
{
    // For handlers without arguments: the lambda drops the checked flag that clicked carries and
    // runs the handler inside runCommand. The handler is captured by value, since the connection
    // outlives this method.
    const auto onClick = [this](QPushButton *button, void (SettingsPanel::*handler)()) {
        connect(button, &QPushButton::clicked, this,
            [this, handler] { runCommand([this, handler] { (this->*handler)(); }); });
    };
    onClick(m_chooseSourceFolderButton, &SettingsPanel::chooseSourceFolder);
    onClick(m_chooseDestinationButton, &SettingsPanel::chooseDestinationFolder);
    // choosePicture needs to know its field, so these two buttons cannot go through onClick.
    connect(m_chooseDefaultImageButton, &QPushButton::clicked, this,
        [this] { runCommand([this] { choosePicture(m_defaultImageEdit); }); });
    connect(m_chooseBackgroundImageButton, &QPushButton::clicked, this,
        [this] { runCommand([this] { choosePicture(m_backgroundImageEdit); }); });
    onClick(m_headerFontButton, &SettingsPanel::chooseHeaderFont);
    connect(m_backgroundColorSwatch, &ColorSwatch::pressed, this,
        [this] { runCommand([this] { chooseBackgroundColor(); }); });
    connect(m_sourceFolderEdit, &DoubleClickEdit::doubleClicked, this,
        [this] { runCommand([this] { openFolder(m_sourceFolderEdit); }); });
    // The destination field opens the folder it names: the source folder would surprise.
    connect(m_destinationFolderEdit, &DoubleClickEdit::doubleClicked, this,
        [this] { runCommand([this] { openFolder(m_destinationFolderEdit); }); });
    // Only copies text from one field to the other, so it is connected without runCommand.
    connect(m_headerEdit, &DoubleClickEdit::doubleClicked, this,
        [this] { m_headerEdit->setText(m_sourceFolderEdit->text()); });
    // toggled, not clicked: the rules also follow states the program sets.
    connect(m_useBackgroundImageCheck, &QCheckBox::toggled, this,
        &SettingsPanel::backgroundImageToggled);
    connect(m_fullSizePopupCheck, &QCheckBox::toggled, this, &SettingsPanel::fullSizePopupToggled);
    connect(m_copyFilesCheck, &QCheckBox::toggled, this, &SettingsPanel::copyFilesToggled);

    // The controls from here down to the check boxes that raise changed are exactly those
    // settings() reads. A control added there needs a connection here, or its edits would go
    // unreported.
    for (QLineEdit *edit : { m_defaultImageEdit, m_backgroundImageEdit })
        connect(edit, &QLineEdit::textChanged, this, &SettingsPanel::changed);
    for (NumberBox *box : { m_widthBox, m_columnsBox, m_spacingBox, m_sidesBox, m_qualityBox,
             m_popupWidthBox, m_popupHeightBox })
        connect(box, &NumberBox::numberTextChanged, this, &SettingsPanel::changed);
    connect(m_backgroundColorSwatch, &ColorSwatch::colorChanged, this, &SettingsPanel::changed);
    for (QCheckBox *box :
        { m_mapPageCheck, m_openPageCheck, m_useBackgroundImageCheck, m_numbersCheck })
        connect(box, &QCheckBox::toggled, this, &SettingsPanel::changed);

    // Passing the signal on means that the controls above raise both signals, changed first. Those
    // below raise buildValuesChanged alone: they hold values that count for a build but are not
    // part of settings().
    connect(this, &SettingsPanel::changed, this, &SettingsPanel::buildValuesChanged);
    for (QLineEdit *edit : { m_sourceFolderEdit, m_destinationFolderEdit })
        connect(edit, &QLineEdit::textChanged, this, &SettingsPanel::buildValuesChanged);
    connect(m_copySizeBox, &NumberBox::numberTextChanged, this, &SettingsPanel::buildValuesChanged);
    // Slots run in the order they were connected. The enabling rules for the copy and full size
    // boxes were connected earlier, so they have been applied by the time buildValuesChanged goes
    // out.
    for (QCheckBox *box : { m_copyFilesCheck, m_resizeCopiesCheck, m_fullSizePopupCheck })
        connect(box, &QCheckBox::toggled, this, &SettingsPanel::buildValuesChanged);
}

// Qt hands a double click on a disabled field on to the panel; the field still answers, so
// the destination field opens its folder whether copying is on or not.
void SettingsPanel::mouseDoubleClickEvent(QMouseEvent *event)
{
    // childAt also finds disabled children, and the cast gives null for other widgets and for
    // empty space.
    auto *field = qobject_cast<DoubleClickEdit *>(childAt(event->position().toPoint()));
    // The signal is raised on behalf of the field, so a disabled field runs the same connection as
    // an enabled one. An enabled field is left out here, as it deals with its own double clicks.
    if (field && !field->isEnabled())
        emit field->doubleClicked();
    else
        QWidget::mouseDoubleClickEvent(event);
}

// Only the edit is switched. Its text stays, and settings() returns it together with the state of
// the box, so turning the box off does not lose the path.
void SettingsPanel::backgroundImageToggled(bool on)
{
    m_backgroundImageEdit->setEnabled(on);
}

void SettingsPanel::fullSizePopupToggled(bool fullSize)
{
    // The size applies only when the pop-up is not full size, hence the reversed state. The
    // numbers stay in the boxes and are still returned by settings().
    m_popupWidthBox->setEnabled(!fullSize);
    m_popupHeightBox->setEnabled(!fullSize);
}

// The resize box follows the copy box only: copies may keep their size.
void SettingsPanel::copyFilesToggled(bool copying)
{
    // The list type is written out because the elements are pointers to different widget classes,
    // from which no common type would be deduced.
    for (QWidget *widget : std::initializer_list<QWidget *> { m_copySizeBox, m_resizeCopiesCheck,
             m_destinationFolderEdit, m_chooseDestinationButton, m_destinationLabel })
        widget->setEnabled(copying);
}

// Gives a complete set of values in one object: what the controls show, with m_more laid over the
// rest. Disabled controls are read like the others.
SheetSettings SettingsPanel::settings() const
{
    SheetSettings values;
    values.defaultImage = m_defaultImageEdit->text();
    // The text as it stands: a box still being edited counts with what it shows.
    values.width = m_widthBox->number();
    values.columns = m_columnsBox->number();
    values.spacing = m_spacingBox->number();
    values.sides = m_sidesBox->number();
    values.backgroundImage = m_backgroundImageEdit->text();
    // The swatch holds a colour already worked out against the palette, so the stored value it
    // came from is passed along with it.
    values.backgroundColor = storedColorValue(
        m_backgroundColorSwatch->color(), m_backgroundColorValue, QGuiApplication::palette());
    values.quality = m_qualityBox->number();
    values.mapPage = m_mapPageCheck->isChecked();
    values.openPageAfterSave = m_openPageCheck->isChecked();
    values.popupWidth = m_popupWidthBox->number();
    values.popupHeight = m_popupHeightBox->number();
    values.useBackgroundImage = m_useBackgroundImageCheck->isChecked();
    values.numbers = m_numbersCheck->isChecked();
    // Comes last, because it replaces the defaults that the fields without a control still have in
    // values.
    return withMoreSettings(values, m_more);
}

// The reverse of settings(). It emits nothing itself: controls whose content changes raise changed
// through their own connections, so listeners may be called before the later lines have run.
void SettingsPanel::setSettings(const SheetSettings &values)
{
    m_defaultImageEdit->setText(values.defaultImage);
    // The number boxes clamp what they are given, so a value outside a box's range reads back from
    // settings() as the nearest limit.
    m_widthBox->setValue(values.width);
    m_columnsBox->setValue(values.columns);
    m_spacingBox->setValue(values.spacing);
    m_sidesBox->setValue(values.sides);
    m_backgroundImageEdit->setText(values.backgroundImage);
    m_backgroundColorSwatch->setColor(
        colorFromStoredValue(values.backgroundColor, QGuiApplication::palette()));
    // Kept beside the swatch, because the colour shown no longer tells which stored value it was
    // worked out from.
    m_backgroundColorValue = values.backgroundColor;
    m_qualityBox->setValue(values.quality);
    m_mapPageCheck->setChecked(values.mapPage);
    m_openPageCheck->setChecked(values.openPageAfterSave);
    m_popupWidthBox->setValue(values.popupWidth);
    m_popupHeightBox->setValue(values.popupHeight);
    // A change of state here also runs backgroundImageToggled, so the edit is enabled or disabled
    // without a line of its own.
    m_useBackgroundImageCheck->setChecked(values.useBackgroundImage);
    m_numbersCheck->setChecked(values.numbers);
    keepMoreSettings(values);
}

void SettingsPanel::setMoreSettings(const SheetSettings &values)
{
    keepMoreSettings(values);
    // No control holds these fields, so nothing else would report the change. It is emitted after
    // they are kept, so a listener that calls settings() gets the new ones.
    emit changed();
}

void SettingsPanel::keepMoreSettings(const SheetSettings &values)
{
    // The values pass through clamped() before they are kept, and settings() hands them out later
    // without another check. Starting from defaults leaves out the fields that the controls hold.
    m_more = withMoreSettings(SheetSettings(), values.clamped());
}

void SettingsPanel::setHeaderFont(const HeaderFont &font)
{
    m_headerFont = font;
    // As a widget takes a font: what the given one leaves open comes from the window's.
    m_headerFont.font = font.font.resolve(m_windowFont);
}

SheetOptions SettingsPanel::sheetOptions() const
{
    // The palette is read at each call, so colours that depend on it follow the present one.
    SheetOptions options = sheetOptionsFrom(settings(), QGuiApplication::palette());
    // The header's text, font and colour are no part of SheetSettings, so they are added from the
    // panel's own state.
    options.header = m_headerEdit->text();
    options.headerFont = m_headerFont.font;
    options.headerColor = m_headerFont.color;
    return options;
}

// Built on settings() in the same way as sheetOptions(). The copy options and the full size choice
// are not in SheetSettings and are read straight from their controls.
CellOptions SettingsPanel::cellOptions() const
{
    CellOptions options = cellOptionsFrom(settings());
    options.copyFiles = m_copyFilesCheck->isChecked();
    options.destinationFolder = m_destinationFolderEdit->text();
    options.resizeCopies = m_resizeCopiesCheck->isChecked();
    // Read as the text stands, like the boxes in settings(), so a size still being typed counts.
    options.copySize = m_copySizeBox->number();
    options.fullSizePopup = m_fullSizePopupCheck->isChecked();
    return options;
}

void SettingsPanel::chooseSourceFolder()
{
    // The picker gets a start folder worked out from the field's present text.
    m_sourceFolderEdit->setText(m_desktop.selectFolder(
        window(), pickerStartFolder(m_sourceFolderEdit->text(), PickedItem::Folder)));
    // Emitted after the field is filled, so a listener reads the new folder. It also comes when
    // the same folder is picked again, which the field's textChanged would not report.
    emit sourceFolderChosen();
}

void SettingsPanel::chooseDestinationFolder()
{
    m_destinationFolderEdit->setText(m_desktop.selectFolder(
        window(), pickerStartFolder(m_destinationFolderEdit->text(), PickedItem::Folder)));
}

// Shared by the default image and the background image; field is both the source of the start
// folder and the place for the answer.
void SettingsPanel::choosePicture(QLineEdit *field)
{
    const QString path = m_desktop.openPicture(
        window(), registeredPictureFilter(), pickerStartFolder(field->text(), PickedItem::File));
    // An empty answer leaves the field as it was.
    if (!path.isEmpty())
        field->setText(path);
}

void SettingsPanel::chooseBackgroundColor()
{
    // Without an answer neither the swatch nor the remembered colour changes. The dialog is given
    // the colour last confirmed here, which setSettings does not alter, and not the one on the
    // swatch.
    if (const auto color = m_desktop.chooseColor(window(), m_lastConfirmedColor)) {
        m_lastConfirmedColor = *color;
        m_backgroundColorSwatch->setColor(*color);
    }
}

void SettingsPanel::chooseHeaderFont()
{
    if (const auto font = m_desktop.chooseFont(window(), m_headerFont.font)) {
        // Starts from a copy of the present header font, so the colour survives and only the font
        // itself is replaced.
        HeaderFont chosen = m_headerFont;
        chosen.font = *font;
        // Goes through setHeaderFont so that open attributes are filled from the window's font,
        // and the signal follows once m_headerFont is complete.
        setHeaderFont(chosen);
        emit headerFontChosen();
    }
}

void SettingsPanel::openFolder(const QLineEdit *field)
{
    // Four characters are the least that is opened: "C:\" has three and does nothing, as does an
    // empty field, while "C:\a" is handed to the shell.
    if (field->text().size() > 3)
        m_desktop.openWithShell(field->text());
}
