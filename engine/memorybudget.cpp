/*
 * Shares a byte total among threads with one mutex and one condition variable. A MemoryReservation
 * calls reserve when made and release when destroyed, so both get the same byte count.
 */
#include "engine/memorybudget.h"

#include "platform/systemmemory.h"

#include <algorithm>

MemoryBudget::MemoryBudget(qint64 bytes)
    : m_bytes(bytes)
{
}

qint64 MemoryBudget::reserved() const
{
    std::lock_guard lock(m_mutex);
    return m_reserved;
}

int MemoryBudget::waiting() const
{
    std::lock_guard lock(m_mutex);
    return int(m_waiting.size());
}

void MemoryBudget::reserve(qint64 bytes, int order)
{
    std::unique_lock lock(m_mutex);
    const auto waiting = m_waiting.insert(order);
    // With 800 MB in all, 600 MB may be in flight: at 500 MB reserved, a job for 200 MB waits,
    // even if a later one would fit.
    m_changed.wait(lock, [&] {
        return *m_waiting.begin() == order
            && (m_reserved == 0 || m_reserved + bytes <= inFlightBytes());
    });
    m_waiting.erase(waiting);
    m_reserved += bytes;
    // The next in order may fit too.
    m_changed.notify_all();
}

void MemoryBudget::release(qint64 bytes)
{
    {
        std::lock_guard lock(m_mutex);
        m_reserved -= bytes;
    }
    // Wakes all, as only the lowest order may go on.
    m_changed.notify_all();
}

MemoryReservation::MemoryReservation(MemoryBudget *budget, qint64 bytes, int order)
    : m_budget(budget)
    , m_bytes(std::max<qint64>(bytes, 0))
{
    if (m_budget)
        m_budget->reserve(m_bytes, order);
}

MemoryReservation::~MemoryReservation()
{
    if (m_budget)
        m_budget->release(m_bytes);
}

qint64 defaultMemoryBudget()
{
    constexpr qint64 Most = qint64(2) * 1024 * 1024 * 1024;
    const qint64 physical = physicalMemoryBytes();
    return physical > 0 ? std::min(physical / 4, Most) : Most;
}
