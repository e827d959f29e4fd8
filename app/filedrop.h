#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class QWidget;

// Files and folders dropped on the file list from a file manager. Files whose extension passes
// the folder scan's filter join the list in the dropped order; folders are scanned as "Add
// files" scans them. While a build runs, drops are refused like the other list edits.
class FileDrop : public QObject
{
    Q_OBJECT

public:
    struct Actions
    {
        std::function<bool()> building;
        std::function<QString()> extensionsText;
        std::function<void(const QStringList &paths)> append;
        std::function<void(const QString &folder)> scanFolder;
    };

    FileDrop(QWidget *target, Actions actions);

    // The dropped files that join the list, in the dropped order.
    static QStringList acceptedFiles(const QStringList &paths, const QString &extensionsText);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Actions m_actions;
};
