#include "app/AppFixtures.h"
#include "app/service/NewUpdateChecker.h"
#include "app/service/StringCodec.h"
#include "app/service/SystemInfo.h"
#include "app/service/UserInfoSender.h"
#include "support/LoopbackServer.h"
#include "support/MessagePump.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>

#include <list>

namespace
{
using namespace ProductUtils;
using namespace std::chrono_literals;
using basekit::String;
using testing::ElementsAre;
using Server = test::LoopbackServer;
using Sender = AsyncServerSender::AsyncServerSender;
using Result = basekit::RepeatedRunner::CallbackResult;

// The modulus is 65519 * 65521. The keys are read once, so they are set before any test runs.
constexpr const char* decodingKey = "5d0ae923,ffe000ff";
const test::ScopedEnvironment encodingKeyVariable ("MARNIVAULT_ENCODING_KEY", "b,ffe000ff");
const test::ScopedEnvironment decodingKeyVariable ("MARNIVAULT_DECODING_KEY", decodingKey);

ServiceSettings serviceAt (const Server& server)
{
    ServiceSettings service;
    service.updateAddress = service.reportAddress = String::fromUTF8 (server.address());
    return service;
}

std::string reply (const std::string& version, const std::string& url = "https://127.0.0.1/new")
{
    return R"({"success":true,"data":{"versionName":")" + version + R"(","url":")" + url + R"(","description":"d"}})";
}

/** Settings are read, and tasks scheduled, once in a process. So the body runs in a new one. */
#define EXPECT_IN_NEW_PROCESS(body)                                                                                    \
    GTEST_FLAG_SET (death_test_style, "threadsafe");                                                                   \
    EXPECT_EXIT ((body(), std::_Exit (testing::Test::HasFailure())), testing::ExitedWithCode (0), "")

TEST (StringCodec, GivesTheCodesThatPythonComputes)
{
    EXPECT_EQ (StringCodec::encode (productIndex, ""), "a48231fd");
    EXPECT_EQ (StringCodec::encode (productIndex, "hello"), "92a1a8eba46862e7");

    for (const auto& text : { String(), String ("hello"), String::fromUTF8 ("Mörk 4×12 🎸") })
        EXPECT_EQ (StringCodec::decode (productIndex, StringCodec::encode (productIndex, text)), text);

    EXPECT_EQ (StringCodec::decode (productIndex, "000") + StringCodec::decode (productIndex, "1"), "");
    EXPECT_EQ (StringCodec::encode (productIndex + 1, "no key"), "");
}

TEST (ServiceSettings, OnlyAWebAddressWithAHostCounts)
{
    const std::pair<const char*, const char*> cases[] {
        { "https://127.0.0.1/api/", "https://127.0.0.1/api/" },
        { "http://127.0.0.1", "http://127.0.0.1/" },
        { "http://", "" },
        { "file:///tmp/", "" },
        { "127.0.0.1/", "" },
    };

    for (const auto& [given, used] : cases)
    {
        const test::ScopedEnvironment variable ("MARNIVAULT_REPORT_ADDRESS", given);
        EXPECT_EQ (ServiceSettings::fromEnvironment().reportAddress, used);
    }
}

TEST (ServerSenderThreads, AnyWholeResponseFinishesARequest)
{
    Server notFound (Server::replyWith (404, "gone", "X-Why: moved\r\n")), endless (Server::endlessBody());
    Server truncated ([] (auto&, auto& send) { send ("HTTP/1.1 200 OK\r\nContent-Length: 99\r\n\r\n{}"); });

    const Sender::User sender;
    const auto get = [&] (const Server& server, bool wantBody)
    {
        Sender::ResultPtr result;
        return sender->send (result, basekit::URL (String::fromUTF8 (server.address())), false, wantBody, {}, 3,
                             20'000);
    };

    const auto whole = get (notFound, true), bare = get (notFound, false);
    const auto tooLong = get (endless, true), tooShort = get (truncated, true);
    ASSERT_TRUE (test::pumpUntil ([&] { return tooShort->status != 0; }));

    EXPECT_THAT ((std::vector<int> { whole->status, bare->status, tooLong->status, tooShort->status }),
                 ElementsAre (404, 404, -1, -1));
    EXPECT_EQ (whole->body.toString() + whole->responseHeaders.getValue ("x-why"), "gonemoved");
    EXPECT_TRUE (bare->body.isEmpty() && tooLong->body.isEmpty());
    EXPECT_EQ (notFound.numConnections(), 2);
}

TEST (ServerSenderThreads, ASilentServerDoesNotHoldUpUnloading)
{
    Server silent (Server::stallAfter ("HTTP/1.1 200 OK\r\n\r\n{"));
    Sender::ResultPtr result;
    {
        const Sender::User sender;
        sender->send (result, basekit::URL (String::fromUTF8 (silent.address())), false, true, {}, 1, -1);
        ASSERT_TRUE (test::pumpUntil ([&] { return !silent.requests().empty(); }));
    }
    EXPECT_EQ (result->status, 0);
}

/** One update check against a server of its own. */
struct UpdateCase
{
    UpdateCase (Server::Handler handler, std::string expectedCalls, Version current = productVersion,
                Server::Security security = Server::Security::none)
        : server (std::move (handler), security),
          expected (std::move (expectedCalls)),
          task (serviceAt (server), current, serviceLocale,
                [this] (Version, Version latest, const String& address, const String& description)
                { calls += (latest.toString() + "|" + address + "|" + description).toStdString(); })
    {}

    bool poll()
    {
        basekit::RelativeTime interval;
        return finished = finished || task (1, -1, interval) == Result::Finished;
    }

    Server server;
    std::string expected, calls;
    NewUpdateChecker task;
    bool finished = false;
};

TEST (UpdateCheck, CallsBackOnlyForASoundReplyWithANewerVersion)
{
    std::list<UpdateCase> cases;
    const auto& newer = cases.emplace_back (Server::replyWith (200, reply ("1.0.1")), "1.0.1|https://127.0.0.1/new|d");
    cases.emplace_back (Server::replyWith (200, reply ("2", "file:///bin/sh")), "2.0.0||d", Version { 1, 9, 9 });
    cases.emplace_back (Server::replyWith (200, reply ("1..10-beta", "")), "1.0.10||d", Version { 1, 0, 9 });
    cases.emplace_back (Server::replyWith (200, reply ("1.0.0")), "");
    cases.emplace_back (Server::replyWith (200, reply ("0.9.9")), "");
    cases.emplace_back (Server::replyWith (200, reply ("2")), "", Version());
    cases.emplace_back (Server::replyWith (500, reply ("2")), "");
    cases.emplace_back (Server::replyWith (200, R"({"success":1,"data":{"versionName":"2"}})"), "");
    cases.emplace_back (Server::replyWith (200, R"({"success":true,"data":["versionName"]})"), "");
    cases.emplace_back (Server::replyWith (200, std::string (500'000, '[')), "");
    cases.emplace_back (Server::endlessBody(), "");
    cases.emplace_back (Server::replyWith (200, reply ("2\x80" + std::string (500'000, 'x'), "")), "2.0.0||d");
    const auto& hangingUp = cases.emplace_back (Server::hangUp(), "");
    const auto& impostor =
        cases.emplace_back (Server::replyWith (200, reply ("2")), "", productVersion, Server::Security::selfSigned);

    ASSERT_TRUE (
        test::pumpUntil ([&] { return std::ranges::count_if (cases, &UpdateCase::poll) == std::ssize (cases); }, 60s));

    // The message is made only on failure, so the count stands apart.
    for (int index = 0; const auto& each : cases)
    {
        EXPECT_EQ (each.calls, each.expected) << "case " << index;
        ++index;
    }

    ASSERT_EQ (newer.server.requests().size(), 1u);
    const auto request = newer.server.requests()[0];
    EXPECT_EQ (request.line(), "GET /mvl/version/latest?locale=en_US&platform=win_x86 HTTP/1.1");
    EXPECT_THAT (request.headers ("User-Agent"), ElementsAre ("Marnivault"));
    EXPECT_THAT (request.headers ("Cache-Control"), ElementsAre ("no-cache"));

    EXPECT_EQ (hangingUp.server.numConnections(), 5);
    EXPECT_GT (impostor.server.numConnections(), 0);
    EXPECT_TRUE (impostor.server.requests().empty());
}

void scheduleTwoUpdateChecks()
{
    Server server (Server::replyWith (200, reply ("3")));
    const test::ScopedEnvironment address ("MARNIVAULT_UPDATE_ADDRESS", server.address());
    std::atomic<int> calls { 0 };
    UpdateChecker runner;

    for (int editor = 0; editor < 2; ++editor)
        NewUpdateChecker::schedule (runner, productIndex, productVersion, serviceLocale, 1,
                                    [&] (auto&&...) { ++calls; });

    EXPECT_TRUE (test::pumpUntil ([&] { return calls > 0 && Sender::get() == nullptr; }));
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (server.numConnections(), 1);
}

TEST (UpdateCheck, AsksOnceInAProcess)
{
    EXPECT_IN_NEW_PROCESS (scheduleTwoUpdateChecks);
}

/** Every task holds the sender, and only the sender connects. So where there is none, nothing can ever be sent. */
bool schedulingStartsTheSender()
{
    UserInfoCollector runner;
    NewUpdateChecker::schedule (runner, productIndex, productVersion, serviceLocale, 1, [] (auto&&...) {});
    UserInfoSender::schedule (runner, productIndex, serviceLocale, productVersion, true, [] { return true; });
    return Sender::get() != nullptr;
}

TEST (UsageReport, NothingIsScheduledWithoutAnAddressAndAKey)
{
    struct Case
    {
        const char *address, *key;
        bool isScheduled;
    };

    for (const auto& each : { Case { "", "b,ffe000ff", false }, Case { "http://127.0.0.1:1/", "b,0", false },
                              Case { "http://127.0.0.1:1/", "b,ffe000ff", true } })
    {
        const auto schedule = [&]
        {
            const test::ScopedEnvironment address ("MARNIVAULT_REPORT_ADDRESS", each.address);
            const test::ScopedEnvironment key ("MARNIVAULT_ENCODING_KEY", each.key);
            EXPECT_EQ (schedulingStartsTheSender(), each.isScheduled);
        };
        EXPECT_IN_NEW_PROCESS (schedule) << each.address << " " << each.key;
    }
}

TEST (UsageReport, WaitsForTheMarkerAndThenDeliversOnePost)
{
    const test::TemporaryDataFolder data;
    Server server (Server::replyWith (200));
    {
        UserInfoSender task (serviceAt (server), productIndex, serviceLocale, productVersion, hasOptedInToReports);
        basekit::RelativeTime interval;
        EXPECT_EQ (task (1, -1, interval), Result::Continue);
        EXPECT_EQ (interval.inSeconds(), 30.0);

        test::writeFile (data.dataFile ("SendErrorStack"));
        ASSERT_TRUE (test::pumpUntil ([&] { return task (2, -1, interval) == Result::Finished; }));
        EXPECT_EQ (interval.inSeconds(), 1.0);
    }

    ASSERT_EQ (server.numConnections(), 1);
    const auto request = server.requests().at (0);
    EXPECT_EQ (request.line(), "POST /mvl/event/elapse?locale=en_US&platform=win_x86 HTTP/1.1");
    EXPECT_THAT (request.head, testing::HasSubstr ("User-Agent: Marnivault\r\nContent-Type:application/json\r\n"));
    ASSERT_THAT (request.body,
                 testing::MatchesRegex (R"(\{"payload":"[0-9a-f]+","run":"[0-9]+","version":"1\.0\.0"\})"));

    const auto code = juce::JSON::parse (juce::String (request.body))["payload"].toString();
    const auto payload = juce::JSON::parse (test::runScript ("decode_report.py", { decodingKey, code }));
    const auto &software = payload["software"], &hardware = payload["hardware"];

    EXPECT_THAT (test::memberNames (payload), ElementsAre ("software", "hardware", "num-instance"));
    EXPECT_THAT (test::memberNames (software), ElementsAre ("os", "lc", "si", "ht"));
    EXPECT_THAT (test::memberNames (hardware), ElementsAre ("nc", "fq", "cv", "mm", "42", "ax", "a2", "dm", "fm"));
    EXPECT_EQ (software["ht"].toString(), "app_tests");
    EXPECT_EQ (hardware["cv"].toString(), juce::SystemStats::getCpuVendor());
    EXPECT_EQ (static_cast<juce::int64> (hardware["dm"]), juce::File ("/").getVolumeTotalSize() >> 20);
}

TEST (UsageReport, NamesVisibleFoldersUpToALimit)
{
    const test::TemporaryFolder plugins;
    for (int number = 100; number < 200; ++number)
        plugins.file ("plug-in" + juce::String (number) + ".vst3").createDirectory();

    plugins.file (".h.vst3").createDirectory();
    test::writeFile (plugins.file ("f"));

    const auto names = listFolderNames (basekit::File (plugins.folder().getFullPathName()));
    EXPECT_EQ (names.size(), 51);
    EXPECT_THAT (names.joinIntoString ("").toStdString(), testing::MatchesRegex ("(plug-in[0-9]{3})+"));
}
} // namespace
