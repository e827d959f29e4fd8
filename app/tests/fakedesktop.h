#pragma once

#include "app/desktop.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Stands in for the desktop's dialogs and shell: answers with what a test set beforehand and
// records what the window asked.
class FakeDesktop : public Desktop
{
public:
    QString selectFolder(QWidget *, const QString &startFolder) override
    {
        ++folderPickers;
        startFolders << startFolder;
        return folder;
    }
    QString selectOutputFolder(QWidget *, const QString &startFolder) override
    {
        outputStartFolders << startFolder;
        return outputFolder;
    }
    QString openPicture(QWidget *, const QString &filter, const QString &startFolder) override
    {
        pictureFilters << filter;
        startFolders << startFolder;
        return picture;
    }
    std::optional<QColor> chooseColor(QWidget *, const QColor &initial) override
    {
        colorsOffered << initial;
        return color;
    }
    std::optional<QFont> chooseFont(QWidget *, const QFont &initial) override
    {
        fontsOffered << initial;
        return font;
    }
    QString savePicture(
        QWidget *, const QString &filter, const std::optional<QString> &initialFolder) override
    {
        saveFilters << filter;
        saveFolders << initialFolder;
        return savePath;
    }
    void openWithShell(const QString &path) override { opened << path; }

    QString folder;
    QString picture;
    QString outputFolder;
    std::optional<QColor> color;
    std::optional<QFont> font;
    QString savePath;
    int folderPickers = 0;
    QStringList startFolders; // of every folder and picture picker, in order
    QStringList pictureFilters;
    QStringList outputStartFolders; // of every picker SAVE opened for a tree
    QList<QColor> colorsOffered;
    QList<QFont> fontsOffered;
    QStringList saveFilters;
    QList<std::optional<QString>> saveFolders;
    QStringList opened;
};
