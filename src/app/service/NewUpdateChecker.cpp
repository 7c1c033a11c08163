#include "app/service/NewUpdateChecker.h"

#include "app/Json.h"
#include "platform/Http.h"

namespace ProductUtils
{
namespace
{
using basekit::RepeatedRunner;
namespace json = unst::json;

constexpr int maxAttempts = 5;
constexpr int timeoutMs = 5000;
constexpr auto pollInterval = basekit::RelativeTime::seconds (1);

constexpr bool isSuccess (int httpStatus) noexcept
{
    return httpStatus >= 200 && httpStatus <= 299;
}
} // namespace

void NewUpdateChecker::schedule (UpdateChecker& runner, int product, Version version, const basekit::String& locale,
                                 int firstDelayMs, Callback onNewVersion) noexcept
try
{
    static std::atomic<bool> wasCalled { false };
    const auto& service = ServiceSettings::forProduct (product);

    if (!wasCalled.exchange (true) && service.updateAddress.isNotEmpty())
        runner->addTask (NewUpdateChecker (service, version, locale, std::move (onNewVersion)), RepeatedRunner::noLimit,
                         basekit::RelativeTime::milliseconds (firstDelayMs));
}
catch (const std::exception&)
{
    // A host that is out of threads still gets its editor.
}

NewUpdateChecker::NewUpdateChecker (const ServiceSettings& service, Version version, const basekit::String& locale,
                                    Callback callback)
    : query (service.makeUrl (service.updateAddress, service.queryPath, locale)),
      currentVersion (version),
      onNewVersion (std::move (callback))
{}

RepeatedRunner::CallbackResult NewUpdateChecker::operator() (int, int, basekit::RelativeTime& interval)
{
    if (pending == nullptr)
    {
        sender->send (pending, query, false, true, userAgentHeader, maxAttempts, timeoutMs);
        interval = pollInterval;
    }

    if (pending->status == Sender::AsyncResult::pending)
        return RepeatedRunner::CallbackResult::Continue;

    if (const auto result = std::move (pending); isSuccess (result->status))
        readReply (result->body);

    return RepeatedRunner::CallbackResult::Finished;
}

void NewUpdateChecker::readReply (const basekit::MemoryBlock& body) const
{
    const auto reply = json::parse (std::string (body.view()).c_str());
    const auto& data = json::member (reply, "data");
    const auto& versionName = json::member (data, "versionName");
    if (!json::member (reply, "success").IsTrue() || !versionName.IsString())
        return;

    const auto latest = Version::fromString (json::toText (versionName));
    if (currentVersion == Version() || latest <= currentVersion)
        return;

    // The desktop would open anything, a program included.
    auto address = json::toText (json::member (data, "url"));
    if (!platform::isWebAddress (address.toStdString()))
        address.clear();

    onNewVersion (currentVersion, latest, address, json::toText (json::member (data, "description")));
}
} // namespace ProductUtils
