/*
 * Multiplies sysconf()'s page count and page size in 64 bits, since long may have 32.
 */
#include "platform/systemmemory.h"

#include <unistd.h>

qint64 physicalMemoryBytes()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? qint64(pages) * pageSize : 0;
}
