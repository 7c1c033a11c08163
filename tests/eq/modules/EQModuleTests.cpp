/*
 * Runs the bypassable filter module in double precision on noise, impulses and steady signals and
 * checks the samples that come out. Each test builds its module with makePass, sets the frequency
 * parameter and pushes a whole signal through in one call to run. A setting made before prepare or
 * reset applies from the first sample, while one made after audio has run is faded in.
 */
#include "eq/modules/EQModuleBypassable.h"
#include "support/AllocationGuard.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

namespace dsp1d
{
namespace
{
using enum EQFilterType;
using test::Signal;

EQModuleBypassable<double>::Ptr makePass (EQFilterType type)
{
    auto module = miniwl::makeRef<EQModuleBypassable<double>> ("Pass", type, 100.0, 3000.0);
    module->bindParams();
    module->prepare (48000.0, 128);
    return module;
}

/** Feeds both channels alike, and returns the right one. */
Signal run (SignalChainModule<double>& module, const Signal& input)
{
    const int length = int (input.size());
    auto rows = input;
    rows.insert (rows.end(), input.begin(), input.end());

    // Counting starts once the rows exist, so only allocations made while processing are counted.
    test::AllocationGuard guard;
    const AudioBufferView<double> view { rows.data(), length, 2, length };
    module.processBuffers (view, view);
    EXPECT_EQ (guard.count(), 0);
    return { rows.begin() + length, rows.end() };
}

TEST (EQModule, IsOffByDefaultAndOverTheLastTwentiethOfItsTravel)
{
    const auto input = test::noise (500);

    for (const auto& [type, off, on] : { std::tuple { lowPass, 0.95, 0.949 }, { highPass, 0.05, 0.051 } })
    {
        const auto module = makePass (type);
        EXPECT_EQ (run (*module, input), input);

        // The position that passes everything comes second, so equality there also shows that
        // reset leaves nothing of the filtering just done.
        for (const double position : { on, off })
        {
            module->frequencyParam->setNormalised (position);
            module->reset();
            EXPECT_EQ (run (*module, input) == input, position == off) << position;
        }
    }
}

TEST (EQModule, IsThreeDecibelsDownAtItsFrequencyFromTheFirstSampleAtEveryRate)
{
    for (const auto type : { lowPass, highPass })
    {
        const auto module = makePass (type);
        module->frequencyParam->setValue (400.0);

        for (const double rate : { 48000.0, 96000.0 })
        {
            module->prepare (rate, 128);
            const auto response = run (*module, test::impulse (4000));
            const auto levelAt = [&] (double f)
            { return test::toDb (std::abs (test::responseAt (response, f, rate))); };
            // Two octaves off, the frequency ratio is 4, and a second-order Butterworth filter
            // loses 10 log10 (1 + 4^4) = 24.1 dB.
            EXPECT_NEAR (levelAt (400.0), -3.01, 0.01);
            EXPECT_NEAR (levelAt (type == lowPass ? 1600.0 : 100.0), -24.1, 0.05);
        }
    }
}

TEST (EQModule, FadesInOverEightyMillisecondsAndSavesItsFrequency)
{
    const auto module = makePass (highPass);
    run (*module, Signal (256, 1.0));
    module->frequencyParam->setValue (2000.0);

    const auto output = run (*module, Signal (5000, 1.0));
    // Sample 1920 is 40 ms at 48 kHz, halfway through the fade: half of the untouched 1.0 plus
    // half of the filter's 0.
    EXPECT_NEAR (output[1920], 0.5, 0.01);
    EXPECT_NEAR (output.back(), 0.0, 1e-6);

    const auto restored = makePass (highPass);
    restored->loadState (module->saveState());
    EXPECT_NEAR (restored->frequencyParam->getValue(), 2000.0, 0.01);
}
} // namespace
} // namespace dsp1d
