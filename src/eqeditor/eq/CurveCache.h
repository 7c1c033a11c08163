#pragma once

#include "eqeditor/eq/CurvePick.h"

namespace equi
{
/** Keeps the sampled and thinned curves from frame to frame, so that only what moved is evaluated. Render thread. */
class CurveCache
{
public:
    using Columns = std::vector<unsigned>;

    struct Band
    {
        EqViewModel::Curve still, above, below; ///< The last two only while "Dyn. On" is on.
        Columns columns;                        ///< Those that are drawn, of all three.
    };

    struct Totals
    {
        TotalCurves curves;
        std::array<Columns, numTotalCurves> columns;
    };

    explicit CurveCache (const EqViewModel& model)
        : viewModel (model), bands (std::size_t (model.kernel().getNumBands()))
    {}

    const Band& band (int index);

    /** With a dynamic band they change with the audio, and are evaluated on every call. */
    const Totals& totals();

private:
    template <typename Curves>
    struct Entry : Curves
    {
        /** True if it has to be evaluated, after which it will be at this revision. */
        bool moveTo (unsigned wanted) noexcept { return std::exchange (revision, wanted) != wanted; }

        std::optional<unsigned> revision;
    };

    Band evaluate (int index) const;

    const EqViewModel& viewModel;
    std::vector<Entry<Band>> bands;
    Entry<Totals> total;
};
} // namespace equi
