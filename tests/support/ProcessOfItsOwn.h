#pragma once

#include <chrono>

namespace test
{
/** Runs one test of this test program in a process of its own, for what only a process's end shows: the test
    `testName` ("Suite.Name"), with the environment variable `variable` set to `value`, by which it knows that it is
    that part. The process leads a group of its own, which is ended with it, so that an X server that it starts goes
    too. Where `leaksChecked` is false, the leak checker is off there: for a process that leaves something waiting for
    good as it ends.

    Returns the process's exit status, 128 and the signal that ended it, or -1 where it has not ended within `limit`.
    The process is ended then. */
int runInProcessOfItsOwn (const char* testName, const char* variable, const char* value, std::chrono::seconds limit,
                          bool leaksChecked = true);
} // namespace test
