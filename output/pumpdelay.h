#pragma once

#include <QtGlobal>

#include <functional>

// Milliseconds since an arbitrary start, wrapping at 2^32 like the tick counters of old.
using TickSource = std::function<quint32()>;
quint32 systemTickCount();

// Handles pending events (processEvents) and sleeps 1 ms at a time until ms milliseconds have
// passed. When the deadline itself wraps past 2^32 the pause ends at once; when the counter
// wraps past the deadline during the pause, it ends there too rather than waiting 49 days.
void pumpDelay(quint32 ms, const std::function<void()> &processEvents,
    const TickSource &tickCount = systemTickCount);
