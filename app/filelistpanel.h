#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

class FileListCommands;
class QLabel;
class QListWidget;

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

signals:
    void entryActivated(const QString &path); // a double click; the current entry or empty
    void entriesDeleted();
    void countChanged(); // entries were added or removed

private:
    QListWidget *m_fileList = nullptr;
    FileListCommands *m_commands = nullptr;
    QStringList m_heldEntries;
    bool m_building = false;
};
