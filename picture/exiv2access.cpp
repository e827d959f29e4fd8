#include "picture/exiv2access.h"

#include <mutex>

namespace {

std::mutex xmpToolkitMutex;

void lockXmpToolkit(void *, bool lock)
{
    if (lock)
        xmpToolkitMutex.lock();
    else
        xmpToolkitMutex.unlock();
}

} // namespace

// The XMP toolkit must be set up once before threads use exiv2 (opening a file reads its XMP
// too), with a lock for the namespaces a file's XMP may register; exiv2's warnings about odd
// files would otherwise reach standard error.
void prepareExiv2()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize(lockXmpToolkit, nullptr);
    });
}

std::unique_ptr<Exiv2::Image> openMapped(QFile &file)
{
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0)
        return {};
    const uchar *bytes = file.map(0, file.size());
    if (!bytes)
        return {};
    return std::unique_ptr<Exiv2::Image>(
        Exiv2::ImageFactory::open(bytes, long(file.size())).release());
}
