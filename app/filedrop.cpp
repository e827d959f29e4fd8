/*
 * Watches the target widget as an event filter and turns drops of local files and folders into
 * calls on the supplied actions. Drag events only settle whether a drop is welcome; the drop
 * checks again, since a build may have started in between. The three drag and drop events handled
 * here return true, so the target's own handling does not see them.
 */
#include "app/filedrop.h"

#include "collect/folderwalker.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace {

QStringList localPaths(const QMimeData *data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl &url : data->urls()) {
        // URLs that do not point to local files are passed over silently.
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths << url.toLocalFile();
    }
    return paths;
}

} // namespace

FileDrop::FileDrop(QWidget *target, Actions actions)
    : QObject(target)
    , m_actions(std::move(actions))
{
    // The target is also the parent, so this object goes when the widget does.
    target->setAcceptDrops(true);
    target->installEventFilter(this);
}

QStringList FileDrop::acceptedFiles(const QStringList &paths, const QString &extensionsText)
{
    // Filter and file name are both lowercased, so "PHOTO.JPG" matches a filter for jpg.
    const QString filter = scanFilterFor(extensionsText).toLower();
    QStringList accepted;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (info.isFile() && extensionInFilter(info.fileName().toLower(), filter))
            accepted << path;
    }
    return accepted;
}

bool FileDrop::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent and QDragMoveEvent both derive from QDropEvent, so one cast serves both.
        auto *drag = static_cast<QDropEvent *>(event);
        if (!m_actions.building() && !localPaths(drag->mimeData()).isEmpty())
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QStringList paths = localPaths(drop->mimeData());
        if (m_actions.building() || paths.isEmpty()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        // Files join before any folder is scanned, wherever the folders stood in the drop. With
        // folders alone, append receives an empty list.
        m_actions.append(acceptedFiles(paths, m_actions.extensionsText()));
        for (const QString &path : paths) {
            if (QFileInfo(path).isDir())
                m_actions.scanFolder(path);
        }
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
