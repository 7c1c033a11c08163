#include "host/XServer.h"

#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test
{
XServer::XServer (const char* screen, bool configurable)
{
    int numberPipe[2];
    if (pipe (numberPipe) != 0)
        throw std::runtime_error ("no pipe");

    // Made before the fork: the child may only call what is safe in a process whose other threads are gone.
    std::vector<const char*> arguments { "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", screen };
    if (!configurable)
        arguments.insert (arguments.end(), { "-extension", "RANDR" });
    arguments.push_back (nullptr);

    process = fork();
    if (process == 0)
    {
        // A test that dies leaves no server behind, which would keep its output open.
        prctl (PR_SET_PDEATHSIG, SIGKILL);
        dup2 (numberPipe[1], 3);
        const int quiet = open ("/dev/null", O_WRONLY);
        dup2 (quiet, 2);
        execvp ("Xvfb", const_cast<char* const*> (arguments.data()));
        _exit (127);
    }
    close (numberPipe[1]);

    std::string number;
    for (char c; read (numberPipe[0], &c, 1) == 1 && c != '\n';)
        number += c;
    close (numberPipe[0]);
    display = ":" + number;
}

void XServer::stop()
{
    if (process > 0)
    {
        kill (process, SIGKILL);
        waitpid (process, nullptr, 0);
        process = 0;
    }
}

namespace
{
/** The address at which Xlib looks first for the server of `display` (":n"): a socket without a file. */
sockaddr_un addressOf (const std::string& display)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const auto path = "/tmp/.X11-unix/X" + display.substr (1);
    std::memcpy (address.sun_path + 1, path.data(), path.size());
    return address;
}

socklen_t lengthOf (const std::string& display)
{
    return static_cast<socklen_t> (offsetof (sockaddr_un, sun_path) + 1 + 16 + display.size() - 1);
}

bool sendAll (int to, const char* bytes, ssize_t size)
{
    for (ssize_t sent = 0; sent < size;)
    {
        const auto n = send (to, bytes + sent, static_cast<std::size_t> (size - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}
} // namespace

XRelay::XRelay (const std::string& serverDisplay) : server (serverDisplay)
{
    if (pipe (wake) != 0)
        return;

    // Displays far above those that servers pick, until one is free.
    for (int number = 200; number < 300 && display == ":"; ++number)
    {
        const auto candidate = ":" + std::to_string (number);
        const auto address = addressOf (candidate);
        listening = socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (bind (listening, reinterpret_cast<const sockaddr*> (&address), lengthOf (candidate)) == 0
            && listen (listening, 8) == 0)
            display = candidate;
        else
            close (std::exchange (listening, -1));
    }
}

XRelay::~XRelay()
{
    if (thread.joinable())
    {
        stopReading();
        (void) !write (wake[1], "e", 1);
        thread.join();
    }
    for (const int fd : { listening, wake[0], wake[1] })
        if (fd >= 0)
            close (fd);
}

void XRelay::start()
{
    if (display != ":" && !thread.joinable())
        thread = std::thread ([this] { relay(); });
}

void XRelay::stopReading()
{
    if (!thread.joinable())
        return;
    stopping = true;
    (void) !write (wake[1], "s", 1);
    while (!stopped)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

namespace
{
/** A client's connection, and its own one to the server. */
struct Pair
{
    int client = -1, server = -1;
    /** Once the relay has stopped reading: whether all that the client wrote before has been relayed. */
    bool drained = false;

    void endServersSide()
    {
        if (server >= 0)
            close (std::exchange (server, -1));
    }

    void end()
    {
        endServersSide();
        if (client >= 0)
            close (std::exchange (client, -1));
    }
};
} // namespace

void XRelay::relay()
{
    std::vector<Pair> pairs;

    for (bool relaying = true; relaying;)
    {
        // Each watched end past the first two, as its pair and whether it is the client's.
        std::vector<pollfd> watched { { wake[0], POLLIN, 0 }, { stopped ? -1 : listening, POLLIN, 0 } };
        std::vector<std::pair<std::size_t, bool>> ends;
        for (std::size_t i = 0; i < pairs.size(); ++i)
            for (const bool fromClient : { true, false })
                if (const int fd = fromClient ? (pairs[i].drained ? -1 : pairs[i].client) : pairs[i].server; fd >= 0)
                {
                    watched.push_back ({ fd, POLLIN, 0 });
                    ends.emplace_back (i, fromClient);
                }
        if (poll (watched.data(), watched.size(), -1) < 0)
            continue;

        if (watched[0].revents != 0)
        {
            char c = 0;
            relaying = read (wake[0], &c, 1) == 1 && c != 'e';
            if (stopping && !stopped)
            {
                // The clients' writes and new connections now fail; what they wrote before stays to be read. The
                // listening socket is shut as well as closed, for a process forked from this one holds it open too.
                for (const auto& pair : pairs)
                    if (pair.client >= 0)
                        shutdown (pair.client, SHUT_RD);
                shutdown (listening, SHUT_RD);
                close (std::exchange (listening, -1));
                stopped = true;
            }
            continue;
        }

        if (watched[1].revents != 0)
        {
            const int client = accept4 (listening, nullptr, nullptr, SOCK_CLOEXEC);
            const int toServer = socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const auto address = addressOf (server);
            if (client >= 0 && connect (toServer, reinterpret_cast<const sockaddr*> (&address), lengthOf (server)) == 0)
                pairs.push_back ({ .client = client, .server = toServer });
            else
            {
                close (client);
                close (toServer);
            }
        }

        for (std::size_t k = 0; k < ends.size(); ++k)
        {
            auto& pair = pairs[ends[k].first];
            const bool fromClient = ends[k].second;
            const int from = fromClient ? pair.client : pair.server;
            // An end that was closed since the poll is passed over.
            if (watched[k + 2].revents == 0 || from != watched[k + 2].fd)
                continue;

            char bytes[65536];
            const auto n = recv (from, bytes, sizeof bytes, 0);
            const int to = fromClient ? pair.server : pair.client;
            if (n > 0 && to >= 0 && sendAll (to, bytes, n))
                continue;

            // Either end that closes ends the pair, until the relay stops reading. From then on the client finds no
            // end: it has written all that it had, or the server's side has gone; only a client that has gone
            // itself ends the pair.
            if (!stopped)
                pair.end();
            else if (fromClient && n <= 0)
                pair.drained = true;
            else if (fromClient || n <= 0)
                pair.endServersSide();
            else
                pair.end();
        }
    }
    for (auto& pair : pairs)
        pair.end();
}
} // namespace test
