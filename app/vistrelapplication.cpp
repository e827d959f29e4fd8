/*
 * Delivers events through Qt and turns an exception that escapes a handler into a message box,
 * then answers false, so the event counts as not handled.
 */
#include "app/vistrelapplication.h"

#include "app/usermessage.h"
#include "platform/usererror.h"

VistrelApplication::VistrelApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool VistrelApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const UserError &error) {
        showMessageBox(error.text());
    } catch (const std::exception &error) {
        showMessageBox(QString::fromLocal8Bit(error.what()));
    }
    return false;
}
