/*
 * Keeps the sections in a fixed array and carries out whole-filter operations section by section.
 * Every insertion takes one path: check the capacity, write into the free slots past the end, then
 * let `moveTailTo` rotate the new sections into place and count them. Responses are products over
 * the sections, so an empty cascade yields 1. The blended variants weight each section separately;
 * single rows go to the kernels of `SectionResponse.h`, several rows to `multiplyRows`.
 */
#include "eq/design/SectionCascade.h"

#include "eq/design/SectionResponse.h"

#include <algorithm>

namespace dsp1d
{
SectionCascade::SectionCascade (std::initializer_list<FilterSection> initial)
{
    for (const auto& s : initial)
        append (s);
}

SectionCascade SectionCascade::interpolate (const SectionCascade& first, const SectionCascade& last, double x)
{
    auto result = first;

    for (int k = 0; k < result.count(); ++k)
    {
        auto& [numerator, denominator] = result.section (k);

        for (int j = 0; j < numerator.count(); ++j)
        {
            numerator[j] = (1.0 - x) * numerator[j] + x * last.section (k).numerator[j];
            denominator[j] = (1.0 - x) * denominator[j] + x * last.section (k).denominator[j];
        }
    }

    return result;
}

void SectionCascade::clear() noexcept
{
    // The slots are wiped before the count drops, since `end()` depends on it. The defaulted
    // comparison covers unused slots too, so leftovers could make equal cascades differ.
    std::fill (begin(), end(), FilterSection {});
    used = 0;
}

void SectionCascade::insert (int index, int copies, const FilterSection& newSection)
{
    requireCapacity (used + copies, capacity);
    // Nothing before `end()` changes until the rotation, so `newSection` may be one of this
    // cascade's own.
    std::fill_n (end(), copies, newSection);
    moveTailTo (index, copies);
}

void SectionCascade::insertRange (int index, int numSections, const SectionCascade& other)
{
    requireCapacity (used + numSections, capacity);
    std::copy_n (other.begin(), numSections, end());
    moveTailTo (index, numSections);
}

void SectionCascade::moveTailTo (int index, int tailLength) noexcept
{
    // With A B C, a tail X Y and index 1, the result is A X Y B C. The count grows afterwards,
    // because `end()` must still mark where the tail starts.
    std::rotate (begin() + index, end(), end() + tailLength);
    used += tailLength;
}

void SectionCascade::applyGain (double gain) noexcept
{
    // One section carries the gain: a factor of 2 on each of three sections would come out as 8.
    sections[0].numerator.scale (gain);
}

void SectionCascade::normalise() noexcept
{
    for (auto& s : *this)
        s.normalise();
}

void SectionCascade::scaleFrequency (double factor) noexcept
{
    for (auto& s : *this)
        s.scaleFrequency (factor);
}

std::complex<double> SectionCascade::responseAt (double frequency) const noexcept
{
    std::complex<double> product = 1.0;

    for (const auto& s : *this)
        product *= s.responseAt (frequency);

    return product;
}

double SectionCascade::magnitudeAt (double frequency) const noexcept
{
    double product = 1.0;

    for (const auto& s : *this)
        product *= s.magnitudeAt (frequency);

    return product;
}

void SectionCascade::setLevelAt (double frequency, double level) noexcept
{
    // The measured level includes the present gain, so 4 with 1 wanted gives a factor of 0.25. The
    // response at `frequency` must not be 0.
    applyGain (level / std::abs (responseAt (frequency)));
}

std::complex<double> SectionCascade::responseAtNormalised (double nu) const noexcept
{
    std::complex<double> product = 1.0;

    for (const auto& s : *this)
        product *= s.responseAtNormalised (nu);

    return product;
}

namespace
{
template <typename Response>
void multiplyRows (const SectionCascade::BlendedRows& rows, int n, Response responseAt) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const auto h = responseAt (i);

        for (int r = 0; r < rows.count; ++r)
        {
            const double weight = rows.weights[static_cast<std::size_t> (r)];
            // Weight 0 stands for no filter and 1 for the full response. At 0.5, two sections of
            // response 0.2 give 0.6 · 0.6 = 0.36, not the 0.52 of blending their product.
            rows.values[static_cast<std::size_t> (r)][i] *= (1.0 - weight) + weight * h;
        }
    }
}
} // namespace

void SectionCascade::multiplyBlendedResponse (std::complex<double>* values, const double* frequencies, int n,
                                              double scale, double weight) const noexcept
{
    for (const auto& [b, a] : *this)
    {
        // The kernels take the leading denominator coefficient as 1, so it is divided out here and
        // the sections need not be normalised.
        if (b.count() == 3)
            FilterDesign::applySecondOrderResponse (values, frequencies, n, scale, b[0] / a[0], b[1] / a[0],
                                                    b[2] / a[0], a[1] / a[0], a[2] / a[0], weight);
        else
            FilterDesign::applyFirstOrderResponse (values, frequencies, n, scale, b[0] / a[0], b[1] / a[0], a[1] / a[0],
                                                   weight);
    }
}

void SectionCascade::multiplyBlendedResponse (const BlendedRows& rows, const double* frequencies, int n,
                                              double scale) const noexcept
{
    for (const auto& s : *this)
        multiplyRows (rows, n, [&] (int i) { return s.responseAt (scale * frequencies[i]); });
}

void SectionCascade::divideBlendedResponse (std::complex<double>* values, const double* frequencies, int n,
                                            double weight) const noexcept
{
    for (const auto& s : *this)
    {
        const auto& [b, a] = s;

        // `a[0]` is not passed on and counts as 1, so digital sections must arrive normalised.
        if (s.length() == 3)
            digitalSecondOrderDivideBlend (values, frequencies, n, b[0], b[1], b[2], a[1], a[2], weight);
        else
            digitalFirstOrderDivideBlend (values, frequencies, n, b[0], b[1], a[1], weight);
    }
}

void SectionCascade::divideBlendedResponse (const BlendedRows& rows, const double* frequencies, int n) const noexcept
{
    for (const auto& s : *this)
        multiplyRows (rows, n, [&] (int i) { return inverseOrZero (s.responseAtNormalised (frequencies[i])); });
}

SectionCascade scaledInFrequency (SectionCascade cascade, double factor) noexcept
{
    cascade.scaleFrequency (factor);
    return cascade;
}
} // namespace dsp1d
