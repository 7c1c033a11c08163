#pragma once

#include <string>

/* Text services that ignore the process's locale, which belongs to the host. Any thread. */
namespace platform
{
/** Unicode's simple case mappings. */
char32_t toLowerCase (char32_t codePoint) noexcept;
char32_t toUpperCase (char32_t codePoint) noexcept;

/** `strtod` in the C locale: the decimal mark is always a point. */
double parseDouble (const char* text) noexcept;

/** ISO 639 and ISO 3166 codes; either is empty when unknown. */
struct UserLocale
{
    std::string language, region;
};

/** Read from `LC_ALL`, or else `LANG`. */
UserLocale userLocale();
} // namespace platform
