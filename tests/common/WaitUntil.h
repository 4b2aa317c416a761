#pragma once

#include <chrono>
#include <functional>
#include <thread>

// Asks every 10 ms until the condition holds or the time is up, and says whether it held. For what another
// thread or process does without telling us when.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
