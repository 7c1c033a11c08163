#pragma once

#include "core/files/AppData.h"

namespace unst
{
/** A file or folder in the plug-in's per-user data folder. Nothing is created. */
inline juce::File dataFile (const juce::String& name)
{
    return basekit::appDataFile (basekit::marnivaultProductNumber, name).toJuceFile();
}
} // namespace unst
