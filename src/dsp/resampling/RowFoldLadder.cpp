#include "dsp/resampling/RowFoldSteps.h"

#include "dsp/fft/FFTKernel.h"
#include "dsp/resampling/FineStructure.h"
#include "dsp/resampling/FoldBands.h"
#include "dsp/resampling/LighterAbove.h"
#include "dsp/resampling/LightestStep.h"
#include "dsp/resampling/StoredTiming.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <utility>

// The ladder: the band fold's first samples corrected, by least squares weighed against the energy in each bin, to
// bring the top bands to the response's magnitude with the bands below them held; the lightest weight of the top bands
// that keeps every figure, set of constraints by set, else a correction that presses each top band down on its own
// weight. Run first with the timing free, and again by the timing search with the delay of the latest bands held.

namespace dsp1d::ResponseFold
{
namespace
{
// The ladder's weights of the top bands, powers of two from the first: the usual steps, then the heavier ones. Each
// correction aims again at the phase the last one leaves, this many times.
constexpr int usualSteps = 30, topSteps = 40, retargets = 3;
constexpr double firstTopWeight = 1.0e-5;
// How much a fold held by the share of the bin across the Nyquist may add to the error of a heard band, as a share of
// the band's energy: 30 dB under it, ten times what the folds so held that lighten a row by what the whole bin misreads
// add to any band.
constexpr double heldErrorShare = 1.0e-3;
// The least a fold on the way from the ladder's first fold through the one held by the share of the bin across the
// Nyquist is aimed inside the band fold's energy there, as a share of it, for the rounding of the readings along it.
constexpr double wayInside = 1.0e-9;
// The bins, as many times finer than the finer ones, on which a long row's fold is read against the row at each
// sample's own place: as fine as those that time it there (timedAtTheirPlaces()).
constexpr int placedTimes = 4;
// How far inside the band fold's energy above the Nyquist on the finer transform the ladder held there aims, as a
// share of it: bins four times finer again read a fold so held up to 1e-5 of it heavier against the band fold than
// that transform does (a long very dark cabinet that starts with a zero sample, from 39.976 kHz at 176.4 kHz, read
// 9.3e-6 inside there and 2.9e-7 past it so), and from 40.125 kHz 5.6e-5, more than this aim covers.
constexpr double finerAimedInside = 1.0e-5;

// How far inside the band fold's latest phase delay, in samples, a step's samples stored rounded the other way aim its
// late bins (RowFold::roundedTowardsThePhaseOf()): room for what turning them to first order leaves.
constexpr double roundedInside = 1.0e-7;

// The weight of the change up to the highest heard band against the energy above it in the step a long row's fold is
// taken part of the way along (RowFold::lighterAboveOverTheWholeRow()); the first share of that step tried, doubled
// in turn; and how many shares that come under the band fold above the Nyquist are tried before none is taken. All
// three as measured on the long very dark and tilted rows it brings in: those rows come 1e-5 to 1e-4 of that energy
// past the band fold, a whole step takes a sixth of it off or more and moves the fine structure by tenths of a dB,
// and a share of 1/4096 to 1/256 of it takes off what is needed and moves every other figure by less than storing.
constexpr double wholeRowStepTrust = 1000;
constexpr double wholeRowFirstShare = 1.0 / 4096;
constexpr int wholeRowSharesUnder = 5;
// How many times the share of the way back to the band fold that, read linear in the share, brings a fold's fine
// magnitude back to what it is held to (RowFold::heldToTheFineMagnitude()) that fold is taken: it comes about as far
// inside as the step took it past, where the reading bends and storing the samples moves it.
constexpr double fineMagnitudeAimedPast = 2;

/** The least share t >= 0 of a way along which a fold's energy reads e0, e1 and e2 at t = 0, 1 and 2 at which it reads
    no more than `bound`; none where it comes no lower. The energy of a fold on any bins is a quadratic form of its
    samples, so along a straight way it is a quadratic in t, and these three readings fix it. */
std::optional<double> leastShareWithin (double e0, double e1, double e2, double bound)
{
    if (e0 <= bound)
        return 0.0;

    const double c = (e2 - 2 * e1 + e0) / 2, b = e1 - e0 - c, a = e0 - bound;

    if (c == 0)
        return b < 0 ? std::optional (-a / b) : std::nullopt;

    const double discriminant = b * b - 4 * c * a;

    if (discriminant < 0)
        return std::nullopt;

    // With a > 0 the roots' product a / c is positive where the quadratic opens upwards, both roots then on one side,
    // and negative where it opens downwards, one on either side; the least positive root is where it first comes to
    // the bound.
    const double q = -0.5 * (b + std::copysign (std::sqrt (discriminant), b));
    const double r1 = q / c, r2 = a / q;

    if (c > 0)
    {
        const double least = std::min (r1, r2);
        return least > 0 ? std::optional (least) : std::nullopt;
    }

    return std::max (r1, r2);
}

/** The first bin of `binHz` centred on its frequency and a bin wide that lies in part above `nyquist`, and the share
    of it that does: the only bin that lies across it. */
std::pair<int, double> edgeAbove (double nyquist, double binHz)
{
    const double edge = nyquist / binHz;
    const double first = std::floor (edge - 0.5) + 1;
    return { static_cast<int> (first), std::clamp (first + 0.5 - edge, 0.0, 1.0) };
}
} // namespace

/** The energy of the fold `y` above the file's Nyquist on the judge's bins, the bin across it counted by its share.
    The judge counts that bin whole, half a bin over the energy's integral where the Nyquist is its centre; a fold's
    error gathers there, so a correction that takes from that bin more than it puts on the rest reads lighter there
    than the band fold on these bins, and heavier on finer ones. */
double RowFold::aboveByShare (const std::vector<double>& y) const
{
    const auto [first, share] = edgeAbove (bands.fileNyquist, binHz);
    const auto energy = energies (Bins (fft, y.data(), judged));
    double above = 0;

    for (auto k = static_cast<std::size_t> (std::max (first, 0)); k < bins; ++k)
        above += (static_cast<int> (k) == first ? share : 1) * energy[k];

    return above;
}

/** The energy of the difference between the fold `y` and the response in each heard band, on the judge's bins, as a
    share of the response's there: what it misses in magnitude and phase alike, which a band's energy and its delay may
    hide inside the band, and what a slot of the same cabinet from another rate would comb against. */
std::vector<double> RowFold::heardErrors (const std::vector<double>& y) const
{
    const Bins ofFold (fft, y.data(), judged);
    std::vector<double> error (bins), ofBands;

    for (std::size_t k = 0; k < bins; ++k)
        error[k] = std::pow (ofFold.re[k] - reference.re[k], 2) + std::pow (ofFold.im[k] - reference.im[k], 2);

    for (const auto& heard : heardBins (bands.heardTop, binHz, bins))
        ofBands.push_back (heard.in (error) / std::max (heard.in (power), std::numeric_limits<double>::min()));

    return ofBands;
}

/** The samples a correction spans, and the constraints it keeps. The bands below the top ones are always held at their
    energy; so, first, is all above the file's Nyquist, to second order and then to first, from a correction of the
    usual span and then of twice it. Where that keeps the top bands from their level, as for the brightest responses
    from files of the lowest rates, all above the Nyquist is left free; and where even holding the bands below keeps
    the top ones from their level, as where the highest heard band reaches past the file's Nyquist, the weights alone
    hold them, last. Where `timed`, each set but the last holds the delay of each band within `timingSlack` samples of
    the band fold's latest too, and each sample of `heldSamples` at its value. */
RowFold::HeldSets RowFold::heldSetsFor (bool timed, double timingSlack,
                                        const std::vector<std::pair<int, double>>& heldSamples,
                                        AboveHeld aboveHeld) const
{
    std::vector<Held> heldSets;
    const bool onFiner = aboveHeld == AboveHeld::onFiner;
    const auto [from, fromShare] =
        aboveHeld == AboveHeld::byShare ? edgeAbove (bands.fileNyquist, binHz)
        : onFiner ? std::pair { static_cast<int> (std::ceil (bands.fileNyquist * finerTimes / binHz)), 1.0 }
                  : std::pair { firstAbove, 1.0 };
    const Bins& ofBandThere = onFiner ? bandBinsOnFiner() : ofBand;
    const auto binsThere = static_cast<int> (ofBandThere.re.size());
    auto& fftThere = onFiner ? finerTransform().fft : fft;
    const int judgedThere = onFiner ? finerTransform().judge.judged : judged;
    const auto holdTiming = [&] (Held& held)
    {
        if (timed)
            for (auto& row : heldTimingRows (ofBand, reference, bands, timingSlack, held.numCorrected, fft))
                held.rows.push_back (std::move (row));

        for (const auto& [sample, value] : heldSamples)
            if (sample >= 1 && sample <= held.numCorrected)
            {
                std::vector<double> row (static_cast<std::size_t> (held.numCorrected));
                row[static_cast<std::size_t> (sample - 1)] = 1;
                held.targets.resize (held.rows.size());
                held.targets.push_back (value - band[static_cast<std::size_t> (sample)]);
                held.rows.push_back (std::move (row));
            }
    };

    for (const int span : { numCorrected, std::min (2 * numCorrected, judged - 1) })
        if (heldSets.empty() || span > heldSets.back().numCorrected)
            if (from < binsThere)
                if (auto row = heldRow (ofBandThere, from, binsThere - 1, span, fftThere, fromShare))
                {
                    const double slope = energySlope (ofBandThere, *row, from, judgedThere, fftThere, fromShare);
                    heldSets.push_back ({ .numCorrected = span,
                                          .rows = heldBandRows (ofBand, binHz, bands.shapedTop, span, fft),
                                          .aboveSlope = slope,
                                          .aboveFrom = from,
                                          .aboveFromShare = fromShare });
                    holdTiming (heldSets.back());
                    heldSets.back().rows.push_back (std::move (*row));
                }

    // Taking back what the correction puts above the Nyquist keeps the top bands of some short responses from their
    // level where holding it to first order lets them come within the margin, so each such set is tried so too.
    for (std::size_t set = 0, secondOrder = heldSets.size(); set < secondOrder; ++set)
    {
        auto firstOrder = heldSets[set];
        firstOrder.aboveSlope = 0;
        heldSets.push_back (std::move (firstOrder));
    }

    const auto bandsHeld = heldSets.size();
    heldSets.push_back ({ numCorrected, heldBandRows (ofBand, binHz, bands.shapedTop, numCorrected, fft) });
    holdTiming (heldSets.back());
    heldSets.push_back ({ numCorrected, {} });
    return { std::move (heldSets), bandsHeld };
}

/** The fold for the weight `topWeight` of the top bands under the constraints `held`. With T the change that each bin
    should have, the normal equations of the correction have the sums over the bins of W cos (x theta) and of
    W Re (T exp (i m theta)), the inverse transforms of W and of W T. T moves the top bands to the response's magnitude
    at the band fold's level, with the phase the fold has there, and a few times again with the phase that the
    correction leaves. */
Judged RowFold::correctedAt (double topWeight, const Held& held, std::vector<double>* change, AboveHeld aboveHeld)
{
    const int span = held.numCorrected;
    const HeldCorrection correction (normalLags (topWeight, span), held.rows);
    auto y = band;
    Bins ofFold = ofBand;

    if (!correction.isSound())
        return Judged { .y = std::move (y), .miss = { .heardDb = std::numeric_limits<double>::infinity() } };

    for (int pass = 0; pass < retargets; ++pass)
    {
        const auto aimed = aimedLags (topWeight, ofFold, span);
        auto solved = correction.solve (
            aimed, aboveHeld == AboveHeld::onFiner
                       ? heldTargets (held, Bins (finerTransform().fft, y.data(), finerTransform().judge.judged),
                                      bandBinsOnFiner(), finerAimedInside * bandOnFiner().above)
                       : heldTargets (held, ofFold, ofBand));
        y = withCorrection (band, solved);
        ofFold = Bins (fft, y.data(), judged);

        if (change != nullptr)
            *change = std::move (solved);
    }

    if (!allFinite (y))
        return Judged { .y = std::move (y), .miss = { .heardDb = std::numeric_limits<double>::infinity() } };

    return judge (std::move (y), ofFold);
}

/** The sums over the bins of W cos (x theta) for x = 0 .. `span` - 1, the top bands weighed by `topWeight`: the
    inverse transform of W, its first sum raised by the ridge. */
std::vector<double> RowFold::normalLags (double topWeight, int span)
{
    for (std::size_t k = 0; k < bins; ++k)
    {
        re[k] = weights[k] * (top[k] ? topWeight : 1);
        im[k] = 0;
    }

    fft.inverseRawSplit (inverse.data(), re.data(), im.data());
    std::vector<double> R (inverse.begin(), inverse.begin() + span);
    R[0] *= 1 + normalRidge;
    return R;
}

/** The sums over the bins of W Re (T exp (i m theta)) for m = 1 .. `span`, the inverse transform of W T, where T
    moves the top bands of the fold `ofFold` to the response's magnitude at the band fold's level, with the phase the
    fold has there, and leaves the other bins as they are. */
std::vector<double> RowFold::aimedLags (double topWeight, const Bins& ofFold, int span)
{
    for (std::size_t k = 0; k < bins; ++k)
    {
        re[k] = im[k] = 0;
        const double magnitude = std::hypot (ofFold.re[k], ofFold.im[k]);

        if (!top[k] || !(magnitude > 0))
            continue;

        const double scale = gain * std::sqrt (power[k]) / magnitude, w = weights[k] * topWeight;
        re[k] = w * (scale * ofFold.re[k] - ofBand.re[k]);
        im[k] = w * (scale * ofFold.im[k] - ofBand.im[k]);
    }

    fft.inverseRawSplit (inverse.data(), re.data(), im.data());
    return std::vector<double> (inverse.begin() + 1, inverse.begin() + 1 + span);
}

/** The targets of the rows `held` holds, for a correction from the fold `ofFold`, on the bins the energy above the
    Nyquist is held on, where the band fold's are `ofBandThere`. Held to first order, that energy still gains that of
    the correction's own transform there, so the row that holds it takes away as much as the last pass's correction
    put there, and `aimedInside` more. */
std::vector<double> RowFold::heldTargets (const Held& held, const Bins& ofFold, const Bins& ofBandThere,
                                          double aimedInside) const
{
    auto targets = held.targets;
    targets.resize (held.rows.size());

    if (held.aboveSlope > 0)
    {
        double added = 0;

        for (auto k = static_cast<std::size_t> (held.aboveFrom); k < ofFold.re.size(); ++k)
            added +=
                (static_cast<int> (k) == held.aboveFrom ? held.aboveFromShare : 1)
                * (std::pow (ofFold.re[k] - ofBandThere.re[k], 2) + std::pow (ofFold.im[k] - ofBandThere.im[k], 2));

        targets.back() = -(added + aimedInside) / held.aboveSlope;
    }

    return targets;
}

/** Whether a fold keeps every heard band within the margin, and the level, the shapes, the timing and the energy above
    the Nyquist no worse than the band fold's. The held figures come back to within the rounding of the solve, a
    millionth of a dB or of the energy; the timing, where it is not held, to a thousandth of a sample. */
bool RowFold::keepsFigures (const Judged& fold, bool timed, AboveHeld aboveHeld) const
{
    const auto& [y, miss, delay, above, beyond, peak] = fold;
    return (aboveHeld != AboveHeld::byShare || aboveByShare (y) <= aboveByShare (band) * (1 + heldToleranceShare))
           && (aboveHeld != AboveHeld::onFiner || onFiner (y).above <= bandOnFiner().above)
           && miss.heardDb <= heardMarginDb
           && std::abs (miss.levelDb) <= std::abs (byBand.miss.levelDb) + heldToleranceDb
           && miss.shapeDb <= byBand.miss.shapeDb + heldToleranceDb
           && miss.wideShapeDb <= byBand.miss.wideShapeDb + heldToleranceDb
           && delay <= byBand.delay + (timed ? keptTolerance : delayTolerance)
           && above <= byBand.above * (1 + heldToleranceShare);
}

RowFold::LadderTried& RowFold::ladderTried (bool timed, double timingSlack,
                                            const std::vector<std::pair<int, double>>& heldSamples, AboveHeld aboveHeld)
{
    const auto same = [] (double a, double b)
    { return std::bit_cast<std::uint64_t> (a) == std::bit_cast<std::uint64_t> (b); };
    const auto sameSamples = [&] (const std::vector<std::pair<int, double>>& a)
    {
        return std::ranges::equal (a, heldSamples,
                                   [&] (const auto& x, const auto& y)
                                   { return x.first == y.first && same (x.second, y.second); });
    };

    for (const auto& of : laddersTried)
        if (of->timed == timed && of->aboveHeld == aboveHeld && same (of->timingSlack, timingSlack)
            && sameSamples (of->heldSamples))
            return *of;

    auto held = heldSetsFor (timed, timingSlack, heldSamples, aboveHeld);
    const auto sets = held.sets.size();
    laddersTried.push_back (
        std::make_unique<LadderTried> (LadderTried { timed, aboveHeld, timingSlack, heldSamples, std::move (held),
                                                     std::vector<std::vector<std::optional<LadderStep>>> (
                                                         sets, std::vector<std::optional<LadderStep>> (topSteps)) }));
    return *laddersTried.back();
}

/** The ladder of weights of the top bands for each set of constraints of a search; each step's fold is found once, for
    every search with the same terms (RowFold::ladderTried()). */
class RowFold::Ladder
{
public:
    Ladder (RowFold& fold, LadderTried& kept, bool timed, AboveHeld aboveHeld)
        : fold (fold),
          kept (kept),
          heldSets (kept.held.sets),
          timed (timed),
          aboveHeld (aboveHeld),
          tried (heldSets.size(), std::vector<std::optional<Judged>> (topSteps))
    {}

    /** The first fold that keeps every figure, of the sets in turn; else, of the lightest folds of each held set whose
        bands are within the margin, the one with the least energy above the file's Nyquist; else the lightest of the
        weights alone; on the usual ladder of weights, and only where nothing on it will do, on the heavier ones, of
        which only a fold that keeps the band fold's peak and at most twice its energy above the highest heard band
        will do: to bring the top bands of a very short response within the margin they can drive its few samples far
        past the one, and put many times the other above the file's Nyquist or, from higher rates, between the heard
        band and the session's Nyquist; neither bound keeps the other. None where no step will do; the fold may be
        moved from. */
    std::optional<Judged>* chosen()
    {
        for (const bool heavier : { false, true })
            if (auto* fold = heavier ? chosen (usualSteps, topSteps, true) : chosen (0, usualSteps, false))
                return fold;

        return nullptr;
    }

    /** The lightest step of the usual ladder of the set `set` whose fold keeps every figure, and the folds of the steps
        from it up that keep them all too, in turn, while they do, until `takes` takes one: that one; else none. */
    std::optional<Judged> firstFrom (std::size_t set, const std::function<bool (const Judged&)>& takes)
    {
        const auto keepsAt = [this] (std::size_t s, int step) { return keeps (s, step); };
        const auto from = lightest (set, 0, usualSteps, false, keepsAt);

        for (int step = from.value_or (usualSteps); step < usualSteps && keeps (set, step); ++step)
            if (const auto& fold = at (set, step); takes (fold))
                return fold;

        return std::nullopt;
    }

    std::size_t sets() const noexcept { return heldSets.size(); }

private:
    const Judged& at (std::size_t set, int step)
    {
        auto& found = tried[set][static_cast<std::size_t> (step)];

        if (found)
            return *found;

        // A fold that a search with the same terms found before comes back as it was: its samples are the band fold's
        // with the same change, and its figures those they had then.
        auto& keptStep = kept.steps[set][static_cast<std::size_t> (step)];

        if (keptStep)
        {
            found = keptStep->figures;
            found->y = keptStep->change ? withCorrection (fold.band, *keptStep->change) : fold.band;
            return *found;
        }

        std::vector<double> change;
        found = fold.correctedAt (std::ldexp (firstTopWeight, step), heldSets[set], &change, aboveHeld);
        keptStep = LadderStep { .change = std::nullopt, .figures = *found };
        keptStep->figures.y.clear();

        if (!change.empty())
            keptStep->change = std::move (change);

        return *found;
    }

    bool heard (std::size_t set, int step) { return at (set, step).miss.heardDb <= fold.heardMarginDb; }
    bool keeps (std::size_t set, int step) { return fold.keepsFigures (at (set, step), timed, aboveHeld); }

    bool bounded (const Judged& found) const
    {
        return found.peak <= fold.byBand.peak && found.beyond <= heavierBeyondShare * fold.byBand.beyond;
    }

    template <typename Within>
    std::optional<int> lightest (std::size_t set, int fromStep, int toStep, bool heavier, Within&& within)
    {
        return lightestStep (toStep, fromStep,
                             [&] (int step) { return within (set, step) && (!heavier || bounded (at (set, step))); });
    }

    std::optional<Judged>* chosen (int fromStep, int toStep, bool heavier)
    {
        const auto keepsAt = [this] (std::size_t set, int step) { return keeps (set, step); };
        const auto heardAt = [this] (std::size_t set, int step) { return heard (set, step); };

        for (std::size_t set = 0; set < heldSets.size(); ++set)
            if (const auto step = lightest (set, fromStep, toStep, heavier, keepsAt))
                return &tried[set][static_cast<std::size_t> (*step)];

        std::optional<Judged>* least = nullptr;
        const auto weighedOnly = heldSets.size() - 1;

        for (std::size_t set = 0; set < weighedOnly; ++set)
            if (const auto step = lightest (set, fromStep, toStep, heavier, heardAt))
                if (auto& found = tried[set][static_cast<std::size_t> (*step)];
                    least == nullptr || found->above < (*least)->above)
                    least = &found;

        if (least == nullptr)
            if (const auto step = lightest (weighedOnly, fromStep, toStep, heavier, heardAt))
                least = &tried[weighedOnly][static_cast<std::size_t> (*step)];

        return least;
    }

    RowFold& fold;
    LadderTried& kept;
    const std::vector<Held>& heldSets;
    const bool timed;
    const AboveHeld aboveHeld;
    std::vector<std::vector<std::optional<Judged>>> tried;
};

/** The fold that the ladder takes (Ladder::chosen()), or, where that does not keep every figure, a correction aimed at
    nothing in the top bands and above the Nyquist, with the bands below held and a weight of its own for each top band
    (pressedDown()), where it keeps them all and the band fold's peak, or, as where no correction that holds the bands
    below puts as little above the Nyquist as the band fold, where it puts less there than the ladder's fold, keeps that
    one's peak and keeps every other figure as well as the band fold, or as the ladder's fold where that keeps it worse.
    Once a fold `untimed` has been taken, the ladder runs again holding the delay of each band that times a fold within
    `timingSlack` samples of the band fold's latest as well, and then a pressed fold is tried also where the ladder's
    keeps every figure, taken where it puts less above the Nyquist, and must keep the figures of `untimed` as well. The
    pressed fold, like one on the heavier weights, puts at most twice the band fold's energy above the highest heard
    band where it can, or as much as the fold it would replace where that puts more: it weighs the bins between the
    heard band and the Nyquist more where it would put more there, and where none it tries keeps within that, the
    ladder's fold, or the band fold, stays. Every set that holds the timing holds each sample of `heldSamples` at its
    value too; the pressed fold tried on that set holds them at the band fold's, as it holds every row at no change. */
Judged RowFold::ladderFold (const Judged* untimed, double timingSlack,
                            const std::vector<std::pair<int, double>>& heldSamples)
{
    return ladderFold (untimed, timingSlack, heldSamples, AboveHeld::whole);
}

/** The figures a held ladder step is judged by against the fold it would replace: that fold's heard miss, delay and
    energies above the Nyquist and above the highest heard band, and the higher of its peak and the band fold's, within
    the held tolerance. */
Judged RowFold::heldStepBound (const Judged& replaced) const
{
    return { .y = {},
             .miss = replaced.miss,
             .delay = replaced.delay,
             .above = replaced.above,
             .beyond = replaced.beyond,
             .peak = std::max (replaced.peak, byBand.peak) * (1 + heldToleranceShare) };
}

/** Where the steps after the ladder keep its fold `taken`, which keeps every figure on the judge's bins but puts more
    above the Nyquist than the band fold with the bin across it counted by its share, the ladder run again holding that
    energy so counted: a very dark cabinet from 38.6 kHz at 192 kHz that starts with a zero sample read lighter there
    than the band fold on these bins, and 4.5e-4 heavier on bins eight times finer. Its fold, where it keeps every
    figure, that energy too, and every other figure as well as `taken` or the band fold, its peak within the higher of
    theirs to within the rounding of the solve (held to it exactly, a long tilted cabinet and a few taps that start
    with a zero sample, from 32 kHz at 48 kHz and 44.1 kHz at 96 kHz, were refused for a peak raised by 4.6e-10 and
    2.4e-9 of itself, and kept 9.3e-5 and 1.2e-6 heavier there than the fold before the top bands were corrected),
    and no heard band missed by more than either misses it, in magnitude and phase together, but for a thousandth of
    its energy: so held, a dark cabinet from 39 kHz at 48 kHz came half as heavy above, its bands within
    the margin, but missed its 16 and 18 kHz bands by a third of their energy. Where the fold so held misses a band
    so, or keeps another figure worse, or where these bins so counted read `taken` no heavier than the band fold but a
    finer transform reads it heavier, or where the fold so held is taken but the finer transform reads it heavier, the
    fold on the straight way from `taken` through the fold so held, short of it or past it, at the least share of the
    way at which both read it as far inside the band fold as they read `taken` past it, where that keeps every figure.
    The correction holds that energy to first order only, and what it adds at second order takes a little of the way
    to take off. Along the way the energy is a quadratic in the share, which three readings fix (leastShareWithin());
    the aim inside leaves room for what bins finer still read past these: aimed at the band fold's readings, a long
    very dark cabinet from 40 kHz at 192 kHz that starts with a zero sample came 2.3e-5 heavier above than the fold
    before the top bands were corrected on bins 64 times finer. So aimed, it comes 3.0e-4 lighter there, where the
    ladder's first fold was 3.5e-4 heavier, its worst heard band from 0.50 to 0.60 dB (the fold so held took it to
    0.94 dB); from 39.99 and 40.01 kHz, where the fold so held is taken 5.1e-4 to 6.1e-4 heavier there, a little past
    it comes 9.5e-4 lighter; the dark cabinet from 39 kHz, 1.2e-3 heavier, 1.3e-3 lighter, its worst heard band within
    2e-3 dB of where it was. Where none of these is taken and the fold so held peaks past that bound, the same from the
    fold so held with the samples it peaks at held (heldByShareAtItsPeak()). Only where the later steps took
    nothing: from a fold the ladder so holds they may come to one worse than from its first. */
std::optional<Judged> RowFold::ladderHeldByShare (const Judged& taken)
{
    if (taken.y == band || !keepsFigures (taken, false))
        return std::nullopt;

    // A finer transform, which splits the bin across the Nyquist into finerTimes, may read the fold heavier there than
    // the band fold where this bin counted by its share reads it lighter; so held, the fold must be read on it no
    // heavier than the band fold too.
    const bool heavierByShare = aboveByShare (taken.y) > aboveByShare (band) * (1 + heldToleranceShare);
    const double finerBand = bandOnFiner().above;
    const bool onlyFiner = !heavierByShare && onFiner (taken.y).above > finerBand;

    if (!heavierByShare && !onlyFiner)
        return std::nullopt;

    const auto lightOnFiner = [&] (const std::vector<double>& y)
    { return !onlyFiner || onFiner (y).above <= finerBand; };

    auto byShare = ladderFold (nullptr, 0, {}, AboveHeld::byShare);
    const Judged bound = heldStepBound (taken);
    const auto ofTaken = heardErrors (taken.y), ofBand = heardErrors (band);
    const auto keeps = [&] (const Judged& fold)
    {
        if (fold.y == band || !keepsFigures (fold, false, AboveHeld::byShare)
            || !keepsAsWellAsEither (fold, bound, byBand, heardMarginDb, keptTolerance))
            return false;

        const auto errors = heardErrors (fold.y);

        for (std::size_t k = 0; k < errors.size(); ++k)
            if (errors[k] > std::max (ofTaken[k], ofBand[k]) + heldErrorShare)
                return false;

        return true;
    };

    const auto chosen = [&] (const Judged& held) -> std::optional<Judged>
    {
        const auto leastOnTheWay = [&] { return leastOnTheWayHeldByShare (taken, held, keeps); };

        // Where only the finer transform reads it heavier, a little of the way is all it needs.
        if (onlyFiner)
            if (auto way = leastOnTheWay())
                return way;

        // The fold so held, as it is, but where the finer transform reads it heavier than the band fold, a little past
        // it.
        if (keeps (held) && lightOnFiner (held.y))
        {
            if (!onlyFiner && onFiner (held.y).above > finerBand)
                if (auto way = leastOnTheWay())
                    return way;

            return held;
        }

        // Where the fold so held misses a heard band too far, part of the way to it.
        return onlyFiner ? std::nullopt : leastOnTheWay();
    };

    if (auto fold = chosen (byShare))
        return fold;

    if (auto atItsPeak = heldByShareAtItsPeak (taken, byShare, bound.peak))
        if (auto fold = chosen (*atItsPeak))
            return fold;

    if (onFiner (taken.y).above > finerBand)
        return ladderHeldOnFiner (taken, bound);

    return std::nullopt;
}

/** Where the finer transform reads the ladder's fold `taken` heavier above the Nyquist than the band fold and no fold
    held by the share of the bin across it on these bins is taken: the first fold of the ladder held there, set by set,
    from the lightest step that keeps every figure up while they keep them, that puts no more there than the band fold,
    keeps every other figure as well as `bound` (the figures of `taken`) or the band fold, misses no heard band further
    than either, puts no more above the Nyquist than either on these bins, counting the bin across it whole or by its
    share, peaks no higher than `bound`, puts no more above the highest heard band than `taken` or twice the band fold,
    as a pressed fold may, and keeps the fine structure no further from the response than either, read against the row
    at each sample's own place where that is had, else on these bins and on the finer ones; none where none does. These
    bins hold the start of a long row alone, and what a correction puts above the Nyquist past it they do not read: a
    long very dark cabinet that starts with a zero sample, from 39.975 kHz at 176.4 kHz, came 6.2e-7 of the band fold's
    energy there heavier on these bins, lighter by the share, and 1.4e-4 heavier on the finer transform; held by the
    share it came 5.5e-4 heavier there. Held on the finer transform, aimed a little inside, the ladder's step that keeps
    every figure comes 1.2e-5 of it lighter than the band fold over the whole row, its worst heard band 0.89 dB. */
std::optional<Judged> RowFold::ladderHeldOnFiner (const Judged& taken, const Judged& bound)
{
    const auto ofTaken = heardErrors (taken.y), ofBand = heardErrors (band);
    const auto within = [] (const std::optional<FineStructure>& of, const std::optional<FineStructure>& a,
                            const std::optional<FineStructure>& b)
    {
        return of && a && b && of->magnitudeDb <= std::max (a->magnitudeDb, b->magnitudeDb)
               && of->delay <= std::max (a->delay, b->delay);
    };
    const auto takes = [&] (const Judged& fold)
    {
        if (fold.y == band || fold.y == taken.y
            || !keepsAsWellAsEither (fold, bound, byBand, heardMarginDb, keptTolerance) || fold.peak > bound.peak
            || fold.above > std::max (taken.above, byBand.above)
            || aboveByShare (fold.y) > std::max (aboveByShare (taken.y), aboveByShare (band))
            || fold.beyond > std::max (taken.beyond, heavierBeyondShare * byBand.beyond))
            return false;

        const auto errors = heardErrors (fold.y);

        for (std::size_t k = 0; k < errors.size(); ++k)
            if (errors[k] > std::max (ofTaken[k], ofBand[k]) + heldErrorShare)
                return false;

        if (rowAtTheirPlaces)
            return within (fineAtTheirPlaces (fold.y), fineAtTheirPlaces (taken.y), fineAtTheirPlaces (band));

        return within (fineStructureOf (fold.y), fineStructureOf (taken.y), fineStructureOf (band))
               && within (fineOnFiner (fold.y), fineOnFiner (taken.y), fineOnFiner (band));
    };

    auto& terms = ladderTried (false, 0, {}, AboveHeld::onFiner);
    Ladder ladder (*this, terms, false, AboveHeld::onFiner);

    for (std::size_t set = 0; set < ladder.sets(); ++set)
        if (auto fold = ladder.firstFrom (set, takes))
            return fold;

    return std::nullopt;
}

/** Where the ladder's fold held by the share of the bin across the Nyquist, `byShare`, peaks past `most`, the ladder
    so held run again with the sample it peaks at held where the ladder's first fold `taken` has it, and again where
    another sample then peaks past, up to maxPeaksHeld samples; none where the fold so held does not peak past, or
    peaks at a sample the correction does not reach. Such a fold, and every fold on the way to it, was refused for its
    peak alone: a long tilted cabinet that starts with a zero sample, from 32.01 kHz at 48 kHz, whose ladder's first
    fold came 3.0e-4 heavier above the Nyquist than the band fold with that bin counted by its share and 2.7e-4 on the
    finer transform, took a fold so held that came under the band fold on both and kept every other figure, but peaked
    1.3e-6 of itself past the first fold at its third sample; with that sample held, it comes 1.1e-4 lighter than the
    band fold on the finer bins, and every figure keeps. */
std::optional<Judged> RowFold::heldByShareAtItsPeak (const Judged& taken, const Judged& byShare, double most)
{
    constexpr int maxPeaksHeld = 4;
    std::vector<std::pair<int, double>> held;
    std::optional<Judged> fold;
    const Judged* peaking = &byShare;

    while (peaking->peak > most && std::ssize (held) < maxPeaksHeld)
    {
        const auto at = std::ranges::max_element (peaking->y, {}, [] (double x) { return std::abs (x); });
        const auto sample = static_cast<int> (at - peaking->y.begin());

        if (sample < 1 || sample > numCorrected || sample >= std::ssize (taken.y))
            return std::nullopt;

        held.emplace_back (sample, taken.y[static_cast<std::size_t> (sample)]);
        fold = ladderFold (nullptr, 0, held, AboveHeld::byShare);
        peaking = &*fold;
    }

    if (!fold || fold->peak > most)
        return std::nullopt;

    return fold;
}

/** Where the steps after the ladder keep its fold `taken`, of a row longer than the judge's bins that the finer
    transform holds whole, and that fold, stored on the finer transform, keeps the level, a shape or the delay worse
    than the band fold so stored, the level or a shape by more than storedScatter or the delay by what a figure counts
    as kept to or more: the first fold of the ladder, set by set, from the lightest step that keeps every figure up
    while they keep them, that keeps the level, both shapes and the delay so stored no worse than the band fold, puts no
    more above the Nyquist than it on the finer transform, peaks no higher than either fold, and keeps the fine
    structure no further from the response than either, on these bins and on the finer ones; none where none does. These
    bins read the start of such a row alone: of a long very dark cabinet that starts with a zero sample, from 40 kHz at
    192 kHz, they read the ladder's fold within 5e-8 dB of the band fold in every shape, where stored over the whole row
    its wide shape came 4.4e-5 dB worse; the fold the ladder takes on twice the span, at a lighter weight of the top
    bands (its worst heard band 0.70 dB on these bins, the ladder's fold's 0.47 dB), keeps it 5.0e-6 dB better than the
    band fold so stored, puts 2.1e-4 less above the Nyquist on the finer bins, and keeps the fine structure 0.009 dB
    nearer the response than the ladder's fold. The bin across the Nyquist counted by its share on these bins is not
    read: they hold the start alone, and that fold reads 2.9e-5 heavier so. No worse here is within storedScatter of the
    band fold's level, shapes and delay so stored: from 39.97 to 40.155 kHz at 192 kHz the steps that keep the fine
    structure read the level 1e-9 to 7e-8 dB and the shape up to 8e-7 dB past it, where the fold taken keeps the wide
    shape 3.4e-5 to 7e-5 dB worse. A fold that keeps them only so has its phase held as stored on bins eight times finer
    than the finer ones too, no further from the response than either fold there: its worst bin lies on the side of a
    notch at 129 Hz, between the finer bins, where a step that those read 4e-7 samples inside both folds turned it
    1.6e-6 samples further than the fold before the top bands were corrected. Where no step keeps all that, or
    `atTheirPlacesOnly`, the first step that keeps the stored level, shapes and delay within storedScatter of the band
    fold's and its fine structure, stored and read against the row at each sample's own place on bins four times finer
    than the finer ones, no further from it than the band fold's in either figure. The row these bins judge against is
    stepped to its places in floats, and its drift turns the low bins of a long row by more than a step moves them: from
    40.006 kHz at 192 kHz every fold read so comes 0.0160 samples from the response at its worst bin, at 230 Hz, where
    against the stepped row the finest bins read 0.0186 elsewhere, and from 39.97 to 40.135 kHz the steps read so lie
    from 1.2e-5 samples inside the band fold's to 8.5e-6 past it. The band fold bounds them, not the fold taken, which
    reads from 8e-6 inside it to 5.1e-6 past: held to the fold taken, a step from 39.986 kHz that it read inside came
    6e-7 samples past the band fold as the fine figures read it. Where no step keeps that either, the first whose fold,
    with some of the samples the correction changes stored rounded the other way to bring the phase of its late bins
    roundedInside samples inside the band fold's latest so read (roundedTowardsThePhaseOf()), keeps it, and every figure
    the ladder holds: which of two folds a few millionths of a sample apart there is the later is decided by how their
    samples round. Where none does, and not `atTheirPlacesOnly`, the first step of the ladder held above the Nyquist on
    the finer transform (AboveHeld::onFiner) that keeps all that on the terms of the last two, its fine structure read
    against the row at each sample's own place, as it is or rounded so: the steps of the ladder held on these bins that
    keep the figures so stored may each put a hair more there than the band fold. A long tilted cabinet that starts with
    a zero sample, from 32.551 kHz at 192 kHz, had its ladder's fold keep the wide shape so stored 1.2e-5 dB worse than
    the band fold, and every step that kept it within storedScatter put 3.9e-6 of the band fold's energy there or more
    past it. Its fine structure held on these bins and the finer ones alone, as the whole ladder's first steps are, the
    step so held first taken from 32.54 kHz came 1.4e-6 samples past the band fold as the fine figures read it. */
std::optional<Judged> RowFold::ladderKeptAsStored (const Judged& taken, bool atTheirPlacesOnly)
{
    if (judged == whole.length || !finerHoldsTheWholeRow() || taken.y == band || !keepsFigures (taken, false))
        return std::nullopt;

    const auto bandStored = storedOnFiner (band), takenStored = storedOnFiner (taken.y);
    const auto past = pastTheBandFoldBy (takenStored.miss, bandStored.miss);

    // A step is taken here only where it keeps the level and the shapes so stored within storedScatter of the band
    // fold's, so a fold past that by less than a figure counts as kept to is one the steps can mend: left, a long
    // tilted cabinet from 32.56 kHz at 192 kHz kept its wide shape so stored 8.1e-6 dB worse, 1.0e-5 dB over the whole
    // response.
    if (std::ranges::none_of (past, [] (double by) { return by > storedScatter; })
        && !(takenStored.delay >= bandStored.delay + keptTolerance))
        return std::nullopt;

    const double finerBand = bandOnFiner().above;
    const auto fineBound = [] (const FineStructure& a, const FineStructure& b) {
        return FineStructure { std::max (a.magnitudeDb, b.magnitudeDb), std::max (a.delay, b.delay) };
    };
    const auto within = [] (const FineStructure& of, const FineStructure& bound)
    { return of.magnitudeDb <= bound.magnitudeDb && of.delay <= bound.delay; };
    const auto fineBoundOnThese = fineBound (fineStructureOf (taken.y), fineStructureOf (band));
    const auto fineBoundFiner = fineBound (fineOnFiner (taken.y), fineOnFiner (band));
    const double peak = std::max (taken.peak, byBand.peak);

    // The bins eight times finer than the finer ones, made only for a fold that keeps the figures as stored within
    // their scatter alone and every other figure.
    std::unique_ptr<FFTKernel<double>> finest;
    std::unique_ptr<FoldJudge> onFinest;
    std::optional<FineStructure> fineBoundFinest;
    const auto fineOnFinest = [&] (const std::vector<double>& y)
    {
        if (!finest)
        {
            finest = std::make_unique<FFTKernel<double>> (finerTimes * finerTransform().judge.size);
            onFinest = std::make_unique<FoldJudge> (row, whole, bands, *finest);
        }

        const auto s = stored (y, storedRatio());
        return fineStructure (*onFinest, Bins (*finest, s.data(), onFinest->judged));
    };
    const auto withinOnFinest = [&] (const std::vector<double>& y)
    {
        if (!fineBoundFinest)
            fineBoundFinest = fineBound (fineOnFinest (taken.y), fineOnFinest (band));

        return within (fineOnFinest (y), *fineBoundFinest);
    };

    const auto mayReplace = [&] (const Judged& fold)
    { return fold.y != taken.y && fold.y != band && fold.peak <= peak && onFiner (fold.y).above <= finerBand; };
    const auto keptWithin = [&] (const Judged& stored, double scatter)
    {
        return std::abs (stored.miss.levelDb) <= std::abs (bandStored.miss.levelDb) + scatter
               && stored.miss.shapeDb <= bandStored.miss.shapeDb + scatter
               && stored.miss.wideShapeDb <= bandStored.miss.wideShapeDb + scatter
               && stored.delay <= bandStored.delay + scatter;
    };
    const auto takes = [&] (const Judged& fold)
    {
        if (!mayReplace (fold))
            return false;

        const auto stored = storedOnFiner (fold.y);

        if (!keptWithin (stored, storedScatter) || !within (fineStructureOf (fold.y), fineBoundOnThese)
            || !within (fineOnFiner (fold.y), fineBoundFiner))
            return false;

        return keptWithin (stored, 0) || withinOnFinest (fold.y);
    };

    auto& terms = ladderTried (false, 0, {}, AboveHeld::whole);
    Ladder ladder (*this, terms, false, AboveHeld::whole);

    for (std::size_t set = 0; set < ladder.sets() && !atTheirPlacesOnly; ++set)
        if (auto fold = ladder.firstFrom (set, takes))
            return fold;

    if (!rowAtTheirPlaces)
        return std::nullopt;

    // The fine structure read against the row at each sample's own place, stored, on bins four times finer than the
    // finer ones (fineAtTheirPlaces()), its transform made only where no step above will do.
    const auto ofBandAtTheirPlaces = *fineAtTheirPlaces (band);
    const auto takesAtTheirPlaces = [&] (const Judged& fold)
    {
        return mayReplace (fold) && keptWithin (storedOnFiner (fold.y), storedScatter)
               && within (*fineAtTheirPlaces (fold.y), ofBandAtTheirPlaces);
    };

    for (std::size_t set = 0; set < ladder.sets(); ++set)
        if (auto fold = ladder.firstFrom (set, takesAtTheirPlaces))
            return fold;

    // Where none will do so, the first step whose fold, with some of the samples the correction changes stored rounded
    // the other way (roundedTowardsThePhaseOf()), keeps all that.
    std::optional<Judged> rounded;
    const auto takesRounded = [&] (const Judged& fold)
    {
        if (!mayReplace (fold))
            return false;

        auto y = roundedTowardsThePhaseOf (fold.y, ofBandAtTheirPlaces.delay - roundedInside);

        if (!y)
            return false;

        const Bins ofY (fft, y->data(), judged);

        if (auto found = judge (std::move (*y), ofY); keepsFigures (found, false) && takesAtTheirPlaces (found))
        {
            rounded = std::move (found);
            return true;
        }

        return false;
    };

    for (std::size_t set = 0; set < ladder.sets(); ++set)
        if (ladder.firstFrom (set, takesRounded))
            return rounded;

    // Where no step of that ladder keeps them, the first step of the ladder held above the Nyquist on the finer
    // transform that keeps them on the terms of the last two, against the row at each sample's own place: the steps
    // that keep the figures so stored may each put a hair more there than the band fold, which that ladder holds.
    if (atTheirPlacesOnly)
        return std::nullopt;

    auto& finerTerms = ladderTried (false, 0, {}, AboveHeld::onFiner);
    Ladder heldOnFiner (*this, finerTerms, false, AboveHeld::onFiner);

    for (std::size_t set = 0; set < heldOnFiner.sets(); ++set)
        if (auto fold = heldOnFiner.firstFrom (set, takesAtTheirPlaces))
            return fold;

    for (std::size_t set = 0; set < heldOnFiner.sets(); ++set)
        if (heldOnFiner.firstFrom (set, takesRounded))
            return rounded;

    return std::nullopt;
}

RowFold::PlacedTransform* RowFold::placed() const
{
    if (!rowAtTheirPlaces)
        return nullptr;

    if (!placedTransform)
        placedTransform =
            std::make_shared<PlacedTransform> (*rowAtTheirPlaces, bands, placedTimes * finerTransform().fft.size());

    return placedTransform.get();
}

std::optional<FineStructure> RowFold::fineAtTheirPlaces (const std::vector<double>& y) const
{
    auto* transform = placed();

    if (!transform)
        return std::nullopt;

    const auto s = stored (y, storedRatio());
    return fineStructure (transform->judge, Bins (transform->fft, s.data(), transform->judge.judged));
}

/** Where these bins hold only the start of the row and the finer transform holds all of it, and the fold `y` the steps
    come to, stored, puts more above the file's Nyquist than the band fold on those bins or on the four times finer ones
    that read it at each sample's own place: `y` taken part of the way along the first step against the energy above the
    highest heard band (lighterAbove(), on the finer transform, the change below weighed wholeRowStepTrust times as
    heavily) that keeps every figure of `y`, or, where none does, the first against the energy above the Nyquist alone,
    or, where none does either, the first of the two whose least share (wholeRowFirstShare) keeps them, or, where none
    does so, the way back to the band fold; the least share of it, from wholeRowFirstShare doubled in turn, that puts
    no more above the Nyquist than the band fold on both, and keeps every figure of `y` or the band fold to within what
    storing the samples moves them by (storedScatter), unstored and stored on the finer bins and on those, no more above
    the highest heard band than `y` on each, the first sample as it is, and the fine structure at the places no further
    off than either fold's, its samples rounded towards that phase (roundedTowardsThePhaseOf()) where they come a hair
    late; where no share keeps the fine magnitude so, the least that does once taken towards the band fold by what
    brings that back (heldToTheFineMagnitude()); else `y`. The steps before it hold that energy where
    these bins read it, on the start: a long very dark cabinet that starts with a zero sample, from 40.015 kHz at 176.4
    kHz, came 9.9e-5 of it past the band fold over the whole row, and a tilted one so, from 32.335 kHz at 44.1 kHz,
    1.2e-5. The steps take a sixth of that energy off and more, and move the fine structure by up to tenths of a dB; a
    few thousandths of the first take off what is needed and move every other figure by less than storing does. On the
    tilted row the step against the energy above the highest heard band, where the fold puts sixteen times the band
    fold's, puts more above the Nyquist. */
std::vector<double> RowFold::lighterAboveOverTheWholeRow (std::vector<double> y)
{
    if (judged == whole.length || judged - 1 <= numCorrected || y == band
        || finerTransform().judge.judged != whole.length)
        return y;

    auto* onPlaced = placed();

    if (!onPlaced)
        return y;

    const auto placedOf = [&] (const std::vector<double>& of)
    {
        auto s = stored (of, storedRatio());
        const Bins bins (onPlaced->fft, s.data(), onPlaced->judge.judged);
        return onPlaced->judge (std::move (s), bins);
    };
    const auto bandStored = storedOnFiner (band), bandPlaced = placedOf (band);
    const auto yStored = storedOnFiner (y), yPlaced = placedOf (y);

    if (!(yStored.above > bandStored.above || yPlaced.above > bandPlaced.above))
        return y;

    const auto keepsOn = [this] (const Judged& candidate, const Judged& of, const Judged& ofBand)
    {
        return keepsAsWellAsEither (candidate, of, ofBand, std::max (heardMarginDb, of.miss.heardDb), storedScatter)
               && candidate.beyond <= of.beyond;
    };
    // What storing moves a figure by may not take the fold taken past the band fold's by more than a figure is kept
    // to, where `y` keeps it inside that: a fold at the edge of it would come out of it under a nudge of the input.
    const auto insideTheMargin = [] (const Judged& candidate, const Judged& of, const Judged& ofBand)
    {
        const auto inside = [] (double figure, double ofY, double ofTheBand)
        { return figure <= std::max (ofY, ofTheBand + keptTolerance); };
        return inside (std::abs (candidate.miss.levelDb), std::abs (of.miss.levelDb), std::abs (ofBand.miss.levelDb))
               && inside (candidate.miss.shapeDb, of.miss.shapeDb, ofBand.miss.shapeDb)
               && inside (candidate.miss.wideShapeDb, of.miss.wideShapeDb, ofBand.miss.wideShapeDb)
               && inside (candidate.delay, of.delay, ofBand.delay);
    };
    auto& finer = finerTransform();
    const auto taken = onFiner (y);
    const auto keptOnFiner = [&] (const Judged& onFinerBins)
    { return keepsOn (onFinerBins, taken, bandOnFiner()) && onFinerBins.above < taken.above; };
    // Each objective's first step whose whole keeps every figure of `y`, and, before it, the first that keeps them
    // taken only its least share (wholeRowFirstShare) of the way: a step is only ever taken a share of the way, and
    // each share taken is judged again on every figure.
    struct FirstSteps
    {
        std::optional<std::vector<double>> whole, share;
    };
    const auto firstStepsOn = [&] (const FoldJudge& on)
    {
        FirstSteps first;
        lighterAbove (on, finer.fft, on, finer.fft, on (std::vector<double> (y), Bins (finer.fft, y.data(), on.judged)),
                      numCorrected, false, taken, storedScatter, wholeRowStepTrust, false, heardMarginDb,
                      [&] (const Judged& candidate)
                      {
                          if (first.whole)
                              return false;

                          if (!keptOnFiner (&on == &finer.judge ? candidate : onFiner (candidate.y)))
                          {
                              if (!first.share)
                              {
                                  auto least = partWay (y, candidate.y, wholeRowFirstShare);
                                  least.front() = y.front();

                                  if (keptOnFiner (onFiner (least)))
                                      first.share = candidate.y;
                              }

                              return false;
                          }

                          first.whole = candidate.y;
                          return true;
                      });
        return first;
    };
    const auto againstTheHeard = firstStepsOn (finer.judge);
    auto firstStep = againstTheHeard.whole;
    std::optional<std::vector<double>> firstByItsShare;

    if (!firstStep)
    {
        auto toTheNyquist = bands;
        toTheNyquist.fitTop = bands.fileNyquist;
        const FoldJudge aboveTheNyquist (row, whole, toTheNyquist, finer.fft);
        const auto againstTheNyquist = firstStepsOn (aboveTheNyquist);
        firstStep = againstTheNyquist.whole;
        firstByItsShare = againstTheHeard.share ? againstTheHeard.share : againstTheNyquist.share;
    }

    const auto fineOfY = fineAtTheirPlaces (y), fineOfBand = fineAtTheirPlaces (band);

    if (!fineOfY || !fineOfBand)
        return y;

    const double latest = std::max (fineOfY->delay, fineOfBand->delay);
    const double mostFineDb = std::max (fineOfY->magnitudeDb, fineOfBand->magnitudeDb);
    const auto keeps = [&] (const std::vector<double>& candidate, const Judged& asStored, const Judged& onPlacedBins)
    {
        const auto fine = fineAtTheirPlaces (candidate);
        return fine && fine->magnitudeDb <= mostFineDb && fine->delay <= latest
               && keepsOn (onFiner (candidate), taken, bandOnFiner()) && keepsOn (asStored, yStored, bandStored)
               && keepsOn (onPlacedBins, yPlaced, bandPlaced) && insideTheMargin (asStored, yStored, bandStored)
               && insideTheMargin (onPlacedBins, yPlaced, bandPlaced);
    };
    // The shares of the step, each as it is and then rounded towards the phase; where the fine magnitude is to be held,
    // each first taken towards the band fold by what brings that back (heldToTheFineMagnitude()).
    const auto shareKept = [&] (const std::vector<double>& step,
                                bool fineMagnitudeHeld) -> std::optional<std::vector<double>>
    {
        int underTheBandFold = 0;

        for (double share = wholeRowFirstShare; share <= 1 && underTheBandFold < wholeRowSharesUnder; share *= 2)
        {
            auto candidate = partWay (y, step, share);
            candidate.front() = y.front();

            if (fineMagnitudeHeld)
            {
                auto held = heldToTheFineMagnitude (candidate, mostFineDb);

                if (!held)
                    continue;

                candidate = std::move (*held);
            }

            for (const bool turned : { false, true })
            {
                if (turned)
                {
                    auto rounded = roundedTowardsThePhaseOf (candidate, latest - roundedInside);

                    if (!rounded || *rounded == candidate)
                        break;

                    candidate = std::move (*rounded);
                }

                const auto asStored = storedOnFiner (candidate), onPlacedBins = placedOf (candidate);

                if (!(asStored.above <= bandStored.above && onPlacedBins.above <= bandPlaced.above))
                    break;

                if (!turned)
                    ++underTheBandFold;

                if (keeps (candidate, asStored, onPlacedBins))
                    return candidate;
            }
        }

        return std::nullopt;
    };

    const auto keptAlong = [&] (const std::vector<double>& step) -> std::optional<std::vector<double>>
    {
        if (auto kept = shareKept (step, false))
            return kept;

        return shareKept (step, true);
    };

    if (firstStep)
        return keptAlong (*firstStep).value_or (y);

    // Where no whole step keeps every figure, the first whose least share does, the one against the energy above the
    // highest heard band before the other: only a share of a step is taken, and every share is judged again. A long
    // tilted cabinet that starts with a zero sample, from 32.551 kHz at 48 kHz, has no whole step that keeps every
    // figure: those against the energy above the highest heard band put more above the Nyquist, and those against the
    // energy above the Nyquist keep its shape on the finer bins 9e-9 to 3.3e-8 dB worse than they may, where the least
    // share of one moves that shape by that share of 1.1e-6 dB.
    if (firstByItsShare)
        if (auto kept = keptAlong (*firstByItsShare))
            return std::move (*kept);

    // Where no step keeps every figure, the way is back towards the band fold itself: a long very dark cabinet that
    // starts with a zero sample, from 22.95 kHz at 44.1 kHz, whose steps against the energy above the Nyquist all
    // raise its largest sample, comes under the band fold there a 64th of the way back, its heard bands within 0.93 dB.
    return keptAlong (band).value_or (y);
}

/** The fold `y` taken towards the band fold by fineMagnitudeAimedPast times the share that brings its fine magnitude,
    read at the places (fineAtTheirPlaces()), to `most`, as that share reads it linear from the fold taken
    wholeRowFirstShare of the way; its first sample as it is; `y` where its fine magnitude comes to no more than
    `most`, and none where that share does not lower it. Every share of a step against the energy above the Nyquist
    that a long tilted cabinet that starts with a zero sample, from 32.343 kHz at 44.1 kHz, takes under the band fold
    keeps every other figure, and raises the fine magnitude, 0.64 dB where the band fold's is 0.025, by 1.2e-5 dB; a
    25,000th of the way back to the band fold lowers it by 2.5e-5 dB, and the fold so taken still puts 5e-5 of the
    band fold's energy less above the Nyquist on the finer bins. */
std::optional<std::vector<double>> RowFold::heldToTheFineMagnitude (const std::vector<double>& y, double most) const
{
    const auto at = fineAtTheirPlaces (y);

    if (!at)
        return std::nullopt;

    if (at->magnitudeDb <= most)
        return y;

    auto first = partWay (y, band, wholeRowFirstShare);
    first.front() = y.front();
    const auto atFirst = fineAtTheirPlaces (first);

    if (!atFirst || !(atFirst->magnitudeDb < at->magnitudeDb))
        return std::nullopt;

    auto held = partWay (y, band,
                         fineMagnitudeAimedPast * wholeRowFirstShare * (at->magnitudeDb - most)
                             / (at->magnitudeDb - atFirst->magnitudeDb));
    held.front() = y.front();
    return held;
}

/** The fold `y` with some of the samples 1 .. numCorrected that a step of the ladder changes stored as the float on
    the other side of their value, where that brings the phase delay of every bin that reads later than `latest`
    samples, stored and read against the row at each sample's own place (fineAtTheirPlaces()), to `latest` or earlier,
    to first order; `y` where none reads later; none where those samples cannot. The samples turned are taken in turn
    from those that turn every late bin the most for the least change to the fold, against the square of that change:
    each sample's change, a float's step, moves every other figure as well, at first order, and the largest samples,
    at the head of a row that starts at full level, have the largest steps. From 40.006 kHz at 192 kHz the steps of the
    ladder read 2.4e-8 to 2.9e-8 samples earlier than the band fold at their latest bin (230 Hz) before they are
    stored, and from 2.5e-8 earlier to 1.6e-6 later once they are, where the band fold stored reads 1.7e-6 earlier
    than before: the rounding of the samples they change, not the change, decides which is later. Turned so, the step
    that keeps the wide shape 5e-6 dB better than the band fold comes 1.1e-7 samples earlier than it there, from 57 of
    the 129 of its first 278 samples that turn that bin towards the response, its level and shapes stored within 1e-6
    dB of the band fold's as before; turned from the largest steps first, 4 samples would do it and move its shape
    1.2e-6 dB past the band fold's. */
std::optional<std::vector<double>> RowFold::roundedTowardsThePhaseOf (const std::vector<double>& y, double latest) const
{
    auto* transform = placed();

    if (!transform)
        return std::nullopt;

    const double ratio = storedRatio();
    const auto s = stored (y, ratio);
    const Bins ofStored (transform->fft, s.data(), transform->judge.judged);
    const auto phases = phasesOf (transform->judge, ofStored);

    if (std::ranges::none_of (phases, [&] (const PhasedBin& bin) { return bin.delay() > latest; }))
        return y;

    // What each late bin's phase must turn, towards zero, to come to `latest`.
    struct Late
    {
        PhasedBin bin;
        double needed;
    };

    std::vector<Late> late;

    for (const auto& bin : phases)
        if (bin.delay() > latest)
            late.push_back ({ bin, (bin.delay() - latest) * bin.w });

    // Each sample that may be stored the other way, the float it would be stored as, the share of what each late bin
    // needs that storing it so turns, and the least of those shares.
    struct Turn
    {
        std::size_t m;
        float other;
        double least, key;
        std::vector<double> shares;
    };

    std::vector<Turn> turns;
    const auto last = std::min (static_cast<std::size_t> (numCorrected), s.size() - 1);

    for (std::size_t m = 1; m <= last; ++m)
    {
        const double x = y[m] * ratio;
        const auto f = static_cast<float> (x);

        if (static_cast<double> (f) == x)
            continue;

        const auto other =
            std::nextafter (f, x > f ? std::numeric_limits<float>::max() : std::numeric_limits<float>::lowest());
        const double step = static_cast<double> (other) - static_cast<double> (f), by = step / ratio;
        Turn turn { m, other, std::numeric_limits<double>::infinity(), 0, {} };

        for (const auto& [bin, needed] : late)
        {
            // The phase's turn: Im (conj (Y) E) / |Y|^2, E = exp (-i at) the transform of a unit at sample m.
            const double re = ofStored.re[bin.k], im = ofStored.im[bin.k];
            const double at = 2 * std::numbers::pi * static_cast<double> (bin.k * m) / transform->fft.size();
            const double turned = by * (-re * std::sin (at) - im * std::cos (at)) / (re * re + im * im);
            turn.shares.push_back ((bin.phase > 0 ? -turned : turned) / needed);
            turn.least = std::min (turn.least, turn.shares.back());
        }

        turn.key = turn.least / (step * step);

        if (turn.least > 0)
            turns.push_back (std::move (turn));
    }

    // Ties go to the earlier sample, so that the samples turned do not depend on how the sort orders equal keys.
    std::ranges::sort (turns,
                       [] (const Turn& a, const Turn& b) { return a.key > b.key || (a.key == b.key && a.m < b.m); });
    std::vector<double> turned (late.size());
    auto rounded = y;

    for (const auto& turn : turns)
    {
        rounded[turn.m] = static_cast<double> (turn.other) / ratio;

        for (std::size_t b = 0; b < late.size(); ++b)
            turned[b] += turn.shares[b];

        if (std::ranges::all_of (turned, [] (double share) { return share >= 1; }))
            return rounded;
    }

    return std::nullopt;
}

/** Whether the fold `y` of a row longer than the judge's bins that the finer transform holds whole, stored on the
    finer transform, keeps the level or a shape worse than the band fold so stored by what a figure counts as kept to
    or more. */
bool RowFold::keptPastAsStored (const std::vector<double>& y) const
{
    if (judged == whole.length || !finerHoldsTheWholeRow())
        return false;

    const auto past = pastTheBandFoldBy (storedOnFiner (y).miss, storedOnFiner (band).miss);
    return std::ranges::any_of (past, [] (double by) { return by >= keptTolerance; });
}

/** The fold at the least share of the way from `taken` through `byShare`, the ladder's fold held by the share of the
    bin across the Nyquist, short of it or past it, at which both these bins counting that bin by its share and the
    finer transform read it as far inside the band fold as they read `taken` past it, where `keeps` takes it. */
std::optional<Judged> RowFold::leastOnTheWayHeldByShare (const Judged& taken, const Judged& byShare,
                                                         const std::function<bool (const Judged&)>& keeps)
{
    if (byShare.y.size() != taken.y.size())
        return std::nullopt;

    const auto twice = partWay (taken.y, byShare.y, 2);
    const double shareBound = aboveByShare (band), byShareOfTaken = aboveByShare (taken.y),
                 finerBand = bandOnFiner().above, finerOfTaken = onFiner (taken.y).above;
    const auto inside = [] (double bound, double of) { return bound - std::max (of - bound, bound * wayInside); };
    const auto byShareAt = leastShareWithin (byShareOfTaken, aboveByShare (byShare.y), aboveByShare (twice),
                                             inside (shareBound, byShareOfTaken));
    const auto finerAt = leastShareWithin (finerOfTaken, onFiner (byShare.y).above, onFiner (twice).above,
                                           inside (finerBand, finerOfTaken));

    if (!byShareAt || !finerAt)
        return std::nullopt;

    auto y = partWay (taken.y, byShare.y, std::max (*byShareAt, *finerAt));

    if (!(aboveByShare (y) <= shareBound) || !(onFiner (y).above <= finerBand))
        return std::nullopt;

    const Bins ofWay (fft, y.data(), judged);

    if (auto way = judge (std::move (y), ofWay); keeps (way))
        return way;

    return std::nullopt;
}

/** The ladder's fold, as ladderFold() takes it, with the energy above the Nyquist held and kept on the bins that
    count the bin across it whole or by its share, or on the finer transform, as `aboveHeld` says. */
Judged RowFold::ladderFold (const Judged* untimed, double timingSlack,
                            const std::vector<std::pair<int, double>>& heldSamples, AboveHeld aboveHeld)
{
    const bool timed = untimed != nullptr;
    auto& terms = ladderTried (timed, timingSlack, heldSamples, aboveHeld);
    const auto& [heldSets, bandsHeld] = terms.held;
    Ladder ladder (*this, terms, timed, aboveHeld);
    std::optional<Judged>* fold = ladder.chosen();

    // Where even the least a correction can put above the Nyquist with the top bands so pressed is more than the band
    // fold's, the fold so taken is kept only where none puts less there while it keeps every figure as well as the band
    // fold, or as this one where this one keeps it worse: the ladder's fold of the brightest responses may keep their
    // timing a ten-thousandth of a sample better than the band fold, and the pressed ones only as well as it.
    const auto asWellAs = [&] (const Judged& candidate, const Judged& taken)
    { return keepsAsWellAs (candidate, taken) && candidate.above < taken.above; };

    const bool kept = fold != nullptr && keepsFigures (**fold, timed, aboveHeld);

    // A pressed fold, like one on the heavier weights, puts at most twice the band fold's energy above the highest
    // heard band, or as much as the fold it would replace where that puts more there: the fold taken before, once the
    // searches run again to hold the timing.
    const Judged& replaced = timed ? *untimed : fold != nullptr ? **fold : byBand;
    const double beyondBound = std::max (heavierBeyondShare * byBand.beyond, replaced.beyond);

    if (!kept || timed)
        if (auto found = pressed (
                heldSets[bandsHeld], heardMarginDb, false,
                [&] (const Judged& candidate, bool asWellAsTaken)
                {
                    return candidate.peak <= byBand.peak
                           && (asWellAsTaken ? asWellAs (candidate, fold != nullptr ? **fold : byBand)
                                             : keepsFigures (candidate, timed, aboveHeld))
                           && (!timed || keepsAsWellAs (candidate, *untimed));
                },
                beyondBound))
            if (!kept || found->fold.above < (*fold)->above)
                return std::move (found->fold);

    return fold != nullptr ? std::move (**fold) : byBand;
}

/** Where a fold turned back from the ladder's fold `ladder` (`turned`) puts more above the Nyquist on the finer
    transform than the band fold: the ladder held there (ladderHeldOnFiner()), turned back in its turn where it comes
    late by a hair or only as stored, where that puts no more there than the band fold, no more on these bins than
    `turned` or the band fold, peaks no higher than either, puts no more above the highest heard band than `turned` or
    twice the band fold, keeps every other figure as well as either to what a figure counts as kept to, on these bins
    and as stored, and keeps the fine structure, read against the row at each sample's own place, no further from the
    response than either; else none. */
std::optional<Judged> RowFold::heldOnFinerAndTurned (const Judged& ladder, const Judged& turned)
{
    const Judged bound = heldStepBound (ladder);
    auto held = ladderHeldOnFiner (ladder, bound);

    if (!held)
        return std::nullopt;

    auto onTime = timedByAHair (*held);

    if (!onTime)
        onTime = turnedBackAsStored (*held);

    auto& fold = onTime ? *onTime : *held;
    const auto ofFold = fineAtTheirPlaces (fold.y), ofTurned = fineAtTheirPlaces (turned.y),
               ofBand = fineAtTheirPlaces (band);

    if (onFiner (fold.y).above <= bandOnFiner().above && fold.above <= std::max (turned.above, byBand.above)
        && fold.peak <= std::max (turned.peak, byBand.peak)
        && fold.beyond <= std::max (turned.beyond, heavierBeyondShare * byBand.beyond)
        && keepsAsWellAsEither (fold, turned, byBand, heardMarginDb, keptTolerance)
        && keptAsStored (fold.y, turned.y, keptTolerance, keptTolerance) && ofFold && ofTurned && ofBand
        && ofFold->magnitudeDb <= std::max (ofTurned->magnitudeDb, ofBand->magnitudeDb)
        && ofFold->delay <= std::max (ofTurned->delay, ofBand->delay))
        return std::move (fold);

    return std::nullopt;
}
} // namespace dsp1d::ResponseFold
