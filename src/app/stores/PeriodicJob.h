#pragma once

#include "core/threads/ThreadWork.h"

#include <chrono>
#include <functional>

namespace unst
{
/** Calls a function on the worker pool: as soon as the job is started, and again after each pause. */
class PeriodicJob : public miniwl::ThreadWork
{
public:
    PeriodicJob (std::chrono::milliseconds pauseBetweenRuns, std::function<void()> function)
        : pause (pauseBetweenRuns), body (std::move (function))
    {}

    ~PeriodicJob() override { stop(); }

private:
    using Clock = std::chrono::steady_clock;

    void run() override
    {
        if (Clock::now() < nextRun)
            return;

        body();
        nextRun = Clock::now() + pause;
    }

    const std::chrono::milliseconds pause;
    const std::function<void()> body;
    Clock::time_point nextRun;
};
} // namespace unst
