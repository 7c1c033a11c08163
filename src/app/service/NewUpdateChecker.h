#pragma once

#include "app/service/AsyncServerSender.h"
#include "app/service/ServiceSettings.h"
#include "core/threads/RepeatedRunner.h"

#include <functional>

namespace ProductUtils
{
/** Keeps the thread of the update check alive. */
using UpdateChecker = basekit::RepeatedRunner::User;

/** The task that asks the web service for the newest version, and then polls for the answer. Every failure is quiet. */
class NewUpdateChecker
{
public:
    /** Called on the runner's thread, possibly after whoever asked has gone. The download address is empty unless it
        is a web address. */
    using Callback = std::function<void (Version current, Version latest, const basekit::String& downloadAddress,
                                         const basekit::String& description)>;

    /** Only the first call in the process does anything, and only if there is an update address. */
    static void schedule (UpdateChecker& runner, int product, Version version, const basekit::String& locale,
                          int firstDelayMs, Callback onNewVersion) noexcept;

    NewUpdateChecker (const ServiceSettings& service, Version version, const basekit::String& locale,
                      Callback callback);

    basekit::RepeatedRunner::CallbackResult operator() (int runCount, int maxRuns, basekit::RelativeTime& interval);

private:
    using Sender = AsyncServerSender::AsyncServerSender;

    void readReply (const basekit::MemoryBlock& body) const;

    Sender::User sender;
    basekit::URL query;
    Version currentVersion;
    Callback onNewVersion;
    Sender::ResultPtr pending;
};
} // namespace ProductUtils
