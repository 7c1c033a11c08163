#include "cabinet/slots/GuitarIRLoaderGroup.h"
#include "dsp/convolution/PartitionPlan.h"
#include "support/BlockTimes.h"
#include "support/ConvolverReference.h"
#include "support/EightOfZita.h"
#include "support/Targets.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <limits>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace
{
/** A group of `numSlots` loaded slots, of which the first `numEnabled` play. The host announces `announced`
    samples, or with 0 the block size that it then plays.
*/
template <int numEnabled, int numSlots = 8, int announced = 0>
class Cabinets
{
public:
    /** The IR is recorded at the benchmarks' rate, and the group resamples it to its own. */
    Cabinets (int taps, int blockSize, double rate = bench::sampleRate, int channels = 1)
        : blocks (blockSize), input (2, blockSize), output (input)
    {
        group.prepare (rate, announced > 0 ? announced : blockSize);
        loadIRs (taps, channels, 1);

        for (int slot = 0; slot < numSlots; ++slot)
            group.getSlotParam (slot, er3::SlotParam::enabled)->setBool (slot < numEnabled);

        settle (rate);
    }

    /** Plays long enough for the slots to fit their plans to the calls, and for those to take over, as they do within
        a second of playing.
    */
    void settle (double rate)
    {
        const auto play = [this, rate] (double seconds)
        {
            for (double done = 0; done < seconds * rate; done += input.length())
                processBlock();
        };

        constexpr double callsSettle = 0.75, takeOver = 0.1;
        play (callsSettle);
        group.replanNow();
        play (takeOver);
    }

    /** Gives each slot IR channels of decaying noise, the first seeded with `firstSeed`. */
    void loadIRs (int taps, int channels, unsigned firstSeed)
    {
        for (int slot = 0; slot < numSlots; ++slot)
        {
            dsp1d::ABuffer<float> ir (channels, taps);

            for (int channel = 0; channel < channels; ++channel)
                std::ranges::copy (test::decayingNoise (taps, firstSeed++), ir[channel]);

            group.getLoader (slot)->irProcessorChain().setRawData (ir, bench::sampleRate);
            group.getLoader (slot)->rebuildProcessedIR();
        }
    }

    void processBlock() { processBlockOf (input.length()); }

    /** A call of `length` samples, no more than the block size. */
    void processBlockOf (int length)
    {
        const auto in = input.slice (0, length);
        in.copyFrom (dsp1d::AudioBufferView<const double>::ofRow (blocks.next(), length));
        group.processBuffers (output.slice (0, length), in);
    }

    er3::GuitarIRLoaderGroup group { "Speaker IR", numSlots };

private:
    bench::NoiseBlocks blocks;
    dsp1d::ABuffer<double> input, output;
};

/** Taps at 48 kHz, the block size, and the rate in kHz. The peers get as many taps as the slots play. */
template <typename Player>
void atRate (benchmark::State& state)
{
    const auto taps = static_cast<int> (state.range (0)), blockSize = static_cast<int> (state.range (1));
    const auto rate = 1000.0 * static_cast<double> (state.range (2));
    std::unique_ptr<Player> player;

    if constexpr (std::is_constructible_v<Player, int, int, double>)
        player = std::make_unique<Player> (taps, blockSize, rate);
    else
        player = std::make_unique<Player> (static_cast<int> (taps * rate / bench::sampleRate), blockSize);

    for ([[maybe_unused]] auto iteration : state)
        for (int done = 0; done < bench::samplesPerIteration; done += blockSize)
            player->processBlock();

    bench::reportTimePerSample (state);
}

// The peer's threads do part of its work, so all compare the CPU time of the whole process, best of four.
void againstPeers (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgsProduct ({ { 2048, 24000 }, { 64, 128, 256, 1024 }, { 48 } })
        ->Args ({ 2048, 128, 96 })
        ->Args ({ 24000, 128, 96 })
        ->MinTime (0.1)
        ->Repetitions (4)
        ->MeasureProcessCPUTime();
}

/** Blocks beside the ones with targets, up to the peer's largest partition: shown, to catch a size that costs far more
    than its neighbours.
*/
void besidePeers (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgsProduct ({ { 2048, 24000 }, { 512, 2048, 4096, 8192 }, { 48 } })
        ->MinTime (0.1)
        ->Repetitions (4)
        ->MeasureProcessCPUTime();
}

void typicalSize (benchmark::internal::Benchmark* benchmark)
{
    benchmark->Args ({ 2048, 128 })->MinTime (0.1)->Repetitions (3);
}

using OnlySlot = Cabinets<1, 1>;

BENCHMARK (atRate<Cabinets<8>>)->Name ("eightSlots")->Apply (againstPeers);
BENCHMARK (atRate<bench::EightOfZita>)->Name ("eightOfZita")->Apply (againstPeers);
BENCHMARK (atRate<bench::EightOfJuce>)->Name ("eightOfJuce")->Apply (againstPeers);
BENCHMARK (atRate<Cabinets<8>>)->Name ("eightSlots")->Apply (besidePeers);
BENCHMARK (atRate<bench::EightOfZita>)->Name ("eightOfZita")->Apply (besidePeers);
BENCHMARK (bench::throughput<Cabinets<1>>)->Name ("oneOfEight")->Apply (typicalSize);
BENCHMARK (bench::throughput<OnlySlot>)->Name ("onlySlot")->Apply (typicalSize);

const bench::Target fasterThanJuce { "eightSlots/2048/128/48", "eightOfJuce/2048/128/48", 1.0 };

bench::Target withinZita (const std::string& size)
{
    return { "eightSlots/" + size, "eightOfZita/" + size, 1.5 };
}

bench::Target besideZita (const std::string& size)
{
    return { "eightSlots/" + size, "eightOfZita/" + size };
}

const bench::Target zitaTargets[] { withinZita ("2048/64/48"),   withinZita ("24000/64/48"),
                                    withinZita ("2048/128/48"),  withinZita ("24000/128/48"),
                                    withinZita ("2048/256/48"),  withinZita ("24000/256/48"),
                                    withinZita ("2048/1024/48"), withinZita ("24000/1024/48") };
const bench::Target zitaComparisons[] { besideZita ("2048/128/96"), besideZita ("24000/128/96") };

const bench::Target neighbourComparisons[] { besideZita ("2048/512/48"),  besideZita ("24000/512/48"),
                                             besideZita ("2048/2048/48"), besideZita ("24000/2048/48"),
                                             besideZita ("2048/4096/48"), besideZita ("24000/4096/48"),
                                             besideZita ("2048/8192/48"), besideZita ("24000/8192/48") };

/** Hosts announce their largest block and then split blocks at automation points. */
void callLengths (benchmark::internal::Benchmark* benchmark)
{
    for (const int length : { 1, 7, 64, 4096 })
        benchmark->Args ({ 24000, length });

    benchmark->MinTime (0.1)->Repetitions (5);
}

BENCHMARK (bench::throughput<Cabinets<8, 8, 8192>>)->Name ("announced8192")->Apply (callLengths);
BENCHMARK (bench::throughput<Cabinets<8>>)->Name ("announcedAsPlayed")->Apply (callLengths);

bench::Target asIfAnnounced (const std::string& length)
{
    return { "announced8192/24000/" + length, "announcedAsPlayed/24000/" + length, 1.2 };
}

const bench::Target costFollowsTheCalls[] { asIfAnnounced ("1"), asIfAnnounced ("7"), asIfAnnounced ("64"),
                                            asIfAnnounced ("4096") };

/** The slowest of 2,000 blocks of 64 through eight slots of 65536-tap stereo IRs, as "worstUs", beside the block's
    duration. With `switching`, every `blocksPerLoad` blocks a state load switches all eight slots to other IRs, as a
    preset, an A/B switch or an undo does while the guitarist plays. The loads are made here, between blocks, so all
    eight new IRs are ready for the same block; every 20 blocks (27 ms) they come faster than a crossfade lasts.
*/
constexpr int switchedTaps = 65536, switchedBlockSize = 64;

/** Eight slots of `switchedTaps`-tap stereo IRs and two states, each of which switches all eight to other IRs. The
    second was loaded last and has faded in.
*/
struct TwoStates
{
    TwoStates()
    {
        for (unsigned set = 0; auto& image : states)
        {
            cabinets.loadIRs (switchedTaps, 2, 100 * ++set);
            image = cabinets.group.saveState();
        }

        constexpr int warmUpBlocks = 100;

        for (int block = 0; block < warmUpBlocks; ++block)
            cabinets.processBlock();
    }

    Cabinets<8> cabinets { switchedTaps, switchedBlockSize };
    std::array<dsp1d::DumpObj, 2> states;
};

template <bool switching, int blocksPerLoad = 100>
void slowestBlock (benchmark::State& state)
{
    constexpr int blocks = 2000;
    TwoStates setup;
    auto& [cabinets, states] = setup;
    double worst = 0.0;

    for ([[maybe_unused]] auto iteration : state)
        for (int block = 0; block < blocks; ++block)
        {
            if (switching && block % blocksPerLoad == 0)
                cabinets.group.loadState (states[static_cast<std::size_t> (block / blocksPerLoad % 2)]);

            const auto start = std::chrono::steady_clock::now();
            cabinets.processBlock();
            const double microseconds =
                std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count();
            worst = std::max (worst, microseconds);
        }

    state.counters["worstUs"] = worst;
    state.counters["blockUs"] = 1e6 * switchedBlockSize / bench::sampleRate;
}

/** As slowestBlock<true>, with the states loaded where a host loads them: a thread of the host's own loads them one
    after the other, as fast as it can, each switching all eight slots, as its message thread does while a guitarist
    scrolls through presets. The blocks play back to back meanwhile, until the last load has faded in; "loads" counts
    the loads.
*/
void slowestBlockWhileAHostLoads (benchmark::State& state)
{
    constexpr int loadsPerRound = 6, blocksAfterLastLoad = 100;
    TwoStates setup;
    auto& [cabinets, states] = setup;
    double worst = 0.0;
    int loads = 0;

    for ([[maybe_unused]] auto iteration : state)
    {
        std::atomic<int> loaded { 0 };

        // The second state was loaded last, and an even number of loads per round ends on it again.
        const std::jthread host (
            [&] (const std::stop_token& stop)
            {
                for (int load = 0; load < loadsPerRound && !stop.stop_requested(); ++load)
                {
                    cabinets.group.loadState (states[static_cast<std::size_t> (load % 2)]);
                    loaded.store (load + 1, std::memory_order_release);
                }
            });

        for (int after = 0; after < blocksAfterLastLoad;)
        {
            const auto start = std::chrono::steady_clock::now();
            cabinets.processBlock();
            const double microseconds =
                std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count();
            worst = std::max (worst, microseconds);

            if (loaded.load (std::memory_order_acquire) == loadsPerRound)
                ++after;
        }

        loads += loadsPerRound;
    }

    state.counters["worstUs"] = worst;
    state.counters["blockUs"] = 1e6 * switchedBlockSize / bench::sampleRate;
    state.counters["loads"] = loads;
}

BENCHMARK (slowestBlock<false>)->Name ("slowestSteadyBlock")->Iterations (1)->Repetitions (3);
BENCHMARK (slowestBlock<true>)->Name ("slowestSwitchingBlock")->Iterations (1)->Repetitions (3);
BENCHMARK (slowestBlock<true, 20>)->Name ("slowestScrollingBlock")->Iterations (1)->Repetitions (3);
BENCHMARK (slowestBlockWhileAHostLoads)->Name ("hostLoadingBlock")->Iterations (1)->Repetitions (3);

const bench::Target inTime[] { { "slowestSteadyBlock:worstUs", "slowestSteadyBlock:blockUs", 0.5 },
                               { "slowestSwitchingBlock:worstUs", "slowestSwitchingBlock:blockUs", 0.5 },
                               { "hostLoadingBlock:worstUs", "hostLoadingBlock:blockUs", 0.5 } };

// Loads made on the audio thread itself, between blocks, every 27 ms of sound: each takes longer to make than that, so
// no host can ask for them as often, and their work leaves the audio thread's caches cold. Shown, not a target.
const bench::Target scrollingOnTheAudioThread { "slowestScrollingBlock:worstUs", "slowestScrollingBlock:blockUs" };

void blockTimes (benchmark::State& state)
{
    Cabinets<8> cabinets (65536, 64);
    bench::measureBlockTimes (state, cabinets);
}

BENCHMARK (blockTimes)->Iterations (1 << 13)->Repetitions (5);
const bench::Target evenLoad { "blockTimes:p999Us", "blockTimes:meanUs", 10.0 };

/** Eight slots of 65,536-tap stereo IRs at 192 kHz, in blocks of `blockSize`, timed by the audio thread's own CPU time:
    "meanUs" and "p999Us" beside the block's duration, "blockUs", and the slowest place in the cycle of the later
    stages' longest period against the median block. They play a while before the blocks are timed.
*/
void blockTimesAt192k (benchmark::State& state)
{
    constexpr double rate = 192000.0;
    constexpr int warmUpBlocks = 1000;
    const auto blockSize = static_cast<int> (state.range (0));
    Cabinets<8> cabinets (static_cast<int> (65536 * bench::sampleRate / rate), blockSize, rate, 2);

    for (int block = 0; block < warmUpBlocks; ++block)
        cabinets.processBlock();

    bench::measureBlockTimes (state, cabinets, bench::BlockClock::threadCpu,
                              dsp1d::PartitionPlan::longestPeriod / blockSize);
    state.counters["blockUs"] = 1e6 * blockSize / rate;
}

BENCHMARK (blockTimesAt192k)->Arg (32)->Arg (64)->Iterations (1 << 14)->Repetitions (3);
const bench::Target liveAt192k[] { { "blockTimesAt192k/32:meanUs", "blockTimesAt192k/32:blockUs", 0.5 },
                                   { "blockTimesAt192k/32:p999Us", "blockTimesAt192k/32:blockUs", 0.8 },
                                   { "blockTimesAt192k/64:meanUs", "blockTimesAt192k/64:blockUs", 0.35 } };

// Shown, not a target: how far the blocks at one place in the cycle stand above the rest.
const bench::Target evenCycleAt192k { "blockTimesAt192k/32:slowestPhaseUs", "blockTimesAt192k/32:medianUs" };

/** Eight slots of 65,536-tap stereo IRs whose host has called with blocks of 1024 and now calls with 32, while the
    group's own thread fits the plan to them: by the audio thread's CPU time, the slowest block of the next second
    ("worstUs") against the short block, and the mean block of its first tenth ("firstTenthUs") against that of its
    last ("lastTenthUs"), when the plan has long followed the calls.
*/
void slowestBlockAfterCallsDrop (benchmark::State& state)
{
    constexpr int longCalls = 1024, shortCalls = 32;
    constexpr int blocks = static_cast<int> (bench::sampleRate) / shortCalls, tenth = blocks / 10;
    Cabinets<8> cabinets (65536, longCalls, bench::sampleRate, 2);
    std::vector<double> microseconds (static_cast<std::size_t> (blocks));

    for ([[maybe_unused]] auto iteration : state)
        for (auto& time : microseconds)
        {
            const double start = bench::nowUs (bench::BlockClock::threadCpu);
            cabinets.processBlockOf (shortCalls);
            time = bench::nowUs (bench::BlockClock::threadCpu) - start;
        }

    const auto meanOf = [&] (auto first) { return std::reduce (first, first + tenth) / tenth; };
    state.counters["worstUs"] = std::ranges::max (microseconds);
    state.counters["firstTenthUs"] = meanOf (microseconds.begin());
    state.counters["lastTenthUs"] = meanOf (microseconds.end() - tenth);
    state.counters["blockUs"] = 1e6 * shortCalls / bench::sampleRate;
}

BENCHMARK (slowestBlockAfterCallsDrop)->Iterations (1)->Repetitions (3);
const bench::Target afterCallsDrop[] {
    { "slowestBlockAfterCallsDrop:worstUs", "slowestBlockAfterCallsDrop:blockUs" },
    { "slowestBlockAfterCallsDrop:firstTenthUs", "slowestBlockAfterCallsDrop:lastTenthUs" },
};

void createAndPrepare (benchmark::State& state)
{
    for ([[maybe_unused]] auto iteration : state)
        er3::GuitarIRLoaderGroup ("Speaker IR", 8).prepare (bench::sampleRate, 128);
}

BENCHMARK (createAndPrepare)->Unit (benchmark::kMillisecond);

/** What the message thread spends on one step of a shaping knob. */
void moveMicrophone (benchmark::State& state)
{
    OnlySlot cabinets (static_cast<int> (state.range (0)), 128);
    const auto position = cabinets.group.getSlotParam (0, er3::SlotParam::position);

    for (int step = 0; [[maybe_unused]] auto iteration : state)
        position->setValue (++step % 2 == 0 ? 0.3 : 0.6);
}

BENCHMARK (moveMicrophone)->Arg (2048)->Arg (65536)->Unit (benchmark::kMillisecond);

/** A host loading a session of eight slots, each of 65536 samples recorded at the first rate given in Hz, into a
    session at the second. At 1 kHz they would last 65 s, of which a slot keeps 3 s; at 48 kHz they are 1.37 s.
    Two such sessions take turns, so that every load replaces every slot's samples and shapes them anew: a state
    that holds what the slots hold already changes nothing, and costs little.

    The slots shape side by side, so what the host waits for is the time on the clock, "loadMs"; the CPU time is that
    of the whole process.
*/
void loadEightSlotState (benchmark::State& state)
{
    constexpr int taps = 65536;
    const auto recordedAt = static_cast<float> (state.range (0));
    er3::GuitarIRLoaderGroup group ("Speaker IR", 8);
    group.prepare (static_cast<double> (state.range (1)), 128);

    const auto sessionOfNoise = [&] (unsigned firstSeed)
    {
        for (int slot = 0; slot < 8; ++slot)
        {
            dsp1d::ABuffer<float> ir (2, taps);

            for (int channel = 0; channel < 2; ++channel)
            {
                const auto seed = firstSeed + static_cast<unsigned> (2 * slot + channel);
                std::ranges::copy (test::decayingNoise (taps, seed), ir[channel]);
            }

            group.getLoader (slot)->irProcessorChain().setRawData (ir, recordedAt);
        }

        return group.saveState();
    };

    const std::array sessions { sessionOfNoise (1), sessionOfNoise (17) };
    double milliseconds = 0.0;

    for (std::size_t turn = 0; [[maybe_unused]] auto iteration : state)
    {
        const auto start = std::chrono::steady_clock::now();
        group.loadState (sessions[turn++ % sessions.size()]);
        milliseconds += std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
    }

    state.counters["loadMs"] = milliseconds / static_cast<double> (state.iterations());
}

// Every session rate the product takes, from 48 kHz up.
BENCHMARK (loadEightSlotState)
    ->ArgsProduct ({ { 48000, 1000 }, { 48000, 96000, 176400, 192000, 384000, 768000 } })
    ->Iterations (4)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit (benchmark::kMillisecond);

/** A host that changes the session's rate to the one given in Hz, from 48 kHz, with eight slots of 65536 samples
    recorded at 1 kHz, so 3 s each: every slot is shaped anew and gets a new engine. The time on the clock of the
    prepare at that rate, "prepareMs".
*/
void prepareEightSlotsAtRate (benchmark::State& state)
{
    constexpr int taps = 65536;
    er3::GuitarIRLoaderGroup group ("Speaker IR", 8);
    group.prepare (48000.0, 128);

    for (int slot = 0; slot < 8; ++slot)
    {
        dsp1d::ABuffer<float> ir (2, taps);

        for (int channel = 0; channel < 2; ++channel)
            std::ranges::copy (test::decayingNoise (taps, static_cast<unsigned> (2 * slot + channel + 1)), ir[channel]);

        auto& loader = *group.getLoader (slot);
        loader.editTogether ([&] { loader.irProcessorChain().setRawData (ir, 1000.0f); });
    }

    double milliseconds = 0.0;

    for ([[maybe_unused]] auto iteration : state)
    {
        const auto start = std::chrono::steady_clock::now();
        group.prepare (static_cast<double> (state.range (0)), 128);
        milliseconds += std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();

        state.PauseTiming();
        group.prepare (48000.0, 128);
        state.ResumeTiming();
    }

    state.counters["prepareMs"] = milliseconds / static_cast<double> (state.iterations());
}

BENCHMARK (prepareEightSlotsAtRate)
    ->Arg (96000)
    ->Arg (192000)
    ->Arg (384000)
    ->Arg (768000)
    ->Iterations (3)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit (benchmark::kMillisecond);

bench::Target slowRecordings (int sessionRate, double highestRatio = std::numeric_limits<double>::infinity())
{
    const auto session = "/" + std::to_string (sessionRate) + ":loadMs";
    return { "loadEightSlotState/1000" + session, "loadEightSlotState/48000" + session, highestRatio };
}

const bench::Target slowRecordingsLoadInTime[] { slowRecordings (48000, 2.0), slowRecordings (96000),
                                                 slowRecordings (192000), slowRecordings (768000) };

// Milliseconds on the clock: under a second at the rates a session commonly runs at, and only shown above them.
const bench::Target slowRecordingsAtHighRates[] { { "loadEightSlotState/1000/176400:loadMs", "", 1000.0 },
                                                  { "loadEightSlotState/1000/192000:loadMs", "", 1000.0 },
                                                  { "loadEightSlotState/1000/384000:loadMs", "" },
                                                  { "loadEightSlotState/1000/768000:loadMs", "" } };
} // namespace
