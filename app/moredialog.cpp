/*
 * Puts the less common sheet settings into controls, shows a live example of the caption, and
 * writes the controls' values back into a settings copy. The constructor fills the controls once
 * from a SheetSettings; from then on the controls hold the state, and applied() reads them when
 * the caller asks. A change to the caption mode or template runs through showExample(), which
 * renders the picture values read at construction and decides whether the dialog may be accepted.
 * OK and "Sort list" both end in accept(), and a flag tells the caller which one it was. Combo
 * boxes are stored by position, so moving an item changes what saved settings mean.
 */
#include "app/moredialog.h"

#include "app/formcontrols.h"
#include "app/hinttracker.h"
#include "engine/sheetcomposer.h"
#include "picture/metadata.h"
#include "picture/picture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The items' indexes are the stored values.
QComboBox *makeChoice(
    QWidget *parent, const NumberParameter &parameter, const QStringList &items, int current)
{
    // The value is clamped before it is used as an index: an index without an item would leave the
    // box with nothing selected, and applied() would read back -1. The items therefore have to
    // cover the parameter's whole range, in the order of its values.
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(parameter.control));
    box->addItems(items);
    box->setCurrentIndex(parameter.clamped(current));
    return box;
}

// A number box limited to the parameter's own range, so that applied() can take value() without
// checking it again.
QSpinBox *makeSpinBox(QWidget *parent, const NumberParameter &parameter, int value)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(parameter.control));
    // The range goes in before the value. A new QSpinBox allows 0 to 99, so a value of 300 set
    // first would be cut to 99 and stay there after the range was widened.
    box->setRange(parameter.minimum, parameter.maximum);
    box->setValue(parameter.clamped(value));
    return box;
}

// What a caption shows of the picture, as the build finds it: the capture date, else the
// file's time, and the picture's upright size from its header.
CaptionValues exampleValues(const QString &path, int number)
{
    // The metadata is read once and serves both captionValuesFrom() and the choice of the date
    // below; number, date, pixel size and file size are then put on top of what that function
    // returned.
    const PictureMetadata metadata = readPictureMetadata(path);
    const QFileInfo file(path);
    CaptionValues values = captionValuesFrom(path, metadata);
    values.number = number;
    // Only a valid capture date wins over the file's time. If the file is gone as well,
    // lastModified() is invalid and so is the date.
    values.date = metadata.captured.isValid() ? metadata.captured : file.lastModified();
    try {
        values.pixelSize = readPictureSize(path);
    } catch (const UserError &) {
        // A picture that cannot be read shows no size, as on the sheet.
    }
    // A path that names no existing file keeps the file size captionValuesFrom() gave it.
    if (file.isFile())
        values.fileSize = file.size();
    return values;
}

// A line edit for a list of words. The stored text is split by settingsWords() and joined again
// with a comma and a space; applied() sends the edited text through the same splitting, so both
// directions share one idea of what a word is.
QLineEdit *makeWordsEdit(QWidget *parent, const char *name, const QString &words,
    const QString &placeholder, const QString &hint)
{
    auto *edit = makeLineEdit<QLineEdit>(parent, name, hint);
    edit->setText(settingsWords(words).join(QStringLiteral(", ")));
    edit->setPlaceholderText(placeholder);
    return edit;
}

} // namespace

MoreDialog::MoreDialog(
    const SheetSettings &values, const QString &examplePicture, int exampleNumber, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("moreDialog"));
    setWindowTitle(tr("More settings"));
    // Without a picture m_example stays empty and showExample() puts a sentence in its place. The
    // values are read before the controls exist and kept, so that typing in the template does not
    // read the picture again at each key.
    if (!examplePicture.isEmpty())
        m_example = exampleValues(examplePicture, exampleNumber);

    // The template takes the width of the dialog; the other groups share two columns below,
    // the long page and PDF group on the right. Made in the order the focus moves through them:
    // down the left column, then the right.
    auto *columns = new QGridLayout;
    // The caption group spans both columns of row 0. The page group spans rows 1 and 2 of the
    // right column, beside the thumbnail and order groups; equal stretch shares spare width evenly
    // between the columns.
    columns->addWidget(createCaptionGroup(values), 0, 0, 1, 2);
    columns->addWidget(createThumbnailGroup(values), 1, 0);
    columns->addWidget(createOrderGroup(values), 2, 0);
    columns->addWidget(createPageGroup(values), 1, 1, 2, 1);
    columns->setColumnStretch(0, 1);
    columns->setColumnStretch(1, 1);

    // The window shows its hints in the status line; the dialog in a line of its own.
    auto *hintLine = new QLabel(this);
    hintLine->setObjectName(QStringLiteral("hintLine"));
    hintLine->setTextFormat(Qt::PlainText);
    new HintTracker(this, [hintLine](const QString &text) { hintLine->setText(text); });

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(hintLine);
    layout->addWidget(m_buttons);

    // Connected only now because showExample() uses the button box and the "Sort list" button,
    // which are made after the caption controls; a signal sent while those were being filled would
    // meet null pointers. For the same reason the first example needs the direct call below.
    connect(m_captionsBox, &QComboBox::currentIndexChanged, this, &MoreDialog::showExample);
    connect(m_captionTemplateEdit, &QLineEdit::textChanged, this, &MoreDialog::showExample);
    showExample();
}

QWidget *MoreDialog::createCaptionGroup(const SheetSettings &values)
{
    using namespace SheetParameter;
    auto *group = new QGroupBox(tr("Captions"), this);
    m_captionsBox = makeChoice(group, Captions,
        { tr("None"), tr("File name"), tr("File name and date"), tr("Template") }, values.captions);
    setHint(m_captionsBox, QStringLiteral("The lines under every thumbnail"));
    m_captionTemplateEdit = makeLineEdit<QLineEdit>(group, "captionTemplateEdit",
        QStringLiteral("Text and fields in braces; type \\n for a line break"));
    m_captionTemplateEdit->setText(values.captionTemplate);
    // The doubled backslash puts the two characters \n into the placeholder, just as the user has
    // to type them, and not a line break.
    m_captionTemplateEdit->setPlaceholderText(QStringLiteral("{stem}\\n{exposure}"));
    m_captionFieldsButton = new QToolButton(group);
    m_captionFieldsButton->setObjectName(QStringLiteral("captionFieldsButton"));
    m_captionFieldsButton->setText(tr("Fields"));
    // A click opens the menu at once; the button has no action of its own.
    m_captionFieldsButton->setPopupMode(QToolButton::InstantPopup);
    // The menu's arrow is drawn over the text unless room is made for it.
    m_captionFieldsButton->setMinimumWidth(m_captionFieldsButton->sizeHint().width()
        + m_captionFieldsButton->style()->pixelMetric(QStyle::PM_MenuButtonIndicator));
    setHint(m_captionFieldsButton, QStringLiteral("Insert a field at the cursor"));
    auto *fields = new QMenu(m_captionFieldsButton);
    fields->setObjectName(QStringLiteral("captionFieldsMenu"));
    QStringList names;
    for (const QString &name : captionFieldNames())
        names.append(u'{' + name + u'}');
    // Added by hand beside the plain field names, as a pattern for giving a date a format of its
    // own.
    names.append(QStringLiteral("{date:yyyy-MM-dd}"));
    // Each action captures its own copy of the name, since the list ends with this method while
    // the menu lives on with the button.
    for (const QString &name : std::as_const(names))
        connect(fields->addAction(name), &QAction::triggered, this,
            [this, name] { insertField(name); });
    m_captionFieldsButton->setMenu(fields);
    m_captionExample = new QLabel(group);
    m_captionExample->setObjectName(QStringLiteral("captionExample"));
    // Plain text keeps characters such as < and & from a file name or the template as they are,
    // where automatic detection could take them for markup.
    m_captionExample->setTextFormat(Qt::PlainText);
    m_captionExample->setWordWrap(true);
    m_captionExample->setFrameShape(QFrame::StyledPanel);
    m_captionExample->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Height for about three lines is kept from the start, so the dialog's layout does not jump as
    // the example changes between one line and a few.
    m_captionExample->setMinimumHeight(3 * m_captionExample->fontMetrics().lineSpacing());
    setHint(m_captionExample, QStringLiteral("The caption of the picture selected in the list"));

    auto *templateRow = new QHBoxLayout;
    templateRow->addWidget(m_captionTemplateEdit, 1);
    templateRow->addWidget(m_captionFieldsButton);
    auto *form = new QFormLayout(group);
    form->addRow(tr("Captions:"), m_captionsBox);
    form->addRow(tr("Caption template:"), templateRow);
    form->addRow(tr("Example:"), m_captionExample);
    return group;
}

QWidget *MoreDialog::createThumbnailGroup(const SheetSettings &values)
{
    using namespace SheetParameter;
    auto *group = new QGroupBox(tr("Thumbnails"), this);
    m_fitBox = makeChoice(
        group, FitChoice, { tr("Fit the whole picture"), tr("Fill the square") }, values.fit);
    setHint(m_fitBox, QStringLiteral("Fill crops the picture to its square"));
    m_numberStyleBox =
        makeChoice(group, NumberStyleChoice, { tr("Plain"), tr("Outlined") }, values.numberStyle);
    setHint(m_numberStyleBox, QStringLiteral("Outlined numbers stay readable on bright pictures"));
    // Switches are stored as numbers: after clamping, anything but 0 ticks the box, and applied()
    // writes back 1 or 0.
    m_draftBox = makeCheckBox(group, DraftChoice.control, tr("Fast draft from embedded previews"),
        QStringLiteral("Thumbnails from the pictures' own previews where good enough"),
        DraftChoice.clamped(values.draft) != 0);
    m_videoBadgeBox =
        makeCheckBox(group, VideoBadgeChoice.control, tr("Show a play mark on video clips"),
            QStringLiteral("A play mark and the clip's length in a corner of its thumbnail"),
            VideoBadgeChoice.clamped(values.videoBadge) != 0);
    auto *form = new QFormLayout(group);
    form->addRow(tr("Thumbnails:"), m_fitBox);
    form->addRow(tr("Numbers:"), m_numberStyleBox);
    form->addRow(QString(), m_draftBox);
    form->addRow(QString(), m_videoBadgeBox);
    return group;
}

QWidget *MoreDialog::createOrderGroup(const SheetSettings &values)
{
    using namespace SheetParameter;
    auto *group = new QGroupBox(tr("Order and choice"), this);
    // The items follow SortKey.
    m_sortBox = makeChoice(group, SortOrder,
        { tr("As listed"), tr("By name"), tr("By capture date"), tr("By modification time"),
            tr("By size") },
        values.sort);
    setHint(m_sortBox, QStringLiteral("The order \"Sort list\" gives the list"));
    m_reverseBox = makeCheckBox(group, ReverseOrder.control, tr("Reverse order"),
        QStringLiteral("Latest, largest or last name first"),
        ReverseOrder.clamped(values.reverse) != 0);
    m_sortListButton = makeButton(group, "sortListButton", tr("Sort list"));
    setHint(m_sortListButton, QStringLiteral("Keep these settings and sort the list now"));
    // The flag is set before accept(), so that whoever reacts to the dialog's closing already
    // finds it set. OK reaches accept() without touching it.
    connect(m_sortListButton, &QPushButton::clicked, this, [this] {
        m_sortRequested = true;
        accept();
    });

    // The items' indexes are the stored values plus one: -1 keeps every picture.
    m_minimumRatingBox = new QComboBox(group);
    m_minimumRatingBox->setObjectName(QLatin1String(MinimumRating.control));
    m_minimumRatingBox->addItems({ tr("All pictures"), tr("Not rejected"), tr("1 star or more"),
        tr("2 stars or more"), tr("3 stars or more"), tr("4 stars or more"), tr("5 stars") });
    // Stored -1 selects index 0, "All pictures"; 0 selects index 1, "Not rejected"; 3 selects
    // index 4, "3 stars or more". applied() takes the one off again, so both places must change
    // together.
    m_minimumRatingBox->setCurrentIndex(MinimumRating.clamped(values.minimumRating) + 1);
    setHint(m_minimumRatingBox, QStringLiteral("GO leaves out the pictures rated lower"));
    m_labelsEdit = makeWordsEdit(group, "labelsEdit", values.labels, tr("Red, Green"),
        QStringLiteral("GO keeps only pictures with one of these colour labels"));
    m_keywordsEdit = makeWordsEdit(group, "keywordsEdit", values.keywords, tr("Beach, Family"),
        QStringLiteral("GO keeps only pictures with one of these keywords"));

    auto *form = new QFormLayout(group);
    form->addRow(tr("Sort order:"), m_sortBox);
    form->addRow(QString(), makeRow({ m_reverseBox, nullptr, m_sortListButton }, false));
    form->addRow(tr("Keep only:"), m_minimumRatingBox);
    form->addRow(tr("Colour labels:"), m_labelsEdit);
    form->addRow(tr("Keywords:"), m_keywordsEdit);
    return group;
}

QWidget *MoreDialog::createPageGroup(const SheetSettings &values)
{
    using namespace SheetParameter;
    auto *group = new QGroupBox(tr("Page and PDF"), this);
    m_perSheetBox = makeSpinBox(group, PerSheet, values.perSheet);
    m_perSheetBox->setSpecialValueText(tr("No limit")); // shown for the minimum, 0
    m_framesBox = makeSpinBox(group, FramesChoice, values.frames);
    // Takes the place of the number when the box stands at its minimum; value() still returns the
    // number.
    m_framesBox->setSpecialValueText(tr("Off"));
    setHint(m_framesBox,
        QStringLiteral("GO makes a sheet of this many frames of each video clip in the list"));
    m_accurateFramesBox = makeCheckBox(group, AccurateFramesChoice.control,
        tr("Frames at their exact times (slower)"),
        QStringLiteral("Each frame decoded at its time, not taken from the nearest key frame"),
        AccurateFramesChoice.clamped(values.accurateFrames) != 0);
    // Exact times matter only when frames are asked for. Disabling the box leaves its tick alone,
    // so applied() still stores the choice while frames are off.
    const auto framesChosen = [this](int frames) { m_accurateFramesBox->setEnabled(frames > 0); };
    connect(m_framesBox, &QSpinBox::valueChanged, this, framesChosen);
    // The frame count was set before the signal was connected, so the first state has to be
    // applied by hand.
    framesChosen(m_framesBox->value());
    m_pageStyleBox = makeChoice(group, PageStyleChoice,
        { tr("Classic: pop-up windows"), tr("Gallery: fits any screen") }, int(values.pageStyle));
    // The name only labels the first item. Choosing that item stores its index 0 and not the
    // paper, so the setting goes on following the locale; choosing A4 outright stores 1. A locale
    // paper other than Letter is labelled A4.
    const QString localeName = localePaper() == Paper::Letter ? tr("Letter") : tr("A4");
    m_paperBox = makeChoice(group, PdfPaper,
        { tr("From the locale (%1)").arg(localeName), tr("A4"), tr("Letter"), tr("A3"), tr("A5"),
            tr("Legal"), tr("Tabloid") },
        values.paper);
    m_dotsPerInchBox = makeSpinBox(group, DotsPerInch, values.dotsPerInch);
    // Suffixes are display only: value() returns the bare number, which is what applied() stores.
    m_dotsPerInchBox->setSuffix(tr(" dpi"));
    m_landscapeBox = makeCheckBox(group, LandscapeChoice.control, tr("Landscape pages"),
        QStringLiteral("A PDF's pages wider than tall"),
        LandscapeChoice.clamped(values.landscape) != 0);
    m_gridColumnsBox = makeSpinBox(group, GridColumns, values.gridColumns);
    m_gridColumnsBox->setSpecialValueText(tr("Sheet's")); // shown for the minimum, 0
    setHint(m_gridColumnsBox, QStringLiteral("Thumbnails across a PDF's page"));
    m_gridRowsBox = makeSpinBox(group, GridRows, values.gridRows);
    m_gridRowsBox->setSpecialValueText(tr("As many as fit"));
    setHint(m_gridRowsBox, QStringLiteral("Thumbnails down a PDF's page"));
    m_marginsBox = makeSpinBox(group, PageMargins, values.marginMm);
    m_marginsBox->setSuffix(tr(" mm"));
    setHint(m_marginsBox, QStringLiteral("The white border around a PDF's page"));
    m_captionSizeBox = makeSpinBox(group, CaptionSize, values.captionSize);
    m_captionSizeBox->setSuffix(tr(" pt"));
    setHint(m_captionSizeBox, QStringLiteral("The size of the captions in a PDF"));
    m_treeBox = makeCheckBox(group, TreeChoice.control, tr("One sheet per folder"),
        QStringLiteral("GO builds a sheet for every folder under the list's folder; SAVE asks "
                       "for a folder"),
        TreeChoice.clamped(values.tree) != 0);
    auto *form = new QFormLayout(group);
    form->addRow(tr("Pictures per sheet:"), m_perSheetBox);
    form->addRow(tr("Frames of each video:"), m_framesBox);
    form->addRow(QString(), m_accurateFramesBox);
    form->addRow(tr("Page style:"), m_pageStyleBox);
    form->addRow(tr("PDF paper:"), m_paperBox);
    form->addRow(tr("PDF resolution:"), m_dotsPerInchBox);
    form->addRow(QString(), m_landscapeBox);
    form->addRow(tr("Columns per page:"), m_gridColumnsBox);
    form->addRow(tr("Rows per page:"), m_gridRowsBox);
    form->addRow(tr("Margins:"), m_marginsBox);
    form->addRow(tr("Caption size:"), m_captionSizeBox);
    form->addRow(QString(), m_treeBox);
    return group;
}

// A field chosen from the menu means a template is wanted.
void MoreDialog::insertField(const QString &field)
{
    // The mode changes first: its signal runs showExample(), which enables the template edit. A
    // disabled edit would not take the focus given below.
    m_captionsBox->setCurrentIndex(int(CaptionMode::Template));
    // Goes in at the cursor and replaces any selected text; the change of text then refreshes the
    // example.
    m_captionTemplateEdit->insert(field);
    // The focus returns to the edit so that typing can go on right behind the new field.
    m_captionTemplateEdit->setFocus();
}

// The example follows the chosen mode; a template that does not parse shows why, and the
// dialog cannot be closed with it.
void MoreDialog::showExample()
{
    SheetOptions options;
    // The index is cast straight to the enum, so the items of the captions box must stand in the
    // order of CaptionMode.
    options.captions = CaptionMode(m_captionsBox->currentIndex());
    options.captionTemplate = m_captionTemplateEdit->text();
    // The template can be edited only in template mode. Its text stays in the disabled edit and is
    // still stored by applied(), so trying another mode does not lose it.
    m_captionTemplateEdit->setEnabled(options.captions == CaptionMode::Template);
    bool parses = true;
    QString example;
    try {
        // Parsed before the cases below are told apart, so a faulty template is reported even when
        // there is no picture to show it on.
        const CaptionTemplate caption(captionTemplateText(options));
        if (options.captions == CaptionMode::None)
            example = tr("No captions");
        else if (!m_example)
            example = tr("No picture to show an example on");
        else
            example = caption.lines(*m_example).join(u'\n');
    } catch (const CaptionTemplateError &error) {
        parses = false;
        example = error.text();
    }
    m_captionExample->setText(example);
    // Both buttons that accept the dialog are switched together, because either one would hand the
    // template to the caller. Cancel stays available.
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(parses);
    m_sortListButton->setEnabled(parses);
}

// Works on its own copy, given by value: the caller's settings change only if it takes the result,
// and fields without a control here pass through untouched. It can be called after the dialog has
// closed, as long as the object exists.
SheetSettings MoreDialog::applied(SheetSettings values) const
{
    values.captions = m_captionsBox->currentIndex();
    values.captionTemplate = m_captionTemplateEdit->text();
    values.fit = m_fitBox->currentIndex();
    values.numberStyle = m_numberStyleBox->currentIndex();
    values.draft = m_draftBox->isChecked() ? 1 : 0;
    values.videoBadge = m_videoBadgeBox->isChecked() ? 1 : 0;
    values.tree = m_treeBox->isChecked() ? 1 : 0;
    values.sort = m_sortBox->currentIndex();
    values.reverse = m_reverseBox->isChecked() ? 1 : 0;
    // Undoes the shift made for the box: index 0 becomes -1, which keeps every picture, and index
    // 6 becomes 5.
    values.minimumRating = m_minimumRatingBox->currentIndex() - 1;
    // Splitting and putting together again stores the words in the settings' own form and not as
    // they were typed.
    values.labels = settingsWordsValue(settingsWords(m_labelsEdit->text()));
    values.keywords = settingsWordsValue(settingsWords(m_keywordsEdit->text()));
    values.perSheet = m_perSheetBox->value();
    values.frames = m_framesBox->value();
    values.accurateFrames = m_accurateFramesBox->isChecked() ? 1 : 0;
    values.pageStyle = PageStyle(m_pageStyleBox->currentIndex());
    values.paper = m_paperBox->currentIndex();
    values.dotsPerInch = m_dotsPerInchBox->value();
    values.landscape = m_landscapeBox->isChecked() ? 1 : 0;
    values.gridColumns = m_gridColumnsBox->value();
    values.gridRows = m_gridRowsBox->value();
    values.marginMm = m_marginsBox->value();
    values.captionSize = m_captionSizeBox->value();
    return values;
}
