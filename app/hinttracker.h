#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

// Follows the widget under the pointer inside one window and reports the long part of its
// hint, or of its nearest enclosing widget's, whenever that changes. Hints live in the
// HintProperty of each widget, never in the tool tip, so no tip ever pops up.
class HintTracker : public QObject
{
    Q_OBJECT
public:
    using Show = std::function<void(const QString &longPart)>;
    HintTracker(QWidget *window, Show show);

    // While suspended (a build pumping events) the bar keeps what the build put there.
    void setSuspended(bool suspended) { m_suspended = suspended; }

    // Everything after the first "|", or the whole hint when it has none.
    static QString longPart(const QString &hint);
    static QString hintOf(const QWidget *widget);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void pointerOver(QWidget *widget);

    QWidget *m_window;
    Show m_show;
    QPointer<QWidget> m_under;
    QString m_current;
    bool m_suspended = false;
};
