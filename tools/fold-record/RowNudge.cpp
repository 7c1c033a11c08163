/*
 * Nudges a response by a small delay and gain, and reads and prints those two amounts. nudged()
 * takes each slope from the untouched input and writes to a copy, so no slope sees a neighbour
 * that has already moved.
 */
#include "RowNudge.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace foldrecord
{
test::Signal nudged (const test::Signal& ir, const Nudge& nudge)
{
    auto out = ir;

    if (nudge.shift != 0)
    {
        // The ideal differentiator's taps, (-1)^(m+1) / m either side, under a Hann taper so that the slope it reads
        // stays band-limited where the response is cut.
        constexpr int half = 32;
        const auto size = static_cast<int> (ir.size());

        for (int n = 0; n < size; ++n)
        {
            double slope = 0;

            for (int m = 1; m <= half; ++m)
            {
                const double taper = 0.5 + 0.5 * std::cos (std::numbers::pi * m / (half + 1));
                const double later = n + m < size ? ir[static_cast<std::size_t> (n + m)] : 0.0;
                const double earlier = n - m >= 0 ? ir[static_cast<std::size_t> (n - m)] : 0.0;
                slope += (m % 2 == 1 ? 1.0 : -1.0) / m * taper * (later - earlier);
            }

            // A first-order step: x(n - shift) is about x(n) - shift * slope, hence the minus sign
            // for a move to a later place.
            out[static_cast<std::size_t> (n)] -= nudge.shift * slope;
        }
    }

    if (nudge.scale != 0)
        for (auto& x : out)
            x *= 1 + nudge.scale;

    return out;
}

bool readNudge (const std::vector<std::string>& args, std::size_t& i, Nudge& nudge)
{
    if (i + 1 >= args.size() || (args[i] != "--scale" && args[i] != "--shift"))
        return false;

    (args[i] == "--scale" ? nudge.scale : nudge.shift) = std::stod (args[i + 1]);
    // Leaves i on the value itself, so the caller's own step to the next argument passes it.
    ++i;
    return true;
}

std::string textOf (const Nudge& nudge)
{
    char text[64];
    std::snprintf (text, sizeof text, "scale %g shift %g", nudge.scale, nudge.shift);
    return text;
}
} // namespace foldrecord
