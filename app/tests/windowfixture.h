#pragma once

// The window as the GUI tests drive it: a drawn picture, and a fixture that starts every test
// on a fresh window with a fake desktop and no settings file.

#include "app/mainwindow.h"
#include "app/tests/fakedesktop.h"
#include "app/usermessage.h"
#include "testsupport/pictures.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QTemporaryDir>

#include <memory>

inline QImage drawn(int width, int height)
{
    return stripedPicture(width, height, 6, 90, 160);
}

class WindowFixture
{
protected:
    void setUpWindow()
    {
        m_messages.clear();
        setMessageHandler([this](const QString &text) { m_messages << text; });
        m_dir = std::make_unique<QTemporaryDir>();
        // The context-menu entry is written under the user's data folder: keep it in the fixture.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("data"))));
        // So is the cell cache: every window starts from an empty one.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("cache"))));
        // Start-up reads the settings file beside the program: every window starts from none.
        QFile::remove(QCoreApplication::applicationFilePath() + QStringLiteral(".dat"));
        makeWindow();
    }

    void tearDownWindow()
    {
        m_window.reset();
        setMessageHandler({});
    }

    void makeWindow(const QStringList &arguments = { QStringLiteral("vistrel") })
    {
        m_window.reset();
        auto desktop = std::make_unique<FakeDesktop>();
        m_desktop = desktop.get();
        m_window = std::make_unique<MainWindow>(arguments, std::move(desktop));
    }

    template <typename T = QWidget> T *child(const QString &name)
    {
        auto *widget = m_window->findChild<T *>(name);
        if (!widget)
            qFatal("no %s", qPrintable(name));
        return widget;
    }

    void addFiles(int count)
    {
        auto *files = child<QListWidget>(QStringLiteral("fileList"));
        for (int i = 0; i < count; ++i)
            files->addItem(m_dir->filePath(QStringLiteral("picture%1.jpg").arg(i)));
    }

    std::unique_ptr<MainWindow> m_window;
    FakeDesktop *m_desktop = nullptr;
    QStringList m_messages;
    std::unique_ptr<QTemporaryDir> m_dir;
};
