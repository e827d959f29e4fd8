/*
 * Shows a build's progress and messages on standard error and turns Ctrl+C into a flag that the
 * build can poll. The bar occupies one terminal line redrawn in place; a message erases it, prints
 * its own line and has the bar drawn again below. The flag and the SIGINT handler belong to the
 * whole process, and the constructor resets them, so two hosts must not overlap.
 */
#include "app/cliconsolehost.h"

#include <QFileInfo>

#include <csignal>
#include <cstdio>

namespace {

// A signal handler may write only a few kinds of object portably; volatile sig_atomic_t is one.
volatile std::sig_atomic_t interrupted = 0;

// The first Ctrl+C acts as STOP; a second one ends the program as usual.
extern "C" void onInterrupt(int)
{
    interrupted = 1;
    std::signal(SIGINT, SIG_DFL);
}

constexpr int BarCells = 30;
constexpr int NameChars = 36;

} // namespace

ConsoleHost::ConsoleHost(const CellOptions &cellOptions, int fileCount, const QString &folderText,
    int sides, bool progressBar)
    : m_cellOptions(cellOptions)
    , m_fileCount(fileCount)
    , m_folderText(folderText)
    , m_sides(sides)
    , m_progressBar(progressBar)
    , m_position(fileCount)
    , m_err(stderr)
{
    interrupted = 0;
    std::signal(SIGINT, onInterrupt);
    if (m_progressBar)
        drawProgress();
}

ConsoleHost::~ConsoleHost()
{
    endProgress();
    std::signal(SIGINT, SIG_DFL);
}

void ConsoleHost::showMessage(const QString &text)
{
    m_messages.append(text);
    endProgress();
    m_err << text << '\n';
    m_err.flush();
    if (m_progressBar)
        drawProgress();
}

void ConsoleHost::setStatus(const QString &text)
{
    // Only stored; the text appears with the next redraw.
    m_status = text;
}

void ConsoleHost::stepProgress()
{
    // Stops at zero, so surplus steps cannot push the bar past its full length.
    if (m_position > 0)
        --m_position;
    if (m_progressBar)
        drawProgress();
}

bool ConsoleHost::abortRequested() const
{
    return interrupted != 0;
}

void ConsoleHost::endProgress()
{
    if (!m_progressDrawn)
        return;
    m_err << "\r\033[K";
    m_err.flush();
    m_progressDrawn = false;
}

void ConsoleHost::drawProgress()
{
    const int done = m_fileCount - m_position;
    // Division rounds down: 7 of 20 files fill 7 * 30 / 20 = 10 cells. With no files the bar is
    // full, which also avoids dividing by zero.
    const int filled = m_fileCount > 0 ? done * BarCells / m_fileCount : BarCells;
    QString name = QFileInfo(m_status).fileName();
    if (name.size() > NameChars)
        name = name.left(NameChars - 3) + QStringLiteral("...");
    m_err << "\r\033[K[" << QString(filled, QLatin1Char('#'))
          << QString(BarCells - filled, QLatin1Char('.')) << "] " << done << '/' << m_fileCount
          << ' ' << name;
    m_err.flush();
    m_progressDrawn = true;
}
