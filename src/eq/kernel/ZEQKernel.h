#pragma once

#include "eq/dynamics/Lookahead.h"
#include "eq/makeup/FIRMakeup.h"
#include "eq/metering/LevelMeter.h"
#include "eq/stages/AutoGainMeter.h"
#include "eq/stages/GainStages.h"
#include "eq/stages/RoutingStage.h"
#include "eq/stages/StereoWidth.h"
#include "framework/chain/SlowUpdate.h"
#include "framework/chain/SmoothBypass.h"

#include <array>
#include <mutex>
#include <optional>

namespace dsp1d
{
/** The multiband EQ: a fixed number of bands, the FIR make-ups of the phase mode, the band monitor, and the output's
    pan, volume, polarity, automatic gain, width and meter. It reports none of the delay of its FIRs or its lookahead.

    The owner calls schedule() once, so that the worker pool follows changes of the phase settings, and runs `bypass`
    around process(). The audio thread only tries the kernel's lock, and outputs silence if it is busy: during prepare()
    and reset(), and for the moment in which new make-ups are swapped in.
*/
class ZEQKernel final : public SlowUpdate, private AParam::AudioThreadListener
{
public:
    enum ParamId : int
    {
        bypassId = 0,
        invertPhaseId = 1,
        masterVolumeId = 2,
        gainScaleId = 3,
        autoGainId = 4,
        panId = 5,
        phaseModeId = 6,
        mixCrossoverId = 7,
        linearPrecisionId = 8,
        doubleDoubleId = 9,
        numParamIds
    };

    /** Whose curve getCombinedResponse() gives. */
    using BandView = ChannelPick;

    /** The bands start as flat bells, spread over the guitar's range. Changes of a filter are crossfaded for `fadeMs`.
        A new kernel is prepared for stereo blocks of 128 samples at 44100 Hz.
    */
    ZEQKernel (bool initiallyUsed, int bandCount, double fadeMs);
    ~ZEQKernel() override { stop(); }

    /** Prepared and reset with the kernel. Call its pushDry() before process(), and its process() after. */
    SmoothBypass<double> bypass;

    /** An optional switch that makes every make-up one tap longer, from the next time they are built.
        Set it before schedule().
    */
    AParam::Ptr makeupLengthFlag;

    /** Neither may overlap the use of `bypass`. prepare() allocates. */
    void prepare (double sampleRate, int channels, int maxBlockSize);
    void reset();

    /** Audio thread. Filters a block of any length in place. The side chain is empty or as long, and the lookahead
        delays it in place. With `wait`, for offline use, changed phase settings are taken up at once and no lock is
        given up on.
    */
    void process (AudioBufferView<double> io, AudioBufferView<double> sideChain = {}, bool wait = false);

    //==============================================================================
    /** Null for any number that is not a ParamId. */
    AParam::Ptr getParam (int id) const;

    int getNumBands() const noexcept { return static_cast<int> (bands.size()); }
    ZEQBandSlot& getBand (int index) const noexcept { return *bands[static_cast<std::size_t> (index)]; }

    /** Any thread, without waiting: how many samples the bands ring for after an impulse, in a row, as they were last
        designed on the audio thread (see ZEQBandSlot::ringingLength()); 1 while none is on. The FIRs of the phase modes
        and the lookahead, which the product leaves at "Minimum" and off, are not counted. Their tails lifted by
        `liftDb`, each band's also by the boosts of the others (see `dsp1d::RingingLadder`).
    */
    int ringingLength (double liftDb = 0.0) const noexcept;

    /** Any thread, without waiting: a bound on how much the bands that are on raise any frequency, in decibels: the
        sum of their gains above 0 dB. */
    double boostDb() const noexcept;

    const Lookahead<double>& getLookahead() const noexcept { return lookahead; }
    const StereoWidth<double>& getStereoWidth() const noexcept { return width; }
    LevelMeter& getMeter() noexcept { return meter; }

    double getSampleRate() const noexcept { return context.sampleRate; }
    int getNumChannels() const noexcept { return context.channels; }
    int getMaxBlockSize() const noexcept { return context.maxBlockSize; }
    /** How a band crossfades to a new design, at the rate the kernel was last prepared for. */
    struct FadeSettings
    {
        int samples;
        double ms, sampleRate;
    };

    FadeSettings getFadeSettings() const noexcept
    {
        return { context.fadeSamples, context.fadeMs, context.sampleRate };
    }

    /** Any thread. MonitorState::fromWord() takes the word apart. */
    const std::atomic<std::uint16_t>& getMonitorState() const noexcept { return context.monitorWord; }

    /** Message thread. Calls the listeners of getMonitorParam(). */
    void setMonitorBand (int band, MonitorMode);
    const AParam::Ptr& getMonitorParam() const noexcept { return context.monitorState; }

    /** Fills `values` with the linear magnitude of all bands at `frequencies`, in hertz; not for the audio thread.

        Returns false, and leaves the values alone, if the view has no curve of its own: `all` while a band is placed on
        a single channel, any other while no band is placed on a single channel of its pair.
    */
    bool getCombinedResponse (float* values, const float* frequencies, int count, bool staticOnly, BandView) const;

private:
    /** What the worker pool has to allocate for. */
    struct SlowSettings
    {
        MakeupSettings makeup;
        bool doubleDouble = false;

        bool operator== (const SlowSettings&) const = default;
    };

    using Makeups = std::array<std::unique_ptr<FIRMakeup>, 2>;

    void createBands (bool initiallyUsed, int bandCount);
    void watchParams();
    void prepareStages (double sampleRate, int channels, int maxBlockSize);

    void slowUpdate() override;
    void rebuildPhaseMakeups();
    void parametersChanged (ChangedParams) override;

    void processBlock (AudioBufferView<double> io, AudioBufferView<double> sideChain, bool wait);
    void refreshMakeups (bool wait);
    void updateAutoGain();
    void processBands (AudioBufferView<double> io, AudioBufferView<double> sideChain);
    void processMakeups (AudioBufferView<double> io, bool wait);
    void processMonitor (AudioBufferView<double> io);

    bool usesPlacement (std::initializer_list<ChannelMode::Id>) const;
    bool hasLeftRightBands() const;
    bool hasMidSideBands() const;
    FIRMakeup* getMakeup (ChannelPass pass) const noexcept { return makeups[static_cast<std::size_t> (pass)].get(); }

    KernelContext context;
    const AParam::Ptr autoGainEnable, linearPrecision, doubleDouble;

    Lookahead<double> lookahead;
    ABuffer<double> dryCopy;
    BandSlots bands;
    Makeups makeups;
    RoutingStage monitorRouting;
    BandDesignState monitorFilter;
    PanStage pan;
    VolumeStage volume;
    InvertStage invert;
    AutoGainMeter autoGain;
    GainKnob<double> gainKnob;
    StereoWidth<double> width;
    LevelMeter meter;

    unsigned blockCounter = 0;
    bool isLinearPhase = false, rebuildPending = true, autoGainIsStale = true;

    // Keeps prepare() and the worker apart without silencing the audio. Guards `built`, and is taken before `lock`.
    std::mutex rebuildMutex;
    std::optional<SlowSettings> built;

    BackoffSpinLock lock;
};
} // namespace dsp1d
