#pragma once

#include <QtGlobal>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>

// The memory that the decodes in flight and the workers' kept decode buffers may hold together.
// Three quarters are for the decodes: a job reserves what its decode will need, known from the
// picture's header, before the pixels are allocated; it waits while that would take the total
// over those three quarters, or while a job for an earlier cell waits, as the composer needs
// the earlier cell first. A job larger than them all runs when it is alone, or it would wait
// for ever. The last quarter is shared by the workers for the buffer each keeps for its next
// picture of the same size (keptDecodeBufferBytes): a larger one is given up after the job.
class MemoryBudget
{
public:
    explicit MemoryBudget(qint64 bytes);
    MemoryBudget(const MemoryBudget &) = delete;
    MemoryBudget &operator=(const MemoryBudget &) = delete;

    qint64 bytes() const { return m_bytes; }
    qint64 inFlightBytes() const { return m_bytes - m_bytes / 4; }
    qint64 keptBytesPerWorker(int workers) const { return m_bytes / 4 / std::max(1, workers); }
    // What the reservations now hold.
    qint64 reserved() const;
    // How many jobs wait now.
    int waiting() const;

    // Blocks until bytes may be held; order is the job's cell index, the lowest served first.
    void reserve(qint64 bytes, int order);
    void release(qint64 bytes);

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    const qint64 m_bytes;
    qint64 m_reserved = 0;
    std::multiset<int> m_waiting; // the orders of the jobs that wait
};

// Holds a reservation for as long as it lives; a null budget reserves nothing.
class MemoryReservation
{
public:
    MemoryReservation(MemoryBudget *budget, qint64 bytes, int order);
    ~MemoryReservation();
    MemoryReservation(const MemoryReservation &) = delete;
    MemoryReservation &operator=(const MemoryReservation &) = delete;

private:
    MemoryBudget *m_budget;
    qint64 m_bytes;
};

// A quarter of the physical memory, at most 2 GiB: the budget when none is given.
qint64 defaultMemoryBudget();
