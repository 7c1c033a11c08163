#pragma once

#include "core/memory/MemoryBlock.h"
#include "core/streams/InputStream.h"
#include "core/text/StringArray.h"

#include <memory>

namespace basekit
{
/** An address with its query parameters and, for a POST, a body. */
class URL
{
public:
    /** Told how much of the body has been sent. Returning false abandons the request. */
    using ProgressCallback = bool (*) (void* context, int bytesSent, int totalBytes);

    static constexpr int defaultRedirects = 5;

    URL() = default;

    /** Splits off the query and decodes it into parameters. */
    explicit URL (const String& text);

    URL withParameter (const String& name, const String& value) const;
    URL withPOSTData (const String& text) const;

    /** Keeps scheme, host and parameters, and replaces the path. */
    URL withNewSubPath (const String& path) const;

    String toString (bool includeParameters) const;

    /** "a=1&b=2". A parameter with an empty value has no "=". */
    String getQueryString() const;

    const StringArray& getParameterNames() const noexcept { return parameterNames; }
    const StringArray& getParameterValues() const noexcept { return parameterValues; }
    const MemoryBlock& getPostData() const noexcept { return postData; }

    /** The path of a "file" address on this machine. Empty for every other address. */
    String getLocalFile() const;

    /** Hands the address to the desktop, which opens whatever it names: check one that came from outside first. */
    bool launchInDefaultBrowser() const;

    /** Opens a "file" address, or makes the request and waits for the response's headers; see WebInputStream.

        Null on failure. An HTTP error status is no failure. The status code, 0 if none was received, and the response
        headers are stored where asked for in either case. A time-out of 0 means 30 s, a negative one no limit. An
        empty verb means "POST" or "GET".
    */
    std::unique_ptr<InputStream> createInputStream (bool usePost, ProgressCallback progressCallback = nullptr,
                                                    void* progressContext = nullptr, const String& extraHeaders = {},
                                                    int timeoutMs = 0, StringPairArray* responseHeaders = nullptr,
                                                    int* statusCode = nullptr,
                                                    int numRedirectsToFollow = defaultRedirects,
                                                    const String& verb = {}) const;

    /** Percent-encodes all but ASCII letters, digits and "_-.~()". */
    static String addEscapeChars (const String& text);

    /** Decodes "%XX", and "+" as a space. */
    static String removeEscapeChars (const String& text);

    /** The index just after the ":" of a leading "scheme://", or 0. */
    static int findEndOfScheme (const String& text) noexcept;

private:
    bool isFileAddress() const noexcept { return address.startsWith ("file://"); }

    String address;
    MemoryBlock postData;
    StringArray parameterNames, parameterValues;
};
} // namespace basekit
