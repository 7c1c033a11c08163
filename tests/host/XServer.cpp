#include "host/XServer.h"

#include <csignal>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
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
} // namespace test
