#pragma once

#include "eqmodel/match/Side.h"
#include "framework/state/APropertySet.h"

/* The two kinds of tone-matching file; docs/state-format.md describes them. Reading checks everything, and throws
   whatever the WAV, state and JSON readers throw. Any thread but the audio thread. */
namespace eqmatchui
{
inline constexpr auto referenceExtension = ".ref_preset";

/** Users' files are spelt this way. */
inline constexpr auto matchedStateExtension = ".tone_maching_preset";

/** One row of the matcher's bins in dB, and the sample rate that they belong to. */
struct StoredSpectrum
{
    /** Whether this is what a side without data holds. */
    bool isEmpty() const noexcept;

    dsp1d::ABuffer<float> db;
    double sampleRate = 0.0;
};

StoredSpectrum readReferenceFile (const juce::File&);

/** Both spectra, at one sample rate, and the settings that make a filter of them. */
struct MatchedState
{
    /** In the order of the file. */
    static constexpr std::array params { MatcherParam::lowThreshold, MatcherParam::highThreshold, MatcherParam::smooth,
                                         MatcherParam::depth, MatcherParam::range };

    static MatchedState readFrom (const juce::File&);

    /** After a failure, which throws, the old file is still there. */
    void writeTo (const juce::File&) const;

    const StoredSpectrum& spectrumOf (Side side) const noexcept { return side == Side::target ? target : source; }

    StoredSpectrum target, source;
    std::array<double, params.size()> values {};

    /** The state of the list that names the target. */
    dsp1d::APropertySet targetPreset;
};
} // namespace eqmatchui
