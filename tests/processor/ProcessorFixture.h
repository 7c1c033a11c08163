#pragma once

#include "cabinet/CabinetFixtures.h"
#include "processor/MvlProcessor.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>

#include <numbers>

namespace test
{
/** The side chain, if there is one, gets `sideChain`. */
inline Stereo play (MvlProcessor& processor, const Stereo& input, int blockSize = 128, const Stereo& sideChain = {})
{
    const int length = (int) input.left.size();
    const int numChannels = sideChain.left.empty() ? 2 : 4;
    Signal rows[] { input.left, input.right, sideChain.left, sideChain.right };
    double* const channels[] { rows[0].data(), rows[1].data(), rows[2].data(), rows[3].data() };
    juce::MidiBuffer noMidi;

    for (int start = 0; start < length; start += blockSize)
    {
        juce::AudioBuffer<double> block (channels, numChannels, start, std::min (blockSize, length - start));
        processor.processBlock (block, noMidi);
    }

    return { rows[0], rows[1] };
}

inline Stereo silence (int length)
{
    return { Signal ((std::size_t) length), Signal ((std::size_t) length) };
}

/** Plays silence until every fade and every tail of these tests is over. */
inline void settle (MvlProcessor& processor)
{
    play (processor, silence (24000));
}

inline juce::MemoryBlock stateOf (MvlProcessor& processor)
{
    juce::MemoryBlock image;
    processor.getStateInformation (image);
    return image;
}

inline void restore (MvlProcessor& processor, const juce::MemoryBlock& image)
{
    processor.setStateInformation (image.getData(), (int) image.getSize());
}

/** What "IR Normalize" makes of an IR. */
inline Signal normalised (const Signal& ir)
{
    return scaled (1.0 / (rms (ir) * std::sqrt (std::numbers::pi * (double) ir.size())), ir);
}

/** A new processor in an empty data folder, with its warnings collected. */
class ProcessorFixture : public testing::Test
{
protected:
    static constexpr double rate = 48000.0;

    ProcessorFixture()
    {
        controller.warn = [this] (const juce::String& title, const juce::String& text)
        {
            warningTitles.push_back (title.toStdString());
            warningTexts.push_back (text.toStdString());
        };
    }

    juce::File writeIR (const juce::String& name, std::initializer_list<Signal> rows, double sampleRate = rate) const
    {
        const auto file = data.file ("irs/" + name);
        dsp1d::writeWavFile (file, floatRows (rows), sampleRate, 32);
        return file;
    }

    /** Prepares, switches the nonlinear model off, and lets the fade-in pass. */
    void startLinear (int blockSize = 128)
    {
        processor.getParam (nonlinearEnableParamIndex)->setBool (false);
        processor.prepareToPlay (rate, blockSize);
        settle (processor);
    }

    /** Gives the matcher two different spectra with fine detail, and switches it on. */
    void matchNoises()
    {
        processor.getEqMatcher().setSourceFromAudio (floatRows ({ noise (16384, 5) }), (float) rate);
        processor.getEqMatcher().setTargetFromAudio (floatRows ({ convolve (noise (16384, 6), Signal { 0.5, 0.5 }) }),
                                                     (float) rate);
        processor.getEqMatchParam (er3::EQMatcher::Param::enabled)->setBool (true);
        processor.getEqMatchParam (er3::EQMatcher::Param::depth)->setNormalised (0.9);
    }

    void set (const juce::String& name, double realValue)
    {
        const auto& params = processor.getParams();
        const auto found = std::ranges::find (params, name, [] (const auto& param) { return param->getName(); });
        ASSERT_NE (found, params.end()) << name;
        (*found)->setValue (realValue);
    }

    dsp1d::ImpulseResponse& irIn (int slot) { return processor.getIrGroup().getLoader (slot)->irProcessorChain(); }
    bool isOn (int slot) const { return processor.getIrSlotParam (slot, er3::SlotParam::enabled)->isOn(); }

    /** Undoes everything, and says how many steps that took. */
    int countUndoSteps()
    {
        int steps = 0;

        while (processor.undo())
            ++steps;

        return steps;
    }

    TemporaryDataFolder data;
    MvlProcessor processor;
    MvlController& controller = processor.getController();
    std::vector<std::string> warningTitles, warningTexts;
};
} // namespace test
