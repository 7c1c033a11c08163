#include "core/web/WebInputStream.h"

#include <algorithm>
#include <array>

namespace basekit
{
namespace
{
constexpr int defaultTimeoutMs = 30'000;
constexpr std::array redirectStatuses { 301, 302, 303, 307 };
constexpr const char* formContentType = "application/x-www-form-urlencoded";
constexpr const char* defaultUserAgent = "juce";

StringPairArray parseHeaders (const std::vector<std::string>& lines)
{
    StringPairArray headers;
    for (const auto& bytes : lines)
    {
        const auto line = String::fromUTF8 (bytes);
        const auto key = line.upToFirstOccurrenceOf (":", false, false).trim();
        const auto value = line.fromFirstOccurrenceOf (":", false, false).trim();
        headers.set (key, headers.containsKey (key) ? headers.getValue (key) + "," + value : value);
    }
    return headers;
}

/** Where a Location header leads. A bare path on the same host keeps the request's parameters. */
std::string redirectTarget (const std::string& address, const String& header)
{
    const auto location = header.upToFirstOccurrenceOf ("#", false, false);
    if (location.isEmpty())
        return address;
    if (location.startsWithChar ('/') && !location.startsWith ("//") && !location.containsChar ('?'))
        return URL (String::fromUTF8 (address)).withNewSubPath (location).toString (true).toStdString();
    return platform::resolveAddress (address, location.toStdString());
}
} // namespace

WebInputStream::WebInputStream (const URL& urlToOpen, bool usePost)
    : url (urlToOpen), isPost (usePost), verb (usePost ? "POST" : "GET")
{}

WebInputStream& WebInputStream::withExtraHeaders (const String& lines)
{
    headerLines.addLines (lines);
    headerLines.removeEmptyStrings();
    return *this;
}

WebInputStream& WebInputStream::withConnectionTimeout (int milliseconds)
{
    timeoutMs = milliseconds;
    return *this;
}

WebInputStream& WebInputStream::withCustomRequestCommand (const String& newVerb)
{
    verb = newVerb;
    return *this;
}

WebInputStream& WebInputStream::withNumRedirectsToFollow (int count)
{
    numRedirects = count;
    return *this;
}

WebInputStream& WebInputStream::withAbortCheck (std::function<bool()> check)
{
    shouldAbort = std::move (check);
    return *this;
}

bool WebInputStream::connect (Listener* listener)
{
    if (!std::exchange (hasConnected, true))
    {
        // The transfer outlives this call, and the listener need not.
        bodyListener = listener;
        sendFollowingRedirects (buildRequest());
        bodyListener = nullptr;
    }
    return !isError();
}

platform::HttpRequest WebInputStream::buildRequest()
{
    platform::HttpRequest request;
    request.address = url.toString (true).toStdString();
    request.verb = verb.toStdString();
    request.userAgent = defaultUserAgent;
    request.shouldAbort = shouldAbort;
    if (timeoutMs >= 0)
        request.timeout = std::chrono::milliseconds (timeoutMs > 0 ? timeoutMs : defaultTimeoutMs);

    for (const auto& line : headerLines)
        if (!isPost || !line.startsWithIgnoreCase ("Content-Length:")) // The body's true length is sent instead.
            request.headers.push_back (line.toStdString());

    if (isPost)
        addBody (request);
    return request;
}

void WebInputStream::addBody (platform::HttpRequest& request)
{
    if (!parseHeaders (request.headers).containsKey ("Content-Type"))
        request.headers.push_back ((String ("Content-Type: ") + formContentType).toStdString());

    const bool isForm = parseHeaders (request.headers).getValue ("Content-Type").equalsIgnoreCase (formContentType);
    const bool parametersAreBody = isForm && url.getPostData().isEmpty();
    request.address = url.toString (!parametersAreBody).toStdString();
    request.body = parametersAreBody ? url.getQueryString().toStdString() : std::string (url.getPostData().view());

    request.onBodyProgress = [this] (std::size_t sent, std::size_t total)
    {
        return bodyListener == nullptr
               || bodyListener->postDataSendProgress (*this, static_cast<int> (sent), static_cast<int> (total));
    };
}

void WebInputStream::sendFollowingRedirects (platform::HttpRequest request)
{
    for (int redirectsLeft = numRedirects; redirectsLeft >= 0; --redirectsLeft)
    {
        auto response = platform::HttpTransfer::open (request);
        if (response == nullptr)
            return;

        statusCode = response->statusCode();
        auto headers = parseHeaders (response->headerLines());
        const bool follow = redirectsLeft > 0 && std::ranges::count (redirectStatuses, statusCode) > 0;
        auto target = follow ? redirectTarget (request.address, headers.getValue ("Location")) : request.address;

        if (target == request.address)
        {
            transfer = std::move (response);
            responseHeaders = std::move (headers);
            return;
        }
        request.address = std::move (target);
    }
}

int WebInputStream::getStatusCode()
{
    connect();
    return statusCode;
}

StringPairArray WebInputStream::getResponseHeaders()
{
    connect();
    return responseHeaders;
}

std::int64_t WebInputStream::getTotalLength()
{
    connect();
    const auto length = responseHeaders.getValue ("Content-Length");
    return length.isEmpty() ? -1 : length.getLargeIntValue();
}

int WebInputStream::read (void* destination, int maxBytes)
{
    finished = finished || !connect();
    if (finished || maxBytes <= 0)
        return 0;

    auto* bytes = static_cast<char*> (destination);
    std::size_t count = 1;
    if (std::exchange (lastByteIsUnread, false))
        bytes[0] = lastByte;
    else
        count = transfer->read (bytes, static_cast<std::size_t> (maxBytes));

    finished = count == 0;
    if (!finished)
        lastByte = bytes[count - 1];
    position += static_cast<std::int64_t> (count);
    return static_cast<int> (count);
}

bool WebInputStream::setPosition (std::int64_t newPosition)
{
    if (isError() || newPosition < 0)
        return false;

    if (newPosition == position - 1 && !lastByteIsUnread)
    {
        position = newPosition;
        lastByteIsUnread = true;
        finished = false;
    }
    if (newPosition < position)
        return false;

    skipNextBytes (newPosition - position);
    return true;
}
} // namespace basekit
