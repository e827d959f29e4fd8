#include "cli/cliinterrupt.h"

#include "cli/clistandarderror.h"

#include <QTextStream>

#include <csignal>

namespace {

// Set from the signal handler, so it must be lock-free.
std::atomic_bool interruptFlag { false };
static_assert(std::atomic_bool::is_always_lock_free);

extern "C" void onInterrupt(int)
{
    interruptFlag.store(true);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

} // namespace

InterruptCatcher::InterruptCatcher()
{
    interruptFlag.store(false);
    std::signal(SIGINT, onInterrupt);
}

InterruptCatcher::~InterruptCatcher()
{
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

void InterruptCatcher::catchTermination()
{
    std::signal(SIGTERM, onInterrupt);
}

bool InterruptCatcher::interrupted()
{
    return interruptFlag.load();
}

std::shared_ptr<const std::atomic_bool> InterruptCatcher::flag()
{
    // The flag lives as long as the program; the pointer owns nothing.
    return std::shared_ptr<const std::atomic_bool>(std::shared_ptr<void>(), &interruptFlag);
}

void stopInterrupted()
{
    QTextStream(ownMessages()) << withProgramPrefix(OperationAborted) << '\n';
    throw Interrupted();
}
