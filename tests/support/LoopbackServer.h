#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test
{
/** An HTTP server on 127.0.0.1 that records every request as it came over the wire. It serves one connection at a
    time, on a thread of its own, and closes each after one exchange.

        test::LoopbackServer server (test::LoopbackServer::replyWith (200, "hello"));
        fetch (server.address ("/path"));
        EXPECT_EQ (server.requests().at (0).line(), "GET /path HTTP/1.1");
*/
class LoopbackServer
{
public:
    struct Request
    {
        std::string head; ///< The request line and the headers, with their line ends.
        std::string body;

        /** Such as "GET /a?b=1 HTTP/1.1". */
        std::string line() const;

        /** Such as "/a?b=1". */
        std::string target() const;

        /** The value of every header of that name, in any case. */
        std::vector<std::string> headers (const std::string& name) const;
    };

    /** Sends raw bytes. False once the client has gone or the server is being destroyed. */
    using Send = std::function<bool (const std::string& bytes)>;

    /** Runs on the server's thread. The connection closes when it returns, so sending nothing hangs up. */
    using Handler = std::function<void (const Request&, const Send&)>;

    enum class Security
    {
        none,
        selfSigned ///< HTTPS with a certificate that names the right host, but that nobody vouches for.
    };

    explicit LoopbackServer (Handler handler, Security security = Security::none);
    ~LoopbackServer();

    /** A whole response. Each extra header ends in "\r\n". */
    static std::string response (int status, const std::string& body = {}, const std::string& extraHeaders = {});

    static Handler replyWith (int status, const std::string& body = {}, const std::string& extraHeaders = {});
    static Handler hangUp();
    static Handler endlessBody();

    /** Sends these bytes, if any, and then keeps the connection open in silence. */
    static Handler stallAfter (const std::string& bytes = {});

    /** Such as "http://127.0.0.1:40123/path". */
    std::string address (const std::string& path = "/") const;

    /** A request is recorded before it is answered. */
    std::vector<Request> requests() const;

    /** Includes connections that brought no whole request. */
    int numConnections() const { return connections; }

private:
    void serve (int client);

    Handler handler;
    Security security;
    int listener = -1, port = 0;
    std::atomic<int> connections { 0 };
    std::atomic<bool> stopping { false };

    mutable std::mutex mutex;
    std::vector<Request> recorded;
    int currentClient = -1;
    std::thread thread;
};
} // namespace test
