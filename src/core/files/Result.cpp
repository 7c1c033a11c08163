#include "core/files/Result.h"

#include "platform/FileHandle.h"

namespace basekit
{
Result getResultForLastError()
{
    return Result::fail (Result::fromError (platform::lastError()).getErrorMessage());
}
} // namespace basekit
