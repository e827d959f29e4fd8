#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QFileDialog;
class QWidget;

// The dialogs and shell calls of the window; tests put a fake in their place. Filters come in
// the "description|patterns|description|patterns" form that the picture format table yields.
class Desktop
{
public:
    virtual ~Desktop() = default;
    // The folder picker titled "Select source folder", opening in startFolder; the chosen
    // folder with a trailing separator, or empty when cancelled.
    virtual QString selectFolder(QWidget *parent, const QString &startFolder) = 0;
    // The folder picker of SAVE with "One sheet per folder", opening in startFolder; the
    // chosen folder, or empty when cancelled.
    virtual QString selectOutputFolder(QWidget *parent, const QString &startFolder) = 0;
    // The open-picture dialog, opening in startFolder; the chosen file's full path, or empty
    // when cancelled.
    virtual QString openPicture(
        QWidget *parent, const QString &filter, const QString &startFolder) = 0;
    virtual std::optional<QColor> chooseColor(QWidget *parent, const QColor &initial) = 0;
    virtual std::optional<QFont> chooseFont(QWidget *parent, const QFont &initial) = 0;
    // The one picture save dialog: default extension "jpg", no replace question, keeping the
    // name and filter chosen last. Without an initialFolder it keeps the folder set last; an
    // empty one leaves the folder to the dialog. Empty when cancelled.
    virtual QString savePicture(QWidget *parent, const QString &filter,
        const std::optional<QString> &initialFolder = std::nullopt) = 0;
    // Opens path with the desktop's default application; the user hears of it, naming the
    // file, when nothing opens it.
    virtual void openWithShell(const QString &path) = 0;
};

// The desktop's own dialogs and default applications.
class SystemDesktop : public Desktop
{
public:
    SystemDesktop();
    ~SystemDesktop() override;
    QString selectFolder(QWidget *parent, const QString &startFolder) override;
    QString selectOutputFolder(QWidget *parent, const QString &startFolder) override;
    QString openPicture(
        QWidget *parent, const QString &filter, const QString &startFolder) override;
    std::optional<QColor> chooseColor(QWidget *parent, const QColor &initial) override;
    std::optional<QFont> chooseFont(QWidget *parent, const QFont &initial) override;
    QString savePicture(QWidget *parent, const QString &filter,
        const std::optional<QString> &initialFolder = std::nullopt) override;
    void openWithShell(const QString &path) override;

private:
    QString m_saveFolder;
    QString m_saveName;
    int m_saveFilterIndex = 0;
};
