#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

// Every "allocates nothing" test stands on this one.
TEST (AllocationGuard, SeesNewAndMalloc)
{
    const test::AllocationGuard guard;
    auto* volatile block = std::malloc (16);
    std::free (block);
    const auto afterMalloc = guard.count();

    std::vector<int> numbers (100);
    block = numbers.data();
    const auto afterNew = guard.count();

    EXPECT_EQ (afterMalloc, 2);
    EXPECT_EQ (afterNew, 3);
}
