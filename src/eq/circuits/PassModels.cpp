// The high- and low-passes of all families: fixed networks that only move in frequency.

#include "eq/circuits/CircuitModel.h"
#include "eq/circuits/Network.h"

namespace dsp1d::CircuitModel
{
SectionCascade eHp (double frequency)
{
    // Nothing levels this network afterwards, so this quotient is its gain far above the corner:
    // about 0.9985.
    constexpr double passband = 259.0 * 259.0 * 1.5482013594764905e35 / 1.040108336764164e40;
    return moved (network ({ passband, 0, 0 }, { 1, 94.70357069666657, 5125.689036980144 }), 10.0, frequency);
}

SectionCascade eLp (double frequency)
{
    // The same constant ends both polynomials, which makes the gain at DC 1 without any levelling.
    constexpr double squaredCorner = 406521747.7451608;
    return moved (network ({ 0, 0, squaredCorner }, { 1, 28091.465812686103, squaredCorner }), 3000.0, frequency);
}

SectionCascade gHp (double frequency)
{
    // The leading coefficients give a gain of 1.707, or +4.6 dB, far above the corner; levelling
    // at the top removes it.
    const auto circuit =
        network ({ 1.7072399130182783, 0.016935208514201387, 0 }, { 1, 113.43981107245719, 7698.591834114913 });
    return levelledAndMoved (circuit, atTop, 12.0, frequency);
}

SectionCascade gLp (double frequency)
{
    constexpr double squaredCorner = 390692111.1373906;
    return moved (network ({ 0, 0, squaredCorner }, { 1, 27539.105529852393, squaredCorner }), 3000.0, frequency);
}

SectionCascade britnHp (double frequency)
{
    // The numerator is 5.1e-8 · S² · (S + 100). Only two of its three zeros lie at DC, so the
    // slope eases to 12 dB/oct far below the corner.
    return levelledAndMoved (network ({ 5.1e-8, 5.1e-6, 0, 0 }, { 6.30612e-8, 3.2483e-5, 0.00831, 1 }), atTop, 40.0,
                             frequency);
}

SectionCascade vtHp (double frequency)
{
    return levelledAndMoved (network ({ 9.89e-8, 0, 0 }, { 9.89e-8, 4.6e-4, 1 }), atTop, 524.022927191588, frequency);
}

SectionCascade vtLp (double frequency)
{
    return levelledAndMoved (network ({ 0, 0, 400 }, { 2.94e-7, 0.02852, 800 }), atDc, 5919.93953594209, frequency);
}
} // namespace dsp1d::CircuitModel
