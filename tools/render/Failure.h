#pragma once

#include <juce_core/juce_core.h>

namespace render
{
/** Ends the run. The message is the one line that the user sees. */
struct Failure
{
    juce::String message;
};
} // namespace render
