#pragma once

namespace platform
{
/** The operating system's id of the calling thread. */
int currentThreadId() noexcept;
} // namespace platform
