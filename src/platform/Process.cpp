/*
 * Starts programs with posix_spawnp and sees to it that their ended processes get reaped. Each
 * start goes through Spawner; after that, a child is waited for by StartedProgram::poll, by
 * runProgram's loop or, once nobody watches it, by collectLater. Only one of them may hold a given
 * id, since an id that has been reaped can be given to a new process.
 */
#include "platform/Process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace platform
{
namespace
{
class Spawner
{
public:
    // The actions run in the order they are added: standard error copies the output that was just
    // redirected, and closing everything from descriptor 3 up comes last.
    Spawner() noexcept
    {
        ::posix_spawn_file_actions_init (&files);
        ::posix_spawn_file_actions_addopen (&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        ::posix_spawn_file_actions_addopen (&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        ::posix_spawn_file_actions_adddup2 (&files, STDOUT_FILENO, STDERR_FILENO);
        ::posix_spawn_file_actions_addclosefrom_np (&files, STDERR_FILENO + 1);

        // A child inherits blocked and ignored signals, so it gets an empty mask and default
        // handling. The setters take effect only through the flags below.
        sigset_t none, all;
        ::sigemptyset (&none);
        ::sigfillset (&all);
        ::posix_spawnattr_init (&attributes);
        ::posix_spawnattr_setsigmask (&attributes, &none);
        ::posix_spawnattr_setsigdefault (&attributes, &all);
        ::posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }

    Spawner (const Spawner&) = delete;
    Spawner& operator= (const Spawner&) = delete;

    ~Spawner()
    {
        ::posix_spawnattr_destroy (&attributes);
        ::posix_spawn_file_actions_destroy (&files);
    }

    std::optional<pid_t> spawn (std::vector<std::string> arguments) const
    {
        std::vector<char*> pointers;
        for (auto& argument : arguments)
            pointers.push_back (argument.data());
        // Ends the list as posix_spawnp requires.
        pointers.push_back (nullptr);

        pid_t child = 0;
        if (arguments.empty()
            || ::posix_spawnp (&child, pointers[0], &files, &attributes, pointers.data(), environ) != 0)
            return std::nullopt;
        return child;
    }

private:
    posix_spawn_file_actions_t files {};
    posix_spawnattr_t attributes {};
};

/** Each start collects the earlier children that nobody watches and that have ended. A waiting thread could outlive
    the plug-in's code. */
void collectLater (std::optional<pid_t> child = std::nullopt)
{
    static std::mutex mutex;
    static std::vector<pid_t> children;

    const std::scoped_lock guard (mutex);
    // waitpid gives 0 for a child that still runs. Its id means reaped just now, and -1 that it
    // cannot be waited for; both leave the list.
    std::erase_if (children, [] (pid_t earlier) { return ::waitpid (earlier, nullptr, WNOHANG) != 0; });

    if (child)
        children.push_back (*child);
}
} // namespace

StartedProgram::StartedProgram (StartedProgram&& other) noexcept : id (std::exchange (other.id, 0)), state (other.state)
{}

StartedProgram& StartedProgram::operator= (StartedProgram&& other) noexcept
{
    if (this != &other)
    {
        // Takes over the old child, and at the end of this block its destructor hands that child
        // to collectLater if need be.
        StartedProgram gone (std::move (*this));
        id = std::exchange (other.id, 0);
        state = other.state;
    }

    return *this;
}

StartedProgram::~StartedProgram()
{
    // Id 0 marks a moved-from object. In any other state, poll is done with the child, and its id
    // must not be waited for again.
    if (id != 0 && state == State::running)
        collectLater (id);
}

StartedProgram::State StartedProgram::poll()
{
    // waitpid with 0 would reap any child of the host's process group.
    if (id == 0 || state != State::running)
        return state;

    int status = 0;
    const auto ended = ::waitpid (id, &status, WNOHANG);

    if (ended == id)
        state = WIFEXITED (status) && WEXITSTATUS (status) == 0 ? State::succeeded : State::failed;
    else if (ended < 0)
        state = errno == ECHILD ? State::unknown : State::failed;

    return state;
}

std::optional<StartedProgram> startProgram (const std::vector<std::string>& arguments)
{
    const auto child = Spawner().spawn (arguments);
    collectLater();

    if (!child)
        return std::nullopt;

    return StartedProgram (*child);
}

bool launchProgram (const std::vector<std::string>& arguments)
{
    // The temporary StartedProgram goes at once, and its destructor leaves the child to
    // collectLater.
    return startProgram (arguments).has_value();
}

bool runProgram (const std::vector<std::string>& arguments, std::chrono::milliseconds timeout)
{
    constexpr std::chrono::milliseconds pollInterval { 2 };
    const auto child = Spawner().spawn (arguments);
    if (!child)
        return false;

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do
    {
        std::this_thread::sleep_for (pollInterval);
        // Nonzero means ended or an error, and an error counts as failure. The check comes before
        // the deadline's, so even a time-out of 0 looks once.
        if (int status = 0; const auto ended = ::waitpid (*child, &status, WNOHANG))
            return ended == *child && WIFEXITED (status) && WEXITSTATUS (status) == 0;
    } while (std::chrono::steady_clock::now() < deadline);

    ::kill (*child, SIGKILL);
    // The killed child may take a moment to end, so a later start reaps it instead of a wait here.
    collectLater (*child);
    return false;
}
} // namespace platform
