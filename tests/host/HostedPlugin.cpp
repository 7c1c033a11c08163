/*
 * Loads the built VST2 or VST3 plug-in through JUCE's hosting classes and drives it as a host
 * would. Audio goes through the instance in blocks, so prepare() has to come before process().
 * State is peeled in layers: saveState() gives the host's form, formatState() what the format
 * itself wrote, and stateImage() the bare image, which loadStateImage() wraps again.
 */
#include "host/HostedPlugin.h"

#include "support/Folders.h"

namespace test
{
namespace
{
constexpr size_t bankHeaderSize = 160, vst3HeaderSize = 16;
// As a string_view its size is 15, without a terminating zero, and stateImage() counts on that.
constexpr std::string_view wrapperTrailerTag = "JUCEPrivateData";

std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormat&& loader, const std::string& path)
{
    juce::OwnedArray<juce::PluginDescription> found;
    loader.findAllTypesForFile (found, path);
    // A file that offers several types is refused too, so found[0] is never a choice among them.
    if (found.size() != 1)
        throw std::runtime_error ("no plug-in in " + path);

    juce::String error;
    auto instance = loader.createInstanceFromDescription (*found[0], 48000.0, 512, error);
    if (instance == nullptr)
        throw std::runtime_error (error.toStdString());
    return instance;
}

void putBigEndian (juce::MemoryBlock& block, size_t offset, size_t value)
{
    // The swap is unconditional, so it gives big-endian bytes on a little-endian machine: 1000 is
    // stored as 00 00 03 E8.
    const auto bytes = juce::ByteOrder::swap ((juce::uint32) value);
    block.copyFrom (&bytes, (int) offset, sizeof (bytes));
}
} // namespace

// The tests' name generator prints formats with this, so the text must stay valid within a test
// name.
std::ostream& operator<< (std::ostream& stream, Format format)
{
    return stream << (format == Format::vst2 ? "VST2" : "VST3");
}

std::string modulePath (Format format)
{
    return buildPath (format == Format::vst2 ? "dist/Marnivault.so"
                                             : "dist/Marnivault.vst3/Contents/x86_64-linux/Marnivault.so");
}

// The initialiser of instance reads format, which therefore has to stay declared before it.
HostedPlugin::HostedPlugin (Format formatToLoad)
    : format (formatToLoad),
      instance (format == Format::vst2 ? load (juce::VSTPluginFormat(), modulePath (format))
                                       : load (juce::VST3PluginFormat(), buildPath ("dist/Marnivault.vst3")))
{}

void HostedPlugin::prepare (double sampleRate, int maxBlockSize, bool doublePrecision)
{
    instance->setProcessingPrecision (doublePrecision ? juce::AudioProcessor::doublePrecision
                                                      : juce::AudioProcessor::singlePrecision);
    instance->prepareToPlay (sampleRate, maxBlockSize);
}

juce::AudioProcessorParameter& HostedPlugin::parameter (const juce::String& name) const
{
    for (auto* candidate : instance->getParameters())
        if (candidate->getName (100) == name)
            return *candidate;
    throw std::runtime_error ("no parameter " + name.toStdString());
}

template <typename Sample>
HostedPlugin::Stereo HostedPlugin::processAs (const Stereo& input)
{
    auto output = input;
    const auto length = (int) input[0].size();
    juce::MidiBuffer midi;

    // The step is the prepared block size, and a step of zero would never end. With 512, an input
    // of 9600 runs as 18 full blocks and one of 384.
    for (int start = 0; start < length; start += instance->getBlockSize())
    {
        const auto count = std::min (instance->getBlockSize(), length - start);
        // The buffer covers the inputs of every bus, and those past the first two channels stay
        // silent.
        juce::AudioBuffer<Sample> block (instance->getTotalNumInputChannels(), count);
        block.clear();

        for (int channel = 0; channel < 2; ++channel)
            std::copy_n (input[(size_t) channel].begin() + start, count, block.getWritePointer (channel));
        instance->processBlock (block, midi);
        for (int channel = 0; channel < 2; ++channel)
            std::copy_n (block.getReadPointer (channel), count, output[(size_t) channel].begin() + start);
    }
    return output;
}

HostedPlugin::Stereo HostedPlugin::process (const Stereo& input)
{
    // JUCE expects the sample type of processBlock to match the precision that was set.
    return instance->isUsingDoublePrecision() ? processAs<double> (input) : processAs<float> (input);
}

juce::MemoryBlock HostedPlugin::saveState() const
{
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    return state;
}

void HostedPlugin::loadState (const juce::MemoryBlock& state)
{
    instance->setStateInformation (state.getData(), (int) state.getSize());
}

juce::MemoryBlock HostedPlugin::formatState() const
{
    auto state = saveState();
    if (format == Format::vst3)
    {
        // JUCE's VST3 host keeps the component's stream as Base64 text within binary-wrapped XML.
        const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        state.fromBase64Encoding (xml->getChildElementAllSubText ("IComponent", {}));
    }
    return state;
}

juce::MemoryBlock HostedPlugin::stateImage() const
{
    auto state = formatState();
    if (format == Format::vst2)
    {
        state.removeSection (0, bankHeaderSize);
        return state;
    }

    // The VST3 wrapper appends eight zeros, its own data, their size and a tag.
    const auto sizeOffset = state.getSize() - wrapperTrailerTag.size() - 8;
    const auto privateSize = juce::ByteOrder::littleEndianInt64 (state.begin() + sizeOffset);
    // The tail goes first, since sizeOffset counts from the untouched start. Of 1000 bytes with 50
    // private ones, sizeOffset is 977, 919 remain here and 743 after the headers.
    state.setSize (sizeOffset - privateSize - 8);
    state.removeSection (0, vst3HeaderSize + bankHeaderSize);
    return state;
}

void HostedPlugin::loadStateImage (const juce::MemoryBlock& image)
{
    if (format == Format::vst2)
    {
        juce::VSTPluginFormat::setChunkData (instance.get(), image.getData(), (int) image.getSize(), false);
        return;
    }

    // The current state lends its headers; only their two size fields depend on the image. For
    // 1000 bytes they become 1152 and 1000.
    auto stream = formatState();
    stream.setSize (vst3HeaderSize + bankHeaderSize);
    putBigEndian (stream, vst3HeaderSize + 4, image.getSize() + bankHeaderSize - 8);
    putBigEndian (stream, vst3HeaderSize + bankHeaderSize - 4, image.getSize());
    stream.append (image.getData(), image.getSize());

    juce::XmlElement xml ("VST3PluginState");
    xml.createNewChildElement ("IComponent")->addTextElement (stream.toBase64Encoding());
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (xml, state);
    loadState (state);
}
} // namespace test
