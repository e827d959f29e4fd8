#pragma once

#include "picture/maparea.h"
#include "engine/sheetgeometry.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QStringList>

// Read once, before anything is drawn.
struct SheetOptions
{
    int width = 1500; // W, 100 to 5000
    int columns = 8; // K, 1 to 25
    int sides = 200; // S, 1 to 500
    int spacing = 10; // P, 1 to 20
    QString header;
    QFont headerFont; // its pixel size is the character height h
    QColor headerColor = Qt::black;
    bool useBackgroundImage = false;
    QString backgroundImage;
    QColor backgroundColor = Qt::white;
    QFont windowFont; // draws the numbers and the footer; its pixel size is w
    QColor windowTextColor = Qt::black;
};

// Read again at every cell, so a change made during a build applies from the next cell.
struct CellOptions
{
    bool numbers = true;
    bool copyFiles = false;
    QString destinationFolder;
    bool resizeCopies = false;
    int copySize = 800;
    bool fullSizePopup = true;
    int popupWidth = 800;
    int popupHeight = 600;
};

// What the composer needs of its caller: the window, vistrel-cli and tests implement it.
class BuildHost
{
public:
    virtual ~BuildHost() = default;
    virtual void showMessage(const QString &text) = 0; // modal: returns when dismissed
    virtual void setStatus(const QString &text) = 0;
    virtual void stepProgress() = 0; // lower the progress position by one, not below 0
    virtual void processEvents() = 0; // a STOP press arrives here
    virtual bool stopRequested() const = 0;
    virtual CellOptions cellOptions() const = 0;
    virtual int fileCount() const = 0; // the list's current length, for the end test
    virtual QString footerFolder() const = 0; // the source folder text, read for the footer
    virtual int footerSides() const = 0; // S read again for the footer
    virtual void sheetFinished(const QImage &sheet) = 0; // a finished, not stopped, build
};

// Composes the sheet; errors other than those of making one thumbnail end the build and
// propagate (UserError) after the finish has run.
void composeSheet(const SheetOptions &options, const QStringList &files,
    const QString &defaultImagePath, MapAreas &mapAreas, BuildHost &host);

// The geometry composeSheet uses for these options and this many files.
SheetGeometry sheetGeometry(const SheetOptions &options, int fileCount);

// Why composeSheet would refuse these options (no room for a thumbnail, or a sheet too high
// for a JPEG file), or empty.
QString sheetProblem(const SheetOptions &options, int fileCount);

// Where the copy of a cell goes: the folder, a separator unless it ends with one, then the
// used picture's file name.
QString copyDestination(const QString &destinationFolder, const QString &usedPath);
