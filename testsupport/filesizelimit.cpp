#include "testsupport/filesizelimit.h"

#include <csignal>

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    // The signal would end the test program; ignored, the write fails with EFBIG instead.
    std::signal(SIGXFSZ, SIG_IGN);
    if (getrlimit(RLIMIT_FSIZE, &m_earlier) != 0)
        return;
    rlimit small = m_earlier;
    small.rlim_cur = rlim_t(bytes);
    m_applied = setrlimit(RLIMIT_FSIZE, &small) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    restore();
}

bool FileSizeLimit::restore()
{
    if (!m_applied)
        return false;
    m_applied = false;
    return setrlimit(RLIMIT_FSIZE, &m_earlier) == 0;
}
