#include "dsp/resampling/Resample.h"

#include "core/Exception.h"
#include "dsp/fft/FFTKernel.h"
#include "dsp/resampling/BandFold.h"
#include "dsp/resampling/BandMeasures.h"
#include "dsp/resampling/FoldBands.h"
#include "dsp/resampling/FoldJudge.h"
#include "dsp/resampling/HeldCorrection.h"
#include "dsp/resampling/LightestStep.h"
#include "dsp/resampling/LinearSolves.h"
#include "dsp/resampling/ResampleStream.h"
#include "dsp/resampling/ShortFold.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

namespace dsp1d
{
namespace
{
using namespace ResponseFold;

int resampledLength (int length, float targetRate, float sourceRate, float speed)
{
    const float resampled = std::ceil (static_cast<float> (length) * speed * targetRate / sourceRate);

    if (!(speed > 0.0f && resampled < static_cast<float> (std::numeric_limits<int>::max())))
        throw miniwl::malformedData;

    return std::max (1, static_cast<int> (resampled));
}

void run (ResampleStream& stream, AudioBufferView<float> out, float speed)
{
    constexpr int chunk = 1024;
    std::array<float, chunk> speeds {};
    speeds.fill (speed);

    for (auto rest = out; rest.length > 0;)
    {
        const int count = std::min (chunk, rest.length);
        stream.process (rest.slice (0, count), AudioBufferView<float>::ofRow (speeds.data(), count));
        rest = rest.slice (count, rest.length - count);
    }
}

constexpr double keptTolerance = 1.0e-5; // a figure kept counts to this, in dB or in samples

/** Whether `candidate` keeps every heard band within the margin, and the level, the shapes, the timing and the peak
    as well as `other`. The delay is that of the latest band alone, and a fold may turn another band later by more than
    it moves that one, so it may come later only by what the rounding of the solve leaves, a millionth of a sample. */
bool keepsEveryFigureOf (const Judged& candidate, const Judged& other)
{
    constexpr double roundedDelay = 1.0e-6;
    const auto within = [] (double figure, double of) { return figure <= of + keptTolerance; };
    return candidate.miss.heardDb <= heardBoundDb
           && within (std::abs (candidate.miss.levelDb), std::abs (other.miss.levelDb))
           && within (candidate.miss.shapeDb, other.miss.shapeDb)
           && within (candidate.miss.wideShapeDb, other.miss.wideShapeDb)
           && candidate.delay <= other.delay + roundedDelay && candidate.peak <= other.peak;
}

/** A correction of the band fold `band`, whose transform over `judged` samples is `ofBand` and whose energy above the
    file's Nyquist is `bandAbove`, aimed at nothing in the top bands and above the Nyquist, with the bands below held by
    `held` and weighed by the fold's `weights`: it then puts the least energy above the Nyquist that leaves each top
    band where its weight presses it, so the weights are the multipliers of the least energy there under a bound on
    each top band. Each top band has a weight of its own, found in turn on a ladder of powers of two so that the band
    comes just under the margin, a few times round. Where no fold so found will do, the weights are then found by
    Newton's method on them all together, from how each band's energy moves with each weight, so that each band
    pressed meets the margin, and the same search runs again with the bins below the top bands weighing a hundredth
    and a ten-thousandth as much. `power` is the response's energy in each bin and `level` its mean from 80 Hz to
    8 kHz. The bands are pressed to `marginDb`. Of the folds tried, each judged by `judge`, the one with the least
    energy above the Nyquist for which `keeps (fold, false)` holds on the ladder under the full weights, or, after it,
    `keeps (fold, true)`, if any; where `throughout`, the searches after the ladder run even where it finds one.
    The bins between the top bands and the Nyquist weigh little, so the fold may pile energy there, which the session
    plays; where the fold so found puts more above the highest heard band than `beyondBound`, the searches run again
    with those bins weighing three times as much and more, in turn. Of the lightest such weight that finds any, the
    fold is then the one with the least energy above the Nyquist that keeps to the bound, keeps every other figure of
    the first as well and puts no more above the Nyquist; where no weight finds one, the one that puts the least there
    of those that put more, from the lightest weight that finds such a one; else the first.
*/
template <typename Judge, typename Keeps>
std::optional<Judged> pressedDown (const std::vector<double>& band, const Bins& ofBand, int judged, double bandAbove,
                                   const std::vector<double>& power, double level, const std::vector<double>& weights,
                                   const FoldBands& bands, const Held& held, FFTKernel<double>& fft, double marginDb,
                                   bool throughout, Judge&& judge, Keeps&& keeps, double beyondBound)
{
    constexpr int rounds = 3, halvings = 6;
    constexpr double lightest = -24, heaviest = 24, firstStride = 4;
    const double aimDb = marginDb - 0.01;
    struct Pressed
    {
        std::size_t lo, hi;
        double reference, log2Weight = lightest;
    };

    const auto bins = power.size();
    const double binHz = bands.targetRate / fft.size();
    const auto hzOf = [binHz] (std::size_t k) { return static_cast<double> (k) * binHz; };
    // The top bands, those centred above the timing band, as bandMiss() takes them.
    std::vector<Pressed> pressed;
    const auto last = static_cast<int> (bins) - 1;

    for (double hz = 80; hz / FoldBands::halfSixth < bands.heardTop; hz *= FoldBands::sixth)
    {
        const double upper = hz <= bands.heardTop ? hz * FoldBands::halfSixth : bands.heardTop;

        if (upper <= bands.shapedTop * (1 + 1e-9))
            continue;

        const int lo = std::clamp (static_cast<int> (std::ceil (hz / FoldBands::halfSixth / binHz)), 0, last);
        const int hi = std::clamp (static_cast<int> (upper / binHz), lo, last);
        const double reference = std::accumulate (power.begin() + lo, power.begin() + hi + 1, 0.0);
        pressed.push_back ({ static_cast<std::size_t> (lo), static_cast<std::size_t> (hi), reference });
    }

    const auto nyquistBin = static_cast<std::size_t> (std::ceil (bands.fileNyquist / binHz));

    if (pressed.empty() || nyquistBin >= bins || !(bandAbove > 0))
        return std::nullopt;

    // A bin above the Nyquist weighs the response's level against the band fold's mean energy there; the bins between
    // the top bands and the Nyquist weigh far less, and the top bands weigh powers of two of it.
    const double unit = level * static_cast<double> (bins - nyquistBin) / bandAbove;
    std::vector<double> re (bins), im (bins), inverse (static_cast<std::size_t> (fft.size()));

    struct Tried
    {
        Judged fold;
        std::vector<double> bandDb; // how each pressed band misses the response, relative to the levels, in dB
        std::vector<double> slopes; // where asked for, how each band's miss moves with each band's weight, dB per step
    };

    // Each bin of the top bands is weighed by the last band that holds it, as bandMiss() may give two bands a bin.
    std::vector<int> owner (bins, -1);

    for (std::size_t j = 0; j < pressed.size(); ++j)
        for (auto k = pressed[j].lo; k <= pressed[j].hi; ++k)
            if (hzOf (k) >= bands.shapedTop)
                owner[k] = static_cast<int> (j);

    double holdShare = 1;        // of the weights of the bins below the top bands
    double gapShare = gapWeight; // of the unit, the weight of the bins between the top bands and the Nyquist
    const auto tryWeights = [&] (bool withSlopes) -> std::optional<Tried>
    {
        std::vector<double> w (bins);

        for (std::size_t k = 0; k < bins; ++k)
            w[k] = hzOf (k) < bands.shapedTop ? holdShare * weights[k] : k >= nyquistBin ? unit : gapShare * unit;

        for (std::size_t k = 0; k < bins; ++k)
            if (owner[k] >= 0)
                w[k] = unit * std::exp2 (pressed[static_cast<std::size_t> (owner[k])].log2Weight);

        for (std::size_t k = 0; k < bins; ++k)
        {
            re[k] = w[k];
            im[k] = 0;
        }

        fft.inverseRawSplit (inverse.data(), re.data(), im.data());
        std::vector<double> R (inverse.begin(), inverse.begin() + held.numCorrected);
        R[0] *= 1 + normalRidge;

        for (std::size_t k = 0; k < bins; ++k)
        {
            const bool aimed = hzOf (k) >= bands.shapedTop;
            re[k] = aimed ? -w[k] * ofBand.re[k] : 0.0;
            im[k] = aimed ? -w[k] * ofBand.im[k] : 0.0;
        }

        fft.inverseRawSplit (inverse.data(), re.data(), im.data());
        const HeldCorrection correction (R, held.rows);

        if (!correction.isSound())
            return std::nullopt;

        const auto change =
            correction.solve (std::vector<double> (inverse.begin() + 1, inverse.begin() + 1 + held.numCorrected),
                              std::vector<double> (held.rows.size()));
        auto y = band;

        for (int m = 0; m < held.numCorrected; ++m)
            y[static_cast<std::size_t> (m + 1)] += change[static_cast<std::size_t> (m)];

        if (!std::all_of (y.begin(), y.end(), [] (double sample) { return std::isfinite (sample); }))
            return std::nullopt;

        const Bins ofFold (fft, y.data(), judged);
        const auto energy = energies (ofFold);
        Tried tried { judge (std::move (y), ofFold), {}, {} };
        std::vector<double> bandEnergy;

        for (const auto& p : pressed)
        {
            bandEnergy.push_back (std::accumulate (energy.begin() + static_cast<std::ptrdiff_t> (p.lo),
                                                   energy.begin() + static_cast<std::ptrdiff_t> (p.hi + 1), 0.0));
            tried.bandDb.push_back (10 * std::log10 (bandEnergy.back() / p.reference) - tried.fold.miss.levelDb);
        }

        if (!withSlopes)
            return tried;

        // A weight d heavier on band j's bins changes the correction by -d P v, v the inverse transform of the fold
        // over them and P the held solve; a band's energy then changes by twice the sum over its bins of Re (conj (Y)
        // dC).
        const auto n = pressed.size();
        tried.slopes.assign (n * n, 0.0);
        std::vector<double> moved (static_cast<std::size_t> (judged));

        for (std::size_t j = 0; j < n; ++j)
        {
            for (std::size_t k = 0; k < bins; ++k)
            {
                const bool owned = owner[k] == static_cast<int> (j);
                re[k] = owned ? ofFold.re[k] : 0.0;
                im[k] = owned ? ofFold.im[k] : 0.0;
            }

            fft.inverseRawSplit (inverse.data(), re.data(), im.data());
            const auto step =
                correction.solve (std::vector<double> (inverse.begin() + 1, inverse.begin() + 1 + held.numCorrected),
                                  std::vector<double> (held.rows.size()));
            std::fill (moved.begin(), moved.end(), 0.0);
            std::copy (step.begin(), step.end(), moved.begin() + 1);
            const Bins ofStep (fft, moved.data(), judged);
            const double perStep = std::numbers::ln2 * unit * std::exp2 (pressed[j].log2Weight);

            for (std::size_t i = 0; i < n; ++i)
            {
                double change = 0;

                for (auto k = pressed[i].lo; k <= pressed[i].hi; ++k)
                    change -= 2 * (ofFold.re[k] * ofStep.re[k] + ofFold.im[k] * ofStep.im[k]);

                tried.slopes[i * n + j] = 10 / std::numbers::ln10 * perStep * change / bandEnergy[i];
            }
        }

        return tried;
    };

    std::optional<Judged> best;
    bool laddered = false; // whether the ladder under the full weights has been searched
    // The first search's fold, where it puts more above the highest heard band than the bound; and, of the lightest
    // weight of the gap that finds one within the bound that keeps every other figure of it but puts more above the
    // Nyquist, the one that puts the least there.
    std::optional<Judged> unbounded, traded;
    bool trading = true; // whether such a fold may still be found

    const auto consider = [&] (const std::optional<Tried>& tried)
    {
        if (!tried)
            return;

        const auto& fold = tried->fold;

        if (!unbounded)
        {
            if (keeps (fold, laddered) && (!best || fold.above < best->above))
                best = fold;

            return;
        }

        if (!(fold.beyond <= beyondBound && keepsEveryFigureOf (fold, *unbounded)
              && (keeps (fold, false) || keeps (fold, true))))
            return;

        if (fold.above <= unbounded->above)
        {
            if (!best || fold.above < best->above)
                best = fold;
        }
        else if (trading && (!traded || fold.above < traded->above))
            traded = fold;
    };

    // The bands below are held at their energy, and their bins weigh so much that the correction barely changes them
    // at all; a lighter weight there lets it put less above the Nyquist, as long as every figure is kept. Where the
    // fold so found puts too much above the heard band, the bins between it and the Nyquist weigh more, in turn.
    constexpr std::array lowShares { 1.0, 1.0e-2, 1.0e-4 };
    constexpr std::array heavierGapShares { 3.0e-3, 1.0e-2, 3.0e-2, 1.0e-1, 3.0e-1, 1.0, 10.0, 100.0 };
    const auto outOfBound = [&] { return best && best->beyond > beyondBound; };

    for (std::size_t pass = 0; pass < lowShares.size() * (1 + heavierGapShares.size()); ++pass)
    {
        const auto gapStep = pass / lowShares.size();

        if (pass > 0 && pass % lowShares.size() == 0)
        {
            // A heavier weight on the gap is tried only where the first search's fold puts too much there, and the
            // lightest that finds a fold within the bound gives it; one that puts more above the Nyquist than the
            // first is taken only where no weight finds one that puts no more there.
            if (gapStep == 1 && outOfBound())
                unbounded = std::exchange (best, std::nullopt);

            if (!unbounded || best)
                break;

            trading = trading && !traded;
        }

        holdShare = lowShares[pass % lowShares.size()];
        gapShare = gapStep == 0 ? gapWeight : heavierGapShares[gapStep - 1];

        for (auto& p : pressed)
            p.log2Weight = lightest;

        auto current = tryWeights (false);
        consider (current);

        for (int round = 0; round < rounds && current; ++round)
        {
            for (std::size_t j = 0; j < pressed.size() && current; ++j)
            {
                // A heavier weight presses the band down: find the lightest on the ladder that brings it under the aim.
                auto& weight = pressed[j].log2Weight;
                const bool over = current->bandDb[j] > aimDb;

                if (!over && weight <= lightest)
                    continue;

                double missing = weight, within = weight;
                auto atWithin = over ? std::optional<Tried>() : current;
                bool bracketed = false;

                // Tries the weight `to`; whether the band is still over the aim there, if it could be tried.
                const auto tryAt = [&] (double to) -> std::optional<bool>
                {
                    weight = to;
                    current = tryWeights (false);
                    consider (current);

                    if (!current)
                        return std::nullopt;

                    const bool stillOver = current->bandDb[j] > aimDb;
                    (stillOver ? missing : within) = weight;
                    atWithin = stillOver ? atWithin : current;
                    return stillOver;
                };

                for (double stride = firstStride; !bracketed && current; stride *= 2)
                {
                    const double next = std::clamp (over ? missing + stride : within - stride, lightest, heaviest);

                    if (next == weight)
                        break;

                    if (const auto stillOver = tryAt (next))
                        bracketed = over != *stillOver;
                }

                for (int halving = 0; bracketed && halving < halvings && current; ++halving)
                    tryAt ((missing + within) / 2);

                if (bracketed && atWithin)
                {
                    weight = within;
                    current = atWithin;
                }
            }
        }

        // Where the ladder finds a fold that keeps every figure, that is the fold, unless the least is sought or it
        // puts too much above the heard band.
        if (!laddered)
        {
            laddered = true;

            if (best && !throughout && !outOfBound())
                return best;

            // Where it puts too much above the heard band, the searches go on from the gap's first heavier weight, or,
            // where the least is sought, once those under the gap's usual weight have run.
            if (best && !throughout)
            {
                unbounded = std::exchange (best, std::nullopt);
                pass = lowShares.size() - 1;
                continue;
            }
        }

        // The ladder leaves each weight within a step of where its band meets the aim, and the bands move one another,
        // so Newton's method then solves for the weights together: each band pressed meets the margin itself, all but a
        // thousandth of a dB, and each band that needs no weight has the lightest, as the multipliers of the least
        // energy above the Nyquist under those bounds are. Each weight moves at most a few steps at a time, as a band
        // whose weight is still light barely moves with it; where Newton's step brings the bands no nearer, even halved
        // a few times, the weights that barely move any band are left and the others take the step that brings the
        // bands nearest.
        constexpr int newtonSteps = 12, backtracks = 4;
        constexpr double closeDb = 1.0e-4, longestStep = 4, faintestSlope = 1.0e-6;
        const double boundDb = marginDb - 1.0e-3;
        const auto n = pressed.size();
        const auto missOf = [&] (const Tried& at, const std::vector<bool>& free)
        {
            double sum = 0;

            for (std::size_t i = 0; i < n; ++i)
                sum += std::pow (free[i] ? at.bandDb[i] - boundDb : std::max (at.bandDb[i] - boundDb, 0.0), 2);

            return sum;
        };

        if (current)
            current = tryWeights (true);

        for (int step = 0; step < newtonSteps && current; ++step)
        {
            std::vector<bool> free (n);
            std::vector<std::size_t> moving;

            for (std::size_t i = 0; i < n; ++i)
                if ((free[i] = pressed[i].log2Weight > lightest || current->bandDb[i] > boundDb))
                    moving.push_back (i);

            const double miss = missOf (*current, free);

            if (moving.empty() || miss < closeDb * closeDb)
                break;

            double strongest = 0;

            for (const auto c : moving)
                for (const auto r : moving)
                    strongest = std::max (strongest, std::abs (current->slopes[r * n + c]));

            std::vector<std::size_t> steered;

            for (const auto c : moving)
                if (std::any_of (moving.begin(), moving.end(),
                                 [&] (std::size_t r)
                                 { return std::abs (current->slopes[r * n + c]) > faintestSlope * strongest; }))
                    steered.push_back (c);

            std::vector<double> from (n);

            for (std::size_t i = 0; i < n; ++i)
                from[i] = pressed[i].log2Weight;

            std::optional<Tried> next;

            // Newton's step with each weight's move cut to the longest, then with the whole step so shortened, then
            // that of the weights that move their bands.
            for (const int attempt : { 0, 1, 2 })
            {
                const auto& columns = attempt < 2 ? moving : steered;

                if (attempt == 2 && steered.size() == moving.size())
                    break;

                const auto delta = nearestStep (current->slopes, n, moving, columns, current->bandDb, boundDb);
                double longest = 0;

                for (const double move : delta)
                    longest = std::max (longest, std::abs (move));

                const double cut = attempt == 1 && longest > longestStep ? longestStep / longest : 1;

                for (double share = 1, tries = 0; !delta.empty() && tries <= backtracks && !next; share /= 2, ++tries)
                {
                    for (std::size_t c = 0; c < columns.size(); ++c)
                    {
                        const auto j = columns[c];
                        const double move = std::clamp (cut * delta[c], -longestStep, longestStep);
                        pressed[j].log2Weight = std::clamp (from[j] + share * move, lightest, heaviest);
                    }

                    next = tryWeights (true);
                    consider (next);

                    if (next && !(missOf (*next, free) < miss))
                        next.reset();
                }

                if (next)
                    break;

                for (std::size_t i = 0; i < n; ++i)
                    pressed[i].log2Weight = from[i];
            }

            if (!next)
                break;

            current = std::move (next);
        }
    }

    return best ? best : traded ? traded : unbounded;
}

/** The fold of one row. The band fold holds the response over the lower 80 % of the band, from 32 samples; where every
    heard band keeps its level within a margin of 1 dB, it is the fold. Where one misses, a correction of the samples
    after the first moves the bands centred above the timing band to the response's magnitude at the band fold's level,
    with the phase the fold has there, by weighted least squares on the bins of `fft` (the normal equations are
    Toeplitz), and a few times again with the phase that the correction leaves. Each bin weighs against the energy
    there: far more below the top bands, where the correction may change nothing, and above the file's Nyquist, where it
    may add nothing. Weights alone trade the top bands against the level and shape below them, so the correction is also
    held to leave the energy of every band below the top ones as it is, to first order (heldBandRows()), and at first
    that above the file's Nyquist too, to second order and then to first, with the usual span and then twice it. For
    each set of constraints in turn it takes the lightest weight of the top bands, on a doubling ladder, under which
    every heard band is within the margin and the level, the shapes to 8 and to 16 kHz, the timing and the energy above
    the Nyquist are no worse than the band fold's; else, of the lightest of each set under which the bands are, the one
    with the least energy above the Nyquist; else, where no held correction brings the bands within the margin, the
    lightest of the weights alone. Where no weight of the usual ladder will do, as where the highest heard band lies in
    the slope of the cutoff at a file's rate between the usual ones, the same search runs on heavier weights, of which
    only a fold that keeps the band fold's peak and at most twice its energy above the highest heard band will do.
    Where the fold so taken does not keep every figure, a correction aimed at nothing in the top bands and above the
    Nyquist, with the bands below held and a weight of its own for each top band, is taken instead where it keeps them
    all and the band fold's peak, or, as where no correction that holds the bands below puts as little above the
    Nyquist as the band fold, where it puts less there than the fold so taken, keeps that one's peak and keeps every
    other figure as well as the band fold, or as the fold so taken where that keeps it worse. Where the fold so taken
    comes later than the band fold, as the held bands keep their energy and not their phase, the same searches run again
    with the delay of the bands nearest the band fold's latest held too, and a correction aimed at nothing in the top
    bands is tried even where the ladder's fold keeps every figure; their fold is taken where it comes earlier and keeps
    every other figure as well, with no more above the Nyquist than the fold it replaces or the band fold, whichever
    puts more there, and where that fold will not do, the fold of the same searches holding the delay of every band to
    8 kHz is taken so. A correction aimed at nothing in the top bands, like a fold on the heavier weights, puts at most
    twice the band fold's energy above the highest heard band where it can, or as much as the fold it would replace
    where that puts more: it weighs the bins between the heard band and the Nyquist more where it would put more
    there. A row with nothing ahead of time zero keeps its samples.
*/
std::vector<double> foldRow (const Row& row, const FoldBands& bands, double bandEdge, FFTKernel<double>& fft)
{
    constexpr int bandFoldSamples = 32, retargets = 3, usualSteps = 30, topSteps = 40;
    constexpr double lowWeight = 1.0e8, aboveWeight = 1000;
    constexpr double firstTopWeight = 1.0e-5, faintestShare = 1.0e-6, delayTolerance = 1.0e-3;
    constexpr double heldToleranceDb = 1.0e-6, heldToleranceShare = 1.0e-6, heavierBeyondShare = 2;
    constexpr double evenShare = 1.0e-3, pressedBoundDb = 0.9, everyDelay = 1;

    // The correction spans 5.8 ms, and at rates above 48 kHz as many samples as that is at 48 kHz: it stays where the
    // fold's error is, near time zero, and the wider top bands of higher rates need no more samples to move. One that
    // holds all above the file's Nyquist too may span twice as many, where fewer cannot move the top bands so far.
    constexpr double correctionSeconds = 256 / 44100.0, longestCorrectionRate = 48000;

    // Where nothing rings ahead of time zero, as in a silent channel, there is nothing to fold.
    if (std::all_of (row.samples, row.kept(), [] (float sample) { return sample == 0; }))
        return { row.kept(), row.kept() + row.length };

    auto band = folded (row,
                        bandFold (row.samples, row.numAhead, std::min (bandFoldSamples, row.length),
                                  2 * std::numbers::pi * bandEdge / bands.targetRate),
                        row.length);

    // The fold changes only the first samples, so the spectra that judge it need only the start of a long response:
    // as much of it as the transform holds, and the fold's row up to where that ends.
    const int size = fft.size();
    const int judged = std::min (row.numAhead + row.length, size) - row.numAhead;
    const double binHz = bands.targetRate / size;
    const auto wrapped = aheadWrapped (row, size, judged);
    const Bins reference (fft, wrapped.data(), size);
    const auto power = energies (reference);
    const auto bins = power.size();
    const auto hzOf = [binHz] (std::size_t k) { return static_cast<double> (k) * binHz; };

    const auto judge = [&] (std::vector<double> y, const Bins& ofFold)
    {
        const auto energy = energies (ofFold);
        double above = 0, beyond = 0;

        for (std::size_t k = 0; k < bins; ++k)
        {
            above += hzOf (k) >= bands.fileNyquist ? energy[k] : 0.0;
            beyond += hzOf (k) > bands.fitTop ? energy[k] : 0.0;
        }

        const double peak = std::transform_reduce (
            y.begin(), y.end(), 0.0, [] (double a, double b) { return std::max (a, b); },
            [] (double sample) { return std::abs (sample); });

        return Judged { .y = std::move (y),
                        .miss = bandMiss (power, energy, binHz, bands),
                        .delay = worstDelay (ofFold, reference, bands),
                        .above = above,
                        .beyond = beyond,
                        .peak = peak };
    };

    const Bins ofBand (fft, band.data(), judged);
    const auto byBand = judge (band, ofBand);
    const int numCorrected = std::min (
        static_cast<int> (correctionSeconds * std::min (bands.targetRate, longestCorrectionRate)), judged - 1);
    const auto bandEnergies = energies (ofBand);
    const auto responseMeans = sixthOctaveMeans (power, binHz), bandMeans = sixthOctaveMeans (bandEnergies, binHz);
    double level = 0;
    int count = 0;

    for (double hz = 80; hz < 8001; hz *= FoldBands::sixth, ++count)
        level += responseMeans[std::min (static_cast<std::size_t> (std::lround (hz / binHz)), bins - 1)];

    level /= count;

    if (byBand.miss.heardDb <= heardBoundDb || numCorrected < 1 || !(level > 0))
        return band;

    // The weights against the energy: of the response up to the top of the heard band, and of the band fold above the
    // file's Nyquist.
    const double floor = faintestShare * level, gain = std::pow (10.0, byBand.miss.levelDb / 20);
    std::vector<double> weights (bins);
    std::vector<bool> top (bins);

    for (std::size_t k = 0; k < bins; ++k)
    {
        const double hz = hzOf (k);
        top[k] = hz >= bands.shapedTop && hz <= bands.fitTop;

        if (hz < bands.shapedTop)
            weights[k] = lowWeight * level / std::max (responseMeans[k], floor);
        else if (top[k])
            weights[k] = level / std::max (responseMeans[k], floor);
        else if (hz < bands.fileNyquist)
            weights[k] = gapWeight;
        else
            weights[k] = aboveWeight * level / std::max (bandMeans[k], floor);
    }

    // Whether a fold keeps every heard band within the margin, the level, the shapes and the timing as well as the band
    // fold, or as the fold `taken` where that keeps one worse, and the peak of that one. Its figures count as kept to
    // a hundred-thousandth of a dB or of a sample, ten times finer than they are reported.
    const auto keepsAsWellAsEither = [&] (const Judged& candidate, const Judged& taken, const Judged& other)
    {
        const auto within = [&] (double figure, double a, double b)
        { return figure <= std::max (a, b) + keptTolerance; };
        return candidate.miss.heardDb <= heardBoundDb
               && within (std::abs (candidate.miss.levelDb), std::abs (taken.miss.levelDb),
                          std::abs (other.miss.levelDb))
               && within (candidate.miss.shapeDb, taken.miss.shapeDb, other.miss.shapeDb)
               && within (candidate.miss.wideShapeDb, taken.miss.wideShapeDb, other.miss.wideShapeDb)
               && within (candidate.delay, taken.delay, other.delay) && candidate.peak <= taken.peak;
    };
    const auto keepsAsWellAs = [&] (const Judged& candidate, const Judged& taken)
    { return keepsAsWellAsEither (candidate, taken, byBand); };

    // The fold for the weight `topWeight` of the top bands. With T the change that each bin should have, the normal
    // equations of the correction have the sums over the bins of W cos (x theta) and of W Re (T exp (i m theta)), the
    // inverse transforms of W and of W T.
    std::vector<double> re (bins), im (bins), inverse (static_cast<std::size_t> (size));

    // The fold that the searches below take. Once a fold `untimed` has been taken, they run again holding the delay
    // of each band that times a fold within `timingSlack` samples of the band fold's latest as well, and then a pressed
    // fold is tried also where the ladder's keeps every figure, taken where it puts less above the Nyquist, and must
    // keep the figures of `untimed` as well.
    const auto search = [&] (const Judged* untimed, double timingSlack) -> Judged
    {
        const bool timed = untimed != nullptr;
        // The samples a correction spans, and the constraints it keeps. The bands below the top ones are always held at
        // their energy; so, first, is all above the file's Nyquist, to second order and then to first, from a
        // correction of the usual span and then of twice it. Where that keeps the top bands from their level, as for
        // the brightest responses from files of the lowest rates, all above the Nyquist is left free.
        std::vector<Held> heldSets;
        const auto holdTiming = [&] (Held& held)
        {
            if (timed)
                for (auto& row : heldTimingRows (ofBand, reference, bands, timingSlack, held.numCorrected, fft))
                    held.rows.push_back (std::move (row));
        };
        const auto firstAbove = static_cast<int> (std::ceil (bands.fileNyquist / binHz));

        for (const int span : { numCorrected, std::min (2 * numCorrected, judged - 1) })
            if (heldSets.empty() || span > heldSets.back().numCorrected)
                if (firstAbove < static_cast<int> (bins))
                    if (auto row = heldRow (ofBand, firstAbove, static_cast<int> (bins) - 1, span, fft))
                    {
                        const double slope = energySlope (ofBand, *row, firstAbove, judged, fft);
                        heldSets.push_back ({ span, heldBandRows (ofBand, binHz, bands.shapedTop, span, fft), slope });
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

        // Where even holding the bands below keeps the top ones from their level, as where the highest heard band
        // reaches past the file's Nyquist, the weights alone hold them; that fold is taken only where no held one will
        // do.
        heldSets.push_back ({ numCorrected, {} });

        const auto correctedAt = [&] (double topWeight, const Held& held)
        {
            const int span = held.numCorrected;

            for (std::size_t k = 0; k < bins; ++k)
            {
                re[k] = weights[k] * (top[k] ? topWeight : 1);
                im[k] = 0;
            }

            fft.inverseRawSplit (inverse.data(), re.data(), im.data());
            std::vector<double> R (inverse.begin(), inverse.begin() + span);
            R[0] *= 1 + normalRidge;
            const HeldCorrection correction (R, held.rows);
            auto y = band;
            Bins ofFold = ofBand;

            if (!correction.isSound())
                return Judged { .y = std::move (y), .miss = { .heardDb = std::numeric_limits<double>::infinity() } };

            for (int pass = 0; pass < retargets; ++pass)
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

                // Held to first order, the energy above the Nyquist still gains that of the correction's own transform
                // there, so the row that holds it takes away as much as the last pass's correction put there.
                std::vector<double> targets (held.rows.size());

                if (held.aboveSlope > 0)
                {
                    double added = 0;

                    for (auto k = static_cast<std::size_t> (firstAbove); k < bins; ++k)
                        added += std::pow (ofFold.re[k] - ofBand.re[k], 2) + std::pow (ofFold.im[k] - ofBand.im[k], 2);

                    targets.back() = -added / held.aboveSlope;
                }

                const auto change =
                    correction.solve (std::vector<double> (inverse.begin() + 1, inverse.begin() + 1 + span), targets);
                y = band;

                for (int m = 0; m < span; ++m)
                    y[static_cast<std::size_t> (m + 1)] += change[static_cast<std::size_t> (m)];

                ofFold = Bins (fft, y.data(), judged);
            }

            if (!std::all_of (y.begin(), y.end(), [] (double sample) { return std::isfinite (sample); }))
                return Judged { .y = std::move (y), .miss = { .heardDb = std::numeric_limits<double>::infinity() } };

            return judge (std::move (y), ofFold);
        };

        // Each step's fold is found once, for both searches.
        std::vector<std::vector<std::optional<Judged>>> tried (heldSets.size(),
                                                               std::vector<std::optional<Judged>> (topSteps));
        const auto at = [&] (std::size_t set, int step) -> const Judged&
        {
            auto& fold = tried[set][static_cast<std::size_t> (step)];

            if (!fold)
                fold = correctedAt (std::ldexp (firstTopWeight, step), heldSets[set]);

            return *fold;
        };
        const auto heard = [&] (std::size_t set, int step) { return at (set, step).miss.heardDb <= heardBoundDb; };
        const auto keepsFigures = [&] (const Judged& fold)
        {
            // The held figures come back to within the rounding of the solve, a millionth of a dB or of the energy.
            const auto& [y, miss, delay, above, beyond, peak] = fold;
            return miss.heardDb <= heardBoundDb
                   && std::abs (miss.levelDb) <= std::abs (byBand.miss.levelDb) + heldToleranceDb
                   && miss.shapeDb <= byBand.miss.shapeDb + heldToleranceDb
                   && miss.wideShapeDb <= byBand.miss.wideShapeDb + heldToleranceDb
                   && delay <= byBand.delay + (timed ? keptTolerance : delayTolerance)
                   && above <= byBand.above * (1 + heldToleranceShare);
        };
        const auto keeps = [&] (std::size_t set, int step) { return keepsFigures (at (set, step)); };

        // The first fold that keeps every figure, of the sets in turn; else, of the lightest folds of each held set
        // whose bands are within the margin, the one with the least energy above the file's Nyquist; else the lightest
        // of the weights alone; on the usual ladder of weights, and only where nothing on it will do, on the heavier
        // ones, of which only a fold that keeps the band fold's peak and at most twice its energy above the highest
        // heard band will do: to bring the top bands of a very short response within the margin they can drive its few
        // samples far past the one, and put many times the other above the file's Nyquist or, from higher rates,
        // between the heard band and the session's Nyquist; neither bound keeps the other.
        const auto bounded = [&] (const Judged& fold)
        { return fold.peak <= byBand.peak && fold.beyond <= heavierBeyondShare * byBand.beyond; };

        const auto chosen = [&] (int fromStep, int toStep, bool heavier) -> std::optional<Judged>*
        {
            const auto lightest = [&] (std::size_t set, auto&& within)
            {
                return lightestStep (toStep, fromStep,
                                     [&] (int step)
                                     { return within (set, step) && (!heavier || bounded (at (set, step))); });
            };

            for (std::size_t set = 0; set < heldSets.size(); ++set)
                if (const auto step = lightest (set, keeps))
                    return &tried[set][static_cast<std::size_t> (*step)];

            std::optional<Judged>* least = nullptr;
            const auto weighedOnly = heldSets.size() - 1;

            for (std::size_t set = 0; set < weighedOnly; ++set)
                if (const auto step = lightest (set, heard))
                    if (auto& fold = tried[set][static_cast<std::size_t> (*step)];
                        least == nullptr || fold->above < (*least)->above)
                        least = &fold;

            if (least == nullptr)
                if (const auto step = lightest (weighedOnly, heard))
                    least = &tried[weighedOnly][static_cast<std::size_t> (*step)];

            return least;
        };

        std::optional<Judged>* fold = nullptr;

        for (const bool heavier : { false, true })
            if ((fold = heavier ? chosen (usualSteps, topSteps, true) : chosen (0, usualSteps, false)) != nullptr)
                break;

        // Where even the least a correction can put above the Nyquist with the top bands so pressed is more than the
        // band fold's, the fold so taken is kept only where none puts less there while it keeps every figure as well as
        // the band fold, or as this one where this one keeps it worse: the ladder's fold of the brightest responses may
        // keep their timing a ten-thousandth of a sample better than the band fold, and the pressed ones only as well
        // as it.
        const auto asWellAs = [&] (const Judged& candidate, const Judged& taken)
        { return keepsAsWellAs (candidate, taken) && candidate.above < taken.above; };

        const bool kept = fold != nullptr && keepsFigures (**fold);

        // A pressed fold, like one on the heavier weights, puts at most twice the band fold's energy above the highest
        // heard band, or as much as the fold it would replace where that puts more there: the fold taken before, once
        // the searches run again to hold the timing.
        const Judged& replaced = timed ? *untimed : fold != nullptr ? **fold : byBand;
        const double beyondBound = std::max (heavierBeyondShare * byBand.beyond, replaced.beyond);

        if (!kept || timed)
            if (auto pressed = pressedDown (
                    band, ofBand, judged, byBand.above, power, level, weights, bands, heldSets[bandsHeld], fft,
                    heardBoundDb, false, judge,
                    [&] (const Judged& candidate, bool asWellAsTaken)
                    {
                        return candidate.peak <= byBand.peak
                               && (asWellAsTaken ? asWellAs (candidate, fold != nullptr ? **fold : byBand)
                                                 : keepsFigures (candidate))
                               && (!timed || keepsAsWellAs (candidate, *untimed));
                    },
                    beyondBound))
                if (!kept || pressed->above < (*fold)->above)
                    return std::move (*pressed);

        return fold != nullptr ? std::move (**fold) : byBand;
    };

    auto taken = search (nullptr, 0);

    // The held bands keep their energy, not their phase, so a correction may turn the lowest of them all alike, as a
    // delay of up to a thousandth of a sample, which the ladder's check lets by. Where the fold so taken comes later
    // than the band fold, the searches run again with the delay of each band that comes near the band fold's worst
    // held too, and their fold is taken where it comes earlier and keeps every other figure as well: to hold the
    // timing it may put more above the Nyquist than the fold it replaces, but no more than that one or the band fold,
    // whichever puts more there. Where that fold will not do, they run once more with the delay of every band that
    // times a fold held: some bright responses, as from 24.2 kHz at 48 kHz, keep their timing so with less above the
    // Nyquist, while a short response has too few samples to hold them all.
    if (taken.delay > byBand.delay + keptTolerance)
        for (const double slack : { delayTolerance, std::numeric_limits<double>::infinity() })
            if (auto timed = search (&taken, slack); timed.delay < taken.delay && keepsAsWellAs (timed, taken)
                                                     && timed.above <= std::max (taken.above, byBand.above))
            {
                taken = std::move (timed);
                break;
            }

    // A response no longer than its correction whose every fold still misses may yet have one among all its samples.
    if (taken.miss.heardDb > heardBoundDb && judged == std::ssize (band) && judged - 1 <= numCorrected)
        if (auto y =
                shortFold (band, power, reference.re, reference.im,
                           { bands.targetRate, bands.fileNyquist, bands.heardTop, bands.timingTop, bands.fitTop, size },
                           { byBand.miss.levelDb, byBand.miss.shapeDb, byBand.miss.wideShapeDb, byBand.delay,
                             byBand.above, std::abs (band[0]), byBand.peak, heavierBeyondShare * byBand.beyond },
                           heardBoundDb))
        {
            const Bins ofShort (fft, y->data(), judged);

            if (auto found = judge (std::move (*y), ofShort);
                keepsAsWellAs (found, byBand) && found.above <= byBand.above
                && found.beyond <= heavierBeyondShare * byBand.beyond && std::abs (found.y[0]) <= std::abs (band[0]))
                return std::move (found.y);
        }

    // Where the fold taken puts no less above the Nyquist than the band fold, as one of the ladder's sets that hold all
    // there does on these bins (measured finer, it may put a little more), or as where no pressed fold kept every
    // figure, pressing each top band a little inside the margin may put well under it. Such a fold is taken where it
    // keeps every figure as well as the fold taken itself: with the delay of every timed band held too, as these bins
    // time the lowest bands coarsely and lighter weights there may turn them unseen, and, in place of a fold that
    // holds all above the Nyquist, where that finds none, with their energy alone held. It presses to a margin a
    // twentieth of a dB inside the usual one, as these bins may judge the top bands of the steepest responses several
    // hundredths of a dB under what finer ones find; and only where these bins judge the whole response.
    if (judged == row.length && taken.miss.heardDb <= heardBoundDb && !(taken.above < (1 - evenShare) * byBand.above))
    {
        Held timedToo { numCorrected, heldBandRows (ofBand, binHz, bands.shapedTop, numCorrected, fft) };
        auto energiesOnly = timedToo;

        for (auto& row : heldTimingRows (ofBand, reference, bands, everyDelay, numCorrected, fft))
            timedToo.rows.push_back (std::move (row));

        const bool heldAbove = taken.above <= byBand.above * (1 + heldToleranceShare);
        // As for every pressed fold, the fold it replaces is the one taken; and as that one keeps every figure, a fold
        // that puts more above the highest heard band than the bound is not taken at all.
        const double pressedBeyond = std::max (heavierBeyondShare * byBand.beyond, taken.beyond);

        for (const auto* held : { &timedToo, heldAbove ? &energiesOnly : nullptr })
            if (held != nullptr)
                if (auto pressed = pressedDown (
                        band, ofBand, judged, byBand.above, power, level, weights, bands, *held, fft, pressedBoundDb,
                        true, judge,
                        [&] (const Judged& candidate, bool)
                        {
                            return candidate.miss.heardDb <= pressedBoundDb
                                   && keepsAsWellAsEither (candidate, taken, taken)
                                   && candidate.above < (1 - evenShare) * taken.above;
                        },
                        pressedBeyond);
                    pressed && pressed->beyond <= pressedBeyond)
                {
                    taken = std::move (*pressed);
                    break;
                }
    }

    return std::move (taken.y);
}
} // namespace

ABuffer<float> resampleArray (AudioBufferView<const float> source, float targetRate, float sourceRate, float speed,
                              float cutoff)
{
    if (source.rows <= 0)
        return {};

    ArrayResampleStream<ResampleStream> stream (
        source, { .targetRate = targetRate, .sourceRate = sourceRate, .cutoff = cutoff });
    ABuffer<float> result (source.rows, resampledLength (source.length, targetRate, sourceRate, speed));
    stream.prepare (targetRate, source.rows);
    run (stream, result, speed);
    return result;
}

ABuffer<float> resampleResponse (AudioBufferView<const float> source, float targetRate, float sourceRate, float cutoff)
{
    if (source.rows <= 0)
        return {};

    // The band fold holds the response up to this share of the cutoff.
    constexpr double keptBandShare = 0.8;

    const SincParameters parameters { .targetRate = targetRate, .sourceRate = sourceRate, .cutoff = cutoff };
    const auto& table = GlbSincIRManager::getInstance().getTable (parameters);
    const double ratio = static_cast<double> (sourceRate) / targetRate;
    const int length = resampledLength (source.length, targetRate, sourceRate, 1.0f);

    // The output samples ahead of the first input sample that its kernel reaches, and the input samples they span.
    const auto numAhead = static_cast<int> (std::ceil (table.halfLen / ratio));
    const auto skipped = static_cast<int> (std::ceil (numAhead * ratio));

    ArrayResampleStream<ResampleStream> stream (source, parameters, -skipped);
    stream.setPhase (static_cast<float> (skipped - numAhead * ratio));
    stream.prepare (targetRate, source.rows);
    ABuffer<float> resampled (source.rows, numAhead + length);
    run (stream, resampled, 1.0f);

    const double bandEdge = std::min ({ double { cutoff }, sourceRate / 2.0, targetRate / 2.0 }) * keptBandShare;
    const FoldBands bands (targetRate, sourceRate / 2.0);
    ABuffer<float> result (source.rows, length);

    // One transform serves every row's fold: of a power of two that holds a row and its samples ahead, or the first
    // 85 ms of it, where the fold's own ringing has long died away, and at least as many samples after time zero as
    // ahead of it.
    constexpr int smallestTransform = 1 << 14;
    constexpr double analysedSeconds = 0.085;
    int transformSize = smallestTransform;

    while (transformSize < numAhead + length
           && (transformSize < analysedSeconds * targetRate || transformSize < 2 * numAhead))
        transformSize *= 2;

    FFTKernel<double> fft (transformSize);

    for (int row = 0; row < source.rows; ++row)
    {
        const auto y = foldRow ({ resampled[row], numAhead, length }, bands, bandEdge, fft);

        for (int i = 0; i < length; ++i)
            result[row][i] = static_cast<float> (y[static_cast<std::size_t> (i)] * ratio);
    }

    return result;
}

void resampleSpectrum (AudioBufferView<float> out, AudioBufferView<const float> in, float targetRate, float sourceRate)
{
    if (in.length < 2)
        return out.copyFrom (in);

    // The spectrum is resampled in the form of its zero-phase impulse response.
    const int size = 2 * in.length - 2;
    FFTKernel<float> fft (size);
    ABuffer<float> response (in.rows, size);
    fft.zeroPhaseFromMagnitude (response, in, false);

    auto resampled = resampleArray (response, targetRate, sourceRate);
    resampled.view().scale (sourceRate / targetRate);

    response.view().copyShifted (resampled, resampled.length() / 2 - size / 2);
    fft.magnitude (out, response, false);
}
} // namespace dsp1d
