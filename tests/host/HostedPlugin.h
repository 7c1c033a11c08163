#pragma once

#include "support/Signals.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

namespace test
{
enum class Format
{
    vst2,
    vst3
};

std::ostream& operator<< (std::ostream&, Format);

/** The shared object that a host loads for this format. */
std::string modulePath (Format);

/** One of the built plug-in files, loaded as a host loads it. The module is unloaded with its last instance. */
class HostedPlugin
{
public:
    using Stereo = std::array<Signal, 2>;

    /** Throws if the plug-in doesn't load. */
    explicit HostedPlugin (Format);

    juce::AudioPluginInstance* operator->() const { return instance.get(); }

    void prepare (double sampleRate, int maxBlockSize, bool doublePrecision = true);

    /** Throws if there is none of that name. */
    juce::AudioProcessorParameter& parameter (const juce::String& name) const;

    /** Plays the input through the main bus in blocks of the prepared size. */
    Stereo process (const Stereo& input);

    juce::MemoryBlock saveState() const;
    void loadState (const juce::MemoryBlock&);

    /** The plug-in's own state image, without the headers and trailers of the wrapper and the host. */
    juce::MemoryBlock stateImage() const;

    /** What the format's own state call writes: the VST2 bank, or the VST3 component's stream. */
    juce::MemoryBlock formatState() const;

    /** Loads a state image inside the headers that the format expects. */
    void loadStateImage (const juce::MemoryBlock&);

private:
    template <typename Sample>
    Stereo processAs (const Stereo& input);

    Format format;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};
} // namespace test
