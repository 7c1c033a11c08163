#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform
{
struct HttpRequest
{
    std::string address;
    std::string verb = "GET";

    /** "Name: value" lines without line ends. A User-Agent among them replaces `userAgent`. */
    std::vector<std::string> headers;
    std::string userAgent;

    /** Sent with its Content-Length, if present. */
    std::optional<std::string> body;

    /** The longest wait for the connection, or between two signs of life. None: no limit. */
    std::optional<std::chrono::milliseconds> timeout;

    /** Optional. Called after each chunk of the body; false abandons the rest. */
    std::function<bool (std::size_t sent, std::size_t total)> onBodyProgress;

    /** Optional. Polled while waiting; true fails the transfer. */
    std::function<bool()> shouldAbort;
};

/** One HTTP or HTTPS exchange, run on the calling thread: no redirects, cookies or caching. Certificates and host
    names are always verified. */
class HttpTransfer
{
public:
    /** Sends the request and waits for the response's headers. Null on any failure, and, without touching the
        network, for an address that is not a web address. */
    static std::unique_ptr<HttpTransfer> open (HttpRequest request);

    virtual ~HttpTransfer() = default;

    virtual int statusCode() const noexcept = 0;

    /** The status line and the headers, without line ends. */
    virtual const std::vector<std::string>& headerLines() const noexcept = 0;

    /** Waits for some of the body and delivers what has arrived, up to `size` bytes. 0 means the end. */
    virtual std::size_t read (void* destination, std::size_t size) = 0;

    /** Whether the body was cut short by the server, the time-out or an abort. */
    virtual bool hasFailed() const noexcept = 0;
};

/** Whether an address starts with http:// or https://, in any case. */
bool isWebAddress (const std::string& address) noexcept;

/** Resolves a reference against the address it was found at, as HTTP defines. Empty if either is malformed. */
std::string resolveAddress (const std::string& base, const std::string& reference);
} // namespace platform
