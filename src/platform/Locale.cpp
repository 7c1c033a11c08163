/*
 * Maps case and parses numbers through one fixed locale, made at first use, and reads the user's
 * language from the environment without calling setlocale.
 */
#include "platform/Locale.h"

#include "platform/System.h"

#include <clocale>
#include <cstdlib>
#include <cwctype>

namespace platform
{
namespace
{
/** The C locale with Unicode's character classes. Never freed, as static destructors may still need it. */
locale_t neutralLocale() noexcept
{
    static const locale_t locale = []
    {
        // Only the character classes come from C.UTF-8; the other categories, the decimal mark
        // among them, are those of the C locale.
        auto* unicode = ::newlocale (LC_CTYPE_MASK, "C.UTF-8", nullptr);
        return unicode != nullptr ? unicode : ::newlocale (LC_ALL_MASK, "C", nullptr);
    }();
    return locale;
}
} // namespace

char32_t toLowerCase (char32_t codePoint) noexcept
{
    return ::towlower_l (codePoint, neutralLocale());
}

char32_t toUpperCase (char32_t codePoint) noexcept
{
    return ::towupper_l (codePoint, neutralLocale());
}

double parseDouble (const char* text) noexcept
{
    return ::strtod_l (text, nullptr, neutralLocale());
}

UserLocale userLocale()
{
    // The form is language[_REGION][.encoding][@modifier].
    auto name = environmentVariable ("LC_ALL", environmentVariable ("LANG"));
    // "de_CH.UTF-8@euro" becomes "de_CH", then "de" and "CH"; "C.UTF-8" becomes "C" and so counts
    // as unknown.
    name = name.substr (0, name.find_first_of (".@"));
    if (name == "C" || name == "POSIX")
        return {};

    const auto separator = name.find ('_');
    return { name.substr (0, separator), separator != std::string::npos ? name.substr (separator + 1) : "" };
}
} // namespace platform
