#pragma once

#include <cstddef>
#include <vector>

namespace dsp1d::ResponseFold
{
/** The step's Hessian made positive definite by its eigenvalues' magnitudes (each at least a small share of the
    largest), by cyclic Jacobi rotations from the eigenvectors `V` of the step before, which the Hessian of the next
    step moves little (n by n, rows, both in place): the bands' forms bend the Lagrangian both ways, and a shift of the
   diagonal large enough to cover the most negative curvature shortens every step to a gradient's. */
void positiveDefinite (std::vector<double>& H, std::size_t n, std::vector<double>& V);
} // namespace dsp1d::ResponseFold
