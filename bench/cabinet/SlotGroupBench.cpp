#include "cabinet/slots/GuitarIRLoaderGroup.h"
#include "support/BlockTimes.h"
#include "support/ConvolverReference.h"
#include "support/Targets.h"

namespace
{
/** A group of `numSlots` loaded slots, of which the first `numEnabled` play. */
template <int numEnabled, int numSlots = 8>
class Cabinets
{
public:
    Cabinets (int taps, int blockSize) : input (2, blockSize), output (input)
    {
        input.copyFrom (dsp1d::AudioBufferView<const double>::ofRow (test::noise (blockSize).data(), blockSize));
        group.prepare (bench::sampleRate, blockSize);

        dsp1d::ABuffer<float> ir (1, taps);
        ir.view().convertFrom (dsp1d::AudioBufferView<const double>::ofRow (test::decayingNoise (taps).data(), taps));

        for (int slot = 0; slot < numSlots; ++slot)
        {
            group.getLoader (slot)->irProcessorChain().setRawData (ir, bench::sampleRate);
            group.getLoader (slot)->rebuildProcessedIR();
            group.getSlotParam (slot, er3::SlotParam::enabled)->setBool (slot < numEnabled);
        }
    }

    void processBlock() { group.processBuffers (output, input); }

    er3::GuitarIRLoaderGroup group { "Speaker IR", numSlots };

private:
    dsp1d::ABuffer<double> input, output;
};

void typicalSize (benchmark::internal::Benchmark* benchmark)
{
    benchmark->Args ({ 2048, 128 })->MinTime (0.1)->Repetitions (3);
}

using OnlySlot = Cabinets<1, 1>;

BENCHMARK (bench::throughput<Cabinets<8>>)->Name ("eightSlots")->Apply (typicalSize);
BENCHMARK (bench::throughput<Cabinets<1>>)->Name ("oneOfEight")->Apply (typicalSize);
BENCHMARK (bench::throughput<OnlySlot>)->Name ("onlySlot")->Apply (typicalSize);
BENCHMARK (bench::throughput<bench::EightOfJuce>)->Name ("eightOfJuce")->Apply (typicalSize);

const bench::Target fasterThanJuce { "eightSlots/2048/128", "eightOfJuce/2048/128", 1.0 };

void blockTimes (benchmark::State& state)
{
    Cabinets<8> cabinets (65536, 64);
    bench::measureBlockTimes (state, cabinets);
}

BENCHMARK (blockTimes)->Iterations (1 << 13)->Repetitions (5);
const bench::Target evenLoad { "blockTimes:p999Us", "blockTimes:meanUs", 10.0 };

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
} // namespace
