#pragma once

#include "support/Signals.h"

#include <optional>
#include <string>
#include <vector>

/** A change to a row's input that no one can hear, to see whether the fold holds still under it: a fold whose figures
    jump for such a change gives a user's response a wholly different fold for a trim, a decoder's rounding or a rate
    1 Hz off. The fold and its reference both read the nudged input. */
namespace foldrecord
{
struct Nudge
{
    double scale = 0; // every sample times 1 + scale: the energy above the Nyquist moves by (1 + scale)^2 and the
                      // first sample by 1 + scale with it, so past 1e-7 these pass the compare's share of 1e-6 alone
    double shift = 0; // every sample's place moved later by this many samples, to first order, band-limited

    bool none() const { return scale == 0 && shift == 0; }
};

/** The response nudged. A shift reads the response's band-limited slope from 32 samples on either side of each
    sample, zeros beyond its ends. */
test::Signal nudged (const test::Signal& ir, const Nudge& nudge);

/** Reads `--scale X` or `--shift X` at args[i] (X a number), moving i past its value; false where args[i] is neither.
 */
bool readNudge (const std::vector<std::string>& args, std::size_t& i, Nudge& nudge);

/** "scale 1e-09 shift 0", for a record's log. */
std::string textOf (const Nudge& nudge);
} // namespace foldrecord
