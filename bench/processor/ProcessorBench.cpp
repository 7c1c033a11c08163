#include "processor/MvlProcessor.h"
#include "support/BlockTimes.h"
#include "support/ConvolverReference.h"
#include "support/EightOfZita.h"
#include "support/SideBySide.h"
#include "support/Targets.h"
#include "support/TemporaryFolder.h"

#include <malloc.h>

#include <array>
#include <chrono>

namespace
{
/** A whole processor with `numLoaded` IRs of which the first `numEnabled` play, and the nonlinear model only if asked.
    It plays noise, or silence, as a host does with a stopped transport.
 */
template <int numEnabled, int numLoaded = numCabSlots, bool withNonlinear = false, bool silent = false>
class Plugin
{
public:
    Plugin (int taps, int blockSize) : input (2, blockSize), block (2, blockSize)
    {
        input.clear();

        for (int channel = 0; channel < 2 && !silent; ++channel)
            std::ranges::copy (test::noise (blockSize), input.getWritePointer (channel));

        processor.getParam (nonlinearEnableParamIndex)->setBool (withNonlinear);
        processor.prepareToPlay (bench::sampleRate, blockSize);
        loadIRs (taps, 1, 1);

        for (int slot = 0; slot < numLoaded; ++slot)
            processor.getController().setParamBool (cabParamIndex (slot, er3::SlotParam::enabled), slot < numEnabled);
    }

    /** Gives each loaded slot IR channels of decaying noise, the first seeded with `firstSeed`. */
    void loadIRs (int taps, int channels, unsigned firstSeed, float rawRate = bench::sampleRate)
    {
        for (int slot = 0; slot < numLoaded; ++slot)
        {
            dsp1d::ABuffer<float> ir (channels, taps);

            for (int channel = 0; channel < channels; ++channel)
                std::ranges::copy (test::decayingNoise (taps, firstSeed++), ir[channel]);

            auto& loader = *processor.getIrGroup().getLoader (slot);
            loader.editTogether ([&] { loader.irProcessorChain().setRawData (ir, rawRate); });
        }
    }

    void processBlock()
    {
        block.makeCopyOf (input, true);
        processor.processBlock (block, noMidi);
    }

    const test::TemporaryDataFolder dataFolder;
    MvlProcessor processor;

private:
    juce::AudioBuffer<float> input, block;
    juce::MidiBuffer noMidi;
};

void typicalSize (benchmark::internal::Benchmark* benchmark)
{
    benchmark->Args ({ 2048, 128 })->MinTime (0.1)->Repetitions (5);
}

using OneLoaded = Plugin<1, 1>;

BENCHMARK (bench::throughput<Plugin<8>>)->Name ("eightSlots")->Apply (typicalSize);
BENCHMARK (bench::throughput<Plugin<1>>)->Name ("oneOnSevenOff")->Apply (typicalSize);
BENCHMARK (bench::throughput<OneLoaded>)->Name ("oneOnSevenEmpty")->Apply (typicalSize);
BENCHMARK (bench::throughput<bench::EightOfJuce>)->Name ("eightOfJuce")->Apply (typicalSize);

// "Nothing measurable" is taken as within the 10 % by which repeated runs differ.
const bench::Target speedTargets[] { { "eightSlots/2048/128", "eightOfJuce/2048/128", 1.0 },
                                     { "eightSlots/2048/128", "oneOnSevenEmpty/2048/128", 8.0 },
                                     { "oneOnSevenOff/2048/128", "oneOnSevenEmpty/2048/128", 1.1 } };

/** Eight slots of the length of a room's response, and an instance that plays no IR at all: the cost of the chain
    around the convolution, and of the nonlinear model, which is the only stage on by default that an idle instance
    runs. The peer's threads do part of its work, so all of these compare the CPU time of the whole process.
*/
void aroundTheConvolution (benchmark::internal::Benchmark* benchmark)
{
    benchmark->Args ({ 24000, 128 })->MinTime (0.1)->Repetitions (4)->MeasureProcessCPUTime();
}

using Idle = Plugin<0, 0, true>;
using IdleWithoutNonlinear = Plugin<0, 0>;
using Silent = Plugin<0, 0, true, true>;
using SilentWithoutNonlinear = Plugin<0, 0, false, true>;
using EightSlotsWithNonlinear = Plugin<8, numCabSlots, true>;

BENCHMARK (bench::throughput<Plugin<8>>)->Name ("eightSlots")->Apply (aroundTheConvolution);
BENCHMARK (bench::throughput<EightSlotsWithNonlinear>)->Name ("eightSlotsNonlinear")->Apply (aroundTheConvolution);
BENCHMARK (bench::throughput<bench::EightOfZita>)->Name ("eightOfZita")->Apply (aroundTheConvolution);
BENCHMARK (bench::throughput<Idle>)->Name ("idleInstance")->Apply (aroundTheConvolution);
BENCHMARK (bench::throughput<IdleWithoutNonlinear>)->Name ("idleWithoutNonlinear")->Apply (aroundTheConvolution);
BENCHMARK (bench::throughput<Silent>)->Name ("silentInstance")->Apply (aroundTheConvolution);
BENCHMARK (bench::throughput<SilentWithoutNonlinear>)->Name ("silentWithoutNonlinear")->Apply (aroundTheConvolution);

// On a busy machine the peer's time swings by a third from one benchmark to the next, and its threads may still be at
// work when its last block returns, so the limit is kept in turns.
BENCHMARK (bench::sideBySide<Plugin<8>, bench::EightOfZita>)
    ->Name ("eightSlotsBesideZita")
    ->Args ({ 24000, 128 })
    ->Iterations (64)
    ->MeasureProcessCPUTime()
    ->Unit (benchmark::kMillisecond);

const bench::Target aroundTheConvolutionFigures[] {
    { "eightSlotsBesideZita/24000/128:ratio", "", 1.5 },
    { "eightSlots/24000/128", "eightOfZita/24000/128" },
    { "idleInstance/24000/128", "eightOfZita/24000/128" },
    { "idleWithoutNonlinear/24000/128", "idleInstance/24000/128" },
    { "silentWithoutNonlinear/24000/128", "silentInstance/24000/128" },
    { "eightSlotsNonlinear/24000/128", "eightSlots/24000/128" },
};

void blockTimes (benchmark::State& state)
{
    Plugin<8> plugin (65536, 64);
    bench::measureBlockTimes (state, plugin);
}

BENCHMARK (blockTimes)->Iterations (1 << 13)->Repetitions (5);
const bench::Target evenLoad { "blockTimes:p999Us", "blockTimes:meanUs", 10.0 };

/** A preset, an A/B switch or an undo that changes all eight IRs while the guitarist plays. An iteration loads one of
    two states and plays until every slot has faded to its new IR; "worstUs" is the slowest of those blocks.
*/
void stateLoadBlockTimes (benchmark::State& state)
{
    constexpr int taps = 65536, blockSize = 64;
    constexpr int blocksAfterLoad = 100; // 40 ms of fade is 30 blocks, and some slots may start later.

    Plugin<8> plugin (taps, blockSize);
    std::array<juce::MemoryBlock, 2> states;

    for (unsigned set = 0; auto& image : states)
    {
        plugin.loadIRs (taps, 2, 100 * ++set);
        plugin.processor.getStateInformation (image);
    }

    double worst = 0.0;

    for (int load = 0; [[maybe_unused]] auto iteration : state)
    {
        const auto& image = states[static_cast<std::size_t> (load++ % 2)];
        plugin.processor.setStateInformation (image.getData(), static_cast<int> (image.getSize()));

        for (int block = 0; block < blocksAfterLoad; ++block)
        {
            const auto start = std::chrono::steady_clock::now();
            plugin.processBlock();
            worst = std::max (
                worst, std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count());
        }
    }

    state.counters["worstUs"] = worst;
    state.counters["budgetUs"] = 1e6 * blockSize / bench::sampleRate;
}

BENCHMARK (stateLoadBlockTimes)->Iterations (8)->Repetitions (3)->Unit (benchmark::kMillisecond);
const bench::Target inTime { "stateLoadBlockTimes:worstUs", "stateLoadBlockTimes:budgetUs", 1.0 };

/** A state of eight IRs recorded at the rate given, loaded into a plug-in at 48 kHz: of 65536 samples, of which the
    slots play the first 3 s, or with `sameLength` as many as last as long as 65536 samples at 48 kHz, so that the
    slots play as many taps at any rate. Neither the load nor the blocks after it may cost much more at a low rate
    than at the plug-in's own.
*/
class StoredRate
{
public:
    explicit StoredRate (const benchmark::State& state, bool sameLength = false) : plugin (64, blockSize)
    {
        const auto rate = static_cast<double> (state.range (0));
        const int recorded = sameLength ? static_cast<int> (taps * rate / bench::sampleRate) : taps;
        plugin.loadIRs (recorded, 1, 1, static_cast<float> (rate));
        plugin.processor.getStateInformation (image);
        plugin.loadIRs (64, 1, 1);
    }

    void load() { plugin.processor.setStateInformation (image.getData(), static_cast<int> (image.getSize())); }
    void processBlock() { plugin.processBlock(); }

private:
    static constexpr int taps = 65536, blockSize = 64;
    Plugin<8> plugin;
    juce::MemoryBlock image;
};

void storedRateLoad (benchmark::State& state)
{
    StoredRate stored (state);

    for ([[maybe_unused]] auto iteration : state)
        stored.load();
}

void storedRateBlocks (benchmark::State& state)
{
    // A 3 s response at 1 kHz plays longer than any at 48 kHz, and costs as much more as it is longer.
    StoredRate stored (state, true);
    stored.load();
    bench::measureBlockTimes (state, stored);
}

BENCHMARK (storedRateLoad)->Arg (1000)->Arg (48000)->Unit (benchmark::kMillisecond)->MinTime (0.5);
BENCHMARK (storedRateBlocks)->Arg (1000)->Arg (48000)->Iterations (1 << 13)->Repetitions (5);
const bench::Target storedRateTargets[] { { "storedRateLoad/1000", "storedRateLoad/48000", 2.0 },
                                          { "storedRateBlocks/1000:meanUs", "storedRateBlocks/48000:meanUs", 1.1 } };

void createAndPrepare (benchmark::State& state)
{
    const test::TemporaryDataFolder dataFolder;

    for ([[maybe_unused]] auto iteration : state)
        MvlProcessor().prepareToPlay (bench::sampleRate, 128);
}

BENCHMARK (createAndPrepare)->Unit (benchmark::kMillisecond);

double heapMegabytes()
{
    const auto heap = mallinfo2();
    return static_cast<double> (heap.uordblks + heap.hblkhd) / 1e6;
}

void instanceMemory (benchmark::State& state)
{
    for ([[maybe_unused]] auto iteration : state)
    {
        const double before = heapMegabytes();
        Plugin<8> plugin (2048, 128);
        plugin.processBlock();
        state.counters["addedMB"] = heapMegabytes() - before;
        state.counters["allowedMB"] = 60.0;
    }
}

/** An iteration is one knob edit, with its undo snapshot. */
void knobEdits (benchmark::State& state)
{
    Plugin<8> plugin (65536, 128);
    const double before = heapMegabytes();

    for (int edit = 0; [[maybe_unused]] auto iteration : state)
    {
        ++edit;
        plugin.processor.getController().setParamFloat (cabParamIndex (edit % numCabSlots, er3::SlotParam::pan),
                                                        std::sin (edit));
    }

    state.counters["addedMB"] = heapMegabytes() - before;
    state.counters["allowedMB"] = 200.0;
}

BENCHMARK (instanceMemory)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (knobEdits)->Iterations (1000)->Unit (benchmark::kMillisecond);

const bench::Target memoryTargets[] { { "instanceMemory:addedMB", "instanceMemory:allowedMB", 1.0 },
                                      { "knobEdits:addedMB", "knobEdits:allowedMB", 1.0 } };
} // namespace
