/*
 * Copies each block to the output and runs it there in place through a series of filters, one for
 * each row of a fixed table. Each row ties a filter to one of three knobs, and a changed knob
 * redesigns just its own rows. Once a block leaves all filters idle, later blocks are only copied,
 * until a knob change, prepare, reset or snap clears that flag.
 */
#include "cabinet/stages/GuitarCabinetEQ.h"

#include <cmath>

namespace er3
{
using namespace dsp1d;

namespace
{
constexpr double fadeMs = 80.0, flatBelow = 1.0e-4;

struct Band
{
    const AParam::Ptr GuitarCabinetEQ::*knob;
    EQFilterType type;
    double slope, frequency, q, fullGainDb;
};

constexpr Band bands[] {
    { &GuitarCabinetEQ::low, EQFilterType::lowShelf, 1.0, 20.147, 1.0, -1.51 },
    { &GuitarCabinetEQ::low, EQFilterType::bell, 2.0, 33.023, 1.0, 0.52 },
    { &GuitarCabinetEQ::low, EQFilterType::flatTop, 0.451, 70.109, 0.933, 7.38 },
    { &GuitarCabinetEQ::low, EQFilterType::bell, 2.0, 263.11, 0.561, -0.28 },
    { &GuitarCabinetEQ::mid, EQFilterType::flatTop, 0.5, 625.0, 0.591, 15.0 },
    { &GuitarCabinetEQ::high, EQFilterType::bell, 2.0, 834.99, 0.707, -0.33 },
    { &GuitarCabinetEQ::high, EQFilterType::highShelf, 1.0, 2817.5, 1.0, 6.07 },
};

AParam::Ptr createKnob (const char* name)
{
    return AParam::create (name, ParamInfo::makeBipolar (0.0, 1.0));
}
} // namespace

GuitarCabinetEQ::GuitarCabinetEQ()
    : SignalChainModule ("Cab EQ", 1, 1), low (createKnob ("Low")), mid (createKnob ("Mid")), high (createKnob ("High"))
{
    addParams (ParamList { low, mid, high });

    // Filter i belongs to row i of the table, which redesignChangedBands() relies on.
    while (filters.size() < std::size (bands))
        filters.emplace_back (fadeMs);
}

void GuitarCabinetEQ::onPrepare (const ProcessSpec& spec)
{
    for (auto& filter : filters)
        filter.setSampleRate (spec.sampleRate, spec.getNumChannels());

    allIdle = false;
}

void GuitarCabinetEQ::onReset (bool)
{
    for (auto& filter : filters)
        filter.flush();

    allIdle = false;
}

void GuitarCabinetEQ::snapSmoothing()
{
    for (auto& filter : filters)
        filter.reset();

    allIdle = false;
}

void GuitarCabinetEQ::redesignChangedBands()
{
    allIdle = false;

    for (std::size_t i = 0; i < filters.size(); ++i)
    {
        const auto& band = bands[i];
        const auto& knob = *(this->*band.knob);

        // The low knob is asked about four times, once for each of its bands, so the answer must
        // stay the same throughout the loop.
        if (!paramChanged (knob))
            continue;

        const double amount = getParamValue (knob);
        // The mid knob at 0.5 gives 7.5 dB; a negative amount flips the sign of each band's gain.
        const double gainDb = amount * band.fullGainDb;

        // Below this even the 15 dB band would move by less than 0.0015 dB.
        if (std::abs (amount) < flatBelow)
            filters[i].setFlat();
        else
            filters[i].design (band.type, band.slope, band.frequency, band.q, gainDb, gainDb, false);
    }
}

void GuitarCabinetEQ::process (const SignalChainContext& context)
{
    if (paramMap.changedThisBlock())
        redesignChangedBands();

    // After the redesign, so that the snap acts on this block's knob values.
    if (context.isReset())
        snapSmoothing();

    context.passThrough();

    // The filters lie apart in memory, and each would be asked in turn whether it has anything to do.
    if (allIdle)
        return;

    const auto block = context.getOutputPairs (0);
    // One filter that is still busy keeps them all running in the next block.
    allIdle = true;

    for (auto& filter : filters)
    {
        filter.process (block, block);
        allIdle = allIdle && filter.isIdle();
    }
}
} // namespace er3
