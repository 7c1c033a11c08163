#pragma once

#include <gmock/gmock.h>

namespace test
{
/** Matches a function that throws the integer 3, the error for damaged data and failed file operations. */
inline auto throwsMalformed()
{
    return testing::Throws<int> (3);
}
} // namespace test
