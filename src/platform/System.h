#pragma once

#include <cstdint>
#include <string>

namespace platform
{
/** The variable's value, or the fallback when it is unset or empty. */
std::string environmentVariable (const char* name, const std::string& fallback = {});

std::int64_t physicalMemoryBytes() noexcept;

/** The file of the running program, which for a plug-in is the host. Empty when unknown. */
std::string hostExecutablePath();

/** The file that holds this code: the plug-in module, or the program that it is linked into. */
std::string modulePath();

/** Keeps the file that holds this code loaded until the process ends, however often it is unloaded: for a thread of
    ours that may outlive every handle the host holds on it. Nothing to do for the program itself.
*/
void keepModuleLoaded();
} // namespace platform
