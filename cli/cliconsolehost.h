#pragma once

#include "engine/buildcontroller.h"

#include <QImage>
#include <QTextStream>

// The GO button's host on a terminal: messages the window would show in a box become lines on
// standard error and the build goes on; the progress bar is drawn there only on a terminal,
// and Ctrl+C (caught by the run's InterruptCatcher) acts as STOP.
class ConsoleHost : public BuildControllerHost
{
public:
    // The sheets' rows go to output as the composer hands them on, so no sheet is held whole.
    ConsoleHost(const BuildInputs &inputs, const CellOptions &cellOptions,
        const QString &folderText, bool progressBar, SheetOutput &output);
    ~ConsoleHost() override;

    void showMessage(const QString &text) override;
    void setStatus(const QString &text) override { m_status = text; }
    void stepProgress() override;
    bool stopRequested() const override;
    CellOptions cellOptions() const override { return m_cellOptions; }
    int fileCount() const override { return int(m_inputs.files.size()); }
    QString footerFolder() const override { return m_folderText; }
    int footerSides() const override { return m_inputs.sheet.sides; }
    void sheetStarted(int sheetIndex, QSize size) override;
    void sheetRows(const QImage &rows, int rowCount) override;
    void sheetFinished(int sheetIndex, bool last) override;
    // A damaged picture is named on standard error; the unreadable ones had their message.
    void pictureProblem(const PictureProblem &problem) override;

    BuildInputs buildInputs() const override { return m_inputs; }
    void buildStateChanged(BuildState state) override;
    void buildFailed(const QString &text) override { m_failure = text; }
    void setProgressMaximum(int maximum) override { m_maximum = maximum; }
    void setProgressPosition(int position) override;

    bool started() const { return m_started; } // GO's checks passed
    bool finished() const { return m_finished; } // the last sheet arrived
    const QStringList &messages() const { return m_messages; } // in the order shown
    const QString &failure() const { return m_failure; } // what ended a failed build
    const QList<PictureProblem> &problems() const { return m_problems; } // in list order
    void endProgress(); // leaves the terminal line clean for what follows

private:
    void drawProgress();
    void printLine(const QString &text);

    const BuildInputs m_inputs;
    const CellOptions m_cellOptions;
    const QString m_folderText;
    const bool m_progressBar;
    bool m_started = false;
    bool m_progressDrawn = false;
    int m_maximum = 0;
    int m_position = 0; // counts down from the maximum, as the window's bar does
    QString m_status;
    QStringList m_messages;
    QString m_failure;
    QList<PictureProblem> m_problems;
    SheetOutput &m_output;
    bool m_finished = false;
    QTextStream m_err;
};
