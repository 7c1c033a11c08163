// The relay stands for an X server that dies between a client's look at what it can read and its next write. It may
// leave no client waiting for good for the answer to what it asked before, nor let it find the end before it writes.

#include "host/XServer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>

#include <poll.h>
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
