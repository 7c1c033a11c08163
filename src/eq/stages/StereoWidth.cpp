/*
 * Changes the width by subtracting a share of each channel from the other, then scales the side
 * signal between a mid/side encode and decode. Each step is skipped while its glide rests at the
 * neutral value.
 */
#include "eq/stages/StereoWidth.h"

#include <cmath>

namespace dsp1d
{
using Width = StereoWidth<double>;

Width::StereoWidth (const juce::String& widthName, double law)
    : widthParam (AParam::create (widthName, ParamInfo::makeWidthPercent (100.0))),
      sideVolumeParam (AParam::create ("Side Vol.", ParamInfo::makeFaderGain (0.0))),
      exponent (3.0 / law)
{}

void Width::prepare (double sampleRate) noexcept
{
    width.prepare (sampleRate);
    sideGain.prepare (sampleRate);
}

void Width::reset() noexcept
{
    width.reset();
    sideGain.reset();
}

void Width::process (AudioBufferView<double> io)
{
    // Comes before the row test, so the glides keep up with the parameters even when the block is
    // not stereo.
    width.follow (widthParam->getNormalised());
    sideGain.follow (sideVolumeParam->getValue());

    if (io.rows != 2)
        return;

    if (!width.isSettledAt (unchangedWidth))
        applyWidth (io);

    if (!sideGain.isSettledAt (1.0))
        applySideGain (io);
}

void Width::applyWidth (AudioBufferView<double> io) noexcept
{
    double t = 0.0, divisor = 1.0;

    for (int i = 0; i < io.length; ++i)
    {
        if (i == 0 || width.isRamping())
        {
            t = 2.0 * width.next() - 1.0;
            // A width of 0 gives t = -1, the sum of the channels, divided by 2 when the law is 3.
            // From t = 0 upwards the divisor stays 1.
            divisor = std::pow (std::max (1.0 - t, 1.0), exponent);
        }

        const double left = io[0][i], right = io[1][i];
        io[0][i] = (left - right * t) / divisor;
        io[1][i] = (right - left * t) / divisor;
    }
}

void Width::applySideGain (AudioBufferView<double> io) noexcept
{
    io.midSideEncodeFrom (io);
    sideGain.multiplyBlock (io.rowView (1), io.rowView (1));
    io.midSideDecodeFrom (io);
}
} // namespace dsp1d
