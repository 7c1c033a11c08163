#pragma once

#include "core/files/AppData.h"
#include "core/web/URL.h"

#include <compare>

namespace ProductUtils
{
struct Version
{
    /** "2.0.1-beta" is 2.0.1. A part that is missing, or does not start with a number, is 0. */
    static Version fromString (const basekit::String& text);
    basekit::String toString() const;

    auto operator<=> (const Version&) const = default; // NOLINT(modernize-use-nullptr)

    int major = 0, minor = 0, patch = 0;
};

/** How the plug-in introduces itself to the web service. */
inline constexpr int productIndex = basekit::marnivaultProductNumber;
inline constexpr Version productVersion { 1, 0, 0 };
inline constexpr const char* serviceLocale = "en_US";
inline constexpr const char* userAgentHeader = "User-Agent: Marnivault";

/** Where the maker's web service is and what it calls things.

    These come from the environment and not from the settings file, which any theme can write to. There is no default
    address, so that a plug-in that was not set up for a service never touches the network.
*/
struct ServiceSettings
{
    /** Each member has a variable, such as MARNIVAULT_UPDATE_ADDRESS. An address that is not http:// or https:// with
        a host counts as none. */
    static ServiceSettings fromEnvironment();

    /** The process's settings, read at the first call. Another product has no addresses and no keys. Any thread. */
    static const ServiceSettings& forProduct (int product);

    /** The base address, the product's code and the path, with the locale and the platform as parameters. */
    basekit::URL makeUrl (const basekit::String& baseAddress, const basekit::String& path,
                          const basekit::String& locale) const;

    /** Each is empty or ends in "/". */
    basekit::String updateAddress, reportAddress;

    basekit::String queryPath = "/version/latest";
    basekit::String localeParameter = "locale", platformParameter = "platform";
    basekit::String payloadMember = "payload", runIdMember = "run", versionMember = "version";

    /** "exponent,modulus" in hexadecimal. */
    basekit::String encodingKey, decodingKey;
};
} // namespace ProductUtils
