#pragma once

#include "engine/buildcontroller.h"
#include "engine/sheetassembler.h"

#include <QImage>
#include <QStringList>

#include <functional>

// Records what the composer and the build controller tell the window, and answers as the
// window's controls would. afterCell runs after each placed file, as a user acting between
// files would.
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
    }
    bool stopRequested() const override
    {
        return abort || (controller && controller->stopRequested());
    }
    CellOptions cellOptions() const override { return cell; }
    int fileCount() const override { return count >= 0 ? count : int(inputs.files.size()); }
    QString footerFolder() const override { return folder; }
    int footerSides() const override { return inputs.sheet.sides; }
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
        return inputs;
    }
    void buildStateChanged(BuildState state) override { buttonCaption = goButtonCaption(state); }
    void setProgressMaximum(int value) override { maximum = value; }
    void setProgressPosition(int value) override { position = value; }
    void buildFailed(const QString &text) override { failures << text; }

    BuildInputs inputs;
    CellOptions cell;
    QString folder = QStringLiteral("/photos");
    int count = -1; // the list's current length; -1: that of inputs.files
    std::function<void(int cell)> afterCell;
    const BuildController *controller = nullptr; // answers stopRequested when set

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
    bool abort = false;
    QString buttonCaption = QStringLiteral("GO");
    int maximum = -1;
    int position = -1;
};

// An entry left from an earlier build: one still equal to it was not written by this one.
inline const MapArea EarlierEntry { 1, 2, 3, 4, QStringLiteral("earlier"), 5, 6 };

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
