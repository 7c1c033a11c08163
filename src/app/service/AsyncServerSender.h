#pragma once

#include "core/memory/RefObj.h"
#include "core/singletons/SharedSingleton.h"
#include "core/threads/SpinLocks.h"
#include "core/web/URL.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>
#include <vector>

namespace AsyncServerSender
{
struct ConnTask;

/** Makes HTTP requests on a thread of its own, so that nobody else waits for the network. Hold a `User` to reach it.

    The thread stays out of the host's way for two seconds, and then tries each open request about once a second.
*/
class AsyncServerSender : public basekit::MiniWheelSharedSingleton<AsyncServerSender>
{
public:
    struct AsyncResult : basekit::RefCountObject
    {
        static constexpr int pending = 0;

        /** No attempt got a response, or its body broke off or was too long. */
        static constexpr int failed = -1;

        /** One of the above, or the HTTP status. The other members may be read once it is no longer `pending`. */
        std::atomic<int> status { pending };
        basekit::StringPairArray responseHeaders;
        basekit::MemoryBlock body;
    };

    using ResultPtr = basekit::RefCountHolder<AsyncResult>;

    static constexpr std::size_t maxBodyBytes = 1 << 20;

    /** Throws std::system_error if the thread cannot be started. */
    AsyncServerSender();

    /** Gives up the attempt in progress. Unfinished requests stay `pending` for ever. */
    virtual ~AsyncServerSender();

    /** Queues a request, and gives `result` a new object that the caller may poll or drop. Only an attempt that gets no
        response at all is repeated. Header lines are separated by "\n". Any thread but the audio thread. */
    ResultPtr& send (ResultPtr& result, const basekit::URL& url, bool usePost, bool wantBody,
                     const basekit::String& extraHeaders, int maxAttempts, int timeoutMs);

private:
    void threadLoop();

    /** Returns the request's status. */
    int attempt (ConnTask& task) const noexcept;

    /** False if the sender is stopping. */
    bool sleepFor (std::chrono::milliseconds duration);

    basekit::SpinLock pendingLock;
    std::vector<ConnTask> pendingTasks;

    std::atomic<bool> stopping { false };
    std::mutex sleepLock;
    std::condition_variable wakeUp;
    std::thread thread;
};

/** One request. */
struct ConnTask
{
    basekit::URL url;
    basekit::String extraHeaders;
    bool usePost, wantBody;
    int attempts, maxAttempts, timeoutMs;
    AsyncServerSender::ResultPtr result;
};
} // namespace AsyncServerSender
