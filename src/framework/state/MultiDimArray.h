#pragma once

#include "core/memory/MArray.h"

namespace miniwl
{
/** An array of any number of dimensions, held flat. */
template <typename T>
struct MultiDimArray
{
    /** As many as the product of the dimensions, which is 1 when there are none. */
    MArray<T> elements { T {} };
    MArray<int> dimensions;
};
} // namespace miniwl
