#include "app/service/UserInfoSender.h"

#include "app/DataFile.h"
#include "app/service/JsonPostBody.h"
#include "app/service/StringCodec.h"
#include "app/service/SystemInfo.h"

#include <random>

namespace ProductUtils
{
namespace
{
using basekit::RelativeTime;
using basekit::RepeatedRunner;
using basekit::String;

constexpr const char* reportPath = "/event/elapse";
constexpr int maxAttempts = 3;
constexpr int timeoutMs = 2000;
constexpr auto optInCheckInterval = RelativeTime::seconds (30);
constexpr auto pollInterval = RelativeTime::seconds (1);

// The service expects the member, but instances are not counted.
constexpr int numInstanceCounter = 0;

/** Lets the service tell which reports came from one process. */
std::uint64_t runIdentifier()
{
    static const std::uint64_t identifier = []
    {
        std::random_device system;
        std::seed_seq seed { system(), system() };
        return std::mt19937_64 (seed)();
    }();

    return identifier;
}
} // namespace

bool hasOptedInToReports()
{
    return unst::dataFile ("SendErrorStack").exists();
}

void UserInfoSender::schedule (UserInfoCollector& runner, int product, const String& locale, Version version,
                               bool quickStart, const MayReport& mayReport, const ExtendPayload& extendPayload) noexcept
try
{
    static std::atomic<bool> wasCalled { false };
    const auto& service = ServiceSettings::forProduct (product);
    if (wasCalled.exchange (true) || service.reportAddress.isEmpty() || !StringCodec::canEncode (product))
        return;

    using namespace std::chrono_literals;
    const std::chrono::milliseconds delays[] { quickStart ? 10s : 10min, 30min, 1h, 2h };

    for (const auto delay : delays)
        runner->addTask (UserInfoSender (service, product, locale, version, mayReport, extendPayload),
                         RepeatedRunner::noLimit, RelativeTime::milliseconds (delay.count()));
}
catch (const std::exception&)
{
    // A host that is out of threads still gets its sound.
}

UserInfoSender::UserInfoSender (ServiceSettings settings, int productNumber, String localeName, Version runningVersion,
                                MayReport check, ExtendPayload extension)
    : service (std::move (settings)),
      product (productNumber),
      locale (std::move (localeName)),
      version (runningVersion),
      mayReport (std::move (check)),
      extendPayload (std::move (extension))
{}

RepeatedRunner::CallbackResult UserInfoSender::operator() (int, int, RelativeTime& interval)
{
    // The task stays until the report is out, since it may be all that keeps the sender alive.
    if (pending != nullptr)
        return pending->status == Sender::AsyncResult::pending ? RepeatedRunner::CallbackResult::Continue
                                                               : RepeatedRunner::CallbackResult::Finished;

    if (mayReport())
        sender->send (pending, buildRequest(), true, true, String (userAgentHeader) + "\nContent-Type:application/json",
                      maxAttempts, timeoutMs);

    interval = pending != nullptr ? pollInterval : optInCheckInterval;
    return RepeatedRunner::CallbackResult::Continue;
}

String UserInfoSender::buildPayload() const
{
    rapidjson::Document payload (rapidjson::kObjectType);
    unst::json::addText (payload, "software", collectSoftwareInfo (product, true).toRawUTF8());
    unst::json::addText (payload, "hardware", collectHardwareInfo (product, true).toRawUTF8());
    payload.AddMember ("num-instance", numInstanceCounter, payload.GetAllocator());

    if (extendPayload)
        extendPayload (payload);

    return String::fromUTF8 (unst::json::toCompactText (payload));
}

basekit::URL UserInfoSender::buildRequest() const
{
    auto url = service.makeUrl (service.reportAddress, reportPath, locale);
    {
        JsonPostBody body (url);
        body.add (service.payloadMember, StringCodec::encode (product, buildPayload()));
        body.add (service.runIdMember, String (runIdentifier()));
        body.add (service.versionMember, version.toString());
    }
    return url;
}
} // namespace ProductUtils
