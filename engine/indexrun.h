#pragma once

#include "engine/sheetcomposer.h"

#include <QString>
#include <QStringList>

// What a GO press reads from the window.
struct RunInputs
{
    QStringList files;
    QString defaultPic;
    bool copyFiles = false;
    QString saveFolder;
    SheetOptions sheet; // width and columns are the iWidth and iCols values
};

// The window's side of GoBtn: the caption is the only record of what a press will do, and
// the abort flag and progress bar belong to the window as well.
class IndexRunHost : public IndexHost
{
public:
    virtual RunInputs runInputs() const = 0;
    virtual QString caption() const = 0;
    virtual void setCaption(const QString &caption) = 0;
    virtual void setAbortRequested(bool requested) = 0;
    virtual void setProgressMaximum(int maximum) = 0;
    virtual void setProgressPosition(int position) = 0;
};

// Starts a build on a press of GO and stops it on a press of STOP. MapRecs and
// DefaultImagePath are the program's, passed in.
class IndexRun
{
public:
    IndexRun(IndexRunHost &host, TMapRecs &mapRecs, QString &defaultImagePath);

    // Errors out of the build pass through, leaving the caption at "STOP", so that the next
    // press only stops.
    void GoBtnClick();

    // True until BuildIndex returns, also after STOP while the current row completes: list
    // edits must wait, and a GO press then is ignored.
    bool building() const { return m_building; }

private:
    void stop();
    void start();

    IndexRunHost &m_host;
    TMapRecs &m_mapRecs;
    QString &m_defaultImagePath;
    bool m_building = false;
};
