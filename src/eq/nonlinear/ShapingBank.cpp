/*
 * Runs a signal through filter sections in series and moves them to new settings over a window.
 * setSettings() only stores; startWindow() has each section design what is waiting, and
 * processMoving() hands them the counter's place in the window. prepare() and reset() design at
 * once.
 */
#include "eq/nonlinear/ShapingBank.h"

#include "eq/design/BandDesign.h"

#include <algorithm>

namespace dsp1d
{
void ShapingSection::prepare (double rate) noexcept
{
    sampleRate = rate;
    design();
    previous = coefficients;
    clearState();
}

bool ShapingSection::startMove() noexcept
{
    // Copied even when nothing is new, so that after a finished move both ends are equal.
    previous = coefficients;
    if (settings == designed)
        return false;

    design();
    return true;
}

void ShapingSection::design() noexcept
{
    designed = settings;

    SectionCascade digital, analog;
    designBand (digital, analog, settings.type, settings.slope, settings.freq, settings.q, settings.gainDb,
                settings.gainDb, sampleRate);

    // An empty cascade becomes a constant gain of 1; otherwise only its first section is used.
    const auto [b, a] = digital.isEmpty() ? FilterSection::constant (1.0) : digital.section (0);
    std::ranges::transform (std::array { b[0], b[1], b[2], a[1], a[2] }, coefficients.begin(), bothChannels);
}

ShapingBank::ShapingBank (double moveMs) noexcept : windowMs (moveMs)
{
    prepare (defaultSampleRate);
}

void ShapingBank::setSettings (const Settings& settings) noexcept
{
    for (std::size_t i = 0; i < sections.size(); ++i)
        sections[i].settings = settings[i];
}

void ShapingBank::prepare (double sampleRate) noexcept
{
    window = std::max (1, msToSamples (windowMs, sampleRate));
    counter = window;
    for (auto& section : sections)
        section.prepare (sampleRate);
}

void ShapingBank::reset() noexcept
{
    counter = window;
    for (auto& section : sections)
    {
        section.clearState();
        section.startMove();
    }
}

void ShapingBank::startWindow() noexcept
{
    counter = 0;
    moving = false;
    // startMove() stands first, so that || can't skip it once an earlier section moves.
    for (auto& section : sections)
        moving = section.startMove() || moving;
}

ChannelPair ShapingBank::processMoving (ChannelPair x) noexcept
{
    const auto progress = static_cast<double> (counter) / window;
    for (auto& section : sections)
        x = section.processMoving (x, progress);
    return x;
}
} // namespace dsp1d
