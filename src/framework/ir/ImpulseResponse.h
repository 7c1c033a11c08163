#pragma once

#include "core/memory/RefObj.h"
#include "dsp/buffers/ABuffer.h"
#include "framework/params/AParam.h"
#include "framework/state/DumpObj.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace dsp1d
{
/** An impulse response as it was loaded, where it came from, and the chain of offline processors that shapes it for
    convolution. The chain starts with resampling to the processing rate.

    Loading throws the integer `miniwl::malformedData` for a file that can't be read, an implausible rate or a sample
    that is not finite or beyond `maxStoredPeak`, and what `DumpObj` throws for damaged state. The response that was
    loaded then stays.

    Every load runs the chain, so this is not for the audio thread. Not thread-safe.
*/
class ImpulseResponse
{
public:
    class OfflineProcessor;

    using View = AudioBufferView<const float>;

    static constexpr double minRawRate = 1000.0, maxRawRate = 1000000.0;

    /** The largest sample that a response may hold: +80 dBFS, which no real response comes near. A state may hold
        no more, so that every response that was loaded is restored from its state; a load of any louder one throws. */
    static constexpr float maxStoredPeak = 1e4f;

    /** For `setMaxProcessedLength`. */
    static constexpr int noLimit = 0;

    /** For `getProcessed`: the rate that was asked for last, or 44100 Hz. */
    static constexpr double currentRate = -1.0;

    ImpulseResponse();
    ~ImpulseResponse();

    // The chain.

    /** Takes effect at the next run. */
    void addOfflineProcessor (miniwl::RefPtr<OfflineProcessor> processor);
    OfflineProcessor* getOfflineProcessor (int index) const noexcept;
    int getNumOfflineProcessors() const noexcept { return static_cast<int> (processors.size()); }

    /** The parameters of all processors, in chain order. */
    const ParamList& getOfflineParams() const noexcept { return offlineParams; }

    /** The first step gets no more than the first `maxSamples` of the raw samples, and none past `maxSeconds` of them,
        counted at their own rate: the same part of the response at every processing rate, cut before it is
        resampled. The raw samples themselves stay whole. Either maximum may be `noLimit`. Takes effect at the next run.
    */
    void setMaxProcessedLength (int maxSamples, double maxSeconds = noLimit) noexcept;

    /** The first step gets no more than this many of the raw channels. Takes effect at the next run. */
    void setMaxProcessedChannels (int maxChannels) noexcept;

    /** How many raw samples reach the chain. */
    int getKeptRawLength() const noexcept;

    /** Runs the whole chain at the current rate. */
    void process();

    /** Runs the chain from the first step whose input or parameters have changed, if there is one.
        The view is valid until the chain runs again.
    */
    View getProcessed (double sampleRate = currentRate);

    /** True if `getProcessed` at this rate would run a step of the chain. */
    bool isStale (double sampleRate = currentRate) const;

    /** The rate that `currentRate` stands for. */
    double getProcessingRate() const noexcept;

    /** While held, loads replace the samples but leave the chain to the next `getProcessed`: for an owner that loads
        several responses and shapes them afterwards, side by side. A load throws the same either way, but a failure
        of the chain itself then comes from that `getProcessed`.
    */
    void holdRuns (bool held) noexcept { runsHeld = held; }

    // Loading.

    void setRawData (View samples, float sampleRate);

    /** Keeps the first channels and samples. A maximum of 0 or less is none. */
    void loadFromWavFile (const juce::File& file, int maxChannels, int maxLength);

    /** The same from the file's bytes, read already: the file becomes the source, with their digest. */
    void loadFromWavContents (const juce::File& file, const miniwl::ByteArray& contents, int maxChannels,
                              int maxLength);

    /** From the bytes of a WAV file. The source file stays what it was. */
    void loadFromMemory (const void* data, std::size_t numBytes);

    /** From a `DumpObj` file with the samples under "ir" and their rate under "fs". */
    void loadFromDumpFile (const juce::File& file);
    void loadFromDumpContents (const juce::File& file, const miniwl::ByteArray& contents);

    /** Makes this file the source, after the samples were saved to it. */
    void setSourceFile (const juce::File& file);

    /** The same for a file that has just been written with these bytes, which is not read again. */
    void setSourceFile (const juce::File& file, const miniwl::ByteArray& contents);

    void clear();

    // The raw response and its source.

    View getRawView() const noexcept { return raw.view(); }
    double getRawSampleRate() const noexcept { return rawRate; }
    bool isEmpty() const noexcept { return raw.isEmpty(); }
    juce::File getFile() const { return source.file; }
    bool sourceFileExists() const { return source.file.existsAsFile(); }

    /** The MD5 digest of the source file as it was loaded or saved. */
    const miniwl::ByteArray& getSourceDigest() const noexcept { return source.md5; }

    /** True if the file was changed or is gone. Reads and hashes all of it, and throws if it can't. */
    bool differsFromSourceFile() const;

    /** The source file as it was loaded or saved. */
    struct Source
    {
        juce::File file;
        miniwl::ByteArray md5;
        juce::int64 size = 0;
    };

    const Source& getSource() const noexcept { return source; }

    /** What a load replaces: the raw samples, their rate and their source. */
    struct Loaded
    {
        Source source;
        ABuffer<float> samples;
        double sampleRate;
    };

    /** A copy of what a load would replace. */
    Loaded getLoaded() const { return { source, ABuffer<float> (raw), rawRate }; }

    /** Puts back what getLoaded() gave, for an owner whose chain could not shape what a load brought in its place. The
        chain runs at the next getProcessed(). */
    void putBack (Loaded loaded);

    /** differsFromSourceFile() for a copy of the source, which any thread may look at, of a response that is empty or
        not. */
    static bool differsFromFile (const Source& loaded, bool responseIsEmpty);

    // State. `withFile` covers the raw samples and their source, `withParams` the offline parameters.

    DumpObj toDumpObj (bool withFile, bool withParams) const;

    /** Throws as a load does. If the parameters fail to load, the samples have been replaced all the same. */
    void fromDumpObj (const DumpObj& state, bool withFile, bool withParams);

    /** Throws whatever `fromDumpObj` would throw for this state, and changes nothing. */
    void checkDumpObj (const DumpObj& state, bool withFile, bool withParams) const;

    /** Throws the integer `miniwl::malformedData` unless the samples may be loaded: at a rate from `minRawRate` to
        `maxRawRate`, every one finite and none beyond `maxStoredPeak`. No samples at all are always fine.
    */
    static void checkRawData (View samples, double sampleRate);

    /** Whether every sample is a finite number. */
    static bool allFinite (View samples) noexcept;

private:
    static Source describeSource (const juce::File& file, const miniwl::ByteArray& contents);

    /** The file part of a state, read and checked. */
    static Loaded readStored (const DumpObj& state);
    std::vector<DumpObj> readStoredParams (const DumpObj& state) const;

    void replaceRaw (ABuffer<float> samples, double sampleRate);
    void invalidateProcessors();
    void runStaleSteps();
    void runUnlessHeld();

    static constexpr double defaultRate = 44100.0, noRate = -1.0;

    Source source;
    ABuffer<float> raw;
    double rawRate = defaultRate, processingRate = noRate;
    std::vector<miniwl::RefPtr<OfflineProcessor>> processors;
    std::size_t numFreshSteps = 0; // The steps, from the first on, whose kept results come from the present input.
    int maxProcessedLength = noLimit, maxProcessedChannels = noLimit;
    double maxProcessedSeconds = noLimit;
    bool runsHeld = false;
    ParamList offlineParams;

    JUCE_DECLARE_NON_COPYABLE (ImpulseResponse)
};

/** One step of the chain. */
class ImpulseResponse::OfflineProcessor : public miniwl::RefObj
{
public:
    using Ptr = miniwl::RefPtr<OfflineProcessor>;
    using View = ImpulseResponse::View;

    virtual ParamList params() const { return {}; }

    /** The samples that a step keeps, which the steps after it that change nothing share. */
    using Kept = std::shared_ptr<const ABuffer<float>>;

    /** Processes the input and keeps the result. An empty input gives the result that was kept last. `source` is the
        response at its own rate that the chain started from, if there is one. If `inputKept` holds the input, as the
        kept output of the step before, a step that passes its input on keeps a share of it instead of a copy.
    */
    const ABuffer<float>& run (View input, float sampleRate, float rawRate, View source = {}, Kept inputKept = {});

    View getKeptOutput() const noexcept { return keptOutput != nullptr ? keptOutput->view() : View {}; }
    const Kept& getKept() const noexcept { return keptOutput; }
    bool paramsChangedSinceRun() const { return readParams() != keptParams; }

    /** Drops the kept result, and resets. */
    void invalidate();

protected:
    /** The input is not empty. After the first step it is at `sampleRate`, the processing rate. A step that leaves
        the input as it is returns passOn().
    */
    virtual ABuffer<float> process (View input, float sampleRate, float rawRate) = 0;

    /** For process(): the result is the input, unchanged. */
    ABuffer<float> passOn() noexcept
    {
        passingOn = true;
        return {};
    }

    /** Drops whatever was derived from earlier runs. */
    virtual void reset() {}

    /** During process(): what `run` was given as the source. */
    View getChainSource() const noexcept { return chainSource; }

private:
    std::vector<double> readParams() const;

    Kept keptOutput;
    std::vector<double> keptParams;
    View chainSource;
    bool passingOn = false;
};
} // namespace dsp1d
