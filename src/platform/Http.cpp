/*
 * Runs one HTTP exchange through libcurl, and splits and resolves nothing but the addresses it is
 * given. HttpTransfer::open configures a CurlTransfer and drives it until the final response's
 * headers are in; read then drives it further whenever its buffer is used up. Both go through
 * runUntil, which alternates advance with short waits, and libcurl calls the send and receive
 * members from inside advance. So all state is touched on the calling thread, and nothing moves
 * between calls.
 */
#include "platform/Http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace platform
{
namespace
{
// Small chunks make the progress calls frequent: a body of 2500 bytes reports 1024, 2048 and 2500,
// if libcurl's buffer has room for them.
constexpr std::size_t bodyChunkBytes = 1024;
// Counts the raw bytes of all header lines in a transfer, including interim responses and
// trailers.
constexpr std::size_t maxHeaderBytes = 256 * 1024;
constexpr int pollIntervalMs = 50;
constexpr int firstFinalStatus = 200;

template <auto function>
struct Calling
{
    void operator() (auto* handle) const noexcept { function (handle); }
};

bool initialiseCurl() noexcept
{
    static const bool ready = curl_global_init (CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

/** Uses the multi interface, which hands control back between pieces of the body. */
class CurlTransfer final : public HttpTransfer
{
public:
    explicit CurlTransfer (HttpRequest toSend) : request (std::move (toSend)) {}

    // libcurl wants the easy handle taken out of the multi handle before either is cleaned up,
    // which the members' destructors do next.
    ~CurlTransfer() override
    {
        if (multi != nullptr && easy != nullptr)
            curl_multi_remove_handle (multi.get(), easy.get());
    }

    bool start()
    {
        if (multi == nullptr || easy == nullptr)
            return false;

        configureConnection();
        configureRequest();
        if (curl_multi_add_handle (multi.get(), easy.get()) != CURLM_OK)
            return false;

        runUntil ([this] { return headersComplete; });
        // The state does not matter here: a short response may already have finished, and one that
        // failed after its headers is still handed out, with hasFailed telling.
        return headersComplete;
    }

    int statusCode() const noexcept override { return static_cast<int> (status); }
    const std::vector<std::string>& headerLines() const noexcept override { return responseHeaders; }
    bool hasFailed() const noexcept override { return state == State::failed; }

    std::size_t read (void* destination, std::size_t size) override
    {
        // The buffer is refilled only when used up. With 5000 bytes received, reads of 4096 return
        // 4096, then 904, and the third goes back to the network. Bytes that came before a failure
        // are thus still delivered, and a 0 needs hasFailed to tell the end from a failure.
        if (delivered == received.size())
        {
            received.clear();
            delivered = 0;
            runUntil ([this] { return !received.empty(); });
        }
        const auto count = received.copy (static_cast<char*> (destination), size, delivered);
        delivered += count;
        return count;
    }

private:
    using Clock = std::chrono::steady_clock;

    enum class State
    {
        running,
        finished,
        failed
    };

    template <typename Value>
    void set (CURLoption option, Value value) noexcept
    {
        // This function is variadic, so the value must have the very type that libcurl reads for
        // the option, hence 1L and curl_off_t at the callers.
        curl_easy_setopt (easy.get(), option, value);
    }

    /** Makes a member function a libcurl callback. No exception may pass through libcurl. */
    template <std::size_t (CurlTransfer::*member) (char*, std::size_t), std::size_t failure>
    static std::size_t callback (char* data, std::size_t size, std::size_t count, void* self) noexcept
    {
        try
        {
            auto& transfer = *static_cast<CurlTransfer*> (self);
            transfer.lastActivity = Clock::now();
            return (transfer.*member) (data, size * count);
        }
        catch (...)
        {
            // For received data, 0 differs from the size taken and fails the transfer. For the
            // request's body, 0 would mean its regular end, so that callback uses
            // CURL_READFUNC_ABORT.
            return failure;
        }
    }

    void configureConnection()
    {
        set (CURLOPT_URL, request.address.c_str());
        set (CURLOPT_PROTOCOLS_STR, "http,https");
        set (CURLOPT_NOSIGNAL, 1L);
        set (CURLOPT_SSL_VERIFYPEER, 1L);
        set (CURLOPT_SSL_VERIFYHOST, 2L);
        // Otherwise a proxy's reply to CONNECT would reach receiveHeader, and its blank line would
        // pass for the end of the response's headers.
        set (CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        set (CURLOPT_HEADERFUNCTION, &callback<&CurlTransfer::receiveHeader, 0>);
        set (CURLOPT_HEADERDATA, this);
        set (CURLOPT_WRITEFUNCTION, &callback<&CurlTransfer::receiveBody, 0>);
        set (CURLOPT_WRITEDATA, this);
    }

    void configureRequest()
    {
        if (request.body)
        {
            // Any verb with a body goes this way, even if the body is empty; CURLOPT_CUSTOMREQUEST
            // below then replaces only the word POST.
            set (CURLOPT_POST, 1L);
            set (CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t> (request.body->size()));
            set (CURLOPT_READFUNCTION, &callback<&CurlTransfer::sendBody, CURL_READFUNC_ABORT>);
            set (CURLOPT_READDATA, this);
            request.headers.emplace_back ("Expect:"); // Don't wait for "100 Continue".
        }
        else if (request.verb == "HEAD")
        {
            // Changing the verb alone would leave libcurl waiting for a body that a HEAD response
            // does not have.
            set (CURLOPT_NOBODY, 1L);
        }

        for (const auto& line : request.headers)
            if (auto* list = curl_slist_append (requestHeaders.get(), line.c_str()); requestHeaders == nullptr)
                requestHeaders.reset (list);

        // libcurl keeps the pointer and does not copy the list, so requestHeaders must outlive the
        // transfer.
        set (CURLOPT_HTTPHEADER, requestHeaders.get());
        set (CURLOPT_CUSTOMREQUEST, request.verb.c_str());
        set (CURLOPT_USERAGENT, request.userAgent.c_str());
    }

    std::size_t sendBody (char* buffer, std::size_t size)
    {
        if (bodyAbandoned)
            return CURL_READFUNC_ABORT;

        const auto count = request.body->copy (buffer, std::min (size, bodyChunkBytes), sent);
        sent += count;
        // The current chunk still goes out; the next call aborts. A false after the last chunk has
        // no effect, as nothing is left to abandon.
        if (count > 0 && request.onBodyProgress && !request.onBodyProgress (sent, request.body->size()))
            bodyAbandoned = sent < request.body->size();
        return count;
    }

    std::size_t receiveHeader (char* data, std::size_t size)
    {
        headerBytes += size;
        if (headerBytes > maxHeaderBytes)
            return 0;
        if (headersComplete) // A trailer.
            return size;

        std::string line (data, size);
        // For a bare line end, the search gives npos, and npos + 1 is 0, so the whole line goes
        // and the empty string marks the end of a header block.
        line.erase (line.find_last_not_of ("\r\n") + 1);
        if (!line.empty())
        {
            responseHeaders.push_back (std::move (line));
            return size;
        }

        curl_easy_getinfo (easy.get(), CURLINFO_RESPONSE_CODE, &status);
        // An interim response, such as 103, ends with a blank line too. Its lines are dropped, and
        // the block that follows starts afresh.
        headersComplete = status >= firstFinalStatus;
        if (!headersComplete)
            responseHeaders.clear();
        return size;
    }

    std::size_t receiveBody (char* data, std::size_t size)
    {
        received.append (data, size);
        return size;
    }

    template <typename Condition>
    void runUntil (Condition isMet)
    {
        // The time that the caller spent between two reads must not count as silence of the
        // server.
        lastActivity = Clock::now();
        while (state == State::running)
        {
            state = advance();
            if (state != State::running || isMet())
                return;
            // Returns early when a socket is ready; the interval bounds how late an abort or a
            // time-out is noticed.
            curl_multi_poll (multi.get(), nullptr, 0, pollIntervalMs, nullptr);
        }
    }

    State advance()
    {
        int active = 0, queued = 0;
        if ((request.shouldAbort && request.shouldAbort()) || curl_multi_perform (multi.get(), &active) != CURLM_OK)
            return State::failed;
        // Looked at before the time-out, so that a transfer that has just finished is not reported
        // as failed. One easy handle means at most one message of completion.
        if (const auto* message = curl_multi_info_read (multi.get(), &queued))
            return message->data.result == CURLE_OK ? State::finished : State::failed;
        return request.timeout && Clock::now() - lastActivity > *request.timeout ? State::failed : State::running;
    }

    HttpRequest request;
    std::size_t sent = 0;
    bool bodyAbandoned = false;

    long status = 0;
    std::vector<std::string> responseHeaders;
    std::size_t headerBytes = 0;
    bool headersComplete = false;
    std::string received;
    std::size_t delivered = 0;

    State state = State::running;
    Clock::time_point lastActivity;

    // Last, so that they go before what their callbacks use.
    std::unique_ptr<curl_slist, Calling<curl_slist_free_all>> requestHeaders;
    std::unique_ptr<CURLM, Calling<curl_multi_cleanup>> multi { curl_multi_init() };
    std::unique_ptr<CURL, Calling<curl_easy_cleanup>> easy { curl_easy_init() };
};
} // namespace

std::unique_ptr<HttpTransfer> HttpTransfer::open (HttpRequest request)
{
    // Left to itself, libcurl would take the first word of a bare path for a host name.
    if (!isWebAddress (request.address) || !initialiseCurl())
        return nullptr;

    auto transfer = std::make_unique<CurlTransfer> (std::move (request));
    return transfer->start() ? std::move (transfer) : nullptr;
}

bool isWebAddress (const std::string& address) noexcept
{
    const auto startsWith = [&] (const char* scheme)
    { return ::strncasecmp (address.c_str(), scheme, std::strlen (scheme)) == 0; };
    return startsWith ("http://") || startsWith ("https://");
}

std::string resolveAddress (const std::string& base, const std::string& reference)
{
    const std::unique_ptr<CURLU, Calling<curl_url_cleanup>> url (curl_url());
    char* resolved = nullptr;
    if (url == nullptr || curl_url_set (url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK
        || curl_url_set (url.get(), CURLUPART_URL, reference.c_str(), 0) != CURLUE_OK
        || curl_url_get (url.get(), CURLUPART_URL, &resolved, 0) != CURLUE_OK)
        return {};

    // The temporary owner frees libcurl's string at the end of this statement, after the returned
    // string has copied it.
    return std::unique_ptr<char, Calling<curl_free>> (resolved).get();
}
} // namespace platform
