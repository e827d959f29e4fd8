/*
 * Builds the bar from buttons, a label and two lamps, and keeps each lamp in step with the state
 * it stands for. The clipboard lamp itself holds the on/off state: a click flips it and the signal
 * carries the result outward. The context-menu lamp is set from what the shell integration
 * returns, either when showContextMenuEntryState asks or after a click has toggled the entry. The
 * width of the "More..." button is computed from its font, so it is set again when the font or
 * style changes.
 */
#include "app/bottombar.h"

#include "app/formcontrols.h"
#include "app/ledlamp.h"
#include "app/shellintegration.h"
#include "app/usermessage.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// The name of the file-manager entry and the command it shows.
const QString EntryName = QStringLiteral("Vistrel");
const QString EntryText = QStringLiteral("Create an index with Vistrel");

} // namespace

BottomBar::BottomBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("bottomBar"));
    setFixedHeight(30);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);

    m_readmeButton = makeButton(this, "readmeButton", QStringLiteral("?"));
    m_readmeButton->setFixedWidth(28);
    setHint(m_readmeButton, QStringLiteral("Open readme file"));
    m_fileIndexLabel = new QLabel(QStringLiteral("File index : 0 "), this);
    m_fileIndexLabel->setObjectName(QStringLiteral("fileIndexLabel"));
    setHint(m_fileIndexLabel, QStringLiteral("Selected file index"));
    m_watchClipboardButton = makeButton(this, "watchClipboardButton", tr("Watch clipboard"));
    setHint(m_watchClipboardButton, QStringLiteral("Add copied files to list when active"));
    m_clipboardLamp = new LedLamp(this);
    m_clipboardLamp->setObjectName(QStringLiteral("clipboardLamp"));
    m_contextMenuButton = makeButton(this, "contextMenuButton", tr("Context menu"));
    setHint(m_contextMenuButton, QStringLiteral("Add entry to context menu"));
    m_contextMenuLamp = new LedLamp(this);
    m_contextMenuLamp->setObjectName(QStringLiteral("contextMenuLamp"));
    m_moreButton = makeButton(this, "moreButton", tr("More..."));
    setHint(m_moreButton,
        QStringLiteral("Captions, filling, sorting and choosing pictures, page style, PDF paper"));

    layout->addWidget(m_readmeButton);
    // Only the label has a stretch factor, so it takes the spare width and the widgets after it
    // stay together at the right end.
    layout->addWidget(m_fileIndexLabel, 1);
    // In the room the index leaves, so that the lamps and their buttons keep their places.
    layout->addWidget(m_moreButton);
    layout->addWidget(m_watchClipboardButton);
    layout->addWidget(m_clipboardLamp);
    layout->addSpacing(8);
    layout->addWidget(m_contextMenuButton);
    layout->addWidget(m_contextMenuLamp);
    fitMoreButton();

    connect(m_readmeButton, &QPushButton::clicked, this, [] {
        runCommand([] {
            openReadme(QCoreApplication::applicationDirPath(),
                [](const QString &message) { showMessageBox(message); });
        });
    });
    // Connected directly, without runCommand: this toggle only flips a lamp and emits a signal.
    connect(m_watchClipboardButton, &QPushButton::clicked, this, &BottomBar::toggleClipboardWatch);
    connect(m_contextMenuButton, &QPushButton::clicked, this,
        [this] { runCommand([this] { toggleContextMenuEntry(); }); });
}

void BottomBar::changeEvent(QEvent *event)
{
    // The base class handles the change first; a fixed width does not follow the font by itself,
    // so the button is measured again afterwards.
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitMoreButton();
}

// Styles give a captioned button a wide minimum; this one is only as wide as its caption.
void BottomBar::fitMoreButton()
{
    const QFontMetrics metrics = m_moreButton->fontMetrics();
    // A caption 50 pixels wide with an average character of 7 gives 50 + 14 + 4 = 68 pixels.
    m_moreButton->setFixedWidth(
        metrics.horizontalAdvance(m_moreButton->text()) + 2 * metrics.averageCharWidth() + 4);
}

void BottomBar::showContextMenuEntryState()
{
    m_contextMenuLamp->setOn(contextMenuEntryInstalled(EntryName));
}

void BottomBar::toggleContextMenuEntry()
{
    // The leading :: selects the free function; without it the name would find this method, which
    // takes no arguments, and the call would not compile.
    m_contextMenuLamp->setOn(::toggleContextMenuEntry(EntryName, EntryText));
}

void BottomBar::toggleClipboardWatch()
{
    // Flipped before the signal goes out, so that the signal carries the new state.
    m_clipboardLamp->setOn(!m_clipboardLamp->isOn());
    emit clipboardWatchToggled(m_clipboardLamp->isOn());
}
