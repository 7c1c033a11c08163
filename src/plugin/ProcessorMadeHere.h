#pragma once

class MvlProcessor;

/** How a format's entry finds the processor that JUCE's wrapper made for it: the one link from the wrappers to the
    product records it, on the thread that makes it, and the entry takes it on that same thread. Every format links
    this, so it knows nothing of any format. */
namespace processorMadeHere
{
/** For the one link from the wrappers to the product, on the thread that makes the processor. */
void record (MvlProcessor*) noexcept;

/** The processor that the format wrapper made last on this thread; then forgets it. Null if none was made. */
MvlProcessor* take() noexcept;
} // namespace processorMadeHere
