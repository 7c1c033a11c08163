#include "eq/design/SmallSolvers.h"

#include "eq/design/FilterSection.h"

#include <Eigen/Eigenvalues>
#include <Eigen/LU>

#include <algorithm>
#include <limits>

namespace dsp1d::FilterDesign
{
namespace
{
constexpr double none = std::numeric_limits<double>::quiet_NaN();

/** The roots are the eigenvalues of the companion matrix. The first and last coefficients must not be 0. */
void companionRoots (std::span<const double> ascending, std::span<std::complex<double>> roots)
{
    // A bounded size keeps the solver off the heap, and one instance of it serves every degree.
    using Matrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::ColMajor, maxPolynomialDegree,
                                 maxPolynomialDegree>;
    const int degree = int (ascending.size()) - 1;

    // Measured in this unit, the roots lie around 1, where the solver is most accurate.
    const double unit = std::pow (std::abs (ascending.front() / ascending.back()), 1.0 / degree);
    double scale = -1.0 / ascending.back();

    Matrix companion = Matrix::Zero (degree, degree);
    companion.diagonal (-1).setOnes();

    for (int k = 0; k < degree; ++k)
        companion (0, k) = ascending[std::size_t (degree - 1 - k)] * (scale /= unit);

    const Eigen::EigenSolver<Matrix> solver (companion, false);

    for (int k = 0; k < degree; ++k)
        roots[std::size_t (k)] = solver.info() == Eigen::Success ? unit * solver.eigenvalues()[k] : none;
}

template <int N>
std::array<double, N> solve (const std::array<Equation<N>, N>& equations) noexcept
{
    Eigen::Matrix<double, N, N + 1> system;

    // Conditions set at DC and near Nyquist differ in size by dozens of decades, which would mislead the pivoting.
    for (int row = 0; row < N; ++row)
    {
        system.row (row) = Eigen::Matrix<double, 1, N + 1> (equations[std::size_t (row)].data());
        system.row (row) /= system.row (row).template head<N>().cwiseAbs().maxCoeff();
    }

    std::array<double, N> solution;
    Eigen::Matrix<double, N, 1>::Map (solution.data()) =
        system.template leftCols<N>().partialPivLu().solve (system.col (N));
    return solution;
}
} // namespace

std::array<std::complex<double>, 2> quadraticRoots (double a, double b, double c) noexcept
{
    if (a == 0.0)
        return { b != 0.0 ? -c / b : none, none };

    const double discriminant = b * b - 4.0 * a * c;

    if (discriminant <= 0.0)
    {
        const std::complex<double> root (-b / (2.0 * a), std::sqrt (-discriminant) / (2.0 * a));
        return { root, std::conj (root) };
    }

    const double q = -0.5 * (b + std::copysign (std::sqrt (discriminant), b));
    return { q / a, c / q };
}

void polynomialRoots (std::span<const double> ascending, std::span<std::complex<double>> roots)
{
    requireCapacity (int (ascending.size()) - 1, maxPolynomialDegree);

    // The discretisation tells section types apart by coefficients that are exactly 0.
    while (ascending.size() > 1 && ascending[0] == 0.0)
    {
        roots[0] = 0.0;
        roots = roots.subspan (1);
        ascending = ascending.subspan (1);
    }

    if (ascending.size() == 2)
        roots[0] = -ascending[0] / ascending[1];
    else if (ascending.size() == 3)
        std::ranges::copy (quadraticRoots (ascending[2], ascending[1], ascending[0]), roots.begin());
    else if (ascending.size() > 3)
        companionRoots (ascending, roots);
}

std::array<double, 3> solveLinear (const Equation<3>& a, const Equation<3>& b, const Equation<3>& c) noexcept
{
    return solve<3> ({ a, b, c });
}

std::array<double, 4> solveLinear (const Equation<4>& a, const Equation<4>& b, const Equation<4>& c,
                                   const Equation<4>& d) noexcept
{
    return solve<4> ({ a, b, c, d });
}
} // namespace dsp1d::FilterDesign
