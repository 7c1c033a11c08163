/*
 * Moves the matcher's spectra to and from disk, and puts each spectrum it reads through the same
 * checks before a caller sees it. A reference file is a WAV whose one channel holds decibels per
 * bin, while a matched state is a keyed dump of two spectra, one shared sample rate, the parameter
 * values and a preset list's state. Errors leave as exceptions, so a half-read state is never
 * returned.
 */
#include "eqmodel/match/MatchFiles.h"

#include "core/files/SafeReplace.h"
#include "framework/wav/WavFile.h"

#include <algorithm>
#include <cmath>

namespace eqmatchui
{
using namespace dsp1d;

namespace
{
constexpr auto targetKey = "Target_Spectrum", sourceKey = "Source_Spectrum", paramsKey = "Params", rateKey = "Fs",
               targetPresetKey = "Target_Preset";

constexpr int numBins = er3::EQMatcher::numBins;

/** An empty bin reads -300 dB. */
constexpr float emptyBelowDb = -299.0f;

/** Where the matcher's conversion to gain is defined: outside it, 2 to the power of the exponent is no normal float. */
constexpr float lowestDb = -758.0f, highestDb = 764.0f;

// The comparisons are phrased so that NaN fails them, as a rate and as a level. The rate has to
// fit a float because PresetFolders::install() narrows it to one. Rows after the first are
// dropped.
StoredSpectrum checkedSpectrum (const ABuffer<float>& rows, double sampleRate)
{
    miniwl::requireWellFormed (rows.rows() > 0 && rows.length() == numBins);
    miniwl::requireWellFormed (sampleRate > 0.0 && sampleRate <= std::numeric_limits<float>::max());
    miniwl::requireWellFormed (
        std::ranges::all_of (rows.view().rowSpan (0), [] (float db) { return db >= lowestDb && db <= highestDb; }));

    return { ABuffer<float> (rows.rowView (0)), sampleRate };
}
} // namespace

bool StoredSpectrum::isEmpty() const noexcept
{
    // A single bin at -299 dB or above makes the spectrum count as data.
    return std::ranges::all_of (db.view().rowSpan (0), [] (float level) { return level < emptyBelowDb; });
}

StoredSpectrum readReferenceFile (const juce::File& file)
{
    // One value too many is enough to refuse a long recording.
    float sampleRate = 0.0f;
    const auto rows = readWavFile (file, &sampleRate, { .maxChannels = 1, .maxLength = numBins + 1 });
    return checkedSpectrum (rows, sampleRate);
}

MatchedState MatchedState::readFrom (const juce::File& file)
{
    const DumpObj image (file);
    const auto sampleRate = image.get<double> (rateKey);

    MatchedState state { .target = checkedSpectrum (image.get<ABuffer<float>> (targetKey), sampleRate),
                         .source = checkedSpectrum (image.get<ABuffer<float>> (sourceKey), sampleRate),
                         .targetPreset = APropertySet::fromString (image.get<juce::String> (targetPresetKey)) };

    image.readDoubleArray (paramsKey, state.values.data(), int (state.values.size()));
    miniwl::requireWellFormed (std::ranges::all_of (state.values, [] (double value) { return std::isfinite (value); }));
    return state;
}

void MatchedState::writeTo (const juce::File& file) const
{
    DumpObj image;
    image.setFloatBuffer (targetKey, target.db);
    image.setFloatBuffer (sourceKey, source.db);
    // The doubles go out as raw bytes in the order of `params`, so reordering that array would
    // hand the values in existing files to the wrong parameters.
    image.setByteArray (paramsKey, { values.data(), int (sizeof values) });
    // Only the target's rate is written, so the source has to be at the same one.
    image.setDouble (rateKey, target.sampleRate);
    image.setString (targetPresetKey, targetPreset.toString());

    miniwl::requireWellFormed (miniwl::createFolder (file.getParentDirectory()));
    image.saveToFile (file);
}
} // namespace eqmatchui
