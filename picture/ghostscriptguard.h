#pragma once

#include <QString>

#include <chrono>

// GraphicsMagick reads PostScript by starting Ghostscript as a child process that renders into
// a temporary file. These keep that child within bounds.

// The wall time that all the Ghostscript runs for one file share: the render that tells the
// size and the one that draws the picture.
inline constexpr std::chrono::seconds GhostscriptTime { 10 };

// Refuses an Encapsulated PostScript file whose %%BoundingBox, at 72 dpi as it is drawn, is over
// MaxPicturePixels, before Ghostscript renders it. A file without a bounding box passes.
void checkPostScriptBounds(const QString &path);

// The folder of this process for GraphicsMagick's temporary files and our links to the files it
// reads, "vistrel-magick-<pid>-XXXXXX" under the temporary folder; made once, with stale folders
// removed first, and removed as the program ends normally. Empty when it cannot be made.
QString privateMagickFolder();

// Removes the folders that privateMagickFolder() made in processes that have ended (killed,
// say, while Ghostscript ran): called as a program starts.
void removeStaleMagickFolders();

// The wall time left to the child processes started for one file.
class ChildTimeBudget
{
public:
    explicit ChildTimeBudget(std::chrono::milliseconds total = GhostscriptTime)
        : m_left(total)
    {
    }
    std::chrono::nanoseconds left() const { return m_left; }
    bool spent() const { return m_left <= std::chrono::nanoseconds::zero(); }

private:
    friend class BoundedChildren;
    std::chrono::nanoseconds m_left;
};

// While one lives on a thread, any child process that thread starts gets a memory and a
// processor-time limit, is killed when this process ends, and is killed when the budget's
// time runs out; the time the object lives is taken from the budget.
class BoundedChildren
{
public:
    explicit BoundedChildren(ChildTimeBudget &budget);
    ~BoundedChildren();
    BoundedChildren(const BoundedChildren &) = delete;
    BoundedChildren &operator=(const BoundedChildren &) = delete;

private:
    ChildTimeBudget &m_budget;
    std::chrono::steady_clock::time_point m_start;
};
