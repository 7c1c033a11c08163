// The relay stands for an X server that dies between a client's look at what it can read and its next write. It may
// leave no client waiting for good for the answer to what it asked before, nor let it find the end before it writes.

#include "host/XServer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

using namespace test;

namespace
{
using Connection = std::unique_ptr<xcb_connection_t, decltype (&xcb_disconnect)>;

Connection connectionTo (const std::string& display)
{
    return { xcb_connect (display.c_str(), nullptr), xcb_disconnect };
}

/** Whether anything comes to be read on the connection within `milliseconds`. */
bool readable (xcb_connection_t* connection, int milliseconds)
{
    pollfd watched { xcb_get_file_descriptor (connection), POLLIN, 0 };
    return poll (&watched, 1, milliseconds) == 1;
}

/** Whether a connection to the display's socket, the unnamed one at which clients look first, is taken. */
bool takesConnections (const std::string& display)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const auto path = "/tmp/.X11-unix/X" + display.substr (1);
    std::memcpy (address.sun_path + 1, path.data(), path.size());
    const int connecting = socket (AF_UNIX, SOCK_STREAM, 0);
    const bool taken = connect (connecting, reinterpret_cast<const sockaddr*> (&address),
                                static_cast<socklen_t> (offsetof (sockaddr_un, sun_path) + 1 + path.size()))
                       == 0;
    close (connecting);
    return taken;
}

/** Returns once the server has done what the connection asked of it so far. */
void sync (xcb_connection_t* connection)
{
    std::free (xcb_get_input_focus_reply (connection, xcb_get_input_focus (connection), nullptr));
}
} // namespace

TEST (XRelay, AnswersWhatWasAskedBeforeItStopsReadingAndThenFailsTheNextWriteBeforeAnyEnd)
{
    XServer server;
    XRelay relay (server.display);
    ASSERT_NE (relay.display, ":");
    relay.start();
    const auto connection = connectionTo (relay.display);
    const auto holder = connectionTo (server.display);
    ASSERT_EQ (xcb_connection_has_error (connection.get()), 0);
    ASSERT_EQ (xcb_connection_has_error (holder.get()), 0);

    // Asked before the stop, and answered after it: the server does nothing for other clients while one holds it.
    xcb_grab_server (holder.get());
    sync (holder.get());
    const auto asked = xcb_get_input_focus (connection.get());
    ASSERT_GT (xcb_flush (connection.get()), 0);
    relay.stopReading();
    xcb_ungrab_server (holder.get());
    ASSERT_GT (xcb_flush (holder.get()), 0);
    ASSERT_TRUE (readable (connection.get(), 10'000));
    const std::unique_ptr<xcb_get_input_focus_reply_t, decltype (&std::free)> answer (
        xcb_get_input_focus_reply (connection.get(), asked, nullptr), std::free);
    EXPECT_NE (answer, nullptr);

    // Then nothing comes, not even the end, and the next write fails.
    EXPECT_FALSE (readable (connection.get(), 200));
    const auto before = std::signal (SIGPIPE, SIG_IGN);
    xcb_discard_reply (connection.get(), xcb_get_input_focus (connection.get()).sequence);
    EXPECT_EQ (xcb_flush (connection.get()), 0);
    std::signal (SIGPIPE, before);
    EXPECT_NE (xcb_connection_has_error (connection.get()), 0);
}

TEST (XRelay, RefusesNewClientsOnceItStopsReadingThoughAProcessForkedBeforeHoldsItsSocket)
{
    XServer server;
    XRelay relay (server.display);
    ASSERT_NE (relay.display, ":");
    // As the display-loss tests' host does, a process forked before the relay starts keeps its listening socket.
    int held[2];
    ASSERT_EQ (pipe (held), 0);
    const pid_t holder = fork();
    if (holder == 0)
    {
        close (held[1]);
        char c;
        (void) !read (held[0], &c, 1);
        _exit (0);
    }
    close (held[0]);
    relay.start();

    EXPECT_TRUE (takesConnections (relay.display));
    relay.stopReading();
    EXPECT_FALSE (takesConnections (relay.display));
    close (held[1]);
    waitpid (holder, nullptr, 0);
}
