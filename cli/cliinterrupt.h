#pragma once

#include <QString>

#include <atomic>
#include <memory>

// Ctrl+C during one vistrel-cli run. The first SIGINT only raises a flag that the run checks
// where it can stop cleanly (the folder walk, each row start of the build, before the outputs
// are written); a second one ends the program as usual, for a decoder that hangs. The default
// action is back once the catcher is gone.
class InterruptCatcher
{
public:
    InterruptCatcher();
    ~InterruptCatcher();
    InterruptCatcher(const InterruptCatcher &) = delete;
    InterruptCatcher &operator=(const InterruptCatcher &) = delete;

    // SIGTERM too raises the flag, for runs whose every stop must leave whole outputs (a tree).
    static void catchTermination();
    static bool interrupted();
    // The same flag, for a folder walk to stop at its next folder.
    static std::shared_ptr<const std::atomic_bool> flag();
};

// Ends a run stopped by Ctrl+C; "Operation aborted" is on standard error.
struct Interrupted
{
};

inline const QString OperationAborted = QStringLiteral("Operation aborted");

// Tells "Operation aborted" and throws Interrupted.
[[noreturn]] void stopInterrupted();
