#pragma once

#include "dsp/resampling/BandFold.h"
#include "dsp/resampling/BandMeasures.h"

#include <optional>
#include <vector>

/** The band cut at the top of what is heard, measured over the whole row rather than over the start that the judge's
    transform holds.

    That band may be narrower than a few of the judge's bins, down to less than one, and in a long response its level
    there rests on the whole response's fine structure, which no transform of the start sees. A fold changes only the
    samples near time zero, so its change e (the fold's samples less the row's, and the row's ahead of time zero taken
    away) has a smooth spectrum E, and the band's energy of the fold's whole response is

        |R + E|^2 = |R|^2 + 2 Re (R conj (E)) + |E|^2

    summed over the band: |R|^2 once, on a transform that holds the whole row two to four times over; the cross term
    as the sum of e against h, the row with all but the band taken out, from that same transform; and |E|^2, which is
    smooth, on the judge's bins. Every figure is in the judge's units, the energies of its bins. Built by the thread
    that folds; not for the audio thread. */
namespace dsp1d::ResponseFold
{
class CutBand
{
public:
    /** The measure of `band`, the cut band on the judge's bins; `reference` is the judge's transform of `start`, the
        row's first `judged` samples as the judge takes them (the row's own, or brought down smoothly to their end),
        with those ahead of time zero wrapped to the end of its `size` points. */
    CutBand (const Row& row, const Row& start, const FoldBands& bands, const HeardBins& band, const Bins& reference,
             int size, int judged);

    /** The energy in the band of the row's whole response. */
    double ofReference() const noexcept { return reference; }

    /** The energy in the band of the whole response of the fold `y`, its samples from time zero on, whose transform
        over the judged samples is `ofFold`; past those the fold is the row. */
    double of (const std::vector<double>& y, const Bins& ofFold) const;

    /** How that energy moves as the fold moves by `step` from time zero on (the judged samples, or fewer), whose
        transform is `ofStep`: its derivative along `step`. */
    double along (const Bins& ofFold, const std::vector<double>& step, const Bins& ofStep) const;

    const HeardBins band;

private:
    std::vector<double> referenceRe, referenceIm; // the judge's transform of the row on the band's bins
    double reference = 0;
    std::vector<double> h; // the row in the band alone, over the judged samples from time zero on
    double heldOff = 0;    // the cross term of the start's own samples, ahead of time zero and judged, taken away
};

/** The measure of the band cut at the top of what is heard of `row`, on the judge's bins whose bands are `heard`;
    none where there is no such band, where the judge judges it on the Nyquist's bin alone, or where the judge's
    transform holds the whole row, whose bins then see the band as finely as the row's own structure varies, to a
    few thousandths of a dB. */
std::optional<CutBand> cutBandOf (const Row& row, const Row& start, const FoldBands& bands,
                                  const std::vector<HeardBins>& heard, const Bins& reference, int size, int judged);
} // namespace dsp1d::ResponseFold
