#pragma once

#include <QApplication>

// Shows any error that an event handler leaves unhandled in the message box and goes on
// with the next event, the window keeping its state.
class VistrelApplication : public QApplication
{
    Q_OBJECT
public:
    VistrelApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
