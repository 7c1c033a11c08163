/*
 * Holds a raw response and runs it through a list of processors, each of which keeps its output as
 * the input of the next. Loads put samples in through replaceRaw() and then go to runUnlessHeld();
 * getProcessed() catches up on whatever was left. numFreshSteps ties these together: changed
 * samples or limits set it to zero, and runStaleSteps() lowers it to the first step with changed
 * parameters and runs from there to the end. A saved state covers the raw samples and the
 * parameters, not the processed result.
 */
#include "framework/ir/ImpulseResponse.h"

#include "core/Exception.h"
#include "framework/ir/IRResampling.h"
#include "framework/wav/WavFile.h"

#include <juce_cryptography/juce_cryptography.h>

#include <algorithm>
#include <cmath>

namespace dsp1d
{
namespace
{
namespace keys
{
// toDumpObj() writes under these names and readStored() and readStoredParams() look them up, so a
// renamed key no longer finds its entry in states saved before.
constexpr const char* file = "mFile";
constexpr const char* samples = "mRawData";
constexpr const char* rate = "mRawFs";
constexpr const char* md5 = "mFileMD5";
constexpr const char* size = "mFileSize";
constexpr const char* params = "mOfflineParams";
} // namespace keys

constexpr int md5Size = 16;

miniwl::ByteArray readContents (const juce::File& file)
{
    miniwl::ByteArray contents;
    contents.loadFromFile (file);
    return contents;
}

// Compares where the views point and their layout, not the samples: true means the very same
// memory, so a kept buffer can stand in for the input.
bool sameView (AudioBufferView<const float> a, AudioBufferView<const float> b)
{
    return a.data == b.data && a.stride == b.stride && a.rows == b.rows && a.length == b.length && a.offset == b.offset;
}
} // namespace

const ABuffer<float>& ImpulseResponse::OfflineProcessor::run (View input, float sampleRate, float rawSampleRate,
                                                              View source, Kept inputKept)
{
    if (!input.isEmpty())
    {
        // Read first, so that a value which the host moves meanwhile counts as changed.
        auto values = readParams();
        // Restored at the end of this block, even if process() throws, so that no view of the raw
        // samples outlives the run.
        const juce::ScopedValueSetter given (chainSource, source);
        passingOn = false;
        auto output = process (input, sampleRate, rawSampleRate);

        // Of a long response at a high rate, each copy would be megabytes.
        const bool shares = passingOn && inputKept != nullptr && sameView (inputKept->view(), input);
        // Reached only if process() returned. After an exception the previous output and its
        // parameter values both stay, and still belong together.
        keptOutput =
            shares ? std::move (inputKept)
                   : std::make_shared<const ABuffer<float>> (passingOn ? ABuffer<float> (input) : std::move (output));
        keptParams = std::move (values);
    }

    // Lets a step that has kept nothing return a reference that stays valid.
    static const ABuffer<float> nothing;
    return keptOutput != nullptr ? *keptOutput : nothing;
}

std::vector<double> ImpulseResponse::OfflineProcessor::readParams() const
{
    std::vector<double> values;

    for (const auto& param : params())
        values.push_back (param->getNormalised());

    return values;
}

void ImpulseResponse::OfflineProcessor::invalidate()
{
    keptOutput = nullptr;
    reset();
}

ImpulseResponse::ImpulseResponse()
{
    addOfflineProcessor (miniwl::makeRef<IRResampling>());
}

ImpulseResponse::~ImpulseResponse() = default;

// The new step lies beyond numFreshSteps, so the next run starts no later than there and keeps the
// results of earlier steps that are still fresh. Its parameters go to the end of offlineParams,
// and that order is also the order in a saved state.
void ImpulseResponse::addOfflineProcessor (OfflineProcessor::Ptr processor)
{
    const auto added = processor->params();
    offlineParams.insert (offlineParams.end(), added.begin(), added.end());
    processor->invalidate();
    processors.push_back (std::move (processor));
}

ImpulseResponse::OfflineProcessor* ImpulseResponse::getOfflineProcessor (int index) const noexcept
{
    // The index is not checked: it must be from 0 to getNumOfflineProcessors() - 1.
    return processors[static_cast<std::size_t> (index)].get();
}

void ImpulseResponse::invalidateProcessors()
{
    numFreshSteps = 0;

    for (const auto& processor : processors)
        processor->invalidate();
}

void ImpulseResponse::process()
{
    // With no step counted as fresh, the whole chain runs even if nothing has changed.
    numFreshSteps = 0;
    runStaleSteps();
}

void ImpulseResponse::runStaleSteps()
{
    // Given nothing, the processors would hand on what they kept of the previous response.
    if (isEmpty())
        return invalidateProcessors();

    // Lowering the bound also ends the loop, at the first changed step. With four fresh steps and
    // a change in step 2, counted from 0, the count becomes 2: steps 0 and 1 keep their results,
    // and 2 and 3 run again.
    for (std::size_t step = 0; step < numFreshSteps; ++step)
        if (processors[step]->paramsChangedSinceRun())
            numFreshSteps = step;

    auto source = raw.slice (0, getKeptRawLength());

    if (maxProcessedChannels > noLimit)
        source.rows = std::min (source.rows, maxProcessedChannels);

    // The count goes up only after a step has returned. If one throws, it and those after it stay
    // stale, and the next call tries again from there.
    for (; numFreshSteps < processors.size(); ++numFreshSteps)
    {
        // The first step reads a view of raw, which no shared pointer owns, so it has nothing to
        // share and copies what it passes on.
        const auto inputKept = numFreshSteps == 0 ? nullptr : processors[numFreshSteps - 1]->getKept();
        const auto input = numFreshSteps == 0 ? source : processors[numFreshSteps - 1]->getKeptOutput();
        processors[numFreshSteps]->run (input, static_cast<float> (getProcessingRate()), static_cast<float> (rawRate),
                                        source, inputKept);
    }
}

void ImpulseResponse::runUnlessHeld()
{
    if (!runsHeld)
        runStaleSteps();
}

bool ImpulseResponse::isStale (double sampleRate) const
{
    if (isEmpty())
        return false;

    // Has to agree with getProcessed(), which drops all results for a new rate. Unlike that, this
    // changes nothing, so it can be asked ahead of a run.
    if (sampleRate != currentRate && sampleRate != getProcessingRate())
        return true;

    return numFreshSteps < processors.size()
           || std::ranges::any_of (processors, [] (const auto& step) { return step->paramsChangedSinceRun(); });
}

ImpulseResponse::View ImpulseResponse::getProcessed (double sampleRate)
{
    if (sampleRate != currentRate && sampleRate != getProcessingRate())
    {
        // Set before the chain runs, since runStaleSteps() takes the rate from
        // getProcessingRate(). A first request for 44100 Hz doesn't come here, as that is the rate
        // in force already.
        processingRate = sampleRate;
        invalidateProcessors();
    }

    runStaleSteps();
    // There is always a last step, because the constructor adds the resampling. For an empty
    // response it has just been invalidated, and the view is empty.
    return processors.back()->getKeptOutput();
}

double ImpulseResponse::getProcessingRate() const noexcept
{
    return processingRate > 0.0 ? processingRate : defaultRate;
}

void ImpulseResponse::setMaxProcessedLength (int maxSamples, double maxSeconds) noexcept
{
    if (maxSamples != maxProcessedLength || maxSeconds != maxProcessedSeconds)
        numFreshSteps = 0;

    maxProcessedLength = maxSamples;
    maxProcessedSeconds = maxSeconds;
}

void ImpulseResponse::setMaxProcessedChannels (int maxChannels) noexcept
{
    if (maxChannels != maxProcessedChannels)
        numFreshSteps = 0;

    maxProcessedChannels = maxChannels;
}

// The smallest of the limits that are set. Of 96000 samples at 96 kHz, a limit of 48000 samples
// leaves 48000, and one of 0.25 s then leaves 24000. It is worked out in double, so that a huge
// product of seconds and rate is cut down before the cast to int.
int ImpulseResponse::getKeptRawLength() const noexcept
{
    double kept = raw.length();

    if (maxProcessedLength > noLimit)
        kept = std::min (kept, static_cast<double> (maxProcessedLength));

    if (maxProcessedSeconds > noLimit)
        kept = std::min (kept, std::floor (maxProcessedSeconds * rawRate));

    // A response that isn't empty keeps at least one sample: given an empty input, run() would
    // return the result of an earlier response.
    return raw.isEmpty() ? 0 : std::max (1, static_cast<int> (kept));
}

void ImpulseResponse::checkRawData (View samples, double sampleRate)
{
    // The range is tested in the positive and then negated, so that a rate that is not a number
    // fails too. Without samples the rate doesn't matter, which lets clear() pass noRate.
    if (!samples.isEmpty()
        && (!(sampleRate >= minRawRate && sampleRate <= maxRawRate) || !allFinite (samples)
            || samples.peak() > maxStoredPeak))
        throw miniwl::malformedData;
}

bool ImpulseResponse::allFinite (View samples) noexcept
{
    for (int row = 0; row < samples.rows; ++row)
        if (!std::all_of (samples[row], samples[row] + samples.length, [] (float x) { return std::isfinite (x); }))
            return false;

    return true;
}

void ImpulseResponse::replaceRaw (ABuffer<float> samples, double sampleRate)
{
    // Throws before any member changes, so a refused load leaves the old samples, rate and source.
    checkRawData (samples, sampleRate);

    if (samples.isEmpty())
        samples = {};

    // An undo step restores every slot, though it seldom changes any.
    if (sampleRate != rawRate || samples != raw)
        numFreshSteps = 0;

    raw = std::move (samples);
    rawRate = sampleRate;
}

void ImpulseResponse::setRawData (View samples, float sampleRate)
{
    replaceRaw (ABuffer<float> (samples), sampleRate);
    runUnlessHeld();
}

void ImpulseResponse::loadFromWavFile (const juce::File& file, int maxChannels, int maxLength)
{
    // One read serves the samples and the checksum, so they can't come from two versions of the file.
    loadFromWavContents (file, readContents (file), maxChannels, maxLength);
}

void ImpulseResponse::loadFromWavContents (const juce::File& file, const miniwl::ByteArray& contents, int maxChannels,
                                           int maxLength)
{
    float sampleRate = 0.0f;
    auto samples = readWavMemory (contents.data(), static_cast<std::size_t> (contents.size()), &sampleRate,
                                  { maxChannels, maxLength });

    // The source follows only once the samples are accepted, so the two always match. The chain
    // comes last: if it throws, the new samples and source are already in place.
    replaceRaw (std::move (samples), sampleRate);
    source = describeSource (file, contents);
    runUnlessHeld();
}

void ImpulseResponse::loadFromMemory (const void* data, std::size_t numBytes)
{
    float sampleRate = 0.0f;
    const auto samples = readWavMemory (data, numBytes, &sampleRate);
    setRawData (samples, sampleRate);
}

void ImpulseResponse::loadFromDumpFile (const juce::File& file)
{
    loadFromDumpContents (file, readContents (file));
}

void ImpulseResponse::loadFromDumpContents (const juce::File& file, const miniwl::ByteArray& contents)
{
    DumpObj container;
    container.loadFromBinary (contents);
    auto samples = container.get<ABuffer<float>> ("ir");

    // Both entries are read before replaceRaw() starts, so a damaged container changes nothing.
    replaceRaw (std::move (samples), static_cast<float> (container.get<double> ("fs")));
    source = describeSource (file, contents);
    runUnlessHeld();
}

void ImpulseResponse::setSourceFile (const juce::File& file)
{
    setSourceFile (file, readContents (file));
}

void ImpulseResponse::setSourceFile (const juce::File& file, const miniwl::ByteArray& contents)
{
    source = describeSource (file, contents);
}

ImpulseResponse::Source ImpulseResponse::describeSource (const juce::File& file, const miniwl::ByteArray& contents)
{
    const juce::MD5 md5 (contents.data(), static_cast<std::size_t> (contents.size()));
    return { file, { md5.getChecksumDataArray(), md5Size }, contents.size() };
}

void ImpulseResponse::putBack (Loaded loaded)
{
    replaceRaw (std::move (loaded.samples), loaded.sampleRate);
    source = std::move (loaded.source);
}

void ImpulseResponse::clear()
{
    source = {};
    replaceRaw ({}, noRate);
    // Drops the kept results at once, even while runs are held, so that nothing of the old
    // response can be read. Parameters, limits and processing rate stay.
    invalidateProcessors();
}

bool ImpulseResponse::differsFromSourceFile() const
{
    return differsFromFile (source, isEmpty());
}

bool ImpulseResponse::differsFromFile (const Source& loaded, bool responseIsEmpty)
{
    // A missing file counts as a difference only if there is a response that it should hold.
    if (!loaded.file.existsAsFile())
        return !responseIsEmpty;

    // The size is compared first, so a file of another length is neither read nor hashed.
    return loaded.file.getSize() != loaded.size
           || describeSource (loaded.file, readContents (loaded.file)).md5 != loaded.md5;
}

DumpObj ImpulseResponse::toDumpObj (bool withFile, bool withParams) const
{
    DumpObj state;

    if (withFile)
    {
        state.setString (keys::file, source.file.getFullPathName());
        state.setFloatBuffer (keys::samples, raw);
        state.setDouble (keys::rate, rawRate);
        state.setByteArray (keys::md5, source.md5);
        state.set (keys::size, source.size);
    }

    if (withParams)
    {
        miniwl::MArray<DumpObj> values;

        // Values are stored by position alone, in chain order.
        for (const auto& param : offlineParams)
            values.add (param->toDumpObj());

        state.set (keys::params, values);
    }

    return state;
}

void ImpulseResponse::fromDumpObj (const DumpObj& state, bool withFile, bool withParams)
{
    if (withFile)
    {
        auto stored = readStored (state);
        replaceRaw (std::move (stored.samples), stored.sampleRate);
        source = std::move (stored.source);
    }

    if (withParams)
    {
        const auto values = readStoredParams (state);

        for (std::size_t i = 0; i < values.size(); ++i)
            offlineParams[i]->loadFromDumpObj (values[i]);
    }

    // Runs once, after samples and parameters are both in, rather than once for each.
    runUnlessHeld();
}

void ImpulseResponse::checkDumpObj (const DumpObj& state, bool withFile, bool withParams) const
{
    if (withFile)
    {
        // Uses the same readers and the same check as fromDumpObj() and drops what they return.
        const auto stored = readStored (state);
        checkRawData (stored.samples, stored.sampleRate);
    }

    if (withParams)
        readStoredParams (state);
}

ImpulseResponse::Loaded ImpulseResponse::readStored (const DumpObj& state)
{
    // A path saved on another system is kept as it is, not taken as one below the working directory.
    Loaded stored;
    stored.source.file = juce::File::createFileWithoutCheckingPath (state.get<juce::String> (keys::file));
    stored.samples = state.get<ABuffer<float>> (keys::samples);
    stored.sampleRate = state.get<double> (keys::rate);
    state.get (keys::md5, stored.source.md5);
    state.get (keys::size, stored.source.size);

    // A digest is whole or absent, and a size is a size.
    miniwl::requireWellFormed ((stored.source.md5.size() == 0 || stored.source.md5.size() == md5Size)
                               && stored.source.size >= 0);
    return stored;
}

std::vector<DumpObj> ImpulseResponse::readStoredParams (const DumpObj& state) const
{
    const auto values = state.get<miniwl::MArray<DumpObj>> (keys::params);

    // As values are matched by position, the count has to fit exactly: a state with three values
    // is refused by a chain with four parameters.
    if (values.size() != std::ssize (offlineParams))
        throw miniwl::malformedData;

    // So that loading them cannot throw half way.
    for (int i = 0; i < values.size(); ++i)
        if (const auto& param = offlineParams[static_cast<std::size_t> (i)]; !param->isStateExcluded())
            miniwl::requireWellFormed (AParam::readStored (values[i], param->getName()).has_value());

    return { values.begin(), values.end() };
}
} // namespace dsp1d
