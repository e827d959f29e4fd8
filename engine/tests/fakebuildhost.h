#pragma once

#include "engine/buildcontroller.h"
#include "engine/sheetassembler.h"

#include <QImage>
#include <QStringList>

#include <functional>

// Records what the composer and the build controller tell the window, and keeps the live
// values as the window's controls would. afterCell runs after each placed file, as a user
// acting between files would; what it changes reaches the build from the next cell.
class FakeBuildHost : public BuildControllerHost
{
public:
    void showMessage(const QString &text) override { messages << text; }
    void setStatus(const QString &text) override { status = text; }
    void stepProgress() override
    {
        position = std::max(0, position - 1);
        positions << position;
        ++cellsPlaced;
        if (afterCell)
            afterCell(cellsPlaced);
        updateLive();
    }
    void sheetStarted(int, QSize size) override { assembler.start(size); }
    void sheetRows(const QImage &rows, int rowCount) override { assembler.add(rows, rowCount); }
    void sheetFinished(int sheetIndex, bool last) override
    {
        sheets << assembler.take();
        sheetIndexes << sheetIndex;
        lastFlags << last;
    }

    void pictureProblem(const PictureProblem &problem) override { problems << problem; }

    BuildInputs buildInputs() const override
    {
        ++inputReads;
        updateLive();
        return inputs;
    }
    void buildStateChanged(BuildState state) override { buttonCaption = goButtonCaption(state); }
    void setProgressMaximum(int value) override { maximum = value; }
    void setProgressPosition(int value) override { position = value; }
    void buildFailed(const QString &text) override { failures << text; }

    // What the window keeps in its live values whenever a control changes.
    void updateLive() const
    {
        live.cell = cell;
        live.fileCount = count >= 0 ? count : int(inputs.files.size());
        live.footerFolder = folder;
        live.footerSides = inputs.sheet.sides;
        if (abort)
            stop->store(true);
    }

    BuildInputs inputs;
    CellOptions cell;
    QString folder = QStringLiteral("/photos");
    int count = -1; // the list's current length; -1: that of inputs.files
    bool abort = false; // raises stop after the cell, for builds without a controller
    std::function<void(int cell)> afterCell;
    mutable LiveBuildValues live;
    std::shared_ptr<std::atomic_bool> stop = std::make_shared<std::atomic_bool>(false);

    QStringList messages;
    QStringList failures;
    QList<PictureProblem> problems;
    QString status;
    SheetAssembler assembler;
    QList<QImage> sheets; // every sheet finished, in order
    QList<int> sheetIndexes;
    QList<bool> lastFlags;
    QList<int> positions;
    int cellsPlaced = 0;
    mutable int inputReads = 0;
    QString buttonCaption = QStringLiteral("GO");
    int maximum = -1;
    int position = -1;
};

// An entry left from an earlier build: one still equal to it was not written by this one.
inline const MapArea EarlierEntry { 1, 2, 3, 4, QStringLiteral("earlier"), 5, 6 };

// A build without an event loop from the host's inputs, with mapAreas as the areas of the build
// before; mapAreas then holds the result's. The error that ended the build is thrown.
inline BuildResult compose(FakeBuildHost &host, const QString &defaultImage, MapAreas &mapAreas,
    int jobs = 0, qint64 memoryBytes = 0)
{
    host.updateLive();
    const BuildRequest request { host.inputs.sheet, host.inputs.files, defaultImage, mapAreas,
        host.stop, nullptr };
    const BuildResult result = composeSheet(request, host.live, host, jobs, memoryBytes);
    mapAreas = result.mapAreas;
    if (result.error)
        std::rethrow_exception(result.error);
    return result;
}

// The window's fonts at their built-in sizes.
inline SheetOptions defaultSheetOptions()
{
    SheetOptions options;
    options.headerFont = QFont(QStringLiteral("Lucida Sans"));
    options.headerFont.setPixelSize(24);
    options.windowFont = QFont(QStringLiteral("Lucida Sans"));
    options.windowFont.setPixelSize(13);
    return options;
}
