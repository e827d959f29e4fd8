#pragma once

#include <QString>

// GraphicsMagick reads PostScript by starting Ghostscript as a child process that renders into
// a temporary file. These keep that child within bounds.

// Refuses an Encapsulated PostScript file whose %%BoundingBox, at 72 dpi as it is drawn, is over
// MaxPicturePixels, before Ghostscript renders it. A file without a bounding box passes.
void checkPostScriptBounds(const QString &path);

// Once, before GraphicsMagick starts: its temporary files go to a folder of this process, and
// such folders left by an earlier process that was killed are removed.
void preparePrivateMagickFolder();

// While one lives on a thread, any child process that thread starts gets a memory and a
// processor-time limit and is killed when this process ends.
class BoundedChildren
{
public:
    BoundedChildren();
    ~BoundedChildren();
    BoundedChildren(const BoundedChildren &) = delete;
    BoundedChildren &operator=(const BoundedChildren &) = delete;
};
