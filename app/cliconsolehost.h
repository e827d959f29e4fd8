#pragma once

#include "engine/sheetcomposer.h"

#include <QImage>
#include <QTextStream>

// The composer's host on a terminal: messages the window would show in a box become lines on
// standard error and the build goes on; the progress bar is drawn there only on a terminal.
class ConsoleHost : public IndexHost
{
public:
    ConsoleHost(const CellOptions &cellOptions, int fileCount, const QString &folderText, int sides,
        bool progressBar);
    ~ConsoleHost() override;

    void showMessage(const QString &text) override;
    void setStatus(const QString &text) override;
    void stepProgress() override;
    void processEvents() override { }
    bool abortRequested() const override;
    CellOptions cellOptions() const override { return m_cellOptions; }
    int fileCount() const override { return m_fileCount; }
    QString footerFolder() const override { return m_folderText; }
    int footerSides() const override { return m_sides; }
    void sheetFinished(const QImage &sheet) override { m_sheet = sheet; }

    const QImage &sheet() const { return m_sheet; }
    bool messageShown(const QString &text) const { return m_messages.contains(text); }
    void endProgress(); // leaves the terminal line clean for what follows

private:
    void drawProgress();

    CellOptions m_cellOptions;
    int m_fileCount;
    QString m_folderText;
    int m_sides;
    bool m_progressBar;
    bool m_progressDrawn = false;
    int m_position; // counts down from fileCount, as the window's bar does
    QString m_status;
    QStringList m_messages;
    QImage m_sheet;
    QTextStream m_err;
};
