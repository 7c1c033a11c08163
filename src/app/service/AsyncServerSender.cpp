/*
 * Works through queued HTTP requests on one background thread. send() adds a task to a pending
 * list under a lock; once a cycle the thread moves that list into its own, tries each task with
 * the lock released, and drops those with a final status. The status is stored after the body and
 * headers, so a caller that polls it can then read both.
 */
#include "app/service/AsyncServerSender.h"

#include "core/web/WebInputStream.h"

#include <algorithm>
#include <array>

namespace AsyncServerSender
{
namespace
{
using AsyncResult = AsyncServerSender::AsyncResult;

constexpr std::chrono::seconds startUpDelay { 2 };
constexpr std::chrono::seconds pauseBetweenCycles { 1 };

/** False if the body is too long or incomplete, or the sender is stopping. */
bool readResponse (basekit::WebInputStream& stream, AsyncResult& result, const std::atomic<bool>& stopping)
{
    basekit::MemoryBlock body;
    std::array<char, 16384> chunk;

    for (int size; (size = stream.read (chunk.data(), chunk.size())) > 0;)
    {
        body.append (chunk.data(), static_cast<std::size_t> (size));
        // Checked after each chunk, so a body overshoots the limit by at most one chunk before it
        // is refused.
        if (stopping || body.getSize() > AsyncServerSender::maxBodyBytes)
            return false;
    }

    if (stream.wasCutShort())
        return false;

    result.body = std::move (body);
    result.responseHeaders = stream.getResponseHeaders();
    return true;
}
} // namespace

AsyncServerSender::AsyncServerSender() : thread ([this] { threadLoop(); }) {}

AsyncServerSender::~AsyncServerSender()
{
    {
        // Without the lock, the flag could change between the sleeper's test and its wait; the
        // wake-up would be lost and the join would last the whole pause.
        const std::scoped_lock guard (sleepLock);
        stopping = true;
    }
    wakeUp.notify_one();
    thread.join();
}

AsyncServerSender::ResultPtr& AsyncServerSender::send (ResultPtr& result, const basekit::URL& url, bool usePost,
                                                       bool wantBody, const basekit::String& extraHeaders,
                                                       int maxAttempts, int timeoutMs)
{
    result = miniwl::makeRef<AsyncResult>();
    ConnTask task { url, extraHeaders, usePost, wantBody, 0, maxAttempts, timeoutMs, result };

    const std::scoped_lock guard (pendingLock);
    pendingTasks.push_back (std::move (task));
    return result;
}

void AsyncServerSender::threadLoop()
{
    std::vector<ConnTask> working;

    for (auto pause = startUpDelay; sleepFor (pause); pause = pauseBetweenCycles)
    {
        {
            const std::scoped_lock guard (pendingLock);
            std::ranges::move (pendingTasks, std::back_inserter (working));
            pendingTasks.clear();
        }

        for (auto& task : working)
        {
            const int status = attempt (task);
            if (stopping)
                return;

            task.result->status = status;
        }

        std::erase_if (working, [] (const ConnTask& task) { return task.result->status != AsyncResult::pending; });
    }
}

int AsyncServerSender::attempt (ConnTask& task) const noexcept
try
{
    basekit::WebInputStream stream (task.url, task.usePost);
    stream.withExtraHeaders (task.extraHeaders + "\nCache-Control: no-cache")
        .withConnectionTimeout (task.timeoutMs)
        .withAbortCheck ([this] { return stopping.load(); });

    ++task.attempts;
    // With maxAttempts at 3, two failures give pending and the third gives failed.
    if (!stream.connect() || stream.getStatusCode() <= 0)
        return task.attempts < task.maxAttempts ? AsyncResult::pending : AsyncResult::failed;

    // A response of any status ends the request, even a 500.
    return !task.wantBody || readResponse (stream, *task.result, stopping) ? stream.getStatusCode()
                                                                           : AsyncResult::failed;
}
catch (...)
{
    // An exception that left the thread would end the program, so it fails this request alone,
    // without another attempt.
    return AsyncResult::failed;
}

bool AsyncServerSender::sleepFor (std::chrono::milliseconds duration)
{
    std::unique_lock guard (sleepLock);
    // wait_for returns the predicate's value, so a stop requested before the wait also ends it at
    // once.
    return !wakeUp.wait_for (guard, duration, [this] { return stopping.load(); });
}
} // namespace AsyncServerSender
