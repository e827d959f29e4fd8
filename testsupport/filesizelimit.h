#pragma once

#include <QtGlobal>

#include <sys/resource.h>

// Writes past the limit fail with EFBIG, as on a full disk, even for root. The earlier limit
// returns with restore(), or at the latest when this object goes.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool applied() const { return m_applied; }
    bool restore();

private:
    rlimit m_earlier {};
    bool m_applied = false;
};
