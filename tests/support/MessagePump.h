#pragma once

#include <chrono>
#include <functional>

namespace test
{
/** Delivers the messages that are waiting, and those they post. */
void pumpMessages();

/** Delivers messages and timer calls for a while. To wait for something, use `pumpUntil`. */
void pumpFor (std::chrono::milliseconds duration);

/** Delivers messages and timer calls until the condition holds. False if it still doesn't after the time-out. */
[[nodiscard]] bool pumpUntil (const std::function<bool()>& condition,
                              std::chrono::milliseconds timeOut = std::chrono::seconds (20));
} // namespace test
