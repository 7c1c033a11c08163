#include "processor/MvlProcessor.h"

// The one link from JUCE's format wrappers to the product. The wrapper owns the result.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return std::make_unique<MvlProcessor>().release();
}
