/*
 * Checks how URLs are split, joined, escaped and opened, and how the web stream behaves against
 * servers on the loopback interface. A test gives a server a handler that decides each answer,
 * turns the server's address into a URL with at(), and opens it, mostly through Reply, which keeps
 * the stream, status and headers together. Afterwards it looks both at what the client got and at
 * what the server recorded, since redirects, repeated headers and refused connections show only on
 * the server's side.
 */
#include "core/web/URL.h"
#include "core/web/WebInputStream.h"
#include "support/LoopbackServer.h"
#include "support/StubPrograms.h"

#include <gmock/gmock.h>

using namespace basekit;
using namespace testing;
using Server = test::LoopbackServer;

namespace
{
URL at (const Server& server, const std::string& path = "/")
{
    return URL (String::fromUTF8 (server.address (path)));
}

struct Reply
{
    Reply (const URL& url, bool usePost = false, const String& extraHeaders = {})
        : stream (url.createInputStream (usePost, nullptr, nullptr, extraHeaders, 0, &headers, &status))
    {}

    // Headers and status must stay above the stream: members are initialised in this order, and
    // opening the stream writes to both through pointers. Below it, status would be set back to -1
    // after the answer had come.
    StringPairArray headers;
    // A failed connection sets 0, so -1 would show that the status was never written.
    int status = -1;
    std::unique_ptr<InputStream> stream;
};

/** Redirects the first request, and answers the others. */
Server::Handler redirectOnce (int status, const std::string& header)
{
    // The flag belongs to the handler and changes with the first request, which is why the lambda
    // is mutable.
    return [=, first = true] (const auto&, const auto& send) mutable {
        send (std::exchange (first, false) ? Server::response (status, {}, header) : Server::response (200, "arrived"));
    };
}
} // namespace

TEST (URL, SplitsAndJoinsItsQuery)
{
    // A parameter ends its name at the first equals sign, so b holds x y=z, and the second sign is
    // escaped when the query is put together again. A name without a sign has an empty value and
    // is written without one.
    const URL url ("https://h/p?a=1&flag&b=x%20y=z");
    EXPECT_EQ (url.toString (false), "https://h/p");
    EXPECT_THAT (url.getParameterNames(), ElementsAre ("a", "flag", "b"));
    EXPECT_THAT (url.getParameterValues(), ElementsAre ("1", "", "x y=z"));
    EXPECT_EQ (url.withNewSubPath ("/q").toString (true), "https://h/q?a=1&flag&b=x%20y%3Dz");
    // A sub-path may bring its own query, which stays in front of parameters added later; the
    // missing slash after the host is filled in.
    EXPECT_EQ (URL ("https://h").withNewSubPath ("q?a").withParameter ("b", "2").toString (true), "https://h/q?a&b=2");

    EXPECT_EQ (URL::addEscapeChars (u"a b(ü)"), "a%20b(%C3%BC)");
    // A plus becomes a space and %2B a plus. Sequences that are not two hex digits, such as %zz
    // and the cut-off %4, stay as they are.
    EXPECT_EQ (URL::removeEscapeChars ("a+b%2Bc%zz%c3%bc%4"), "a b+c%zzü%4");
    // The result is the index just after the colon, before the slashes. Without slashes, as in the
    // mailto address, it is 0.
    EXPECT_EQ (URL::findEndOfScheme ("svn+ssh://h"), 8);
    EXPECT_EQ (URL::findEndOfScheme ("mailto:a"), 0);
}

TEST (URL, OpensLocalFiles)
{
    // In a file path a plus stays a plus, unlike in a query. A URL with a host, or with another
    // scheme, names no local file.
    EXPECT_EQ (URL ("file:///a/b%20c+d.txt").getLocalFile(), "/a/b c+d.txt");
    EXPECT_EQ (URL ("file://server/share").getLocalFile(), "");
    EXPECT_EQ (URL ("https:///a").getLocalFile(), "");

    const test::TemporaryFolder folder;
    folder.file ("a b").replaceWithText ("local");
    EXPECT_EQ (URL (String::fromUTF8 ("file://" + folder.path ("a%20b"))).createInputStream (false)->readNextLine(),
               "local");
}

TEST (URL, LaunchesMailAddressesAsMailto)
{
    const test::StubPrograms stubs;
    stubs.add ("xdg-open");
    // An @ alone does not make a mail address: the second text has one too, but its scheme keeps
    // it as it is.
    for (const auto& [text, opened] :
         { std::pair { "a@b.se", "mailto:a@b.se" }, { "https://a@h/?q=1", "https://a@h/?q=1" } })
    {
        EXPECT_TRUE (URL (text).launchInDefaultBrowser());
        EXPECT_THAT (stubs.takeArguments ("xdg-open"), ElementsAre (opened));
    }
}

TEST (Web, ParametersTravelInTheAddressOrTheForm)
{
    const Server server (Server::replyWith (200));
    const auto url = at (server, "/p?a=1&b=2");
    // Without POST data of its own, a POST moves the parameters into the body, and the address
    // loses its query. With such data, as in the JSON request below, they stay in the address.
    const Reply get (url), form (url, true);
    const Reply json (url.withPOSTData ("{}"), true,
                      "Content-Type:application/json\nUser-Agent: mine\nCache-Control: no-cache");

    const auto requests = server.requests();
    const auto summary = [] (const Server::Request& r)
    {
        return std::tuple { r.line(), r.headers ("Content-Type"), r.headers ("Content-Length"),
                            r.headers ("User-Agent"), r.body };
    };
    ASSERT_EQ (requests.size(), 3u);
    EXPECT_THAT (summary (requests[0]),
                 FieldsAre ("GET /p?a=1&b=2 HTTP/1.1", IsEmpty(), IsEmpty(), ElementsAre ("juce"), ""));
    EXPECT_THAT (summary (requests[1]),
                 FieldsAre ("POST /p HTTP/1.1", ElementsAre ("application/x-www-form-urlencoded"), ElementsAre ("7"),
                            ElementsAre ("juce"), "a=1&b=2"));
    EXPECT_THAT (summary (requests[2]), FieldsAre ("POST /p?a=1&b=2 HTTP/1.1", ElementsAre ("application/json"),
                                                   ElementsAre ("2"), ElementsAre ("mine"), "{}"));
    // The extra headers were given with bare line feeds and no final one, yet every line sent must
    // end in a carriage return and a line feed.
    EXPECT_THAT (requests[2].head, Not (ContainsRegex ("[^\r]\n")));
}

TEST (Web, AnErrorStatusStillGivesItsHeadersAndBody)
{
    const Server server (
        [] (const auto&, const auto& send)
        {
            // The interim 103 answer must be skipped with its header. The two X-A lines of the
            // real answer differ in case and are joined into one value.
            send ("HTTP/1.1 103 Hints\r\nX-A: 0\r\n\r\n"
                  + Server::response (404, "a\rb\r\nskip;rest", "X-A: 1\r\nx-a: 2\r\n"));
        });
    const Reply reply (at (server));
    ASSERT_NE (reply.stream, nullptr);
    EXPECT_EQ (reply.status, 404);
    EXPECT_EQ (reply.headers.getValue ("X-a"), "1,2");

    auto& body = *reply.stream;
    // Counts the line ends too. The two lines take 5 bytes, and the 5 of "skip;" bring the
    // position to 10, where "rest" begins.
    EXPECT_EQ (body.getTotalLength(), 14);
    EXPECT_EQ (body.readNextLine(), "a");
    EXPECT_EQ (body.readNextLine(), "b");
    // A stream from the network can skip forward but not go back.
    EXPECT_FALSE (body.setPosition (0));
    EXPECT_TRUE (body.setPosition (10));
    EXPECT_EQ (body.readEntireStreamAsString(), "rest");
    EXPECT_TRUE (body.isExhausted());
}

TEST (Web, RedirectsLeadWhereTheirLocationSays)
{
    // All start from /a/b?q=1. A Location of /new without a query keeps q=1, while the relative
    // ones arrive without it. The last three are not followed, so the first target stays the last.
    const std::tuple<int, std::string, std::string> cases[] {
        { 302, "Location: /new\r\n", "/new?q=1" },
        { 301, "location: /new?r=2\r\n", "/new?r=2" },
        { 303, "Location: next\r\n", "/a/next" },
        { 307, "Location: ../up\r\n", "/up" },
        { 302, "", "/a/b?q=1" },
        { 308, "Location: /new\r\n", "/a/b?q=1" },
        { 302, "Location: file:///etc/passwd\r\n", "/a/b?q=1" },
    };
    for (const auto& [status, header, lastTarget] : cases)
    {
        const Server server (redirectOnce (status, header));
        const Reply reply (at (server, "/a/b?q=1"));
        EXPECT_EQ (server.requests().back().target(), lastTarget);
        // A redirect that is not followed reports its own status. Its stream can still be read,
        // except for the one that points at a file.
        EXPECT_EQ (reply.status, lastTarget == "/a/b?q=1" ? status : 200) << header;
        EXPECT_EQ (reply.stream == nullptr, header.find ("file:") != std::string::npos);
    }
}

TEST (Web, APostIsRepeatedOnAnotherHostWithEachHeaderOnce)
{
    // Made first, because its address goes into the redirect that the other server sends.
    const Server second (Server::replyWith (200));
    const Server first (redirectOnce (307, "Location: " + second.address ("/x") + "\r\n"));
    EXPECT_EQ (Reply (at (first, "/?a=1"), true).status, 200);

    const auto repeated = second.requests().at (0);
    EXPECT_EQ (repeated.body, "a=1");
    EXPECT_THAT (repeated.headers ("Content-Length"), ElementsAre ("3"));
    EXPECT_THAT (repeated.headers ("Content-Type"), SizeIs (1));
}

TEST (Web, ARedirectLoopEndsAfterSixRequests)
{
    // Each Location is one character longer than the last, so no address comes twice: what ends
    // the loop is a count, the first request and five redirects.
    const Server server ([] (const auto& request, const auto& send)
                         { send (Server::response (302, {}, "Location: " + request.target() + "x\r\n")); });
    const Reply reply (at (server));
    EXPECT_NE (reply.stream, nullptr);
    EXPECT_EQ (reply.status, 302);
    EXPECT_EQ (server.requests().size(), 6u);
}

TEST (Web, UntrustedDeadAndSchemelessServersGiveNoStream)
{
    const Server untrusted (Server::replyWith (200), Server::Security::selfSigned);
    const Server rude (Server::hangUp()), bystander (Server::replyWith (200));
    // The server is a temporary and gone by the end of this line, so nothing listens at the
    // address any more.
    const auto dead = at (Server (Server::hangUp()));
    const auto schemeless = at (bystander).toString (false).replace ("http://", "");

    for (const auto& url : { at (untrusted), at (rude), dead, URL (schemeless), URL ("ftp://" + schemeless) })
    {
        const Reply reply (url);
        EXPECT_EQ (reply.stream, nullptr) << url.toString (false);
        EXPECT_EQ (reply.status, 0);
        EXPECT_EQ (reply.headers.size(), 0);
    }
    // The connection is made, but no request is sent over it. The bystander is not even connected
    // to, because both URLs with its address lack a usable scheme.
    EXPECT_EQ (untrusted.numConnections(), 1);
    EXPECT_THAT (untrusted.requests(), IsEmpty());
    EXPECT_EQ (bystander.numConnections(), 0);
}

TEST (Web, ASilentServerIsLeftAtTheTimeOutOrWhenAborted)
{
    const Server silent (Server::stallAfter());
    EXPECT_FALSE (WebInputStream (at (silent), false).withConnectionTimeout (100).connect());

    const Server stalling (Server::stallAfter ("HTTP/1.1 200 OK\r\nContent-Length: 99\r\n\r\nx"));
    bool abort = false;
    WebInputStream stream (at (stalling), false);
    // The check refers to the variable, so setting it later ends a read on a stream that is
    // already open.
    stream.withConnectionTimeout (-1).withAbortCheck ([&] { return abort; });

    char buffer[99];
    // The buffer takes 99 bytes, but a read gives what has arrived, here the single x, instead of
    // waiting for the rest.
    EXPECT_EQ (stream.read (buffer, sizeof buffer), 1);
    EXPECT_FALSE (stream.wasCutShort());
    abort = true;
    EXPECT_EQ (stream.read (buffer, sizeof buffer), 0);
    // One byte of the 99 announced has come, so the stream counts as cut short only now that it
    // has been given up.
    EXPECT_TRUE (stream.wasCutShort());
}

TEST (WebThreads, AnEndlessBodyCanBeReadInPartAndDropped)
{
    const Server server (Server::endlessBody());
    WebInputStream stream (at (server), false);
    MemoryBlock start;
    // Declared after the server, the stream is dropped first, in the middle of a body that never
    // ends.
    EXPECT_EQ (stream.readIntoMemoryBlock (start, 300'000), 300'000);
    EXPECT_EQ (stream.getTotalLength(), -1);
}

TEST (Web, UploadsReportProgressAndCanBeAbandoned)
{
    const Server server (Server::replyWith (200));
    const auto url = at (server).withPOSTData (String().paddedLeft ('x', 2500));
    // Captures nothing, so that it converts to the plain function pointer the call takes; the
    // vector comes in through the context.
    const auto record = [] (void* context, int sent, int)
    {
        static_cast<std::vector<int>*> (context)->push_back (sent);
        return true;
    };

    // Returning false gives the upload up. The server must not record it as a request, so the PUT
    // below is the only one.
    EXPECT_EQ (url.createInputStream (true, [] (void*, int, int) { return false; }), nullptr);
    std::vector<int> progress;
    EXPECT_NE (url.createInputStream (true, record, &progress, {}, 0, nullptr, nullptr, 5, "PUT"), nullptr);
    // The totals sent so far, in pieces of 1024 bytes: two full ones and the remaining 452.
    EXPECT_THAT (progress, ElementsAre (1024, 2048, 2500));
    ASSERT_EQ (server.requests().size(), 1u);
    EXPECT_EQ (server.requests()[0].line(), "PUT / HTTP/1.1");
}
