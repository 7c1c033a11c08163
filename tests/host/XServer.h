#pragma once

#include <atomic>
#include <string>
#include <thread>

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

/** A display of its own whose clients reach an X server through it, and which can stop reading what they write while
    their reads find no end: the state in which a server that dies between a client's look at what it can read and its
    next write leaves that client. That write then fails as it finds the connection closed. */
class XRelay
{
public:
    /** Listens for clients that would reach `serverDisplay`, such as ":3"; they are relayed once it starts.
        `display` is ":" if it could not listen. */
    explicit XRelay (const std::string& serverDisplay);
    ~XRelay();
    XRelay (const XRelay&) = delete;
    XRelay& operator= (const XRelay&) = delete;

    /** Relays from now on, on a thread of its own. A process that forks meanwhile may leave the child with a lock that
        the thread holds, such as the sanitizer's allocator's, held for good: fork the clients' processes before. */
    void start();

    /** Stops reading from the clients and takes no more: their writes fail from now on, and so do their new
        connections. What they wrote before still reaches the server, and what the server sends reaches them, as the
        answer to a request that a client wrote before would, which it waits for; they never find an end. Returns
        once it has stopped. */
    void stopReading();

    std::string display = ":";

private:
    void relay();

    const std::string server;
    int listening = -1;
    int wake[2] = { -1, -1 };
    std::atomic<bool> stopping = false, stopped = false;
    std::thread thread;
};
} // namespace test
