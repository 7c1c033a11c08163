#pragma once

#include "app/service/AsyncServerSender.h"
#include "app/service/ServiceSettings.h"
#include "core/threads/RepeatedRunner.h"

#include <rapidjson/fwd.h>

#include <functional>

namespace ProductUtils
{
/** Keeps the thread of the usage reports alive. */
using UserInfoCollector = basekit::RepeatedRunner::User;

/** Whether the user has put a file "SendErrorStack" into the data folder. The plug-in never creates it. */
bool hasOptedInToReports();

/** The task that sends one usage report, as soon as it may. Nothing is collected before that, and a report that
    can't be delivered is dropped. */
class UserInfoSender
{
public:
    /** Both are called on the runner's thread, possibly after whoever scheduled the reports has gone. */
    using MayReport = std::function<bool()>;
    using ExtendPayload = std::function<void (rapidjson::Document& payload)>;

    /** Plans reports for 10 minutes (with `quickStart`, seconds), 30 minutes, 1 hour and 2 hours from now. Only the
        first call in the process does anything, and only if there is a report address and an encoding key. */
    static void schedule (UserInfoCollector& runner, int product, const basekit::String& locale, Version version,
                          bool quickStart, const MayReport& mayReport,
                          const ExtendPayload& extendPayload = {}) noexcept;

    UserInfoSender (ServiceSettings settings, int productNumber, basekit::String localeName, Version runningVersion,
                    MayReport check, ExtendPayload extension = {});

    basekit::RepeatedRunner::CallbackResult operator() (int runCount, int maxRuns, basekit::RelativeTime& interval);

    /** The report's address and body. */
    basekit::URL buildRequest() const;

private:
    using Sender = AsyncServerSender::AsyncServerSender;

    basekit::String buildPayload() const;

    Sender::User sender;
    ServiceSettings service;
    int product;
    basekit::String locale;
    Version version;
    MayReport mayReport;
    ExtendPayload extendPayload;
    Sender::ResultPtr pending;
};
} // namespace ProductUtils
