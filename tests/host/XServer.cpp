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

void XRelay::relay()
{
    // Each client, and its own connection to the server, side by side.
    std::vector<int> clients, servers;

    for (bool relaying = true; relaying;)
    {
        std::vector<pollfd> watched { { wake[0], POLLIN, 0 } };
        if (!stopped)
        {
            watched.push_back ({ listening, POLLIN, 0 });
            for (std::size_t i = 0; i < clients.size(); ++i)
                watched.insert (watched.end(), { { clients[i], POLLIN, 0 }, { servers[i], POLLIN, 0 } });
        }
        if (poll (watched.data(), watched.size(), -1) < 0)
            continue;

        if (watched[0].revents != 0)
        {
            char c = 0;
            relaying = read (wake[0], &c, 1) == 1 && c != 'e';
            if (stopping && !stopped)
            {
                // The clients' writes now fail; their reads find nothing, as the sockets stay open.
                for (const int fd : clients)
                    shutdown (fd, SHUT_RD);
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
            {
                clients.push_back (client);
                servers.push_back (toServer);
            }
            else
            {
                close (client);
                close (toServer);
            }
        }

        for (std::size_t i = 2; i < watched.size(); ++i)
            if (watched[i].revents != 0)
            {
                const auto pair = (i - 2) / 2;
                const bool fromClient = (i - 2) % 2 == 0;
                char bytes[65536];
                const auto n = recv (watched[i].fd, bytes, sizeof bytes, 0);
                if (n <= 0 || !sendAll (fromClient ? servers[pair] : clients[pair], bytes, n))
                {
                    // Either end that closes ends the pair; poll passes over the ended ones.
                    close (std::exchange (clients[pair], -1));
                    close (std::exchange (servers[pair], -1));
                    break;
                }
            }
    }
    for (const auto* ends : { &clients, &servers })
        for (const int fd : *ends)
            if (fd >= 0)
                close (fd);
}
} // namespace test
