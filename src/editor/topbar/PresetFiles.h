#pragma once

#include "app/WarningBox.h"
#include "processor/MvlProcessor.h"

/** Saves the processor's settings as a preset, and tells the user if that failed. */
inline void savePresetOrWarn (MvlProcessor& processor, const juce::File& file)
{
    if (!processor.savePresetFile (file))
        unst::showWarningBox ("Save Error", "The preset could not be saved to " + file.getFullPathName() + ".");
}
