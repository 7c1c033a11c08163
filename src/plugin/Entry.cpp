#include "editor/MvlUI.h"
#include "processor/MvlProcessor.h"

// The one link from JUCE's format wrappers to the product. The wrapper owns the result.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    const auto createEditor = [] (MvlProcessor& processor) { return std::make_unique<MvlUI> (processor); };
    return std::make_unique<MvlProcessor> (createEditor).release();
}
