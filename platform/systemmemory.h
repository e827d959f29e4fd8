#pragma once

#include <QtGlobal>

// The machine's physical memory in bytes; 0 when the system does not tell.
qint64 physicalMemoryBytes();
