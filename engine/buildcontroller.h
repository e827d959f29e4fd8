#pragma once

#include "engine/sheetcomposer.h"

#include <QString>
#include <QStringList>

// What a GO press reads from the window.
struct BuildInputs
{
    QStringList files;
    QString defaultImage;
    bool copyFiles = false;
    QString destinationFolder;
    SheetOptions sheet; // width and columns are the iWidth and iCols values
};

// The window's side of GoBtn: the caption is the only record of what a press will do, and
// the abort flag and progress bar belong to the window as well.
class BuildControllerHost : public BuildHost
{
public:
    virtual BuildInputs buildInputs() const = 0;
    virtual QString caption() const = 0;
    virtual void setCaption(const QString &caption) = 0;
    virtual void setStopRequested(bool requested) = 0;
    virtual void setProgressMaximum(int maximum) = 0;
    virtual void setProgressPosition(int position) = 0;
};

// Starts a build on a press of GO and stops it on a press of STOP. program::mapAreas and
// program::defaultImagePath are the program's, passed in.
class BuildController
{
public:
    BuildController(BuildControllerHost &host, MapAreas &mapAreas, QString &defaultImagePath);

    // Errors out of the build pass through, leaving the caption at "STOP", so that the next
    // press only stops.
    void startOrStop();

    // True until composeSheet returns, also after STOP while the current row completes: list
    // edits must wait, and a GO press then is ignored.
    bool building() const { return m_building; }

private:
    void stop();
    void start();

    BuildControllerHost &m_host;
    MapAreas &m_mapAreas;
    QString &m_defaultImagePath;
    bool m_building = false;
};
