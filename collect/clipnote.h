#pragma once

#include <QObject>

#include <functional>

// Watches the system clipboard for the owner's whole life; reports each change through
// OnClipboardChange, but only while Active is set. What stands on the clipboard when watching
// is switched on is not reported: only later changes are.
class TClipNote : public QObject
{
    Q_OBJECT

public:
    explicit TClipNote(QObject *owner);

    bool Active = false;
    std::function<void(TClipNote *sender)> OnClipboardChange;

private:
    void clipboardChanged();
};
