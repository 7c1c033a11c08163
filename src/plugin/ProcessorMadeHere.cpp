/*
 * Keeps one processor pointer for each thread, which record() overwrites and take() hands out
 * once, leaving null.
 */
#include "plugin/ProcessorMadeHere.h"

#include <utility>

namespace
{
thread_local MvlProcessor* madeHere = nullptr;
} // namespace

namespace processorMadeHere
{
void record (MvlProcessor* processor) noexcept
{
    madeHere = processor;
}

MvlProcessor* take() noexcept
{
    return std::exchange (madeHere, nullptr);
}
} // namespace processorMadeHere
