// The VST2 entry point. JUCE's own is renamed so that this one can stand in front of it, and JUCE's wrapper trusts
// its host further than hosts deserve:
//
// - A host may announce any block size and any rate. JUCE's wrapper allocates by the announced size in the middle of a
//   process call, and the offline shaping of a response cannot resample to a rate far beyond the usual ones. So a block
//   size below 1 and a rate that the product does not support are refused, keeping the last good ones, and a block size
//   above the longest that modules are prepared for is announced as that longest (pieces are never longer).
// - JUCE makes a set of as many channels as a speaker arrangement of a type it does not know names, 2^31-1 of them if
//   asked, which takes seconds and hundreds of megabytes before the plug-in refuses the layout. So an arrangement of
//   fewer channels than none or more than the entry can sort out is refused here.
// - VST2 lets a host change the block size and the sample rate only while the plug-in is suspended, but hosts also do
//   it while it runs. JUCE's wrapper then keeps the buffers and the preparation of the old size. So such a change is
//   made the lawful way: suspend, change, resume.
// - A suspend frees the channel arrays that a process call uses, and a resume makes them anew, whatever thread the
//   audio is on. So every reconfiguration holds a lock that the audio thread only tries: a block that meets one comes
//   out silent, and so does a block while suspended.
// - JUCE copies a block into temporary channels of twice the announced size when two outputs share a buffer or one is
//   missing, keeps them until the next suspend, and reads every input it is given. So the host's pointers are sorted
//   out here first, in pieces no longer than announced: a missing input reads as silence, a missing or shared output
//   plays into scratch that is dropped, and an input that lies in an output is copied out before JUCE writes the
//   outputs. A call of no frames has nothing to play and goes no further, whatever its pointers.
// - JUCE hands the host its own chunk memory, frees it at the next set, and lets two gets replace it under each other.
//   A host reads the chunk after the call, and may save from many threads at once. So gets and sets take turns, and
//   each thread of the host gets a copy of its own, which stays until that thread's next get or its end.
// - JUCE's wrapper keeps the host's bypass in a plain flag that the process call reads, and its answer to a change of
//   precision depends on whether it is resumed. So a bypass reaches the wrapper on the audio thread, at the start of
//   the next block it plays, and a change of precision takes its turn with the reconfigurations.
// - JUCE counts the users of its message machinery in a plain int, and each effect counts itself in and out on the
//   thread that makes or closes it. Two threads that count at once can lose a count, and the machinery is then deleted
//   under effects that still use it. So the module keeps the machinery from its first effect to its unloading (see
//   KeptMachinery).
// - JUCE's wrapper tells the host that the effect is silent once its input stops, should it have no tail when it is
//   made, and never takes that back. A state or a load brings responses that ring later, so the flag is cleared.
// - JUCE's wrapper has no word for a new tail, and tells the host of a new latency from its own message thread, where
//   the host may be using the effect meanwhile. So the entry tells the host itself (the call by which a VST2 host reads
//   the effect's figures again) when the tail has grown past the one the host last read, and only from inside a call
//   that the host makes to the effect on a thread where it talks to it: an idle call, or any call but a
//   reconfiguration or a close from the thread that made the effect. Never from a block, nor from a call that the
//   host makes while it answers one of the effect's own, which may come from inside a reconfiguration.
// - JUCE's wrapper writes the editor's rectangle and a pin's description, and reads a capability's name, through the
//   host's pointer without asking whether there is one. So such a call without its pointer is answered 0 here.
// - JUCE's wrapper makes the editor's window on its display's connection even once that has broken, as when the X
//   server goes away, and the host goes down with it. So no editor is opened then.
// - JUCE's wrapper writes to the X server on the host's thread as it sizes, opens, idles and closes the editor, and
//   restarts its message thread there once the editor has gone, as it does once the module's entry has made the effect.
//   A write that finds the server gone raises SIGPIPE on its thread, and that ends a host that does not ignore it. So
//   those calls hold the signal back for their own length, and the message thread for its whole life.
// - JUCE's entry makes an effect with the host's thread standing in for its message thread, which it stops meanwhile;
//   when makings on several threads overlap, the thread that began the first stands in until the last has ended. A
//   close on that thread then runs there at once, while the message thread, as it starts again, delivers what the
//   closing effect has posted into the objects that the close is destroying. So makings take turns, each with its own
//   stand-in, which is over once the making is. A host may answer a making by waiting for another thread that makes
//   an effect meanwhile; so a making that has waited long for its turn goes ahead, as it would without turns.
// - JUCE's wrapper lets the host's thread stand in for its message thread in the editor's calls too, and while an
//   editor is open, the stand-in that began first stays until the editor's thread next idles: a thread that made an
//   effect while another opened an editor went on standing in, and closed effects there at once while the editor's
//   thread delivered what they had posted. So the editor's calls take their turns with the makings; an idle, which
//   the host repeats soon, is left out instead of waiting. And a close finds out where it runs in a turn, since the
//   thread that stands in changes in them, and gives the turn up while it waits for the editor's idle to run it,
//   even a turn that its thread holds for a making in whose host call it closes.
// - JUCE's wrapper takes its message manager's lock as it closes, on whatever thread the host closes from. Taken on
//   any thread but the message thread, that lock can return and destroy the event that it waited on while the message
//   thread still signals it, which can bring the host down. So the close is made where the lock waits for nothing
//   (see KeptMachinery::onMessageThread()).
// - JUCE's editor starts JUCE's message thread again as it ends, before its window has gone, where nothing else holds
//   the message thread stopped. A host may close an effect whose editor is open, and the message thread then runs
//   into the window that the close is destroying. So a close keeps the thread that stands in standing in until the
//   effect has gone.
// - A close waits for a block that is being played; a block that the host starts after closing is the host's fault,
//   as it is with any effect, and may find the record serving another effect, so it comes out silent.

#include "core/Succeeds.h"
#include "framework/plugin/SessionLimits.h"
#include "platform/Threads.h"
#include "plugin/HostSetUp.h"
#include "plugin/KeptMachinery.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace Vst2
{
#include <pluginterfaces/vst2.x/aeffect.h>
}

extern "C" Vst2::AEffect* juceVSTPluginMain (Vst2::audioMasterCallback);

namespace
{
using Vst2::t_fstPtrInt;

// What JUCE's wrapper assumes until the host announces a block size.
constexpr t_fstPtrInt juceFirstBlockSize = 1024;

// Longer announced blocks are announced to JUCE as this, and played in pieces of it, so that the scratch stays small.
constexpr int maxPieceFrames = dsp1d::maxPreparedBlockSize;

// The most channels on either side that a piece can sort out; the product has four inputs and two outputs.
constexpr int maxChannels = 16;

// Makings take turns (see above). A host may make an effect while it answers a making on the same thread, so a thread
// that has the turn takes it again at once. A mutex and a condition variable, not a timed mutex: the thread sanitizer
// does not follow a timed mutex's timed lock, and takes its unlock for a fault.
class Turns
{
public:
    // Takes the turn once it is free, or gives up after `longest`; true where it was taken.
    bool take (std::chrono::steady_clock::duration longest)
    {
        std::unique_lock guard (lock);
        const auto self = std::this_thread::get_id();
        if (depth > 0 && holder == self)
        {
            ++depth;
            return true;
        }
        if (!free.wait_for (guard, longest, [this] { return depth == 0; }))
            return false;
        holder = self;
        depth = 1;
        return true;
    }

    // Gives back one take of the turn, if this thread holds it.
    void give()
    {
        {
            const std::scoped_lock guard (lock);
            if (depth == 0 || holder != std::this_thread::get_id() || --depth > 0)
                return;
            holder = {};
        }
        free.notify_one();
    }

    // Gives up the turn, however often this thread has taken it, while it waits for another thread that may need it;
    // says how often.
    int setAside()
    {
        int taken = 0;
        {
            const std::scoped_lock guard (lock);
            if (depth == 0 || holder != std::this_thread::get_id())
                return 0;
            holder = {};
            taken = std::exchange (depth, 0);
        }
        free.notify_one();
        return taken;
    }

    // Takes the turn back as often as it was set aside, once it is free or after `longest`, when it goes on without.
    void takeBack (int taken, std::chrono::steady_clock::duration longest)
    {
        std::unique_lock guard (lock);
        if (taken == 0 || !free.wait_for (guard, longest, [this] { return depth == 0; }))
            return;
        holder = std::this_thread::get_id();
        depth = taken;
    }

private:
    std::mutex lock;
    std::condition_variable free;
    std::thread::id holder;
    int depth = 0;
};

// One turn, held for its scope where it was taken. A scope that waits for another thread may step aside for it: then
// the turns that this thread took outside it are taken back as it ends.
class Turn
{
public:
    Turn (Turns& turns, std::chrono::steady_clock::duration longest)
        : turns (turns), longest (longest), held (turns.take (longest))
    {}
    ~Turn()
    {
        if (held)
            turns.give();
        else
            turns.takeBack (takenOutside, longest);
    }
    Turn (const Turn&) = delete;
    Turn& operator= (const Turn&) = delete;

    bool taken() const noexcept { return held; }

    void stepAside()
    {
        if (std::exchange (held, false))
            takenOutside = turns.setAside() - 1;
    }

private:
    Turns& turns;
    const std::chrono::steady_clock::duration longest;
    bool held;
    int takenOutside = 0;
};

Turns making;
// Far longer than makings and editor calls take, even several in a row: only a call that the one in turn waits for
// waits as long.
constexpr std::chrono::seconds longestWaitForATurn { 3 };

// JUCE gives every effect the same three functions. Each new effect stores them again, while others play.
std::atomic<Vst2::AEffectDispatcherProc> juceDispatcher = nullptr;
std::atomic<Vst2::AEffectProcessProc> juceProcess = nullptr;
std::atomic<Vst2::AEffectProcessDoubleProc> juceProcessDouble = nullptr;

/** For pieces of at least one frame, so that two equal pointers overlap too. */
template <typename Sample>
bool overlap (const Sample* a, const Sample* b, int frames) noexcept
{
    const auto x = reinterpret_cast<std::uintptr_t> (a), y = reinterpret_cast<std::uintptr_t> (b);
    const auto bytes = static_cast<std::uintptr_t> (frames) * sizeof (Sample);
    return x < y + bytes && y < x + bytes;
}

bool isRefused (const Vst2::VstSpeakerArrangement* arrangement) noexcept
{
    return arrangement != nullptr && (arrangement->numChannels < 0 || arrangement->numChannels > maxChannels);
}

template <typename Sample>
void silence (Sample** outputs, int numOutputs, int frames) noexcept
{
    for (int channel = 0; outputs != nullptr && channel < numOutputs; ++channel)
        if (outputs[channel] != nullptr)
            std::fill_n (outputs[channel], frames, Sample {});
}

/** One level deeper in a depth for as long as it lives. */
struct Depth
{
    int& depth;
    explicit Depth (int& d) noexcept : depth (++d) {}
    ~Depth() { --depth; }
    Depth (const Depth&) = delete;
    Depth& operator= (const Depth&) = delete;
};

/** Rows of one piece for inputs that must be copied, outputs that are dropped, and one of silence. */
template <typename Sample>
struct Scratch
{
    std::vector<Sample> samples;
    int frames = 0;

    Sample* row (int index) noexcept { return samples.data() + static_cast<std::size_t> (index * frames); }
};

/** What the entry keeps for one effect. */
class Instance
{
public:
    explicit Instance (std::unique_ptr<Instance> nextInstance) : next (std::move (nextInstance)) {}

    // The records form a list that the audio thread walks without a lock. They are never freed while the module is
    // loaded, only handed to the next effect.
    const std::unique_ptr<Instance> next;
    std::atomic<Vst2::AEffect*> effect = nullptr;

    t_fstPtrInt reconfigure (int opcode, int index, t_fstPtrInt value, void* pointer, float number);
    t_fstPtrInt getChunk (int index, void* pointer);
    t_fstPtrInt setChunk (int index, t_fstPtrInt value, void* pointer, float number);

    /** The tail that the wrapper reports, which the host then holds. */
    t_fstPtrInt readTail();

    /** Tells the host that the effect's figures changed if the tail has grown past the one that it holds. On a thread
        where the host talks to the effect, outside every lock of the record, since the host answers with calls. */
    void tellOfLongerTail();

    /** The thread that the host made the effect on. */
    std::thread::id madeOn() const noexcept { return hostThread.load (std::memory_order_relaxed); }

    /** Keeps the host's bypass for the next block that plays. */
    t_fstPtrInt requestBypass (bool bypassed) noexcept;

    /** Hands the record to another effect, made on this thread, or to none. */
    void serve (Vst2::AEffect*, Vst2::audioMasterCallback host = nullptr);

    /** Plays the block for the effect that called, or gives silence. */
    template <typename Sample>
    void process (const Vst2::AEffect& caller, Sample** inputs, Sample** outputs, int frames) noexcept;

private:
    t_fstPtrInt forward (int opcode, int index, t_fstPtrInt value, void* pointer, float number)
    {
        return juceDispatcher.load() (effect, opcode, index, value, pointer, number);
    }

    t_fstPtrInt changeSetting (int opcode, int index, t_fstPtrInt value, void* pointer, float number);
    void prepareScratch();

    template <typename Sample>
    Scratch<Sample>& scratch() noexcept
    {
        if constexpr (std::is_same_v<Sample, float>)
            return floats;
        else
            return doubles;
    }

    template <typename Sample>
    void playPiece (Sample** inputs, Sample** outputs, int start, int frames) noexcept;

    // Held while JUCE's wrapper changes what a process call uses; the audio thread only tries it. Both locks are
    // recursive, since JUCE calls the host inside them and a host may answer with another call.
    std::recursive_mutex reconfiguring;
    bool resumed = false;

    // How deep the thread that holds the lock is in changes. A host that JUCE calls meanwhile may play a block on that
    // same thread, and the lock lets it in; the block would meet a half-done change.
    int changing = 0;
    t_fstPtrInt blockSize = juceFirstBlockSize;
    float sampleRate = 0.0f;
    int numInputs = 0, numOutputs = 0, pieceFrames = 0;
    Scratch<float> floats;
    Scratch<double> doubles;

    // Read without a lock by calls that a careless host makes while it closes the effect elsewhere.
    std::atomic<Vst2::audioMasterCallback> hostCallback = nullptr;
    std::atomic<std::thread::id> hostThread;

    // The longest tail that the host may hold: the last it read, or the one it was last told of.
    std::atomic<t_fstPtrInt> tailHeld = 0;

    // What the host asked for, from any thread, and what the wrapper has been told, on the audio thread.
    std::atomic<bool> bypassWanted = false;
    bool bypassApplied = false;

    std::recursive_mutex chunkTurns;
    struct Image
    {
        std::thread::id thread;
        std::vector<char> bytes;
    };

    // One image for each thread that got one and still runs.
    std::vector<Image> chunks;

public:
    /** Forgets the image of a thread that ends. */
    void dropImageOf (std::thread::id thread)
    {
        const std::scoped_lock turn (chunkTurns);
        std::erase_if (chunks, [&] (const Image& image) { return image.thread == thread; });
    }

private:
    std::vector<char>& chunkOfThisThread();
};

// Records are only added by the thread that holds the lock, at the front.
std::mutex registering;
std::unique_ptr<Instance> records;
std::atomic<Instance*> firstRecord = nullptr;

/** Tells every record when a thread that got a chunk ends, on that thread, after the last it read of its images. */
class ThreadEnds
{
public:
    void watchThisThread() noexcept
    {
        if (ends.valueOfThisThread() == nullptr)
            ends.watchThisThread (this);
    }

private:
    static void forgetThisThread (void*)
    {
        const std::scoped_lock lock (registering);
        for (auto* record = records.get(); record != nullptr; record = record->next.get())
            record->dropImageOf (std::this_thread::get_id());
    }

    // Threads that end after the module has gone call nothing in it.
    platform::ThreadEndCall ends { forgetThisThread };
} threadEnds;

Instance* find (const Vst2::AEffect* effect) noexcept
{
    for (auto* record = firstRecord.load (std::memory_order_acquire); record != nullptr; record = record->next.get())
        if (record->effect.load (std::memory_order_acquire) == effect)
            return record;

    return nullptr;
}

void adopt (Vst2::AEffect* effect, Vst2::audioMasterCallback host)
{
    const std::scoped_lock lock (registering);
    for (auto* record = records.get(); record != nullptr; record = record->next.get())
        if (record->effect.load() == nullptr)
            return record->serve (effect, host);

    records = std::make_unique<Instance> (std::move (records));
    records->serve (effect, host);
    firstRecord.store (records.get(), std::memory_order_release);
}

void Instance::serve (Vst2::AEffect* newEffect, Vst2::audioMasterCallback host)
{
    const std::scoped_lock lock (reconfiguring, chunkTurns);
    hostCallback = host;
    hostThread = std::this_thread::get_id();

    // A host that has not read the tail yet is not told of the one that the effect starts with.
    tailHeld = newEffect != nullptr ? juceDispatcher.load() (newEffect, Vst2::effGetTailSize, 0, 0, nullptr, 0.0f) : 0;
    resumed = false;
    bypassWanted = bypassApplied = false;
    blockSize = juceFirstBlockSize;
    sampleRate = 0.0f;
    chunks = {};
    floats = {};
    doubles = {};
    pieceFrames = 0;
    effect.store (newEffect, std::memory_order_release);

    if (newEffect != nullptr)
        prepareScratch();
}

t_fstPtrInt Instance::reconfigure (int opcode, int index, t_fstPtrInt value, void* pointer, float number)
{
    const std::scoped_lock lock (reconfiguring);
    const Depth inChange (changing);

    const auto result = opcode == Vst2::effSetBlockSize || opcode == Vst2::effSetSampleRate
                            ? changeSetting (opcode, index, value, pointer, number)
                            : forward (opcode, index, value, pointer, number);

    if (opcode == Vst2::effMainsChanged)
        resumed = value != 0;

    prepareScratch();
    return result;
}

t_fstPtrInt Instance::changeSetting (int opcode, int index, t_fstPtrInt value, void* pointer, float number)
{
    if (opcode == Vst2::effSetBlockSize)
    {
        const auto accepted = hostsetup::acceptedBlockSize (value);
        if (!accepted)
            return 0;

        value = *accepted;
    }
    else if (!dsp1d::isSupportedSessionRate (number))
        return 0;

    const bool changes = opcode == Vst2::effSetBlockSize ? std::exchange (blockSize, value) != value
                                                         : std::exchange (sampleRate, number) != number;
    if (!resumed || !changes)
        return forward (opcode, index, value, pointer, number);

    forward (Vst2::effMainsChanged, 0, 0, nullptr, 0.0f);
    const auto result = forward (opcode, index, value, pointer, number);
    forward (Vst2::effMainsChanged, 0, 1, nullptr, 0.0f);
    return result;
}

void Instance::prepareScratch()
{
    const auto* served = effect.load();
    const auto frames = (int) std::clamp<t_fstPtrInt> (blockSize, 1, maxPieceFrames);
    if (frames == pieceFrames && served->numInputs == numInputs && served->numOutputs == numOutputs)
        return;

    numInputs = served->numInputs;
    numOutputs = served->numOutputs;
    const auto rows = static_cast<std::size_t> (numInputs + numOutputs + 1);
    const bool fits = std::max (numInputs, numOutputs) <= maxChannels
                      && miniwl::succeeds (
                          [&]
                          {
                              floats.samples.assign (rows * (std::size_t) frames, 0.0f);
                              doubles.samples.assign (rows * (std::size_t) frames, 0.0);
                          });

    // Without scratch, every block is silent.
    pieceFrames = fits ? frames : 0;
    floats.frames = doubles.frames = pieceFrames;
}

t_fstPtrInt Instance::getChunk (int index, void* pointer)
{
    auto* const answer = static_cast<void**> (pointer);
    if (answer == nullptr)
        return 0;

    const std::scoped_lock turn (chunkTurns);
    void* data = nullptr;
    const auto size = forward (Vst2::effGetChunk, index, 0, &data, 0.0f);
    const auto* bytes = static_cast<const char*> (data);
    std::vector<char>* chunk = nullptr;
    const bool copied = size > 0 && bytes != nullptr
                        && miniwl::succeeds (
                            [&]
                            {
                                chunk = &chunkOfThisThread();
                                chunk->assign (bytes, bytes + size);
                            });

    *answer = copied ? chunk->data() : nullptr;
    return copied ? size : 0;
}

std::vector<char>& Instance::chunkOfThisThread()
{
    const auto thread = std::this_thread::get_id();
    auto found = std::ranges::find (chunks, thread, &Image::thread);
    if (found == chunks.end())
    {
        threadEnds.watchThisThread();
        found = chunks.insert (chunks.end(), Image { thread, {} });
    }

    return found->bytes;
}

t_fstPtrInt Instance::readTail()
{
    const auto tail = forward (Vst2::effGetTailSize, 0, 0, nullptr, 0.0f);
    tailHeld = tail;
    return tail;
}

void Instance::tellOfLongerTail()
{
    const auto tail = forward (Vst2::effGetTailSize, 0, 0, nullptr, 0.0f);
    auto held = tailHeld.load();

    // Of two threads that find the same longer tail, one tells; a host that reads it inside the call holds it anyway.
    while (tail > held)
        if (tailHeld.compare_exchange_weak (held, tail))
        {
            if (const auto host = hostCallback.load())
                host (effect.load(), Vst2::audioMasterIOChanged, 0, 0, nullptr, 0.0f);
            return;
        }
}

t_fstPtrInt Instance::requestBypass (bool bypassed) noexcept
{
    bypassWanted = bypassed;

    // What the wrapper answers to every bypass.
    return 1;
}

t_fstPtrInt Instance::setChunk (int index, t_fstPtrInt value, void* pointer, float number)
{
    const std::scoped_lock turn (chunkTurns);
    return forward (Vst2::effSetChunk, index, value, pointer, number);
}

template <typename Sample>
void Instance::process (const Vst2::AEffect& caller, Sample** inputs, Sample** outputs, int frames) noexcept
{
    if (frames <= 0)
        return;

    const std::unique_lock lock (reconfiguring, std::try_to_lock);
    if (!lock.owns_lock() || changing > 0 || !resumed || pieceFrames == 0 || outputs == nullptr
        || effect.load() != &caller)
        return silence (outputs, caller.numOutputs, frames);

    if (const bool bypassed = bypassWanted.load(); bypassed != bypassApplied)
    {
        forward (Vst2::effSetBypass, 0, bypassed ? 1 : 0, nullptr, 0.0f);
        bypassApplied = bypassed;
    }

    int start = 0;
    do
    {
        const int length = std::min (pieceFrames, frames - start);
        playPiece (inputs, outputs, start, length);
        start += length;
    } while (start < frames);
}

template <typename Sample>
void Instance::playPiece (Sample** inputs, Sample** outputs, int start, int frames) noexcept
{
    auto& rows = scratch<Sample>();
    std::array<Sample*, maxChannels> in {}, out {};
    const auto at = [start] (Sample** channels, int channel)
    { return channels == nullptr || channels[channel] == nullptr ? nullptr : channels[channel] + start; };
    const auto liesInAnOutput = [&] (const Sample* samples, int count)
    { return std::any_of (out.begin(), out.begin() + count, [&] (auto* o) { return overlap (samples, o, frames); }); };

    for (int channel = 0; channel < numOutputs; ++channel)
    {
        auto* host = at (outputs, channel);
        out[(std::size_t) channel] =
            host == nullptr || liesInAnOutput (host, channel) ? rows.row (numInputs + channel) : host;
    }

    auto* const silent = rows.row (numInputs + numOutputs);
    std::fill_n (silent, frames, Sample {});
    for (int channel = 0; channel < numInputs; ++channel)
    {
        auto* host = at (inputs, channel);
        const bool inPlace = channel < numOutputs && host == out[(std::size_t) channel];
        if (host == nullptr)
            in[(std::size_t) channel] = silent;
        else if (inPlace || !liesInAnOutput (host, numOutputs))
            in[(std::size_t) channel] = host;
        else
        {
            in[(std::size_t) channel] = rows.row (channel);
            std::copy_n (host, frames, rows.row (channel));
        }
    }

    auto* const effectServed = effect.load();
    if constexpr (std::is_same_v<Sample, float>)
        juceProcess.load() (effectServed, in.data(), out.data(), frames);
    else
        juceProcessDouble.load() (effectServed, in.data(), out.data(), frames);
}

/** Made by the first effect; ends when the module is unloaded. */
const KeptMachinery& keptMachinery()
{
    static const KeptMachinery machinery;
    return machinery;
}

/** Whether the host may be told of a longer tail once the call has been answered: not after a close, nor inside a
    reconfiguration, to which a host that is told may answer with another, nor after calls that hosts make from their
    audio threads. The tail read is the host's own look at it. */
bool mayTellAfter (int opcode) noexcept
{
    switch (opcode)
    {
        case Vst2::effClose:
        case Vst2::effSetSampleRate:
        case Vst2::effSetBlockSize:
        case Vst2::effMainsChanged:
        case Vst2::effSetSpeakerArrangement:
        case Vst2::effSetProcessPrecision:
        case Vst2::effSetBypass:
        case Vst2::effProcessEvents:
        case Vst2::effStartProcess:
        case Vst2::effStopProcess:
        case Vst2::effSetTotalSampleToProcess:
        case Vst2::effGetTailSize: return false;

        default: return true;
    }
}

/** The calls through whose pointer JUCE's wrapper reads or writes, whether or not it is there. */
bool needsItsPointer (int opcode) noexcept
{
    switch (opcode)
    {
        case Vst2::effEditGetRect:
        case Vst2::effGetInputProperties:
        case Vst2::effGetOutputProperties:
        case Vst2::effCanDo: return true;

        default: return false;
    }
}

/** How long a call of the host waits for its turn with the makings, if it takes one: the editor's calls, in which
    JUCE's wrapper stands in for its message thread as a making does. An idle waits for none, and is left out while
    another thread has the turn: the host idles again soon. */
std::optional<std::chrono::steady_clock::duration> turnWanted (int opcode, int index, t_fstPtrInt value) noexcept
{
    // What JUCE's wrapper takes for the host's content scale.
    constexpr int contentScale = 0x50726553, scaleValue = 0x41654373; // "PreS", "AeCs"

    switch (opcode)
    {
        case Vst2::effEditIdle: return std::chrono::steady_clock::duration::zero();
        case Vst2::effEditGetRect:
        case Vst2::effEditOpen:
        case Vst2::effEditClose: return longestWaitForATurn;
        case Vst2::effVendorSpecific:
            if (index == contentScale && value == scaleValue)
                return longestWaitForATurn;
            return std::nullopt;

        default: return std::nullopt;
    }
}

/** The calls in which JUCE's wrapper may write to the X server on the host's thread, or start its message thread. */
bool mayWriteToTheDisplay (int opcode) noexcept
{
    switch (opcode)
    {
        case Vst2::effEditGetRect:
        case Vst2::effEditOpen:
        case Vst2::effEditClose:
        case Vst2::effEditIdle:
        case Vst2::effVendorSpecific:
        case Vst2::effClose: return true;

        default: return false;
    }
}

t_fstPtrInt answer (Instance& instance, Vst2::AEffect* effect, int opcode, int index, t_fstPtrInt value, void* pointer,
                    float number)
{
    if (pointer == nullptr && needsItsPointer (opcode))
        return 0;

    switch (opcode)
    {
        case Vst2::effSetSpeakerArrangement:
            if (isRefused (reinterpret_cast<const Vst2::VstSpeakerArrangement*> (value))
                || isRefused (static_cast<const Vst2::VstSpeakerArrangement*> (pointer)))
                return 0;
            return instance.reconfigure (opcode, index, value, pointer, number);

        case Vst2::effSetSampleRate:
        case Vst2::effSetBlockSize:
        case Vst2::effMainsChanged:
        case Vst2::effSetProcessPrecision: return instance.reconfigure (opcode, index, value, pointer, number);

        case Vst2::effSetBypass: return instance.requestBypass (value != 0);

        case Vst2::effGetChunk: return instance.getChunk (index, pointer);
        case Vst2::effSetChunk: return instance.setChunk (index, value, pointer, number);
        case Vst2::effGetTailSize: return instance.readTail();

        case Vst2::effEditOpen:
            if (KeptMachinery::displayIsLost())
                return 0;
            return juceDispatcher.load() (effect, opcode, index, value, pointer, number);

        case Vst2::effClose:
        {
            // VST2 has no call before the module is unloaded, and the machinery's end comes too late then.
            keptMachinery().keepModuleIfHandedOn();

            // JUCE's wrapper deletes itself, and another effect may then be made at the same address.
            {
                const std::scoped_lock lock (registering);
                instance.serve (nullptr);
            }

            // It takes the message manager's lock as it does. Where it runs is found in a turn, in which no other
            // thread begins to stand in for the message thread. The stand-in may need the turn to run it, even where
            // this thread took it for a making that the close is part of.
            t_fstPtrInt result = 0;
            Turn turn (making, longestWaitForATurn);
            KeptMachinery::onMessageThread (
                [&]
                {
                    KeptMachinery::standingInThroughout (
                        [&] { result = juceDispatcher.load() (effect, opcode, index, value, pointer, number); });
                },
                [&] { turn.stepAside(); });
            return result;
        }

        default: return juceDispatcher.load() (effect, opcode, index, value, pointer, number);
    }
}

// How many calls of the host to the effects this thread is in, blocks among them. The effects call the host inside
// theirs, and a host may call an effect again while it answers; such a call comes from inside the first one, whatever
// that is.
thread_local int callsIn = 0;

t_fstPtrInt dispatch (Vst2::AEffect* effect, int opcode, int index, t_fstPtrInt value, void* pointer, float number)
{
    auto* const instance = find (effect);
    if (instance == nullptr)
        return juceDispatcher.load() (effect, opcode, index, value, pointer, number);

    const Depth inCall (callsIn);

    std::optional<Turn> turn;
    if (const auto wait = turnWanted (opcode, index, value))
    {
        turn.emplace (making, *wait);
        if (!turn->taken() && opcode == Vst2::effEditIdle)
            return 0;
    }

    std::optional<platform::WithoutPipeSignal> quiet;
    if (mayWriteToTheDisplay (opcode))
        quiet.emplace();
    const auto result = answer (*instance, effect, opcode, index, value, pointer, number);
    quiet.reset();
    turn.reset();
    const bool idle = opcode == Vst2::effEditIdle || opcode == Vst2::effIdle;
    if (callsIn == 1 && mayTellAfter (opcode) && (idle || std::this_thread::get_id() == instance->madeOn()))
        instance->tellOfLongerTail();

    return result;
}

template <typename Sample>
void process (Vst2::AEffect* effect, Sample** inputs, Sample** outputs, int frames)
{
    const Depth inCall (callsIn);
    if (auto* const instance = find (effect))
        instance->process (*effect, inputs, outputs, frames);
    else
        silence (outputs, effect->numOutputs, std::max (frames, 0));
}
} // namespace

extern "C" __attribute__ ((visibility ("default"))) Vst2::AEffect* VSTPluginMain (Vst2::audioMasterCallback host)
{
    keptMachinery();

    auto* const effect = [&]
    {
        const Turn turn (making, longestWaitForATurn);
        const platform::WithoutPipeSignal quiet;
        return juceVSTPluginMain (host);
    }();
    if (effect == nullptr)
        return nullptr;

    juceDispatcher = effect->dispatcher;
    juceProcess = effect->processReplacing;
    juceProcessDouble = effect->processDoubleReplacing;

    if (!miniwl::succeeds ([&] { adopt (effect, host); }))
    {
        juceDispatcher.load() (effect, Vst2::effClose, 0, 0, nullptr, 0.0f);
        return nullptr;
    }

    effect->flags &= ~Vst2::effFlagsNoSoundInStop;
    effect->dispatcher = dispatch;
    effect->processReplacing = process<float>;
    if (juceProcessDouble != nullptr)
        effect->processDoubleReplacing = process<double>;
    return effect;
}
