/*
 * Learns the spectra of a source and a target, by live capture, from audio or from given values,
 * and filters the signal with an FIR that moves one towards the other. Edits change a side under
 * the edit lock and ask for an update, at once or at the next timer tick. The update keeps a
 * restore point, redesigns, publishes the FIR and notifies the listeners. The audio thread feeds
 * the analysers and picks up a published FIR under a second lock, which it only tries. Listeners
 * are called through a notifier that can outlive them.
 */
#include "cabinet/match/EQMatcher.h"

#include "dsp/convolution/Ringing.h"
#include "framework/stages/ModuleLRMSMatrix.h"
#include "framework/wav/WavFile.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace er3
{
using namespace dsp1d;

namespace
{
constexpr int numChannels = 2, updatePeriodMs = 30;

// A new filter, from a turned knob or a capture that goes on, crossfades in as the EQ's own filters do: at once it
// would click, by as much as the two filters differ.
constexpr double firCrossfadeMs = 40.0;
constexpr int mainPort = 0, sideChainPort = 1;

template <typename To, typename From>
ABuffer<To> convertedTo (const ABuffer<From>& buffer)
{
    ABuffer<To> converted (buffer.rows(), buffer.length());
    converted.view().convertFrom (buffer.view());
    return converted;
}
} // namespace

EQMatcher::EQMatcher (EditLock lock) : SignalChainModule ("EQ Match", 2, 1, true), editLock (std::move (lock))
{
    addEffectPair (mainPort, miniwl::makeRef<ModuleLRMSMatrix<double>>());
    createParams();
    convolver.setChannelMapping (miniwl::makeRef<InputNumChFIRChannelMapping>());
    convolver.setCrossfadeMs (firCrossfadeMs);

    for (auto* side : { &source, &target })
        side->analyser.initialise (numChannels, firLength, WindowType::hann, false);

    // Makes a first design, so that there is a filter before the timer first fires.
    update();
    startTimer (updatePeriodMs);
}

EQMatcher::~EQMatcher()
{
    // The timer and the parameters both lead to update, which uses members that are about to be
    // destroyed.
    stopTimer();
    stopListeningAll();
}

void EQMatcher::createParams()
{
    constexpr double lowestHz = 20.0, highestHz = 22050.0;
    params = { AParam::create ("Linear Phase", ParamInfo::makeEnableSwitch (false)),
               AParam::create ("Smooth", ParamInfo::makePercent (0.5)),
               AParam::create ("Depth", ParamInfo::makePercent (0.7)),
               AParam::create ("Range", ParamInfo::makeDecibels (18.0, 0.0, 36.0)),
               AParam::create ("Low Thr.", ParamInfo::makeFrequency (50.0, lowestHz, highestHz)),
               AParam::create ("High Thr.", ParamInfo::makeFrequency (20000.0, lowestHz, highestHz)),
               getModuleBypass()->enabledParam,
               AParam::create ("Use Side Chain", ParamInfo::makeEnableSwitch (false)),
               AParam::create ("Data Flag", ParamInfo::makeEnableSwitch (true)) };
    getModuleBypass()->bypassParam->setStateExcluded (true);

    for (const auto& param : params)
    {
        // This one belongs to the module's bypass: it is in the list for lookup, but is neither
        // given the edit lock nor listened to nor added here.
        if (param != getParam (Param::enabled))
        {
            param->setEditLock (editLock);
            listenTo (param);
            addParam (param);
        }
    }
}

//==============================================================================
void EQMatcher::setCaptureState (CaptureState newState)
{
    // Switched off, the module hears nothing: such a capture would never end, and the road would skip the cabinets
    // while it waited for it.
    if (!getParam (Param::enabled)->isOn())
        newState = CaptureState::idle;

    const std::scoped_lock lock (editLock);
    // A new choice of state cancels a restore that has not been carried out yet.
    restoreRequested = false;
    if (captureState.exchange (newState) == CaptureState::idle)
        return;

    // Goes by what the audio thread has actually taken up. If it never saw the capture, nothing
    // was recorded and the side keeps its state.
    if (const auto ended = captureSeenByAudio.load(); ended != CaptureState::idle)
        (ended == CaptureState::source ? source : target).state = SideState::recorded;
    updateDue = true;
}

// Cancels a capture, where setCaptureState ends one and keeps the result. The old spectra come
// back with the next update, and without a running capture nothing happens.
void EQMatcher::stopCapture()
{
    const std::scoped_lock lock (editLock);
    if (captureState.exchange (CaptureState::idle) == CaptureState::idle)
        return;

    restoreRequested = true;
    updateDue = true;
}

void EQMatcher::clear (Side& side)
{
    const std::scoped_lock lock (editLock);
    side.analyser.clear();
    sideChanged (side, SideState::empty);
}

void EQMatcher::setFromAudio (Side& side, AudioBufferView<const float> audio, float rate)
{
    const std::scoped_lock lock (editLock);
    // Done before anything is changed: if resampling throws, the side and a running capture stay
    // as they were.
    const auto resampled = side.analyser.resampleForAnalysis (audio, rate);
    captureState = CaptureState::idle;
    side.analyser.clear();
    side.analyser.feed (resampled);
    sideChanged (side, SideState::recorded);
}

void EQMatcher::setSpectrum (Side& side, AudioBufferView<const float> db, float rate)
{
    const std::scoped_lock lock (editLock);
    side.analyser.setSpectrumDb (db, rate);

    // A running capture may have added a frame since.
    if (captureState.exchange (CaptureState::idle) != CaptureState::idle)
        side.analyser.setSpectrumDb (db, rate);
    sideChanged (side, SideState::recorded);
}

// Called with the edit lock held. It also drops a pending restore, which would otherwise overwrite
// the new content with the saved spectrum at the next update.
void EQMatcher::sideChanged (Side& side, SideState newState)
{
    side.state = newState;
    restoreRequested = false;
    updateDue = true;
}

ABuffer<float> EQMatcher::getMatchCurve() const
{
    // The curve is rewritten under this lock, so the copy cannot mix two designs.
    const std::scoped_lock lock (editLock);
    return convertedTo<float> (design.getCurveDb());
}

void EQMatcher::writeSpectrumWav (const Side& side, const juce::File& file) const
{
    writeWavFile (file, side.analyser.getSpectrumDb(), sampleRate, 32);
}

DumpObj EQMatcher::getAdditionalState()
{
    const std::scoped_lock lock (editLock);
    DumpObj state;
    for (const auto* side : { &source, &target })
    {
        state.setDumpObj (side->analyserKey, side->analyser.writeState());
        // A side that is still capturing is stored as not recorded.
        state.setBool (side->recordedKey, side->state == SideState::recorded);
    }
    return state;
}

DumpObj EQMatcher::defaultAdditionalState() const
{
    DumpObj state;
    for (const auto* side : { &source, &target })
    {
        state.setDumpObj (side->analyserKey, side->analyser.writeEmptyState());
        state.setBool (side->recordedKey, false);
    }
    return state;
}

auto EQMatcher::readSides (const DumpObj& state) const -> std::array<StoredSide, 2>
{
    const auto read = [&state] (const Side& side)
    {
        const auto recorded = state.get<bool> (side.recordedKey);
        return StoredSide { side.analyser.readStoredSpectrum (state.getObject (side.analyserKey)), recorded };
    };
    return { read (source), read (target) };
}

void EQMatcher::setAdditionalState (const DumpObj& state)
{
    const std::scoped_lock lock (editLock);
    // Both sides are read before either is changed, so if reading throws, the module keeps its
    // present spectra.
    auto stored = readSides (state);
    for (auto [side, from] : { std::pair { &source, &stored[0] }, { &target, &stored[1] } })
    {
        side->analyser.restore (std::move (from->spectrum));
        sideChanged (*side, from->recorded ? SideState::recorded : SideState::empty);
    }
    update();
}

void EQMatcher::resetAdditionalState()
{
    const std::scoped_lock lock (editLock);

    for (auto* side : { &source, &target })
    {
        side->analyser.clear();
        sideChanged (*side, SideState::empty);
    }

    update();
}

//==============================================================================
void EQMatcher::onPrepare (const ProcessSpec& spec)
{
    const std::scoped_lock lock (editLock);
    sampleRate = spec.sampleRate;
    // A capture does not carry on across a prepare.
    captureState = captureSeenByAudio = CaptureState::idle;
    for (auto* side : { &source, &target })
        side->analyser.setSampleRate (spec.sampleRate);

    convolver.prepare (spec.sampleRate, numChannels, spec.blockSize);
    convolver.setIRSize (1, firLength);
    // Set by hand, because publishFir raises it only when the taps differ, and the newly prepared
    // convolver needs the FIR even if they don't.
    firIsNew = true;

    design.clear();
    update();
}

void EQMatcher::process (const SignalChainContext& context)
{
    capture (context);
    takeOverNewFir();

    const auto input = context.getInputPlanar (mainPort);
    convolver.process (context.getOutputPlanar (0), input);
}

void EQMatcher::capture (const SignalChainContext& context) noexcept
{
    // setCaptureState checks this only when it is called; here a capture also ends if the module
    // is switched off while it runs.
    if (!getParam (Param::enabled)->isOn())
        captureState = CaptureState::idle;

    // Loaded once, so that the whole block works with one state even if another thread changes it
    // meanwhile.
    const auto now = captureState.load();
    if (now == CaptureState::source)
        source.analyser.process (context.getInputPlanar (mainPort));
    else if (now == CaptureState::target)
        target.analyser.process (
            context.getInputPlanar (getParam (Param::useSideChain)->isOn() ? sideChainPort : mainPort));

    if (now == captureSeenByAudio)
        return;

    for (const auto& [side, itsCapture] :
         { std::pair { &source, CaptureState::source }, { &target, CaptureState::target } })
    {
        // Set afresh for each side, since a failed exchange overwrites it. Going from source to
        // target, the source turns from capturing to recorded and the target starts capturing. A
        // side in another state, such as one that a cancel has already restored, is left alone.
        auto expected = SideState::capturing;
        if (now == itsCapture)
            side->state = SideState::capturing;
        else
            side->state.compare_exchange_strong (expected, SideState::recorded);
    }
    captureSeenByAudio = now;
}

void EQMatcher::takeOverNewFir() noexcept
{
    if (!firIsNew)
        return;

    // The audio thread never waits here. If the lock is taken, the flag stays set and the next
    // block tries again with the old filter still running.
    if (const std::unique_lock lock (firLock, std::try_to_lock); lock)
    {
        convolver.stageIR (0, fir);
        // Cleared under the lock; otherwise an FIR published just before the clearing would be
        // missed.
        firIsNew = false;
    }
}

//==============================================================================
void EQMatcher::parameterChanged (AParam* param)
{
    const std::scoped_lock lock (editLock);
    // Only this switch affects the latency: a linear-phase FIR is centred on its middle tap.
    if (getParam (Param::linearPhase) == param)
    {
        const ModuleLock moduleGuard (getLock());
        sendLatencyChanged();
    }
    update();
}

void EQMatcher::timerCallback()
{
    // The flag is cleared before the work, so a change that arrives during the update is picked up
    // at the next tick. Edits within one period share a single redesign.
    if (updateDue.exchange (false))
        update();
}

// Some callers hold the edit lock already, so it has to be recursive. The order matters: a restore
// comes first, so that the restore point and the design are both made from the spectra it brings
// back.
void EQMatcher::update()
{
    const std::scoped_lock lock (editLock);
    if (std::exchange (restoreRequested, false))
        goBackToRestorePoint();

    // A knob that moves during a capture must not make half of that capture the thing that cancelling goes back to.
    for (auto* side : { &source, &target })
    {
        if (side->state != SideState::capturing)
        {
            side->savedSpectrum = side->analyser.getSpectrumDb();
            // Kept with the spectrum because setSpectrumDb needs the rate that its bins belong to.
            side->savedRate = static_cast<float> (sampleRate);
            side->savedState = side->state;
        }
    }

    redesign();
    publishFir();

    // Held over the loop so that detach cannot take a listener away in the middle of it. notify
    // only posts a message, so no listener code runs under this lock.
    const std::scoped_lock listenersLock (listenerLock);
    for (auto* listener : listeners)
        listener->notify();
}

void EQMatcher::goBackToRestorePoint()
{
    for (auto* side : { &target, &source })
    {
        side->analyser.setSpectrumDb (side->savedSpectrum, side->savedRate);
        side->state = side->savedState;
    }
}

void EQMatcher::redesign()
{
    design.settings = { .fftSize = firLength,
                        .rangeDb = getParam (Param::range)->getValue(),
                        .smoothing = getParam (Param::smooth)->getNormalised(),
                        .depth = getParam (Param::depth)->getNormalised(),
                        .removeLevel = true,
                        .lowThresholdHz = getParam (Param::lowThreshold)->getValue(),
                        .highThresholdHz = getParam (Param::highThreshold)->getValue(),
                        .sampleRate = sampleRate };

    const auto linearPhase = getParam (Param::linearPhase)->isOn();
    // Until both sides have something, the filter is flat and the signal keeps its spectrum.
    if (hasSource() && hasTarget())
        design.compute (convertedTo<double> (getTargetSpectrum()), convertedTo<double> (getSourceSpectrum()),
                        linearPhase);
    else
        design.resetToFlat (numBins, linearPhase);
}

// Taking a filter over costs the audio thread its transforms, so it is told only of real changes.
void EQMatcher::publishFir()
{
    const auto designed = design.getFir().view();
    // Comparing one row is enough, since the design's rows are all alike. Reading fir needs no
    // firLock: it is written only below, by a caller that holds the edit lock.
    if (std::ranges::equal (designed.rowSpan (0), fir.view().rowSpan (0)))
        return;

    // Covers the copy, so that the audio thread cannot stage a half-written FIR.
    const std::scoped_lock lock (firLock);
    fir.copyFrom (designed);
    firIsNew = true;
    firRinging.store (dsp1d::RingingLadder::lengthsOf (designed, 1));
}

int EQMatcher::ringingLength (double liftDb) const noexcept
{
    // Switched off, the module reports a length of 1, whatever FIR it holds.
    return getParam (Param::enabled)->isOn() ? firRinging.lengthFor (liftDb) : 1;
}

//==============================================================================
struct EQMatcher::Listener::Notifier
{
    Notifier (Listener& listener, EditLock lock) : editLock (std::move (lock)), owner (&listener) {}

    /** On the message thread. */
    void deliver();

    const EditLock editLock;
    // The first allows one message at a time for each listener; the second lets a message give up
    // early, without the mutex.
    std::atomic<bool> pending { false }, detaching { false };

    std::mutex mutex;
    std::condition_variable callEnded;
    // Guarded by the mutex: null once detached, and the threads of the calls that run, one entry for each.
    Listener* owner;
    // A list, because a call may start another on the same thread, for instance through a nested
    // message loop.
    std::vector<std::thread::id> callers;
};

// Calls the listener unless it has detached. The mutex is held only to look up the owner and to
// record the thread, not during the call, so a callback may destroy its own listener.
void EQMatcher::Listener::Notifier::deliver()
{
    // A change during the call posts another.
    pending = false;
    if (detaching)
        return;

    // Before the call counts as begun: an end that holds the edit lock then never waits for a call that waits for it.
    const std::scoped_lock edit (editLock);
    Listener* listener = nullptr;
    {
        const std::scoped_lock lock (mutex);
        if (owner == nullptr)
            return;
        listener = owner;
        callers.push_back (std::this_thread::get_id());
    }

    // A destructor does this so that the entry goes even if the callback throws. The notifier is
    // still alive then, even without its listener, because the message shares ownership of it.
    struct CallEnds
    {
        Notifier& notifier;
        ~CallEnds()
        {
            {
                const std::scoped_lock lock (notifier.mutex);
                // Removes one entry only, as an outer call on this thread may still be running.
                notifier.callers.erase (std::ranges::find (notifier.callers, std::this_thread::get_id()));
            }
            notifier.callEnded.notify_all();
        }
    } const ends { *this };

    listener->matcherChanged (listener->observed);
}

EQMatcher::Listener::Listener (EQMatcher& matcher)
    : observed (matcher), notifier (std::make_shared<Notifier> (*this, matcher.editLock))
{
    // Registration comes last, since an update on another thread may notify the listener as soon
    // as it is in the list.
    const std::scoped_lock lock (observed.listenerLock);
    observed.listeners.push_back (this);
}

EQMatcher::Listener::~Listener()
{
    // By now the subclass's part is gone, so only an earlier detach can have kept calls away from
    // it. Repeating it here is harmless.
    detach();
}

// Works in stages: the flag turns away queued messages, leaving the list stops new ones, and
// clearing the owner stops a delivery that had already passed the flag. What remains are calls in
// progress, and those on other threads are waited for.
void EQMatcher::Listener::detach()
{
    notifier->detaching = true;
    {
        const std::scoped_lock lock (observed.listenerLock);
        std::erase (observed.listeners, this);
    }

    // A call on this thread is the one that ends the listener, and goes on once the end has returned.
    const auto self = std::this_thread::get_id();
    std::unique_lock lock (notifier->mutex);
    notifier->owner = nullptr;
    // With no calls running the condition holds at once, and there is no wait.
    notifier->callEnded.wait (
        lock, [&] { return std::ranges::all_of (notifier->callers, [&] (auto id) { return id == self; }); });
}

bool EQMatcher::Listener::isDetaching() const noexcept
{
    return notifier->detaching;
}

void EQMatcher::Listener::notify()
{
    // A message that is still to run will report this change too, so ten changes in a row post one
    // message.
    if (notifier->pending.exchange (true))
        return;

    // The message holds the notifier, which outlives the listener.
    if (!juce::MessageManager::callAsync ([held = notifier] { held->deliver(); }))
        notifier->pending = false;
}
} // namespace er3
