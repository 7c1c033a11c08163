#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

/* Starts programs found on PATH, from an argument list. They inherit none of the host's files or signal
   settings, and the host's memory is not copied, which would make its audio thread fault on every page. */
namespace platform
{
/** A program that `startProgram` started, which may outlive the host. It is reaped when `poll` finds it ended, and
    one that is still running when this goes is reaped by a later start of a program, once it has ended. Move-only;
    one thread at a time. */
class StartedProgram
{
public:
    enum class State
    {
        running,
        succeeded, ///< ended with status 0
        failed,    ///< ended otherwise, or was killed
        unknown    ///< ended and was reaped by the process (a host may reap every child), which alone knows how
    };

    explicit StartedProgram (int processId) noexcept : id (processId) {}
    StartedProgram (StartedProgram&& other) noexcept;
    StartedProgram& operator= (StartedProgram&& other) noexcept;
    ~StartedProgram();

    /** Whether it has ended, and how. Never waits. */
    State poll();

    int processId() const noexcept { return id; }

private:
    int id = 0;
    State state = State::running;
};

/** Starts a program that may outlive the host. Empty if it could not be started. */
std::optional<StartedProgram> startProgram (const std::vector<std::string>& arguments);

/** Starts a program that may outlive the host, and does not watch it. False if it could not be started. */
bool launchProgram (const std::vector<std::string>& arguments);

/** Runs a program to its end, or kills it after the time-out. True if it reported success. */
bool runProgram (const std::vector<std::string>& arguments, std::chrono::milliseconds timeout);
} // namespace platform
