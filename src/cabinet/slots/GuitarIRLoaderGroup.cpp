/*
 * Runs several impulse response slots in parallel between one input and one output: the slots
 * share the group's input and feed a common room stage, which feeds the output. Edits that touch
 * many slots go through editTogether(), which nests the loaders' own edits so that their responses
 * are shaped side by side before the rebuilds. A background thread looks for convolutions worth
 * replanning and takes the edit lock, then the `replanning` mutex, the order onPrepare() keeps
 * too. On the audio thread, process() writes the shared input before the slots run. The ringing
 * and boost queries read parameters and an atomic rate without taking a lock.
 */
#include "cabinet/slots/GuitarIRLoaderGroup.h"

#include "cabinet/slots/GuitarIRLoaderSurface.h"
#include "cabinet/slots/SlotGroupInput.h"
#include "cabinet/stages/GuitarCabinetRoomReverb.h"
#include "dsp/convolution/Ringing.h"
#include "framework/ir/ParallelIRAlignment.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <span>
#include <thread>

namespace er3
{
using namespace dsp1d;
using miniwl::makeRef;

namespace
{
// Slot states are written and read under these two keys, and readSlotState() passes over a part
// whose key is absent, so a renamed key would silently drop that part of states already saved.
constexpr auto paramsKey = "Params";
constexpr auto irKey = "IR";

// Counts from 0 to numSlotParams - 1, so it covers SlotParam only while the enumerators run from 0
// without gaps.
constexpr auto allSlotParams = []
{
    std::array<SlotParam, numSlotParams> types {};

    for (int number = 0; auto& type : types)
        type = static_cast<SlotParam> (number++);

    return types;
}();

// The enumerator's number as text: the parameter numbered 3 is saved under "3". Reordering the
// enumerators would therefore send saved values to other parameters.
juce::String keyOf (SlotParam type)
{
    return juce::String (static_cast<int> (type));
}

// A parameter without an entry keeps its present value, so a state written with exclusions changes
// just what it holds. Values set before a damaged number throws are not taken back here.
void applySlotParams (const GuitarIRLoaderSurface& slot, const DumpObj& values)
{
    // An entry of another type is skipped, but a damaged number must throw.
    const auto numberType = DumpObj::getTypeName (typeid (double));

    for (const auto type : allSlotParams)
        if (const auto key = keyOf (type); values.containsKey (key) && values.getEntry (key).typeName == numberType)
            slot.getParam (type)->setNormalised (values.get<double> (key));
}
} // namespace

// Members are destroyed from the last to the first, so what the loaders hold references to, the
// two sets of built-in IRs and the input, must stay above `slots`.
struct GuitarIRLoaderGroup::Guts
{
    // Null for an index outside the slots, negative ones included. The pointer is borrowed;
    // `slots` keeps the reference.
    GuitarIRLoaderSurface* findSlot (int index) const noexcept
    {
        return juce::isPositiveAndBelow (index, slots.size()) ? slots[static_cast<std::size_t> (index)].get() : nullptr;
    }

    GuitarCabinetPosAndDis::SharedIRs microphoneGrid;
    GuitarCabinetMutation::SharedIRs mutations;
    const AParam::Ptr irDataFlag = AParam::create ("IR Data Flag", ParamInfo::makeEnableSwitch (true));
    // Starts off, like the loaders' own mono default, so the two agree before parameterChanged()
    // is first called.
    const AParam::Ptr stereoMode = AParam::create ("Enable Stereo Mode", ParamInfo::makeEnableSwitch (false));
    const GuitarIRLoaderSurface::SoloGroup soloGroup = makeRef<ModuleSoloMute<double>::Manager>();
    const miniwl::RefPtr<GuitarCabinetRoomReverb> room = makeRef<GuitarCabinetRoomReverb>();

    // Every slot hears the group's input, so one history and one transform of it serve them all, and a preset that
    // changes every slot has their new responses take over in turn. It outlives the slots, which count the spectra
    // they read in it until they are gone.
    SlotGroupInput input;

    std::vector<miniwl::RefPtr<GuitarIRLoaderSurface>> slots;
    GuitarCabinetSpaceMixer mixer;
    // Holds pointers into the loaders, given by addSlot(), so it stays below `slots` and is
    // destroyed before them.
    ParallelIRAlignment alignment;

    // Held by a pass of the replanning thread, and while the group is prepared, which it must not overlap even where
    // the edit lock locks nothing.
    std::mutex replanning;
    std::jthread replanner;

    // Written in onPrepare() and read by ringingLength() without a lock, hence atomic. Relaxed
    // order is enough, as no other data is published through it.
    std::atomic<double> sampleRate { defaultSampleRate };
};

GuitarIRLoaderGroup::GuitarIRLoaderGroup (const juce::String& groupName, int numSlots, EditLock lock)
    : SignalChainSurface (groupName, 1, 1), editLock (std::move (lock)), guts (std::make_unique<Guts>())
{
    // withSlotLoaders() gathers the loaders in an array of this many entries, so numSlots must not
    // exceed it.
    jassert (numSlots <= MixerGeometry::maxCorners);

    guts->stereoMode->setEditLock (editLock);
    listenTo (guts->stereoMode);
    addParams (ParamList { guts->stereoMode, guts->mixer.xParam, guts->mixer.yParam });

    // The room comes before the slots because addSlot() connects each slot to it.
    addRoom();

    for (int index = 0; index < numSlots; ++index)
        addSlot (index);

    // Started last: the thread walks `slots` without a lock, so the vector must have its final
    // size by now.
    guts->replanner = std::jthread ([this] (const std::stop_token& stop) { replanWhileAlive (stop); });
}

GuitarIRLoaderGroup::~GuitarIRLoaderGroup()
{
    // The thread uses `this` and the slots, so it must end before anything is taken apart. The
    // stop request also wakes it from its sleep, so the join waits at most for a pass already
    // under way.
    guts->replanner.request_stop();
    guts->replanner.join();
    stopListeningAll();

    // The slots must not outlive the built-in IRs.
    removeAllModules();
}

void GuitarIRLoaderGroup::addRoom()
{
    for (const auto& param : guts->room->getModuleBypass()->getParams())
        param->setName ("Room " + param->getName());

    prepareModule (guts->room);
    connect (*guts->room, 0, getOutputModule(), 0);
}

// The loader and the surface are numbered from 1, the parameter names from 0: index 0 gives a
// loader whose name ends in "1" and parameters that begin with "IR0 ". Slots, mixer vertices and
// alignment entries are added in the same order.
void GuitarIRLoaderGroup::addSlot (int index)
{
    const juce::String number (index + 1);
    const auto loader = makeRef<GuitarIRLoader> (guts->microphoneGrid, guts->mutations, getName() + number, editLock,
                                                 &guts->input, index);
    const auto slot = makeRef<GuitarIRLoaderSurface> (loader, number, guts->soloGroup);

    for (const auto& param : slot->getStateParams())
        param->setName ("IR" + juce::String (index) + " " + param->getName());

    prepareModule (slot);
    connect (getInputModule(), 0, *slot, 0);
    connect (*slot, 0, *guts->room, 0);

    guts->slots.push_back (slot);
    guts->mixer.registerVertex (*slot);
    guts->alignment.addSlot (&loader->irProcessorChain(), slot->getParam (SlotParam::phaseTime),
                             slot->getParam (SlotParam::phaseInvert));
}

//==============================================================================
int GuitarIRLoaderGroup::numLoaders() const noexcept
{
    return static_cast<int> (guts->slots.size());
}

// Null past the last slot, which is what ends the recursion in editFromSlot().
GuitarIRLoader* GuitarIRLoaderGroup::getLoader (int index) const noexcept
{
    const auto* slot = guts->findSlot (index);
    return slot != nullptr ? &slot->getLoader() : nullptr;
}

// Null also for a type outside 0 to numSlotParams - 1, so a number cast to SlotParam is turned
// away before it reaches the slot.
AParam::Ptr GuitarIRLoaderGroup::getSlotParam (int index, SlotParam type) const noexcept
{
    const auto* slot = guts->findSlot (index);

    if (slot == nullptr || !juce::isPositiveAndBelow (static_cast<int> (type), numSlotParams))
        return nullptr;

    return slot->getParam (type);
}

AParam::Ptr GuitarIRLoaderGroup::getGroupParam (GroupParam type) const noexcept
{
    switch (type)
    {
        case GroupParam::stereoMode: return guts->stereoMode;
        case GroupParam::mixerX: return guts->mixer.xParam;
        case GroupParam::mixerY: return guts->mixer.yParam;
        case GroupParam::roomEnabled: return guts->room->getEnabledParam();
        case GroupParam::room: return guts->room->getMixParam();
        case GroupParam::irDataFlag: return guts->irDataFlag;
    }

    return nullptr;
}

GuitarCabinetSpaceMixer& GuitarIRLoaderGroup::getSpaceMixer() const noexcept
{
    return guts->mixer;
}

namespace
{
bool isOn (const auto& slot, SlotParam type)
{
    return slot->getParam (type)->isOn();
}

/** Whether any of `slots` is soloed, and whether one of them is then heard. */
bool anySoloed (const auto& slots)
{
    return std::ranges::any_of (slots, [] (const auto& slot) { return isOn (slot, SlotParam::solo); });
}

// Once something is soloed, solo alone decides among the enabled slots and mute is not looked at.
// A slot that is soloed but disabled still counts as soloing: with slot 0 in that state and slot 1
// plain, neither is heard.
bool isHeard (const auto& slot, bool soloing)
{
    return isOn (slot, SlotParam::enabled) && (soloing ? isOn (slot, SlotParam::solo) : !isOn (slot, SlotParam::mute));
}

// A slot's gain comes after its response, and lifts its tail where it boosts.
double boostOf (const auto& slot)
{
    // A cut counts as 0 dB: a gain of -6 gives 0, one of +6 gives 6. The ringing is thus never
    // reckoned shorter because of a cut.
    return std::max (slot->getParam (SlotParam::gain)->getValue(), 0.0);
}
} // namespace

// The slots play in parallel, so the longest one counts; its delay and the room follow in series.
// Whatever gain comes after a stage is added to the lift it is asked with, since it raises that
// stage's tail. With no slot heard, the room is still asked, after a length of 0.
int GuitarIRLoaderGroup::ringingLength (double liftDb) const noexcept
{
    const bool soloing = anySoloed (guts->slots);
    const double samplesPerMs = guts->sampleRate.load (std::memory_order_relaxed) / 1000.0;
    // The room's reflections add up what rings into them.
    const double room = guts->room->liftDb();
    int longest = 0;

    for (const auto& slot : guts->slots)
    {
        // A delay between two samples reads the later one too.
        const double delay = std::ceil (slot->getParam (SlotParam::phaseTime)->getValue() * samplesPerMs);
        // At 48000 Hz a phase time of 1.3 ms is 62.4 samples, rounded up to 63, and with the later
        // sample 64. No delay at all still gives 1.
        const int delayRinging = static_cast<int> (delay) + 1;

        if (isHeard (slot, soloing))
            longest =
                std::max (longest, ringingInSeries (slot->getLoader().ringingLength (liftDb + boostOf (slot) + room),
                                                    delayRinging));
    }

    return ringingInSeries (longest, guts->room->ringingLength (liftDb + boostDb()));
}

// The largest boost among the heard slots, not their sum: boosts of 3 and 0 dB beside a muted slot
// at 9 give 3. It is 0 when none is heard.
double GuitarIRLoaderGroup::boostDb() const noexcept
{
    const bool soloing = anySoloed (guts->slots);
    double loudest = 0.0;

    for (const auto& slot : guts->slots)
        if (isHeard (slot, soloing))
            loudest = std::max (loudest, boostOf (slot));

    return loudest;
}

//==============================================================================
DumpObj GuitarIRLoaderGroup::writeSlotState (int index, const std::vector<SlotParam>& excluded) const
{
    const auto* slot = guts->findSlot (index);

    if (slot == nullptr)
        return {};

    // saveIR() needs the edit lock held by its caller. Holding it across both parts also keeps a
    // load on another thread from replacing the response between the values and the samples.
    const std::scoped_lock lock (editLock);
    DumpObj state, values;

    for (const auto type : allSlotParams)
        if (std::ranges::count (excluded, type) == 0)
            values.setDouble (keyOf (type), slot->getParam (type)->getNormalised());

    state.setDumpObj (paramsKey, values);
    state.setDumpObj (irKey, slot->getLoader().saveIR());
    return state;
}

void GuitarIRLoaderGroup::readSlotState (int index, const DumpObj& state)
{
    const auto* slot = guts->findSlot (index);

    if (slot == nullptr)
        return;

    // Parameters and response change within one edit, so the slot is rebuilt once for both. A part
    // missing from the state is left as it is, and parameters already applied stay if restoreIR()
    // then throws.
    slot->getLoader().editTogether (
        [&]
        {
            if (state.containsKey (paramsKey))
                applySlotParams (*slot, state.getObject (paramsKey));

            if (state.containsKey (irKey))
                slot->getLoader().restoreIR (state.getObject (irKey));
        });
}

void GuitarIRLoaderGroup::resetSlot (int index)
{
    const auto* slot = guts->findSlot (index);

    if (slot == nullptr)
        return;

    slot->getLoader().editTogether (
        [slot]
        {
            // The three switches that isHeard() looks at are spared, so a reset leaves the choice
            // of heard slots alone. The loaded response stays too, with its shaping back at the
            // defaults.
            for (const auto type : allSlotParams)
                if (type != SlotParam::enabled && type != SlotParam::mute && type != SlotParam::solo)
                    slot->getParam (type)->revertToDefault();
        });
}

void GuitarIRLoaderGroup::alignSlots()
{
    constexpr int samplesSearched = 800;

    // The alignment works on the loaders' responses through pointers, and those may be used only
    // under the edit lock.
    const std::scoped_lock lock (editLock);
    guts->alignment.align (true, samplesSearched);
}

void GuitarIRLoaderGroup::editTogether (const std::function<void()>& changes)
{
    // The slots' loads leave their shaping to the rebuilds, which would shape and hand the responses over one after
    // the other; so both come first, side by side.
    const auto shapeSlots = [this]
    {
        withSlotLoaders ([] (std::span<GuitarIRLoader* const> loaders)
                         { GuitarIRLoader::shapeSideBySide (loaders, GuitarIRLoader::preparedRate, true); });
    };

    // With three slots the edits nest as 0, 1, 2 around the changes, and the rebuilds then run as
    // 2, 1, 0 on the way out. Shaping with hand-over requires that nothing comes between it and
    // the rebuilds, so shapeSlots() must stay the last step inside.
    editFromSlot (0,
                  [&]
                  {
                      try
                      {
                          changes();
                      }
                      catch (...)
                      {
                          // The loaders rebuild even when the changes throw, so whatever was
                          // loaded before the failure is shaped side by side here as well.
                          shapeSlots();
                          throw;
                      }

                      shapeSlots();
                  });
}

void GuitarIRLoaderGroup::withSlotLoaders (const std::function<void (std::span<GuitarIRLoader* const>)>& use)
{
    std::array<GuitarIRLoader*, MixerGeometry::maxCorners> loaders {};
    std::size_t count = 0;

    for (const auto& slot : guts->slots)
        loaders[count++] = &slot->getLoader();

    // The span points into a local array, so `use` must not keep it after returning.
    use (std::span (loaders.data(), count));
}

// Enters the edit of slot `first`, and inside it those of the later slots; `changes` runs once, in
// the innermost. Without slots it runs directly.
void GuitarIRLoaderGroup::editFromSlot (int first, const std::function<void()>& changes)
{
    if (auto* loader = getLoader (first))
        loader->editTogether ([&] { editFromSlot (first + 1, changes); });
    else
        changes();
}

void GuitarIRLoaderGroup::loadState (const DumpObj& state, StateLoad& load)
{
    // Slot loads made by the base class fall inside the shared edit, and so wait for the common
    // shaping instead of each doing its own.
    editTogether ([&] { SignalChainSurface::loadState (state, load); });
}

void GuitarIRLoaderGroup::resetAdditionalState()
{
    editTogether ([this] { SignalChainSurface::resetAdditionalState(); });
}

// The argument is not needed: the present mode is passed to all slots, whichever parameter called.
void GuitarIRLoaderGroup::parameterChanged (AParam*)
{
    const bool stereo = guts->stereoMode->isOn();

    for (const auto& slot : guts->slots)
        slot->getLoader().setStereo (stereo);
}

//==============================================================================
void GuitarIRLoaderGroup::replanWhileAlive (const std::stop_token& stop)
{
    // Calls that drop settle at once, and each block until the new plan plays costs more, so the thread looks often;
    // a look that finds nothing to do takes no lock.
    constexpr auto interval = std::chrono::milliseconds (10);
    // Serves only the timed wait, which needs a lock to release. Nothing notifies `wake`; the stop
    // request or the interval ends the wait.
    std::mutex sleeping;
    std::condition_variable_any wake;

    while (true)
    {
        {
            std::unique_lock lock (sleeping);

            // True only when a stop was requested; a plain timeout gives false and goes on to the
            // look below. The sleeping lock is released before that.
            if (wake.wait_for (lock, stop, interval, [&stop] { return stop.stop_requested(); }))
                return;
        }

        if (std::ranges::any_of (guts->slots,
                                 [] (const auto& slot) { return slot->getLoader().mayReplanConvolution(); }))
            replanNow();
    }
}

int GuitarIRLoaderGroup::replanNow()
{
    // The slots' loaders take the edit lock too, so it comes first.
    const std::scoped_lock edits (editLock);
    const std::scoped_lock lock (guts->replanning);
    // Counting visits every slot, so each gets its chance to replan; a search that stopped at the
    // first success would leave the rest for later passes.
    return static_cast<int> (
        std::ranges::count_if (guts->slots, [] (const auto& slot) { return slot->getLoader().replanConvolution(); }));
}

void GuitarIRLoaderGroup::onPrepare (const ProcessSpec& spec)
{
    // In the order in which the replanning thread takes them.
    const std::scoped_lock edits (editLock);
    const std::scoped_lock lock (guts->replanning);
    guts->sampleRate.store (spec.sampleRate, std::memory_order_relaxed);
    // The built-in IRs and the shared input must be ready for the new rate before the loaders are,
    // as their prepares and shaping rely on them.
    guts->microphoneGrid.prepare (spec.sampleRate);
    guts->mutations.prepare (spec.sampleRate);
    guts->input.prepare (spec);

    // The slots' prepares leave their responses to be shaped for the new rate and handed over side by side.
    withSlotLoaders ([&] (std::span<GuitarIRLoader* const> loaders)
                     { GuitarIRLoader::prepareSideBySide (loaders, [&] { SignalChainSurface::onPrepare (spec); }); });
}

void GuitarIRLoaderGroup::onReset (bool soft)
{
    // The mixer's parameters belong to the group but the mixer is not added as a module, so it is
    // dealt with here, and likewise in snapSmoothing(), before the base class.
    guts->mixer.clearChangedMarks();
    SignalChainSurface::onReset (soft);
}

void GuitarIRLoaderGroup::snapSmoothing()
{
    guts->mixer.clearChangedMarks();
    SignalChainSurface::snapSmoothing();
}

void GuitarIRLoaderGroup::process (const SignalChainContext& context)
{
    guts->mixer.updateAudio();
    // Must come before the base class runs the slots: their convolvers read the block from this
    // shared input, and it is written once for all of them.
    guts->input.write (context.getInputPlanar (0));
    SignalChainSurface::process (context);
}
} // namespace er3
