#pragma once

#include "core/threads/SpinLocks.h"
#include "core/threads/ThreadWork.h"
#include "framework/params/AParam.h"

#include <vector>

namespace dsp1d
{
/** A job of the worker pool that calls slowUpdate() whenever one of the watched parameters has changed.
    A subclass calls stop() in its destructor.
*/
class SlowUpdate : public miniwl::ThreadWork
{
public:
    /** Call before schedule(). The next check reports a change. */
    void watchParam (const AParam::Ptr&);

    void schedule() noexcept { start(); }

    /** If `shouldCheck`, waits for any check that is running and then checks on the calling thread. */
    void runNow (bool shouldCheck);

    /** Does nothing while another check runs. */
    void run() final;

protected:
    /** Called once per check that finds changes, on whichever thread made the check, and never on two at once. */
    virtual void slowUpdate() = 0;

private:
    static constexpr double neverSeen = -1.0;

    struct Watched
    {
        AParam::Ptr param;
        double lastSeen;
    };

    void checkParams();

    BackoffSpinLock busy;
    std::vector<Watched> watched;
};
} // namespace dsp1d
