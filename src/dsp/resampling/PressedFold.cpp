#include "dsp/resampling/PressedFold.h"

#include "dsp/fft/FFTKernel.h"
#include "dsp/resampling/FineStructure.h"
#include "dsp/resampling/FoldBands.h"
#include "dsp/resampling/HeldCorrection.h"
#include "dsp/resampling/LinearSolves.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <numbers>
#include <utility>

// A pressed fold runs three searches, each under a lighter weight of the bins below the top bands than the one before:
// 1. the ladder (pressEach()): each top band's weight in turn, found on a ladder of powers of two so that the band
//    comes just under the aim, a few times round, as the bands move one another;
// 2. where the ladder under the full weights finds no fold that keeps every figure, or the least is sought, Newton's
//    method (newton()) on the weights together, from how each band's energy moves with each weight;
// 3. the same again under the lighter weights.
// Every fold tried is considered (consider()): the one with the least energy above the Nyquist that keeps every figure
// is the fold. Where that one puts too much above the highest heard band, the bins between the top bands and the
// Nyquist weigh more, step by step, until one finds a fold within the bound (heavierByEverySearch()): under the first,
// the three searches again; under each after it, Newton's method alone from where the same search ended under the
// one before, and the ladder again only where that finds a fold of a kind not found before. Where the least is
// sought, Newton's method alone under each (heavierByNewton()). Where none finds one, the fold is the one with the
// least above the Nyquist of all those tried within the bound that `keeps` takes (withinBound()); else there is none.

namespace dsp1d::ResponseFold
{
/** The folds tried under one set of constraints, the constraints themselves, as they were given, being the key. */
struct PressedMemory::Folds
{
    struct Tried
    {
        Judged fold;
        std::vector<double> bandDb; // how each pressed band misses the response, relative to the levels, in dB
        std::vector<double> slopes; // where asked for, how each band's miss moves with each band's weight, dB per step
    };

    /** A fold tried, under the weights and shares it was tried with, and the correction of the band fold that gives
        it; while it is among the newest and until its slopes are found, with what finds them. An older one keeps its
        figures without its samples, which the band fold with its correction gives again. */
    struct Remembered
    {
        double holdShare, gapShare;
        std::vector<double> weights;
        std::optional<Tried> tried;
        std::unique_ptr<const HeldCorrection> correction;
        std::optional<Bins> ofFold;
        std::vector<double> bandEnergy;
        std::vector<double> change;
    };

    int numCorrected;
    std::vector<std::vector<double>> rows;
    std::deque<Remembered> remembered;
};

PressedMemory::PressedMemory() = default;
PressedMemory::~PressedMemory() = default;

namespace
{
/** Whether two sets of rows hold the same bits. */
bool sameRows (const std::vector<std::vector<double>>& a, const std::vector<std::vector<double>>& b)
{
    return std::equal (a.begin(), a.end(), b.begin(), b.end(),
                       [] (const std::vector<double>& x, const std::vector<double>& y) {
                           return x.size() == y.size()
                                  && (x.empty() || std::memcmp (x.data(), y.data(), x.size() * sizeof (double)) == 0);
                       });
}
} // namespace

PressedMemory::Folds& PressedMemory::of (const Held& held)
{
    for (const auto& folds : kept)
        if (folds->numCorrected == held.numCorrected && sameRows (folds->rows, held.rows))
            return *folds;

    kept.push_back (std::make_unique<Folds> (Folds { held.numCorrected, held.rows, {} }));
    return *kept.back();
}

namespace
{
// The ladder: its rounds over the bands, the halvings that narrow a band's weight once bracketed, and its weights,
// as base-2 logarithms of the unit, with the first stride between them.
constexpr int rounds = 3, halvings = 6;
constexpr double lightest = -24, heaviest = 24, firstStride = 4;

// Newton's method: its steps, the halvings of a step that brings the bands no nearer, the miss in dB at which the
// bands are near enough, the longest move of a weight in one step, and the share of the strongest slope under which a
// weight barely moves any band.
constexpr int newtonSteps = 12, backtracks = 4;
constexpr double closeDb = 1.0e-4, longestStep = 4, faintestSlope = 1.0e-6;

// The shares of their full weight that the bins below the top bands weigh in the searches in turn, and the heavier
// weights, as shares of the unit, of the bins between the top bands and the Nyquist, where the fold puts too much
// above the highest heard band.
constexpr std::array lowShares { 1.0, 1.0e-2, 1.0e-4 };
constexpr std::array heavierGapShares { 3.0e-3, 1.0e-2, 3.0e-2, 1.0e-1, 3.0e-1, 1.0, 10.0, 100.0 };

std::optional<PressedFound> foundOf (const std::optional<Judged>& fold, bool onlyWithinBound)
{
    return fold ? std::optional<PressedFound> (PressedFound { *fold, onlyWithinBound }) : std::nullopt;
}

class PressedFold
{
public:
    PressedFold (const PressedStart& start, const Held& held, double marginDb, bool throughout,
                 const std::function<bool (const Judged&, bool)>& keeps, double beyondBound, PressedMemory& memory);
    ~PressedFold();

    /** Whether there are top bands to press and energy above the Nyquist to take away. */
    bool canPress() const noexcept { return !(pressed.empty() || nyquistBin >= bins || !(start.bandAbove > 0)); }

    std::optional<PressedFound> searched();

    /** Whether the fold found so far puts more above the highest heard band than the bound. */
    bool outOfBound() const noexcept { return best && best->beyond > beyondBound; }

private:
    /** A top band, those centred above the timing band, as bandMiss() takes them: its bins, the response's energy in
        them and the weight that presses it. */
    struct Pressed
    {
        HeardBins band;
        double reference, log2Weight = lightest;
    };

    using Tried = PressedMemory::Folds::Tried;
    using Remembered = PressedMemory::Folds::Remembered;

    static std::vector<Pressed> topBands (const FoldJudge& judge, double fromHz);
    std::vector<double> binWeights() const;
    std::optional<Tried> tryWeights (bool withSlopes);
    Remembered tryAnew();
    std::deque<Remembered>::iterator rememberedNow();
    static void keepLean (Remembered& r);
    std::optional<Tried> triedOf (const Remembered& r) const;
    void heavierByEverySearch();
    void searchFrom (std::array<std::vector<double>, lowShares.size()>& ended);
    void searchFully (std::array<std::vector<double>, lowShares.size()>& ended);
    void heavierByNewton();
    std::vector<double> weightsNow() const;
    std::optional<PressedFound> withinBound() const;
    std::vector<double> slopesOf (const Bins& ofFold, const std::vector<double>& bandEnergy,
                                  const HeldCorrection& correction);
    void consider (const std::optional<Tried>& tried);
    void keepWithinBound (const Judged& fold);
    std::optional<Tried> laddered();
    void pressEach (std::optional<Tried>& current);
    void pressBand (std::size_t j, std::optional<Tried>& current);
    void newton (std::optional<Tried> current);
    std::optional<Tried> newtonStep (const Tried& at, const std::vector<bool>& free,
                                     const std::vector<std::size_t>& moving, double miss);
    std::vector<std::size_t> steeredOf (const Tried& at, const std::vector<std::size_t>& moving) const;
    double missOf (const Tried& at, const std::vector<bool>& free) const;

    const PressedStart& start;
    const FoldJudge& judge;
    FFTKernel<double>& fft;
    const Held& held;
    const double aimDb, boundDb; // of the ladder and of Newton's method
    const bool throughout;
    const std::function<bool (const Judged&, bool)>& keeps;
    const double beyondBound;
    const std::size_t bins;
    std::vector<Pressed> pressed;
    const std::size_t nyquistBin;
    const double unit;
    std::vector<int> owner;
    std::size_t firstShaped = 0;  // the first bin at or above the top of the shaped bands
    std::size_t firstPressed = 0; // the first bin of the top bands that is pressed, above those held as they are
    double holdShare = 1;         // of the weights of the bins below the top bands
    double gapShare = gapWeight;  // of the unit, the weight of the bins between the top bands and the Nyquist
    std::vector<double> re, im, inverse;
    std::optional<Judged> best;
    bool ladderedFully = false; // whether the ladder under the full weights has been searched
    // The first search's fold, where it puts more above the highest heard band than the bound; and, of the lightest
    // weight of the gap that finds one within the bound that keeps every other figure of it but puts more above the
    // Nyquist, the one that puts the least there.
    std::optional<Judged> unbounded, traded;
    bool trading = true; // whether such a fold may still be found
    // Of every fold tried that `keeps` takes, the one within the bound with the least above the Nyquist.
    std::optional<Judged> bounded;
    // The weights of the top bands and the share of the bins below them under which the best fold so far was found.
    std::vector<double> bestWeights;
    double bestShare = 1;
    // The folds tried under these constraints, by this search and those before it from the same start, newest first:
    // the ladder comes back to weights it has tried, Newton's method starts where the ladder ended, and a search that
    // presses to another margin or bound takes the same steps as the one before it as far as they agree.
    std::deque<Remembered>& remembered;
};

// How many of the folds tried are remembered whole. Until its slopes are found, each holds its correction, whose factor
// is about M^2 / 2 doubles of the span M: at twice the longest span, 556 samples, some 1.2 MB of the 1.9 MB that such
// a fold holds, so these hold some 30 MB at most while a fold is pressed (11 MB at the usual span). Every older one
// keeps its figures and its correction, a few kB, as the ladder and Newton's method come back to weights tried long
// before.
constexpr std::size_t rememberedFolds = 16;

/** Where the top bands are pressed from: the lower part of them that the band fold still fits is heard in every
    twenty-fourth of an octave and in its phase (fineStructureTop()), and pressing a band on its energy alone lets those
    bins go where they cancel one another inside it, decibels off each way; so where `start` holds them
    (PressedStart::heldWeight), they are held as the bands below are, and only the bins above are pressed. */
double pressedFrom (const PressedStart& start)
{
    const auto& bands = start.judge.bands;
    return start.heldWeight > 0 ? std::max (bands.shapedTop, fineStructureTop (bands.fileNyquist)) : bands.shapedTop;
}

PressedFold::PressedFold (const PressedStart& start, const Held& held, double marginDb, bool throughout,
                          const std::function<bool (const Judged&, bool)>& keeps, double beyondBound,
                          PressedMemory& memory)
    : start (start),
      judge (start.judge),
      fft (start.fft),
      held (held),
      aimDb (marginDb - 0.01),
      boundDb (marginDb - 1.0e-3),
      throughout (throughout),
      keeps (keeps),
      beyondBound (beyondBound),
      bins (judge.bins()),
      pressed (topBands (judge, pressedFrom (start))),
      nyquistBin (static_cast<std::size_t> (std::ceil (judge.bands.fileNyquist / judge.binHz))),
      // A bin above the Nyquist weighs the response's level against the band fold's mean energy there; the bins
      // between the top bands and the Nyquist weigh far less, and the top bands weigh powers of two of it.
      unit (canPress() ? start.level * static_cast<double> (bins - nyquistBin) / start.bandAbove : 0),
      owner (bins, -1),
      remembered (memory.of (held).remembered)
{
    if (!canPress())
        return;

    re.resize (bins);
    im.resize (bins);
    inverse.resize (static_cast<std::size_t> (fft.size()));

    while (firstShaped < bins && judge.hzOf (firstShaped) < judge.bands.shapedTop)
        ++firstShaped;

    for (firstPressed = firstShaped; firstPressed < bins && judge.hzOf (firstPressed) < pressedFrom (start);)
        ++firstPressed;

    // Each bin of the top bands is weighed by the last band that holds it, as bandMiss() may give two bands a bin.
    for (std::size_t j = 0; j < pressed.size(); ++j)
        for (auto k = pressed[j].band.lo; k <= pressed[j].band.hi; ++k)
            if (k >= firstPressed)
                owner[k] = static_cast<int> (j);
}

// The searches after this one keep only the figures of its folds, so that no more are kept whole than one search keeps.
PressedFold::~PressedFold()
{
    for (auto& r : remembered)
        keepLean (r);
}

std::vector<PressedFold::Pressed> PressedFold::topBands (const FoldJudge& judge, double fromHz)
{
    const auto& bands = judge.bands;
    const auto& power = judge.power;
    std::vector<Pressed> pressed;

    for (const auto& band : heardBins (bands.heardTop, judge.binHz, judge.bins()))
    {
        const double upper = band.hz <= bands.heardTop ? band.hz * FoldBands::halfSixth : bands.heardTop;

        if (upper <= fromHz * (1 + 1e-9))
            continue;

        pressed.push_back ({ band, band.cut && judge.cut ? judge.cut->ofReference() : band.in (power) });
    }

    return pressed;
}

/** The weight of each bin: the fold's below the top bands, times the share held there; the unit above the Nyquist, a
    share of it between the top bands and the Nyquist, and each top band's power of two of it in its bins. */
std::vector<double> PressedFold::binWeights() const
{
    std::vector<double> w (bins), ofBand;

    for (const auto& p : pressed)
        ofBand.push_back (unit * std::exp2 (p.log2Weight));

    for (std::size_t k = 0; k < bins; ++k)
        w[k] = owner[k] >= 0      ? ofBand[static_cast<std::size_t> (owner[k])]
               : k < firstShaped  ? holdShare * start.weights[k]
               : k < firstPressed ? start.heldWeight * start.weights[k]
               : k >= nyquistBin  ? unit
                                  : gapShare * unit;

    return w;
}

/** The fold under the weights as they stand, and how its top bands miss; with how each band's miss moves with each
    weight where `withSlopes`. None where the correction cannot be found. A fold tried before is not found again. */
std::optional<PressedFold::Tried> PressedFold::tryWeights (bool withSlopes)
{
    auto seen = rememberedNow();

    // An older fold whose slopes are asked for is found again, with what finds them.
    if (seen != remembered.end() && withSlopes && seen->tried && seen->tried->slopes.empty() && !seen->correction)
    {
        remembered.erase (seen);
        seen = remembered.end();
    }

    if (seen == remembered.end())
    {
        remembered.push_front (tryAnew());

        if (remembered.size() > rememberedFolds)
            keepLean (remembered[rememberedFolds]);

        seen = remembered.begin();
    }

    if (withSlopes && seen->tried && seen->tried->slopes.empty())
    {
        seen->tried->slopes = slopesOf (*seen->ofFold, seen->bandEnergy, *seen->correction);
        seen->correction.reset();
        seen->ofFold.reset();

        if (seen - remembered.begin() >= static_cast<std::ptrdiff_t> (rememberedFolds))
            keepLean (*seen);
    }

    return triedOf (*seen);
}

/** The fold tried before under the weights and shares as they stand, if it is remembered. */
std::deque<PressedFold::Remembered>::iterator PressedFold::rememberedNow()
{
    return std::find_if (remembered.begin(), remembered.end(),
                         [this] (const Remembered& r)
                         {
                             return r.holdShare == holdShare && r.gapShare == gapShare
                                    && std::equal (r.weights.begin(), r.weights.end(), pressed.begin(), pressed.end(),
                                                   [] (double w, const Pressed& p) { return w == p.log2Weight; });
                         });
}

/** Lets a fold no longer among the newest go of its samples and of what finds its slopes. */
void PressedFold::keepLean (Remembered& r)
{
    r.correction.reset();
    r.ofFold.reset();

    if (r.tried)
        r.tried->fold.y = std::vector<double>();
}

/** The fold remembered as `r`, its samples given again where it keeps none. */
std::optional<PressedFold::Tried> PressedFold::triedOf (const Remembered& r) const
{
    if (!r.tried || !r.tried->fold.y.empty())
        return r.tried;

    auto tried = r.tried;
    tried->fold.y = withCorrection (start.band, r.change);
    return tried;
}

/** The fold under the weights as they stand, with what finds its slopes. */
PressedFold::Remembered PressedFold::tryAnew()
{
    Remembered r { holdShare, gapShare, weightsNow(), {}, {}, {}, {}, {} };
    const auto w = binWeights();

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
        const bool aimed = k >= firstPressed;
        re[k] = aimed ? -w[k] * start.ofBand.re[k] : 0.0;
        im[k] = aimed ? -w[k] * start.ofBand.im[k] : 0.0;
    }

    fft.inverseRawSplit (inverse.data(), re.data(), im.data());
    auto correction = std::make_unique<const HeldCorrection> (R, held.rows);

    if (!correction->isSound())
        return r;

    r.change = correction->solve (std::vector<double> (inverse.begin() + 1, inverse.begin() + 1 + held.numCorrected),
                                  std::vector<double> (held.rows.size()));
    auto y = withCorrection (start.band, r.change);

    if (!allFinite (y))
        return r;

    Bins ofFold (fft, y.data(), judge.judged);
    const auto energy = energies (ofFold);
    Tried tried { judge (std::move (y), ofFold), {}, {} };

    for (const auto& p : pressed)
    {
        r.bandEnergy.push_back (p.band.cut && judge.cut ? judge.cut->of (tried.fold.y, ofFold) : p.band.in (energy));
        tried.bandDb.push_back (10 * std::log10 (r.bandEnergy.back() / p.reference) - tried.fold.miss.levelDb);
    }

    r.tried = std::move (tried);
    r.correction = std::move (correction);
    r.ofFold = std::move (ofFold);
    return r;
}

/** How each band's miss moves with each band's weight, in dB per step of the ladder, row by row. A weight d heavier on
    band j's bins changes the correction by -d P v, v the inverse transform of the fold over them and P the held solve;
    a band's energy then changes by twice the sum over its bins of Re (conj (Y) dC). */
std::vector<double> PressedFold::slopesOf (const Bins& ofFold, const std::vector<double>& bandEnergy,
                                           const HeldCorrection& correction)
{
    const auto n = pressed.size();
    std::vector<double> slopes (n * n, 0.0);
    std::vector<double> moved (static_cast<std::size_t> (judge.judged));
    std::vector<std::vector<double>> each;

    for (std::size_t j = 0; j < n; ++j)
    {
        for (std::size_t k = 0; k < bins; ++k)
        {
            const bool owned = owner[k] == static_cast<int> (j);
            re[k] = owned ? ofFold.re[k] : 0.0;
            im[k] = owned ? ofFold.im[k] : 0.0;
        }

        fft.inverseRawSplit (inverse.data(), re.data(), im.data());
        each.emplace_back (inverse.begin() + 1, inverse.begin() + 1 + held.numCorrected);
    }

    const auto steps = correction.solve (each, std::vector<double> (held.rows.size()));

    for (std::size_t j = 0; j < n; ++j)
    {
        const auto& step = steps[j];
        std::fill (moved.begin(), moved.end(), 0.0);
        std::copy (step.begin(), step.end(), moved.begin() + 1);
        const Bins ofStep (fft, moved.data(), judge.judged);
        const double perStep = std::numbers::ln2 * unit * std::exp2 (pressed[j].log2Weight);

        for (std::size_t i = 0; i < n; ++i)
        {
            const auto& band = pressed[i].band;
            double change = band.cut && judge.cut ? -judge.cut->along (ofFold, moved, ofStep) : 0.0;

            for (auto k = band.lo; k <= band.hi && !(band.cut && judge.cut); ++k)
                change -= 2 * band.shareOf (k) * (ofFold.re[k] * ofStep.re[k] + ofFold.im[k] * ofStep.im[k]);

            slopes[i * n + j] = 10 / std::numbers::ln10 * perStep * change / bandEnergy[i];
        }
    }

    return slopes;
}

/** Keeps the fold `tried` where it is the best so far: of those that `keeps` takes, the one with the least energy above
    the Nyquist; once the first search's fold is out of bound, of those within the bound that keep every figure of it,
    the one with the least there that puts no more there than it, or else, while that may still be found, the one
    with the least there. Of every fold within the bound that `keeps` takes, the one with the least there is kept as
    well (keepWithinBound()), as neither kind may be found. */
void PressedFold::consider (const std::optional<Tried>& tried)
{
    if (!tried)
        return;

    const auto& fold = tried->fold;

    if (!unbounded)
    {
        if (!keeps (fold, ladderedFully))
            return;

        if (!best || fold.above < best->above)
        {
            best = fold;
            bestWeights = weightsNow();
            bestShare = holdShare;
        }

        keepWithinBound (fold);
        return;
    }

    if (!(fold.beyond <= beyondBound && (keeps (fold, false) || keeps (fold, true))))
        return;

    keepWithinBound (fold);

    if (!keepsEveryFigureOf (fold, *unbounded, start.heardMarginDb))
        return;

    if (fold.above <= unbounded->above)
    {
        if (!best || fold.above < best->above)
            best = fold;
    }
    else if (trading && (!traded || fold.above < traded->above))
        traded = fold;
}

/** Keeps `fold`, which `keeps` takes, where it is within the bound and puts the least above the Nyquist of those so
    far. */
void PressedFold::keepWithinBound (const Judged& fold)
{
    if (fold.beyond <= beyondBound && (!bounded || fold.above < bounded->above))
        bounded = fold;
}

std::vector<double> PressedFold::weightsNow() const
{
    std::vector<double> weights;

    for (const auto& p : pressed)
        weights.push_back (p.log2Weight);

    return weights;
}

/** Once the first search's fold is out of bound: the best fold within it, else the traded one, else the least above
    the Nyquist of all those within the bound that `keeps` takes; none where no fold tried keeps to the bound, so that
    the fold it would replace stays. */
std::optional<PressedFound> PressedFold::withinBound() const
{
    return best || traded ? foundOf (best ? best : traded, false) : foundOf (bounded, true);
}

/** The bands below are held at their energy, and their bins weigh so much that the correction barely changes them at
    all; a lighter weight there lets it put less above the Nyquist, as long as every figure is kept. Where the fold so
    found puts too much above the heard band, the bins between it and the Nyquist weigh more, in turn: a heavier weight
    on the gap is tried only where the first search's fold puts too much there, and the lightest that finds a fold
    within the bound gives it; one that puts more above the Nyquist than the first is taken only where no weight finds
    one that puts no more there, or, where the least is sought, where the weight that finds it finds none. */
std::optional<PressedFound> PressedFold::searched()
{
    for (const double lowShare : lowShares)
    {
        holdShare = lowShare;
        auto current = laddered();

        // Where the ladder finds a fold that keeps every figure, that is the fold, unless the least is sought or it
        // puts too much above the heard band: then the searches go on from the gap's first heavier weight, or, where
        // the least is sought, once those under the gap's usual weight have run.
        if (!ladderedFully)
        {
            ladderedFully = true;

            if (best && !throughout && !outOfBound())
                return foundOf (best, false);

            if (best && !throughout)
                break;
        }

        newton (std::move (current));
    }

    if (!outOfBound())
        return foundOf (best, false);

    unbounded = std::exchange (best, std::nullopt);

    if (throughout)
        heavierByNewton();
    else
        heavierByEverySearch();

    return withinBound();
}

/** Under each heavier weight of the gap in turn, until one finds a fold within the bound that puts no more above the
    Nyquist than the first search's, the searches again; one that puts more is kept from the lightest weight that
    finds such a one. The weights of the top bands that meet the margin move little from one weight of the gap
    to the next, and the ladder from the lightest weights costs as much again under each: so under each weight after
    the first, Newton's method runs alone from where the same share's search ended under the weight before, and the
    ladder runs too only where that finds a fold of a kind that none had found, as the ladder may pass a better one of
    that kind on its way. */
void PressedFold::heavierByEverySearch()
{
    std::array<std::vector<double>, lowShares.size()> ended;

    for (std::size_t s = 0; s < heavierGapShares.size() && !best; ++s)
    {
        const bool hadTraded = traded.has_value();
        trading = !hadTraded;
        gapShare = heavierGapShares[s];

        if (s > 0)
            searchFrom (ended);

        if (s == 0 || best || (traded && !hadTraded))
            searchFully (ended);
    }
}

/** Under each share of the bins below in turn, Newton's method alone from the weights in `ended` where the same
    share's search ended, leaving where it ends there. */
void PressedFold::searchFrom (std::array<std::vector<double>, lowShares.size()>& ended)
{
    for (std::size_t i = 0; i < lowShares.size(); ++i)
    {
        holdShare = lowShares[i];

        for (std::size_t j = 0; j < pressed.size(); ++j)
            pressed[j].log2Weight = ended[i][j];

        auto current = tryWeights (true);
        consider (current);
        newton (std::move (current));
        ended[i] = weightsNow();
    }
}

/** Under each share of the bins below in turn, the ladder and Newton's method from it, leaving where each ends in
    `ended`. */
void PressedFold::searchFully (std::array<std::vector<double>, lowShares.size()>& ended)
{
    for (std::size_t i = 0; i < lowShares.size(); ++i)
    {
        holdShare = lowShares[i];
        newton (laddered());
        ended[i] = weightsNow();
    }
}

/** Where the least is sought the searches under the gap's usual weight are long already, and the weights of the top
    bands that meet the margin move little from one weight of the gap to the next: so each heavier weight runs Newton's
    method alone, under the share of the bins below the top bands that found the first search's fold, from the weights
    where the step before ended, the first from those of that fold. The first weight that finds any fold within the
    bound gives it. */
void PressedFold::heavierByNewton()
{
    holdShare = bestShare;

    for (std::size_t j = 0; j < pressed.size(); ++j)
        pressed[j].log2Weight = bestWeights[j];

    for (const double share : heavierGapShares)
    {
        gapShare = share;
        auto current = tryWeights (true);
        consider (current);
        newton (std::move (current));

        if (best || traded)
            return;
    }
}

/** The fold that the ladder leaves, from the lightest weight of every top band. */
std::optional<PressedFold::Tried> PressedFold::laddered()
{
    for (auto& p : pressed)
        p.log2Weight = lightest;

    auto current = tryWeights (false);
    consider (current);
    pressEach (current);
    return current;
}

void PressedFold::pressEach (std::optional<Tried>& current)
{
    for (int round = 0; round < rounds && current; ++round)
        for (std::size_t j = 0; j < pressed.size() && current; ++j)
            pressBand (j, current);
}

/** A heavier weight presses the band down: finds the lightest on the ladder that brings band `j` under the aim, from
    the fold `current`, and leaves it there with its fold. */
void PressedFold::pressBand (std::size_t j, std::optional<Tried>& current)
{
    auto& weight = pressed[j].log2Weight;
    const bool over = current->bandDb[j] > aimDb;

    if (!over && weight <= lightest)
        return;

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

/** How far the bands miss the bound: each free band's miss either way, each other's above it, squared and summed. */
double PressedFold::missOf (const Tried& at, const std::vector<bool>& free) const
{
    double sum = 0;

    for (std::size_t i = 0; i < pressed.size(); ++i)
        sum += std::pow (free[i] ? at.bandDb[i] - boundDb : std::max (at.bandDb[i] - boundDb, 0.0), 2);

    return sum;
}

/** The ladder leaves each weight within a step of where its band meets the aim, and the bands move one another, so
    Newton's method then solves for the weights together, from the fold `current` with its slopes: each band pressed
    meets the margin itself, all but a thousandth of a dB, and each band that needs no weight has the lightest, as the
    multipliers of the least energy above the Nyquist under those bounds are. Each weight moves at most a few steps at
    a time, as a band whose weight is still light barely moves with it; where Newton's step brings the bands no nearer,
    even halved a few times, the weights that barely move any band are left and the others take the step that brings
    the bands nearest. */
void PressedFold::newton (std::optional<Tried> current)
{
    const auto n = pressed.size();

    if (current && current->slopes.empty())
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

        auto next = newtonStep (*current, free, moving, miss);

        if (!next)
            break;

        current = std::move (next);
    }
}

/** Of the weights `moving`, those that move some band of them by more than a share of the strongest slope. */
std::vector<std::size_t> PressedFold::steeredOf (const Tried& at, const std::vector<std::size_t>& moving) const
{
    const auto n = pressed.size();
    double strongest = 0;

    for (const auto c : moving)
        for (const auto r : moving)
            strongest = std::max (strongest, std::abs (at.slopes[r * n + c]));

    std::vector<std::size_t> steered;

    for (const auto c : moving)
        if (std::any_of (moving.begin(), moving.end(),
                         [&] (std::size_t r) { return std::abs (at.slopes[r * n + c]) > faintestSlope * strongest; }))
            steered.push_back (c);

    return steered;
}

/** One step of Newton's method from the fold `at`, whose bands miss by `miss` with the weights `moving` free: Newton's
    step with each weight's move cut to the longest, then with the whole step so shortened, then that of the weights
    that move their bands (steeredOf()), each halved until it brings the bands nearer. None, with the weights as they
    were, where no step does. */
std::optional<PressedFold::Tried> PressedFold::newtonStep (const Tried& at, const std::vector<bool>& free,
                                                           const std::vector<std::size_t>& moving, double miss)
{
    const auto n = pressed.size();
    const auto steered = steeredOf (at, moving);
    std::vector<double> from (n);

    for (std::size_t i = 0; i < n; ++i)
        from[i] = pressed[i].log2Weight;

    std::optional<Tried> next;

    for (const int attempt : { 0, 1, 2 })
    {
        const auto& columns = attempt < 2 ? moving : steered;

        if (attempt == 2 && steered.size() == moving.size())
            break;

        const auto delta = nearestStep (at.slopes, n, moving, columns, at.bandDb, boundDb);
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
            return next;

        for (std::size_t i = 0; i < n; ++i)
            pressed[i].log2Weight = from[i];
    }

    return std::nullopt;
}
} // namespace

std::optional<PressedFound> pressedDown (const PressedStart& start, const Held& held, double marginDb, bool throughout,
                                         const std::function<bool (const Judged&, bool)>& keeps, double beyondBound,
                                         PressedMemory& memory)
{
    PressedFold fold (start, held, marginDb, throughout, keeps, beyondBound, memory);

    if (!fold.canPress())
        return std::nullopt;

    return fold.searched();
}

std::optional<PressedFound> pressedDown (const PressedStart& start, const Held& held, double marginDb, bool throughout,
                                         const std::function<bool (const Judged&, bool)>& keeps, double beyondBound)
{
    PressedMemory memory;
    return pressedDown (start, held, marginDb, throughout, keeps, beyondBound, memory);
}
} // namespace dsp1d::ResponseFold
