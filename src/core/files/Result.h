#pragma once

#include "core/text/String.h"

#include <system_error>

namespace basekit
{
/** The outcome of an operation: success, or a message that says what went wrong. */
class Result
{
public:
    static Result ok() noexcept { return {}; }

    static Result fail (const String& message)
    {
        Result result;
        result.errorMessage = message.isEmpty() ? "Unknown Error" : message;
        return result;
    }

    /** Success for no error, otherwise the system's message. */
    static Result fromError (std::error_code error) { return error ? fail (String::fromUTF8 (error.message())) : ok(); }

    bool wasOk() const noexcept { return errorMessage.isEmpty(); }
    bool failed() const noexcept { return !wasOk(); }
    const String& getErrorMessage() const noexcept { return errorMessage; }

private:
    String errorMessage;
};

/** The failure of the system call that has just failed on this thread. */
Result getResultForLastError();
} // namespace basekit
