#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

// What a check made on several threads at once found.
struct ThreadedCheck
{
    int mismatches = 0; // checks that returned false
    int errors = 0; // checks that threw
};

// Runs check(i) over the items 0..count-1 on four threads at once for the given number of rounds,
// each thread a step ahead of the one before, so that the same and different items are worked on
// at the same moment: state shared by accident shows as a mismatch, an error or a crash.
inline ThreadedCheck checkOnThreads(int count, int rounds, const std::function<bool(int)> &check)
{
    std::atomic<int> mismatches = 0;
    std::atomic<int> errors = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < rounds; ++round) {
                try {
                    if (!check((t + round) % count))
                        ++mismatches;
                } catch (const std::exception &) {
                    ++errors;
                }
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    return { mismatches.load(), errors.load() };
}
