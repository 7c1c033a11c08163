#pragma once

#include <juce_core/juce_core.h>

#include <exception>
#include <utility>

namespace miniwl
{
/** An exception that carries a message. */
class Exception : public std::exception
{
public:
    explicit Exception (juce::String text) noexcept : message (std::move (text)) {}

    /** The message as UTF-8. */
    const char* what() const noexcept override { return message.toRawUTF8(); }

    juce::String message;
};

/** Thrown by value when a lookup fails. */
enum class MErrorCode : int
{
    notFound = 2 ///< A missing key or an unregistered type.
};

/** Thrown as a plain `int` for a malformed value or stream, and for a file that cannot be read or written. */
inline constexpr int malformedData = 3;

/** Throws `malformedData` unless the condition holds. */
inline void requireWellFormed (bool condition)
{
    if (!condition)
        throw malformedData;
}
} // namespace miniwl
