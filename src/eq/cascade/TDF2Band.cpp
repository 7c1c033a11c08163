/*
 * Filters audio through a cascade of sections and moves to new coefficients by a crossfade between
 * two banks. setSections() only notes a target. process() divides time into intervals and takes
 * the target up when one begins, so fades do not overlap, and of several targets set meanwhile
 * only the last is used. During a fade the inactive bank plays on with the previous coefficients.
 */
#include "eq/cascade/TDF2Band.h"

#include "platform/math/Trigonometry.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace dsp1d
{
template <int maxSections, int doubleDouble>
void TDF2Band<maxSections, doubleDouble>::setChannels (int channels)
{
    for (auto& bank : banks)
        bank.setChannels (std::max (channels, 0));

    reset();
}

template <int maxSections, int doubleDouble>
void TDF2Band<maxSections, doubleDouble>::jumpToTarget() noexcept
{
    // The other bank is cleared when it takes over.
    banks[active].clear();
    current = target;
    position = intervalLength();
    fading = targetWaiting = false;
    // The next process() call jumps again, so a design set in the meantime is taken up without a
    // fade.
    jumpPending = true;
}

template <int maxSections, int doubleDouble>
void TDF2Band<maxSections, doubleDouble>::setSections (const SectionCascade& digital) noexcept
{
    TDF2CoefficientSet fresh;
    fresh.assignFrom (digital);

    // Setting the same design again starts no fade.
    if (fresh != target)
    {
        target = fresh;
        targetWaiting = true;
    }
}

template <int maxSections, int doubleDouble>
void TDF2Band<maxSections, doubleDouble>::processPairs (AudioBufferView<MyComplex<double>> view) noexcept
{
    // A complex row carries two channels, so 5 channels allow 2 rows. Rows beyond that stay
    // unfiltered.
    process (view.sliceRows (0, std::min (view.rows, channelCount() / 2)));
}

template <int maxSections, int doubleDouble>
void TDF2Band<maxSections, doubleDouble>::processPlanar (AudioBufferView<double> view) noexcept
{
    process (view.sliceRows (0, std::min (view.rows, channelCount())));
}

template <int maxSections, int doubleDouble>
void TDF2Band<maxSections, doubleDouble>::startInterval() noexcept
{
    position = 0;
    fading = std::exchange (targetWaiting, false);

    if (fading)
    {
        // The old filter keeps its bank and state and plays on without a break; the new one starts
        // from silence.
        active = 1 - active;
        banks[active].clear();
        previous = std::exchange (current, target);
    }
}

template <int maxSections, int doubleDouble>
template <typename Sample>
void TDF2Band<maxSections, doubleDouble>::process (AudioBufferView<Sample> view) noexcept
{
    if (jumpPending)
        jumpToTarget();

    jumpPending = false;

    for (int done = 0; done < view.length;)
    {
        if (position >= intervalLength())
            startInterval();

        // A piece ends with the interval or the block. With an interval of 480, position 400 and a
        // block of 512, the pieces are 80 and 432 samples.
        const auto chunk = view.slice (done, std::min (intervalLength() - position, view.length - done));

        if (fading)
            crossfade (chunk);
        else
            banks[active].process (chunk, current);

        position += chunk.length;
        done += chunk.length;
    }
}

namespace
{
// The weight of the new filter: a raised cosine, flat at both ends. The corner of a straight ramp at the new filter's
// input holds energy at every frequency, and a band boosted by 30 dB would ring with it.
double fadeInAt (int position, int length) noexcept
{
    // Gives 0 at the start, 0.5 halfway and 1 at the end, where the clamp holds it.
    return (1.0 - platform::cosine (std::numbers::pi * std::min (position, length) / length)) / 2.0;
}
} // namespace

template <int maxSections, int doubleDouble>
template <typename Sample>
void TDF2Band<maxSections, doubleDouble>::crossfade (AudioBufferView<Sample> chunk) noexcept
{
    constexpr int scratchSize = 512;
    Sample scratch[scratchSize];
    std::array<double, scratchSize> fadingIn, fadingOut;
    // The rows share the scratch space: 2 rows get 256 samples each, 6 rows get 85. A longer chunk
    // takes several passes.
    const int maxLength = std::max (scratchSize / std::max (chunk.rows, 1), 1);

    for (int done = 0; done < chunk.length; done += maxLength)
    {
        const auto incoming = chunk.slice (done, std::min (maxLength, chunk.length - done));
        const AudioBufferView<Sample> outgoing { scratch, maxLength, std::min (chunk.rows, scratchSize),
                                                 incoming.length };

        for (int i = 0; i < incoming.length; ++i)
        {
            fadingIn[(std::size_t) i] = fadeInAt (position + done + i, intervalLength());
            fadingOut[(std::size_t) i] = 1.0 - fadingIn[(std::size_t) i];
        }

        const auto inWeights = AudioBufferView<const double>::ofRow (fadingIn.data(), incoming.length);
        const auto outWeights = AudioBufferView<const double>::ofRow (fadingOut.data(), incoming.length);

        // Copied first because the new filter overwrites `incoming`. The old filter is faded at
        // its output but the new one at its input, so that its empty state does not meet the
        // signal at full level.
        outgoing.copyFrom (incoming);
        banks[1 - active].process (outgoing, previous);
        outgoing.multiplyReal (outgoing, outWeights);

        incoming.multiplyReal (incoming, inWeights);
        banks[active].process (incoming, current);
        incoming.addFrom (outgoing);
    }
}

// The member templates are defined in this source file, so other files can link only against these
// two variants.
template class TDF2Band<16, 0>;
template class TDF2Band<16, 1>;

void setBandArithmetic (std::unique_ptr<TDF2BandBase>& band, bool doubleDouble, const int& ownersFadeLength,
                        int channels, const SectionCascade& digital)
{
    // `band` must already hold a filter. If the arithmetic stays the same, that filter keeps its
    // state and any fade goes on.
    if (band->isDoubleDouble() == doubleDouble)
        return;

    std::unique_ptr<TDF2BandBase> replacement;

    if (doubleDouble)
        replacement = std::make_unique<TDF2Band<16, 1>> (ownersFadeLength);
    else
        replacement = std::make_unique<TDF2Band<16, 0>> (ownersFadeLength);

    replacement->setSections (digital);
    replacement->setChannels (channels);
    // Destroys the old filter along with its state, so nothing of its ringing carries over.
    band = std::move (replacement);
}
} // namespace dsp1d
