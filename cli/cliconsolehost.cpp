/*
 * Draws a build's progress on one terminal line and prints messages on the same stream, while
 * sheet events pass straight on to the sheet output. A message therefore erases the bar first and
 * draws it again after itself. start() sets the total that the steps count down from; status text
 * is only stored and shows at the next draw.
 */
#include "cli/cliconsolehost.h"

#include "cli/clistandarderror.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int BarCells = 30;
constexpr int NameChars = 36;

} // namespace

ConsoleHost::ConsoleHost(bool progressBar, SheetOutput &output)
    : m_progressBar(progressBar)
    , m_output(output)
    , m_err(ownMessages())
{
}

void ConsoleHost::sheetStarted(int sheetIndex, QSize size)
{
    m_output.sheetStarted(sheetIndex, size);
}

void ConsoleHost::sheetRows(const QImage &rows, int rowCount)
{
    m_output.sheetRows(rows, rowCount);
}

void ConsoleHost::sheetFinished(int sheetIndex, bool last)
{
    m_output.sheetFinished(sheetIndex, last);
}

ConsoleHost::~ConsoleHost()
{
    endProgress();
}

void ConsoleHost::showMessage(const QString &text)
{
    printLine(text);
}

void ConsoleHost::pictureProblem(const PictureProblem &problem)
{
    if (problem.kind == PictureProblem::Kind::Damaged)
        printLine(QStringLiteral("%1 is damaged and is placed as far as it decodes: %2")
                      .arg(QDir::toNativeSeparators(problem.path), problem.reason));
}

void ConsoleHost::printLine(const QString &text)
{
    endProgress();
    m_err << withProgramPrefix(text) << '\n';
    m_err.flush();
    if (m_progressBar && m_started)
        drawProgress();
}

void ConsoleHost::stepProgress()
{
    setProgressPosition(m_position - 1);
}

void ConsoleHost::start(int pictures)
{
    // Must come before the position, which is clamped to it; against a maximum of 0 the bar would
    // start out full.
    m_maximum = pictures;
    m_started = true;
    setProgressPosition(pictures);
}

void ConsoleHost::setProgressPosition(int position)
{
    m_position = std::clamp(position, 0, m_maximum);
    if (m_progressBar)
        drawProgress();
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
    const int done = m_maximum - m_position;
    // Rounds down: 7 of 20 pictures give 7 * 30 / 20 = 10 cells. With no pictures the bar is full,
    // which avoids dividing by zero.
    const int filled = m_maximum > 0 ? done * BarCells / m_maximum : BarCells;
    QString name = QFileInfo(m_status).fileName();
    // A name of 40 characters keeps its first 33 and gains three dots, 36 in all.
    if (name.size() > NameChars)
        name = name.left(NameChars - 3) + QStringLiteral("...");
    m_err << "\r\033[K[" << QString(filled, QLatin1Char('#'))
          << QString(BarCells - filled, QLatin1Char('.')) << "] " << done << '/' << m_maximum << ' '
          << name;
    m_err.flush();
    m_progressDrawn = true;
}
