#pragma once

#include "engine/sheetcomposer.h"

#include <QImage>
#include <QTextStream>

// A build's progress on a terminal: messages the window would show in a box become lines on
// standard error and the build goes on; the progress bar is drawn there only on a terminal.
class ConsoleHost : public BuildProgress
{
public:
    // The sheets' rows go to output as the composer hands them on, so no sheet is held whole.
    ConsoleHost(bool progressBar, SheetOutput &output);
    ~ConsoleHost() override;

    void showMessage(const QString &text) override;
    void setStatus(const QString &text) override { m_status = text; }
    void stepProgress() override;
    void sheetStarted(int sheetIndex, QSize size) override;
    void sheetRows(const QImage &rows, int rowCount) override;
    void sheetFinished(int sheetIndex, bool last) override;
    void cellPlaced(const PlacedCell &cell) override { m_output.cellPlaced(cell); }
    // A damaged picture is named on standard error; the unreadable ones had their message.
    void pictureProblem(const PictureProblem &problem) override;

    // The build of pictures pictures starts: the bar counts them.
    void start(int pictures);
    void endProgress(); // leaves the terminal line clean for what follows

private:
    void setProgressPosition(int position);
    void drawProgress();
    void printLine(const QString &text);

    const bool m_progressBar;
    bool m_started = false;
    bool m_progressDrawn = false;
    int m_maximum = 0;
    int m_position = 0; // counts down from the maximum, as the window's bar does
    QString m_status;
    SheetOutput &m_output;
    QTextStream m_err;
};
