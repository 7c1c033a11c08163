#pragma once

#include <chrono>
#include <string>
#include <vector>

/* Starts programs found on PATH, from an argument list. They inherit none of the host's files or signal
   settings, and the host's memory is not copied, which would make its audio thread fault on every page. */
namespace platform
{
/** Starts a program that may outlive the host. False if it could not be started. */
bool launchProgram (const std::vector<std::string>& arguments);

/** Runs a program to its end, or kills it after the time-out. True if it reported success. */
bool runProgram (const std::vector<std::string>& arguments, std::chrono::milliseconds timeout);
} // namespace platform
