#pragma once

#include <QObject>

// Watches the system clipboard for the owner's whole life and reports each change through
// clipboardChanged, but only while active. What stands on the clipboard when watching is
// switched on is not reported: only later changes are.
class ClipboardWatcher : public QObject
{
    Q_OBJECT

public:
    explicit ClipboardWatcher(QObject *owner);

    bool isActive() const { return m_active; }
    void setActive(bool active) { m_active = active; }

signals:
    void clipboardChanged();

private:
    void systemClipboardChanged();

    bool m_active = false;
};
