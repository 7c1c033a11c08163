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

/** While one lives, the pumps leave the display events that Xlib has read already to JUCE's loop and to the code under
    test, as a host's loop does: for the tests of what delivers them.
*/
class LeaveEventsAlreadyRead
{
public:
    LeaveEventsAlreadyRead();
    ~LeaveEventsAlreadyRead();
    LeaveEventsAlreadyRead (const LeaveEventsAlreadyRead&) = delete;
    LeaveEventsAlreadyRead& operator= (const LeaveEventsAlreadyRead&) = delete;
};
} // namespace test
