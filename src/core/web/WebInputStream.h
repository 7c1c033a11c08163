#pragma once

#include "core/streams/InputStream.h"
#include "core/text/StringArray.h"
#include "core/web/URL.h"
#include "platform/Http.h"

#include <functional>
#include <memory>

namespace basekit
{
/** The response to one HTTP or HTTPS request. Certificates are always verified, and any other kind of address fails.

    Set it up with the `with...` calls; the request is then made once, by connect() or by the first call that needs
    the response. It blocks the calling thread, so it belongs on a background thread.
*/
class WebInputStream : public InputStream
{
public:
    struct Listener
    {
        virtual ~Listener() = default;

        /** Called after each chunk of at most 1024 bytes. Returning false abandons the request. */
        virtual bool postDataSendProgress (WebInputStream& stream, int bytesSent, int totalBytes) = 0;
    };

    /** A POST without a body of its own sends the parameters as a form, unless a Content-Type header says otherwise. */
    WebInputStream (const URL& urlToOpen, bool usePost);

    /** Adds header lines, separated by any kind of line end. */
    WebInputStream& withExtraHeaders (const String& lines);

    /** The longest wait for the connection or for more data. 0 means 30 s, a negative value no limit. */
    WebInputStream& withConnectionTimeout (int milliseconds);
    WebInputStream& withCustomRequestCommand (const String& newVerb);

    /** A redirect beyond that number is itself the response. */
    WebInputStream& withNumRedirectsToFollow (int count);

    /** Polled every 50 ms while the stream waits. Returning true gives up, so that a silent server cannot hold up
        the plug-in's unloading. */
    WebInputStream& withAbortCheck (std::function<bool()> check);

    /** Whether there is a response, whatever its status. */
    bool connect (Listener* listener = nullptr);
    bool isError() const noexcept { return transfer == nullptr; }

    /** Whether the body ended because the connection broke, timed out or was given up. */
    bool wasCutShort() const noexcept { return transfer != nullptr && transfer->hasFailed(); }

    /** 0 if no status was received. */
    int getStatusCode();

    /** Keys ignore case. The values of a repeated header are joined by ",". */
    StringPairArray getResponseHeaders();

    std::int64_t getTotalLength() override;
    bool isExhausted() override { return finished; }

    /** Delivers what has arrived, and waits only while that is nothing. */
    int read (void* destination, int maxBytes) override;
    std::int64_t getPosition() override { return position; }

    /** Goes forward by skipping. It can go back by only one byte, which is what reading lines needs. */
    bool setPosition (std::int64_t newPosition) override;

private:
    platform::HttpRequest buildRequest();
    void addBody (platform::HttpRequest& request);
    void sendFollowingRedirects (platform::HttpRequest request);

    URL url;
    bool isPost;
    String verb;
    StringArray headerLines;
    int timeoutMs = 0;
    int numRedirects = URL::defaultRedirects;
    std::function<bool()> shouldAbort;

    bool hasConnected = false;
    Listener* bodyListener = nullptr;
    std::unique_ptr<platform::HttpTransfer> transfer;
    int statusCode = 0;
    StringPairArray responseHeaders;

    std::int64_t position = 0;
    bool finished = false;
    char lastByte = 0;
    bool lastByteIsUnread = false;
};
} // namespace basekit
