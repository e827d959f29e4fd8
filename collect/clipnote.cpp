/*
 * Calls OnClipboardChange on a clipboard change, provided that Active is set and a callback has
 * been assigned.
 */
#include "collect/clipnote.h"

#include <QClipboard>
#include <QGuiApplication>

TClipNote::TClipNote(QObject *owner)
    : QObject(owner)
{
    if (auto *clipboard = QGuiApplication::clipboard())
        connect(clipboard, &QClipboard::dataChanged, this, &TClipNote::clipboardChanged);
}

void TClipNote::clipboardChanged()
{
    if (Active && OnClipboardChange)
        OnClipboardChange(this);
}
