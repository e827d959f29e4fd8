#pragma once

#include <QCollator>
#include <QObject>
#include <QStringList>

#include <functional>

class QLabel;
class QListWidget;

// The list commands of the file list and its two labels: Ctrl+A, Ctrl+S, Ctrl+C and
// Ctrl+Delete, the count label after any key held with Ctrl, and the index label after a
// change of the selection by the user. Every entry added to the list goes through append(),
// so that sorted mode can put it in its place.
class FileListCommands : public QObject
{
    Q_OBJECT

public:
    FileListCommands(QListWidget *files, QLabel *countLabel, QLabel *indexLabel);

    void append(const QStringList &paths);
    QStringList entries() const;
    bool sorted() const { return m_sorted; }
    void setSorted(bool on);
    // The entries in order, a reordering of the listed ones; the selected entries and the
    // current one stay so. Sorted mode ends: new entries join at the end again.
    void reorder(const QStringList &order);
    void refreshCount();

    // Ctrl+Delete ends by showing the preview's index view.
    std::function<void()> showIndexView;
    // While it answers true, Ctrl+Delete and Ctrl+S are refused: deleting or sorting would
    // move entries under the map a build is filling.
    std::function<bool()> building;

    void handleShortcut(int key, Qt::KeyboardModifiers modifiers);
    void userSelectionChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void copyListAsText() const;
    qsizetype sortedPlace(const QString &path) const;

    QListWidget *m_files;
    QLabel *m_countLabel;
    QLabel *m_indexLabel;
    QCollator m_collator;
    bool m_sorted = false;
    bool m_programmatic = false; // selection changes we make are no user clicks
};
