#pragma once

#include <string>

#include <sys/types.h>

namespace test
{
/** An X server of its own, on a display that it picks. */
class XServer
{
public:
    /** Starts it at the screen size, such as "640x480x24", with screens that its clients may configure or not.
        `display` is ":" if it did not start. */
    explicit XServer (const char* screen = "640x480x24", bool configurable = true);
    ~XServer() { stop(); }
    XServer (const XServer&) = delete;
    XServer& operator= (const XServer&) = delete;

    /** As a server that dies does: at once, without a word to its clients. */
    void stop();

    std::string display;

private:
    pid_t process = 0;
};
} // namespace test
