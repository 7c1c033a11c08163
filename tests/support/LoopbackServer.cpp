#include "support/LoopbackServer.h"

#include <juce_core/juce_core.h>
#include <openssl/ssl.h>

#include <csignal>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace test
{
namespace
{
template <typename T>
using Owned = std::unique_ptr<T, void (*) (T*)>;

Owned<SSL_CTX> selfSignedContext()
{
    const Owned<EVP_PKEY> key (EVP_PKEY_Q_keygen (nullptr, nullptr, "EC", "P-256"), EVP_PKEY_free);
    const Owned<X509> certificate (X509_new(), X509_free);
    auto* name = X509_get_subject_name (certificate.get());
    X509_NAME_add_entry_by_txt (name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*> ("127.0.0.1"), -1, -1,
                                0);
    X509_set_issuer_name (certificate.get(), name);
    X509_gmtime_adj (X509_getm_notBefore (certificate.get()), -3600);
    X509_gmtime_adj (X509_getm_notAfter (certificate.get()), 3600);
    X509_set_pubkey (certificate.get(), key.get());
    X509_sign (certificate.get(), key.get(), EVP_sha256());

    Owned<SSL_CTX> context (SSL_CTX_new (TLS_server_method()), SSL_CTX_free);
    if (SSL_CTX_use_certificate (context.get(), certificate.get()) != 1
        || SSL_CTX_use_PrivateKey (context.get(), key.get()) != 1)
        throw std::runtime_error ("cannot make a certificate");
    return context;
}

/** An accepted socket, with or without TLS. */
class Connection
{
public:
    Connection (int client, bool useTls) : socket (client)
    {
        if (!useTls)
            return;
        tls.reset (SSL_new (selfSignedContext().get()));
        SSL_set_fd (tls.get(), socket);
        SSL_set_accept_state (tls.get());
    }

    std::optional<LoopbackServer::Request> readRequest()
    {
        LoopbackServer::Request request;
        while (!request.head.ends_with ("\r\n\r\n"))
            if (!readByte (request.head))
                return std::nullopt;

        const auto lengths = request.headers ("Content-Length");
        while (!lengths.empty() && request.body.size() < std::stoul (lengths.front()))
            if (!readByte (request.body))
                return std::nullopt;
        return request;
    }

    bool send (const std::string& bytes)
    {
        const auto size = static_cast<int> (bytes.size());
        if (bytes.empty())
            return !peerHasGone();
        return (tls != nullptr ? SSL_write (tls.get(), bytes.data(), size)
                               : ::write (socket, bytes.data(), bytes.size()))
               == size;
    }

private:
    bool readByte (std::string& text)
    {
        char byte = 0;
        const bool arrived = (tls != nullptr ? SSL_read (tls.get(), &byte, 1) : ::read (socket, &byte, 1)) == 1;
        text += byte;
        return arrived;
    }

    bool peerHasGone() const
    {
        pollfd watched { socket, POLLRDHUP, 0 };
        return ::poll (&watched, 1, 0) != 0;
    }

    int socket;
    Owned<SSL> tls { nullptr, SSL_free };
};

void ignoreBrokenPipesOnThisThread()
{
    sigset_t signals;
    ::sigemptyset (&signals);
    ::sigaddset (&signals, SIGPIPE);
    ::pthread_sigmask (SIG_BLOCK, &signals, nullptr);
}
} // namespace

std::string LoopbackServer::Request::line() const
{
    return head.substr (0, head.find ("\r\n"));
}

std::string LoopbackServer::Request::target() const
{
    const auto start = head.find (' ') + 1;
    return head.substr (start, head.find (' ', start) - start);
}

std::vector<std::string> LoopbackServer::Request::headers (const std::string& name) const
{
    std::vector<std::string> values;
    for (const auto& header : juce::StringArray::fromLines (juce::String (head)))
        if (header.startsWithIgnoreCase (juce::String (name) + ":"))
            values.push_back (header.fromFirstOccurrenceOf (":", false, false).trim().toStdString());
    return values;
}

LoopbackServer::LoopbackServer (Handler toRun, Security wanted) : handler (std::move (toRun)), security (wanted)
{
    sockaddr_in local {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    auto* generic = reinterpret_cast<sockaddr*> (&local);
    socklen_t size = sizeof local;

    listener = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::bind (listener, generic, size) != 0 || ::listen (listener, SOMAXCONN) != 0
        || ::getsockname (listener, generic, &size) != 0)
        throw std::runtime_error ("cannot listen on the loopback interface");
    port = ntohs (local.sin_port);

    thread = std::thread (
        [this]
        {
            ignoreBrokenPipesOnThisThread();
            while (!stopping)
                if (const int client = ::accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC); client >= 0)
                    serve (client);
        });
}

LoopbackServer::~LoopbackServer()
{
    {
        // Shutting a socket down wakes the thread that is blocked on it.
        const std::scoped_lock guard (mutex);
        stopping = true;
        ::shutdown (listener, SHUT_RDWR);
        if (currentClient >= 0)
            ::shutdown (currentClient, SHUT_RDWR);
    }
    thread.join();
    ::close (listener);
}

void LoopbackServer::serve (int client)
{
    std::unique_lock guard (mutex);
    currentClient = client;
    ++connections;
    guard.unlock();

    Connection connection (client, security == Security::selfSigned);
    if (const auto request = stopping ? std::nullopt : connection.readRequest())
    {
        guard.lock();
        recorded.push_back (*request);
        guard.unlock();
        handler (*request, [&] (const std::string& bytes) { return !stopping && connection.send (bytes); });
    }

    guard.lock();
    ::close (std::exchange (currentClient, -1));
}

std::string LoopbackServer::response (int status, const std::string& body, const std::string& extraHeaders)
{
    return "HTTP/1.1 " + std::to_string (status) + " Status\r\nConnection: close\r\nContent-Length: "
           + std::to_string (body.size()) + "\r\n" + extraHeaders + "\r\n" + body;
}

LoopbackServer::Handler LoopbackServer::replyWith (int status, const std::string& body, const std::string& extraHeaders)
{
    return [bytes = response (status, body, extraHeaders)] (const Request&, const Send& send) { send (bytes); };
}

LoopbackServer::Handler LoopbackServer::hangUp()
{
    return [] (const Request&, const Send&) {};
}

LoopbackServer::Handler LoopbackServer::endlessBody()
{
    return [] (const Request&, const Send& send)
    {
        const std::string piece (4096, 'x');
        for (bool open = send ("HTTP/1.1 200 OK\r\n\r\n"); open;)
            open = send (piece);
    };
}

LoopbackServer::Handler LoopbackServer::stallAfter (const std::string& bytes)
{
    return [bytes] (const Request&, const Send& send)
    {
        for (bool open = send (bytes); open; open = send ({}))
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
    };
}

std::string LoopbackServer::address (const std::string& path) const
{
    return (security == Security::none ? "http://127.0.0.1:" : "https://127.0.0.1:") + std::to_string (port) + path;
}

std::vector<LoopbackServer::Request> LoopbackServer::requests() const
{
    const std::scoped_lock guard (mutex);
    return recorded;
}
} // namespace test
