#include "support/ProcessOfItsOwn.h"

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace test
{
int runInProcessOfItsOwn (const char* testName, const char* variable, const char* value, std::chrono::seconds limit,
                          bool leaksChecked)
{
    const std::string filter = std::string ("--gtest_filter=") + testName;
    const char* const sanitizing = std::getenv ("ASAN_OPTIONS");
    const std::string options = std::string (sanitizing == nullptr ? "" : sanitizing) + ":detect_leaks=0";

    const pid_t child = fork();
    if (child == 0)
    {
        setpgid (0, 0);
        setenv (variable, value, 1);
        if (!leaksChecked)
            setenv ("ASAN_OPTIONS", options.c_str(), 1);
        execl ("/proc/self/exe", "test", filter.c_str(), static_cast<char*> (nullptr));
        _exit (127);
    }
    if (child < 0)
        return -1;

    int status = -1;
    for (const auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;)
    {
        int got = 0;
        if (waitpid (child, &got, WNOHANG) == child)
        {
            status = WIFEXITED (got) ? WEXITSTATUS (got) : 128 + WTERMSIG (got);
            break;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    kill (-child, SIGKILL);
    if (status == -1)
        waitpid (child, nullptr, 0);
    return status;
}
} // namespace test
