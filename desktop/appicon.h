#pragma once

#include <QIcon>

// The window's icon: the program's own drawing, at the sizes the desktop entry's icon has.
QIcon applicationIcon();
