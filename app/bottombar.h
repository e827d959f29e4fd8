#pragma once

#include <QWidget>

class LedLamp;
class QLabel;
class QPushButton;

// The bar under the file list: the readme button, the index of the selected file, and the
// clipboard watch and file-manager entry, each with its lamp, and "More..." for the settings
// that have no box on the panel.
class BottomBar : public QWidget
{
    Q_OBJECT
public:
    explicit BottomBar(QWidget *parent = nullptr);

    QLabel *fileIndexLabel() const { return m_fileIndexLabel; }
    QPushButton *moreButton() const { return m_moreButton; }
    // Lights the context-menu lamp when the file manager's entry is in place.
    void showContextMenuEntryState();

signals:
    void clipboardWatchToggled(bool on);

protected:
    void changeEvent(QEvent *event) override;

private:
    void fitMoreButton();
    void toggleContextMenuEntry();
    void toggleClipboardWatch();

    QPushButton *m_readmeButton = nullptr;
    QLabel *m_fileIndexLabel = nullptr;
    QPushButton *m_watchClipboardButton = nullptr;
    LedLamp *m_clipboardLamp = nullptr;
    QPushButton *m_contextMenuButton = nullptr;
    LedLamp *m_contextMenuLamp = nullptr;
    QPushButton *m_moreButton = nullptr;
};
