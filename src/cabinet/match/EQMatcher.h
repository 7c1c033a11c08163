#pragma once

#include "cabinet/match/EQMatchKernel.h"
#include "cabinet/match/IIRMeanSpectrum.h"
#include "dsp/convolution/CrossfadeIRConvolver.h"
#include "dsp/convolution/Ringing.h"
#include "framework/chain/SignalChainModule.h"
#include "framework/params/EditLock.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <memory>

namespace er3
{
/** Tone matching: captures the long-term spectra of a source (our own sound) and of a target (the reference), and
    filters its input so that the one takes the shape of the other. Until it has both, it changes nothing.

    Input port 0 is the main input and port 1 the side-chain. Edits are for any thread but the audio thread. They take
    the plug-in's edit lock, and the filter follows on the next tick of a timer. The queries that are `noexcept` are for
    any thread. Whoever prepares the module, or saves or loads its state, holds the edit lock already.
*/
class EQMatcher final : public dsp1d::SignalChainModule<double>, private dsp1d::AParam::Listener, private juce::Timer
{
public:
    enum class Param
    {
        linearPhase = 0,
        smooth = 1,
        depth = 2,
        range = 3,
        lowThreshold = 4,
        highThreshold = 5,
        enabled = 6,
        useSideChain = 7,
        dataFlag = 8 ///< Means nothing here. The editor changes it so that the host knows there is something to save.
    };

    enum class CaptureState
    {
        source = 0,
        target = 1,
        idle = 2
    };

    static constexpr int numParams = 9;
    static constexpr int firLength = 4096, numBins = firLength / 2 + 1;

    class Listener;

    explicit EQMatcher (dsp1d::EditLock = {});
    ~EQMatcher() override;

    const dsp1d::AParam::Ptr& getParam (Param param) const noexcept { return params[static_cast<std::size_t> (param)]; }

    CaptureState getCaptureState() const noexcept { return captureState; }
    bool isCapturingTarget() const noexcept { return captureState == CaptureState::target; }
    bool hasSource() const noexcept { return source.state == SideState::recorded; }
    bool hasTarget() const noexcept { return target.state == SideState::recorded; }

    /** Ends a running capture and keeps what it has gathered. A capture adds to what its side holds already.
        While "Enabled" is off, no capture starts.
    */
    void setCaptureState (CaptureState);

    /** Ends a running capture and goes back to the spectra from before it. */
    void stopCapture();

    void clearSource() { clear (source); }
    void clearTarget() { clear (target); }

    /** These four end a capture. They throw the integer 3, and change nothing, for an absurd rate or for a
        spectrum that doesn't have `numBins` values.
    */
    void setSourceFromAudio (dsp1d::AudioBufferView<const float> audio, float rate)
    {
        setFromAudio (source, audio, rate);
    }
    void setTargetFromAudio (dsp1d::AudioBufferView<const float> audio, float rate)
    {
        setFromAudio (target, audio, rate);
    }
    void setSourceSpectrum (dsp1d::AudioBufferView<const float> db, float rate) { setSpectrum (source, db, rate); }
    void setTargetSpectrum (dsp1d::AudioBufferView<const float> db, float rate) { setSpectrum (target, db, rate); }

    /** One row of `numBins` values in dB, from 0 Hz to half the sample rate. These two don't take the edit lock. */
    dsp1d::ABuffer<float> getSourceSpectrum() const { return source.analyser.getSpectrumDb(); }
    dsp1d::ABuffer<float> getTargetSpectrum() const { return target.analyser.getSpectrumDb(); }

    /** The same without allocating. */
    void copySourceSpectrum (dsp1d::AudioBufferView<float> db) const noexcept { source.analyser.copySpectrumDb (db); }
    void copyTargetSpectrum (dsp1d::AudioBufferView<float> db) const noexcept { target.analyser.copySpectrumDb (db); }

    /** The filter's gain in dB, on the same bins. */
    dsp1d::ABuffer<float> getMatchCurve() const;

    /** The spectrum as the samples of a float WAV file. Throws as `writeWavFile` does. */
    void writeSourceSpectrumWav (const juce::File& file) const { writeSpectrumWav (source, file); }
    void writeTargetSpectrumWav (const juce::File& file) const { writeSpectrumWav (target, file); }

    /** Any thread, without waiting: how many samples the filter rings for (see `dsp1d::ringingLength`), with its tail
        lifted by `liftDb` (see `dsp1d::RingingLadder`), while "Enabled" is on, or else 1, as it passes the input. It
        follows the filter designed last. */
    int ringingLength (double liftDb = 0.0) const noexcept;

    int getLatencySamples() override { return getParam (Param::linearPhase)->isOn() ? firLength / 2 : 0; }

    /** The two spectra, and whether each counts as recorded. Setting them takes effect at once, for both sides or,
        if the state fails to read, for neither. */
    dsp1d::DumpObj getAdditionalState() override;
    void setAdditionalState (const dsp1d::DumpObj&) override;
    void checkAdditionalState (const dsp1d::DumpObj& state) const override { readSides (state); }

    /** A new matcher's: both sides empty. */
    void resetAdditionalState() override;
    dsp1d::DumpObj defaultAdditionalState() const override;

private:
    enum class SideState
    {
        empty,
        capturing,
        recorded
    };

    struct Side
    {
        const char *analyserKey, *recordedKey;
        dsp1d::IIRMeanSpectrum<float> analyser {};
        std::atomic<SideState> state { SideState::empty };

        // What a cancelled capture goes back to.
        dsp1d::ABuffer<float> savedSpectrum {};
        float savedRate = 0.0f;
        SideState savedState = SideState::empty;
    };

    struct StoredSide
    {
        dsp1d::IIRMeanSpectrum<float>::Spectrum spectrum;
        bool recorded;
    };

    /** Source, then target. */
    std::array<StoredSide, 2> readSides (const dsp1d::DumpObj&) const;

    void onPrepare (const dsp1d::ProcessSpec&) override;
    void onReset (bool) override { convolver.reset(); }
    void snapSmoothing() override { convolver.skipCrossfade(); }
    void process (const dsp1d::SignalChainContext&) override;
    void parameterChanged (dsp1d::AParam*) override;
    void timerCallback() override;

    void createParams();
    void clear (Side&);
    void setFromAudio (Side&, dsp1d::AudioBufferView<const float>, float rate);
    void setSpectrum (Side&, dsp1d::AudioBufferView<const float>, float rate);
    void writeSpectrumWav (const Side&, const juce::File&) const;
    void sideChanged (Side&, SideState);

    void capture (const dsp1d::SignalChainContext&) noexcept;
    void takeOverNewFir() noexcept;

    void update();
    void goBackToRestorePoint();
    void redesign();
    void publishFir();

    const dsp1d::EditLock editLock;
    std::array<dsp1d::AParam::Ptr, numParams> params;
    std::atomic<double> sampleRate { dsp1d::defaultSampleRate };

    Side source { "mSrcAudioRecorder", "mSrcHasRecordedSomething" };
    Side target { "mTargetAudioRecorder", "mTargetHasRecordedSomething" };
    std::atomic<CaptureState> captureState { CaptureState::idle }, captureSeenByAudio { CaptureState::idle };

    // Guarded by the edit lock.
    EQMatchKernel design;
    bool restoreRequested = false;
    std::atomic<bool> updateDue { true };

    BackoffSpinLock firLock;
    dsp1d::ABuffer<double> fir { 1, firLength };
    std::atomic<bool> firIsNew { true };
    dsp1d::RingingLadder firRinging;
    dsp1d::CrossfadeIRConvolver convolver;

    BackoffSpinLock listenerLock;
    std::vector<Listener*> listeners;
};

/** Hears, on the message thread, that the spectra or the filter may have changed. The matcher must outlive it.

    A listener may end on any thread. Its end waits for a call that has begun on another thread, and no call begins
    after it; an end inside the listener's own call, on the message thread, waits for nothing. The call runs under the
    matcher's edit lock, taken before the call begins, so an end under that lock never waits for a call that needs it.
    The members of a derived listener go before this base does, so a listener whose call uses them calls `detach()`
    first in its destructor.
*/
class EQMatcher::Listener
{
public:
    explicit Listener (EQMatcher&);
    virtual ~Listener();
    Listener (const Listener&) = delete;
    Listener& operator= (const Listener&) = delete;

    /** One call may stand for several changes. Under the matcher's edit lock. */
    virtual void matcherChanged (EQMatcher&) = 0;

protected:
    /** Stops the calls, and waits for one that runs on another thread. Any thread; a second time does nothing. */
    void detach();

    /** Any thread, without waiting: whether the listener is ending. A call that would wait for a lock that the ending
        thread may hold tries it until this turns true, and then gives up. */
    bool isDetaching() const noexcept;

private:
    friend class EQMatcher;

    struct Notifier;

    /** Posts one call to the message thread unless one is pending. Any thread but the audio thread. */
    void notify();

    EQMatcher& observed;
    const std::shared_ptr<Notifier> notifier;
};
} // namespace er3
