#include "host/XServer.h"

#include <csignal>
#include <stdexcept>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test
{
XServer::XServer (const char* screen)
{
    int numberPipe[2];
    if (pipe (numberPipe) != 0)
        throw std::runtime_error ("no pipe");

    process = fork();
    if (process == 0)
    {
        dup2 (numberPipe[1], 3);
        const int quiet = open ("/dev/null", O_WRONLY);
        dup2 (quiet, 2);
        execlp ("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", screen, nullptr);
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
