#pragma once

#include <chrono>
#include <functional>

// Runs the event loop of the calling thread until the condition holds or the time is up; answers
// whether it holds. The condition is checked every few milliseconds.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout);
