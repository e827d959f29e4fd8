#pragma once

#include "engine/buildcontroller.h"

#include <QImage>
#include <QStringList>

#include <functional>

// Records what the composer and the run control tell the window, and answers as the
// window's controls would. onEvents runs at every event pump, as a user would between files.
class FakeBuildHost : public BuildControllerHost
{
public:
    void showMessage(const QString &text) override { messages << text; }
    void setStatus(const QString &text) override { status = text; }
    void stepProgress() override
    {
        position = std::max(0, position - 1);
        positions << position;
    }
    void processEvents() override
    {
        ++events;
        if (onEvents && !m_inEvents) { // a stop press pumps events too: no recursion here
            m_inEvents = true;
            onEvents(events);
            m_inEvents = false;
        }
    }
    bool stopRequested() const override { return abort; }
    CellOptions cellOptions() const override { return cell; }
    int fileCount() const override { return count >= 0 ? count : int(inputs.files.size()); }
    QString footerFolder() const override { return folder; }
    int footerSides() const override { return inputs.sheet.sides; }
    void sheetFinished(const QImage &sheet) override { sheets << sheet; }

    BuildInputs buildInputs() const override
    {
        ++inputReads;
        return inputs;
    }
    QString caption() const override { return buttonCaption; }
    void setCaption(const QString &text) override { buttonCaption = text; }
    void setStopRequested(bool requested) override { abort = requested; }
    void setProgressMaximum(int value) override { maximum = value; }
    void setProgressPosition(int value) override { position = value; }

    BuildInputs inputs;
    CellOptions cell;
    QString folder = QStringLiteral("/photos");
    int count = -1; // the list's current length; -1: that of inputs.files
    std::function<void(int event)> onEvents;

    QStringList messages;
    QString status;
    QList<QImage> sheets;
    QList<int> positions;
    int events = 0;
    mutable int inputReads = 0;
    bool abort = false;
    QString buttonCaption = QStringLiteral("GO");
    int maximum = -1;
    int position = -1;

private:
    bool m_inEvents = false;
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
