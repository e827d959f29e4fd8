#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Stands in for the desktop's default applications: install it with
// QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open").
class OpenRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened.append(url); }
};
