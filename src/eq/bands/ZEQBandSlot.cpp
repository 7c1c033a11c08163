/*
 * Runs one band and answers for its curves and responses. process() places the block, offers it to
 * the dynamics, falls back on the static filter if they return false, and then brings the change
 * back into the block. The weights that describe the panning are also applied to the complex
 * responses, so that these match what each channel hears. The static filter takes up new
 * parameters in pollChanges() or refreshAll(), not at the moment they are set.
 */
#include "eq/bands/ZEQBandSlot.h"

#include "eq/design/EQShape.h"

#include <algorithm>
#include <utility>

namespace dsp1d
{
namespace
{
using Id = BandParamId;

/** Hands the rows that the band touches to `apply`, a few at a time, with their weights. */
template <typename Apply>
void forEachWeightedRow (ResponseView values, std::array<double, 2> weights, Apply apply)
{
    SectionCascade::BlendedRows rows;

    for (int row = 0; row < values.rows; ++row)
    {
        // Weights exist for the first two rows only; a further row gets the band in full.
        const double weight = row < 2 ? weights[static_cast<std::size_t> (row)] : 1.0;

        // At weight 0 the band leaves the channel as it is, so the row is not passed on.
        if (weight != 0.0)
        {
            rows.values[static_cast<std::size_t> (rows.count)] = reinterpret_cast<std::complex<double>*> (values[row]);
            rows.weights[static_cast<std::size_t> (rows.count)] = weight;

            // The exchange also empties the batch, which keeps the index above within capacity.
            // Rows left over go out after the loop.
            if (++rows.count == SectionCascade::BlendedRows::capacity)
                apply (std::exchange (rows, {}));
        }
    }

    if (rows.count > 0)
        apply (rows);
}
} // namespace

void multiplyByResponse (ResponseView values, const double* frequencies, const SectionCascade& analog,
                         double sampleRate, std::array<double, 2> weights) noexcept
{
    forEachWeightedRow (values, weights,
                        [&] (const auto& rows)
                        { analog.multiplyBlendedResponse (rows, frequencies, values.length, sampleRate); });
}

// The placement and the band look up parameters in `params` while they are built, so the header
// has to declare it before them.
ZEQBandSlot::ZEQBandSlot (int index, KernelContext& kernelContext)
    : context (kernelContext),
      params (index),
      placement (params, context.scratch.placed),
      band (params, context),
      dynamic (index, params, band, context)
{}

ChannelPass ZEQBandSlot::getPass() const
{
    return ChannelMode::needsMidSide (params.placement()) ? ChannelPass::midSide : ChannelPass::leftRight;
}

//==============================================================================
void ZEQBandSlot::resetBand (bool used, EQFilterType type, float frequency, float q, float gainDb)
{
    for (const auto id : { Id::stereoPlacement, Id::speakersType, Id::panWidth })
        params[id]->revertToDefault();

    band.resetValues (used, type, frequency, q, gainDb);

    // Covers the list from dynamicOn to its end. A parameter that stands before that place has to
    // be reset by name, as above.
    for (const auto& param : std::span (getParamList()).subspan (static_cast<std::size_t> (BandListIndex::dynamicOn)))
        param->revertToDefault();
}

void ZEQBandSlot::onTypeChanged (EQFilterType newType, EQFilterType oldType)
{
    using namespace EQShape;

    if (newType == oldType)
        return;

    params[Id::q]->setValue (static_cast<float> (convertQ (newType, oldType, params.value (Id::q))));
    auto& slope = *params[Id::slope];

    // Between two percent shapes the slope is kept as it stands; from any other shape its number
    // would mean something else.
    if (slopeIsPercent (newType))
    {
        if (!slopeIsPercent (oldType))
            slope.revertToDefault();
    }
    else if (hasSlope (newType))
    {
        // The same normalised value can mean different slopes for different types, so it is
        // converted to a slope by the old type and back by the new one.
        if (hasSlope (oldType) && !slopeIsPercent (oldType))
            slope.setNormalisedAsync (
                static_cast<float> (slopeToNormalised (newType, normalisedToSlope (oldType, slope.getNormalised()))));
        else
            slope.revertToDefault();
    }
}

//==============================================================================
void ZEQBandSlot::multiplyResponse (float* values, const float* frequencies, int count, bool staticOnly) const
{
    // Only one of the two curves is chosen: the static one stands in when the dynamics return
    // false.
    if (staticOnly || !dynamic.multiplyDynamicResponse (values, frequencies, count))
        multiplyStaticResponse (values, frequencies, count);
}

void ZEQBandSlot::multiplyStaticResponse (float* values, const float* frequencies, int count) const
{
    band.multiplyStaticResponse (values, frequencies, count);
}

bool ZEQBandSlot::multiplyDynamicAboveResponse (float* values, const float* frequencies, int count) const
{
    return dynamic.multiplyAboveResponse (values, frequencies, count);
}

bool ZEQBandSlot::multiplyDynamicBelowResponse (float* values, const float* frequencies, int count) const
{
    return dynamic.multiplyBelowResponse (values, frequencies, count);
}

//==============================================================================
void ZEQBandSlot::prepare()
{
    band.getDesign().setChannels (BandDesignState::contextChannels);
    dynamic.prepare();
    placement.prepare (context.sampleRate);
}

void ZEQBandSlot::reset()
{
    band.getDesign().reset();
    dynamic.reset();
    placement.reset();
}

void ZEQBandSlot::setDoubleDouble (bool on)
{
    band.getDesign().setDoubleDouble (on);
    dynamic.setDoubleDouble (on);
}

void ZEQBandSlot::process (AudioBufferView<double> io, AudioBufferView<const double> dry,
                           AudioBufferView<const double> sideChain, bool staticElsewhere)
{
    if (io.isEmpty())
        return;

    auto& filter = band.getDesign();

    // The design and not the switches, which may have changed since the last poll.
    if (filter.getDigital().isEmpty() && !params.isActive() && !dynamic.isRunning() && filter.isSettled())
    {
        // A band that was just switched off does not get here at once: it filters on until a poll
        // has changed its design and the fade to that has ended.
        filter.skipBlock();
        return;
    }

    // Detector and relation choose separately, so one can hear the side chain while the other
    // hears the dry signal.
    const auto sourceBy = [&] (Id useSideChain)
    { return params.isOn (useSideChain) && !sideChain.isEmpty() ? sideChain : dry; };
    const auto placed = placement.beginBand (io);

    // The static filter must not run after the dynamics have returned true, or the band would be
    // applied twice. When a FIR stands in, `placed` stays unfiltered and endBand() finds no change
    // to add.
    if (!dynamic.process (placed, sourceBy (Id::detectorUsesSideChain), sourceBy (Id::relationUsesSideChain)))
    {
        // A filter that is left out must not keep a fade waiting until it runs again.
        if (!staticElsewhere)
            filter.process (placed);
        else if (!filter.isSettled())
            filter.reset();
    }

    placement.endBand();
}

int ZEQBandSlot::ringingLength (double liftDb) const noexcept
{
    return params.isActive() ? std::max (getDesign().ringingLength (liftDb), dynamic.ringingLength (liftDb)) : 1;
}

void ZEQBandSlot::multiplyPassResponse (ChannelPass pass, ResponseView values, const double* frequencies) const
{
    // Together with dividePassResponse() this leaves the ratio of the analog design to the running
    // filter, which is the correction still to be made. A band of the other pass leaves the values
    // untouched.
    if (pass == getPass())
        forEachWeightedRow (values, channelWeights(),
                            [&] (const auto& rows) { band.multiplyAnalogResponse (rows, frequencies, values.length); });
}

void ZEQBandSlot::dividePassResponse (ChannelPass pass, ResponseView values, const double* frequencies) const
{
    if (pass == getPass())
        forEachWeightedRow (values, channelWeights(),
                            [&] (const auto& rows) { band.divideDigitalResponse (rows, frequencies, values.length); });
}
} // namespace dsp1d
