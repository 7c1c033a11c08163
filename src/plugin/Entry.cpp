#include "editor/MvlUI.h"
#include "plugin/ProcessorMadeHere.h"
#include "processor/MvlProcessor.h"
#include "skin/AlertLook.h"

// The one link from JUCE's format wrappers to the product. The wrapper owns the result.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // Before the processor, whose settings may warn at once, and in an instance whose editor never opens.
    AlertLook::useForEveryAlert();
    const auto createEditor = [] (MvlProcessor& processor) { return std::make_unique<MvlUI> (processor); };
    auto processor = std::make_unique<MvlProcessor> (createEditor);
    processorMadeHere::record (processor.get());
    return processor.release();
}
