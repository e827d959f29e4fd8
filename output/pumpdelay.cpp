#include "output/pumpdelay.h"

#include <QThread>

#include <chrono>

quint32 systemTickCount()
{
    // The monotonic clock counts from boot on Linux, so this wraps like an uptime tick.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return quint32(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void pumpDelay(quint32 ms, const std::function<void()> &processEvents, const TickSource &tickCount)
{
    const quint32 start = tickCount();
    const quint32 deadline = start + ms; // modulo 2^32
    for (quint32 now = tickCount(); now >= start && deadline > now; now = tickCount()) {
        processEvents();
        QThread::msleep(1);
    }
}
