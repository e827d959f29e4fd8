/*
 * Connects to the system clipboard once, at construction, and passes its change signal on only
 * while m_active is set.
 */
#include "collect/clipboardwatcher.h"

#include <QClipboard>
#include <QGuiApplication>

ClipboardWatcher::ClipboardWatcher(QObject *owner)
    : QObject(owner)
{
    if (auto *clipboard = QGuiApplication::clipboard())
        connect(
            clipboard, &QClipboard::dataChanged, this, &ClipboardWatcher::systemClipboardChanged);
}

void ClipboardWatcher::systemClipboardChanged()
{
    if (m_active)
        emit clipboardChanged();
}
