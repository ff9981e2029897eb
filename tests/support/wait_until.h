#pragma once
// Waiting in the tests for an event of another process (a line said, a file grown, a
// window opened, an exit), never for a fixed time: a condition polled until it holds.

#include <chrono>
#include <thread>

namespace test_support {

// Polls holds() until it is true or the limit has passed; whether it held. The limit
// only ends a test whose event never comes, so it lies far beyond the event's time on a
// loaded machine.
template <class Condition>
bool wait_until(Condition holds, std::chrono::steady_clock::duration limit,
                std::chrono::steady_clock::duration poll = std::chrono::milliseconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!holds()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(poll);
    }
    return true;
}

}  // namespace test_support
