#pragma once

#include <optional>
#include <vector>

/** The quadratic programme of one step of a search on a fold's forms, and its solve. Plain functions on dense matrices,
    rows after rows; each allocates its result. Called by the thread that folds a response. */
namespace dsp1d::ResponseFold
{
/** A step's quadratic programme: min 1/2 p'Wp + g'p subject to a_i'p <= h_i for each row i and l <= p <= u. */
struct QuadraticProgramme
{
    const std::vector<double>& W;
    const std::vector<double>& g;
    std::vector<std::vector<double>> a;
    std::vector<double> h, l, u;
};

/** A programme's solution. */
struct QpSolution
{
    std::vector<double> p, z; // the step and the multipliers of the rows
};

/** The quadratic programme solved by a primal-dual interior-point method with Mehrotra's predictor and corrector, its
    rows scaled to unit length and its objective to unit gradient. None where it does not converge. */
std::optional<QpSolution> solveInterior (const QuadraticProgramme& qp);
} // namespace dsp1d::ResponseFold
