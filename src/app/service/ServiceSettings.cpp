#include "app/service/ServiceSettings.h"

#include "platform/Http.h"
#include "platform/System.h"

namespace ProductUtils
{
namespace
{
using basekit::String;

constexpr const char* productCode = "mvl";

// The service knows no other platform by name.
constexpr const char* platformName = "win_x86";

constexpr std::pair<const char*, String ServiceSettings::*> variables[] {
    { "MARNIVAULT_UPDATE_ADDRESS", &ServiceSettings::updateAddress },
    { "MARNIVAULT_REPORT_ADDRESS", &ServiceSettings::reportAddress },
    { "MARNIVAULT_QUERY_PATH", &ServiceSettings::queryPath },
    { "MARNIVAULT_LOCALE_PARAMETER", &ServiceSettings::localeParameter },
    { "MARNIVAULT_PLATFORM_PARAMETER", &ServiceSettings::platformParameter },
    { "MARNIVAULT_PAYLOAD_MEMBER", &ServiceSettings::payloadMember },
    { "MARNIVAULT_RUN_ID_MEMBER", &ServiceSettings::runIdMember },
    { "MARNIVAULT_VERSION_MEMBER", &ServiceSettings::versionMember },
    { "MARNIVAULT_ENCODING_KEY", &ServiceSettings::encodingKey },
    { "MARNIVAULT_DECODING_KEY", &ServiceSettings::decodingKey },
};

/** Without a host and a closing "/", the product's code would become part of the host's name. */
String toBaseAddress (const String& address)
{
    const bool hasHost = !address.fromFirstOccurrenceOf ("://", false, false).containsOnly ("/");
    if (!platform::isWebAddress (address.toStdString()) || !hasHost)
        return {};

    return address.endsWithChar ('/') ? address : address + "/";
}
} // namespace

Version Version::fromString (const String& text)
{
    const basekit::StringArray parts (text, ".", {});
    const auto part = [&] (int index) { return index < parts.size() ? parts[index].getIntValue() : 0; };
    return { part (0), part (1), part (2) };
}

String Version::toString() const
{
    return String (major) + "." + String (minor) + "." + String (patch);
}

ServiceSettings ServiceSettings::fromEnvironment()
{
    ServiceSettings settings;
    for (const auto& [name, member] : variables)
        settings.*member = String::fromUTF8 (platform::environmentVariable (name, (settings.*member).toStdString()));

    settings.updateAddress = toBaseAddress (settings.updateAddress);
    settings.reportAddress = toBaseAddress (settings.reportAddress);
    return settings;
}

const ServiceSettings& ServiceSettings::forProduct (int product)
{
    static const ServiceSettings ours = fromEnvironment(), none;
    return product == productIndex ? ours : none;
}

basekit::URL ServiceSettings::makeUrl (const String& baseAddress, const String& path, const String& locale) const
{
    return basekit::URL (baseAddress + productCode + path)
        .withParameter (localeParameter, locale)
        .withParameter (platformParameter, platformName);
}
} // namespace ProductUtils
