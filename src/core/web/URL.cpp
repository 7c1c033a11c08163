#include "core/web/URL.h"

#include "core/streams/FileStreams.h"
#include "core/system/Process.h"
#include "core/text/Unicode.h"
#include "core/web/WebInputStream.h"
#include "platform/PercentEncoding.h"

namespace basekit
{
namespace
{
constexpr auto npos = std::string_view::npos;

String percentDecode (std::string_view text)
{
    const auto digitAt = [text] (std::size_t i)
    { return i < text.size() ? unicode::hexDigitValue (static_cast<unsigned char> (text[i])) : -1; };

    std::string decoded;
    for (std::size_t i = 0; i < text.size();)
    {
        const int high = digitAt (i + 1), low = digitAt (i + 2);
        const bool isEscape = text[i] == '%' && high >= 0 && low >= 0;
        decoded += isEscape ? static_cast<char> (high * 16 + low) : text[i];
        i += isEscape ? 3 : 1;
    }
    return String::fromUTF8 (decoded);
}

struct CallbackListener final : WebInputStream::Listener
{
    CallbackListener (URL::ProgressCallback function, void* argument) noexcept : callback (function), context (argument)
    {}

    bool postDataSendProgress (WebInputStream&, int bytesSent, int totalBytes) override
    {
        return callback == nullptr || callback (context, bytesSent, totalBytes);
    }

    URL::ProgressCallback callback;
    void* context;
};
} // namespace

URL::URL (const String& text) : address (text.upToFirstOccurrenceOf ("?", false, false))
{
    for (const auto& segment : StringArray (text.fromFirstOccurrenceOf ("?", false, false), "&", {}))
    {
        if (segment.isEmpty())
            continue;
        parameterNames.add (removeEscapeChars (segment.upToFirstOccurrenceOf ("=", false, false)));
        parameterValues.add (removeEscapeChars (segment.fromFirstOccurrenceOf ("=", false, false)));
    }
}

URL URL::withParameter (const String& name, const String& value) const
{
    auto copy = *this;
    copy.parameterNames.add (name);
    copy.parameterValues.add (value);
    return copy;
}

URL URL::withPOSTData (const String& text) const
{
    auto copy = *this;
    copy.postData = MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
    return copy;
}

URL URL::withNewSubPath (const String& path) const
{
    const auto text = address.view();
    const auto hostStart = text.find_first_not_of ('/', static_cast<std::size_t> (findEndOfScheme (address)));
    const auto root = String::fromUTF8 (text.substr (0, text.find ('/', hostStart)));

    auto copy = *this;
    copy.address = root + (root.endsWithChar ('/') ? "" : "/") + path.substring (path.startsWithChar ('/') ? 1 : 0);
    return copy;
}

String URL::toString (bool includeParameters) const
{
    if (!includeParameters || parameterNames.isEmpty())
        return address;
    return address + (address.containsChar ('?') ? "&" : "?") + getQueryString();
}

String URL::getQueryString() const
{
    StringArray pairs;
    for (int i = 0; i < parameterNames.size(); ++i)
    {
        const auto& value = parameterValues[i];
        pairs.add (addEscapeChars (parameterNames[i]) + (value.isEmpty() ? "" : "=") + addEscapeChars (value));
    }
    return pairs.joinIntoString ("&");
}

String URL::getLocalFile() const
{
    for (const std::string_view thisMachine : { "file://", "file://localhost" })
        if (address.view().starts_with (thisMachine) && address[static_cast<int> (thisMachine.size())] == '/')
            return percentDecode (address.view().substr (thisMachine.size()));
    return {};
}

bool URL::launchInDefaultBrowser() const
{
    const auto text = toString (true);
    return Process::openDocument (text.containsChar ('@') && !text.containsChar (':') ? "mailto:" + text : text);
}

std::unique_ptr<InputStream> URL::createInputStream (bool usePost, ProgressCallback progressCallback,
                                                     void* progressContext, const String& extraHeaders, int timeoutMs,
                                                     StringPairArray* responseHeaders, int* statusCode,
                                                     int numRedirectsToFollow, const String& verb) const
{
    if (isFileAddress())
        return File (getLocalFile()).createInputStream();

    auto stream = std::make_unique<WebInputStream> (*this, usePost);
    stream->withExtraHeaders (extraHeaders)
        .withConnectionTimeout (timeoutMs)
        .withNumRedirectsToFollow (numRedirectsToFollow);
    if (verb.isNotEmpty())
        stream->withCustomRequestCommand (verb);

    CallbackListener listener (progressCallback, progressContext);
    const bool connected = stream->connect (&listener);

    if (statusCode != nullptr)
        *statusCode = stream->getStatusCode();
    if (responseHeaders != nullptr)
        *responseHeaders = stream->getResponseHeaders();
    return connected ? std::move (stream) : nullptr;
}

String URL::addEscapeChars (const String& text)
{
    return String::fromUTF8 (platform::percentEncode (text.view(), "()"));
}

String URL::removeEscapeChars (const String& text)
{
    return percentDecode (text.replaceCharacter ('+', ' ').view());
}

int URL::findEndOfScheme (const String& text) noexcept
{
    constexpr std::string_view schemeCharacters = "+-.0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const auto end = text.view().find_first_not_of (schemeCharacters);
    return end != npos && text.view().substr (end).starts_with ("://") ? static_cast<int> (end) + 1 : 0;
}
} // namespace basekit
