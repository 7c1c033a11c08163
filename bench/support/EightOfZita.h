#pragma once

#include "support/ConvolverReference.h"
#include "support/Signals.h"

#include <zita-convolver.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

/** @file The fastest free convolver on Linux, as a yardstick for the cabinet slots. */
namespace bench
{
/** Eight filters of one input, in single precision, as its users configure it: partitions from the block up to 8192,
    the larger ones computed by its own threads. Its time is the CPU time of all of them, so benchmarks of it measure
    the process's CPU time. Each block waits for every thread's share of it.
*/
class EightOfZita
{
public:
    static constexpr int outputs = 8, largestPartition = 8192;

    EightOfZita (int taps, int blockSize) : blocks (blockSize)
    {
        const auto quantum = static_cast<unsigned> (blockSize);

        if (convolver.configure (1, outputs, static_cast<unsigned> (taps), quantum, quantum, largestPartition, 0.0f)
            != 0)
            throw std::logic_error ("zita-convolver refuses the configuration");

        auto ir = toFloats (test::decayingNoise (taps));

        for (unsigned output = 0; output < outputs; ++output)
            convolver.impdata_create (0, output, 1, ir.data(), 0, taps);

        // Real-time threads where the system allows them, as in a host; ordinary ones otherwise.
        if (convolver.start_process (sched_get_priority_max (SCHED_FIFO) - 10, SCHED_FIFO) != 0
            && convolver.start_process (0, SCHED_OTHER) != 0)
            throw std::logic_error ("zita-convolver cannot start its threads");
    }

    ~EightOfZita()
    {
        convolver.stop_process();

        while (!convolver.check_stop())
            sched_yield();

        convolver.cleanup();
    }

    EightOfZita (const EightOfZita&) = delete;
    EightOfZita& operator= (const EightOfZita&) = delete;

    void processBlock()
    {
        std::copy_n (blocks.next(), blocks.blockSize(), convolver.inpdata (0));
        constexpr bool waitForAllThreads = true;
        convolver.process (waitForAllThreads);
        benchmark::DoNotOptimize (convolver.outdata (outputs - 1)[0]);
    }

private:
    static std::vector<float> toFloats (const test::Signal& signal) { return { signal.begin(), signal.end() }; }

    NoiseBlocks blocks;
    Convproc convolver;
};
} // namespace bench
