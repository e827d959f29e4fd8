/*
 * Shows a modal message, or passes its text to a handler set in place of the box, and turns a
 * UserError from a command into such a message.
 */
#include "app/usermessage.h"

#include "platform/usererror.h"

#include <QApplication>
#include <QMessageBox>

#include <utility>

namespace {

MessageHandler &currentHandler()
{
    static MessageHandler handler;
    return handler;
}

} // namespace

void showMessageBox(const QString &text)
{
    if (const MessageHandler &handler = currentHandler()) {
        handler(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), text,
        QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

MessageHandler setMessageHandler(MessageHandler handler)
{
    return std::exchange(currentHandler(), std::move(handler));
}

void runCommand(const std::function<void()> &command)
{
    // Only a UserError ends here; other exceptions pass on to the caller.
    try {
        command();
    } catch (const UserError &error) {
        showMessageBox(error.text());
    }
}
