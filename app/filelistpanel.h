#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

class FileListCommands;
class QAction;
class QLabel;
class QListWidget;
class QMenu;

// The list of the pictures that go on the sheet, with its commands and the files and folders
// dropped on it. It keeps the count label and the index label up to date. While a build runs
// the list takes no edits: commands and drops are refused, and entries found meanwhile wait
// until the build has returned.
class FileListPanel : public QWidget
{
    Q_OBJECT
public:
    struct DropIntake
    {
        std::function<QString()> extensionsText;
        std::function<void(const QString &folder)> scanFolder;
    };

    FileListPanel(
        QLabel *countLabel, QLabel *indexLabel, DropIntake intake, QWidget *parent = nullptr);
    ~FileListPanel() override;

    QStringList entries() const;
    int count() const;
    // Adds at the end, or at their places in sorted mode; held back while a build runs.
    void append(const QStringList &paths);
    void refreshCount();
    bool building() const { return m_building; }
    // The end of a build lets the held entries join.
    void setBuilding(bool building);
    // The entries in a new order (a sort of them), the selection kept on the same files.
    void reorder(const QStringList &order);
    // The row of the selected entry (the current one when it is selected), else 0; -1 when
    // the list is empty.
    int selectedRow() const;

signals:
    void entryActivated(const QString &path); // a double click; the current entry or empty
    void entriesDeleted();
    void countChanged(); // entries were added or removed
    void sortRequested(); // "Sort list" in the context menu

private:
    QListWidget *m_fileList = nullptr;
    FileListCommands *m_commands = nullptr;
    QMenu *m_contextMenu = nullptr;
    QAction *m_sortListAction = nullptr;
    QStringList m_heldEntries;
    bool m_building = false;
};
