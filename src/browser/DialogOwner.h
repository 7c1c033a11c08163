#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** What a panel's dialogs are centred over and closed with: the editor that it is in, or null. */
inline juce::Component* dialogOwnerFor (const juce::Component& panel)
{
    return panel.findParentComponentOfClass<juce::AudioProcessorEditor>();
}
