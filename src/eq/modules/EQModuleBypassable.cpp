/*
 * Designs one filter from a frequency knob, or makes the host flat when the knob stands at the
 * open end of its range.
 */
#include "eq/modules/EQModuleBypassable.h"

namespace dsp1d
{
EQModuleBypassable<double>::EQModuleBypassable (juce::String name, EQFilterType passType, double minHz, double maxHz)
    : EQModule (std::move (name), false, false, false),
      frequencyParam (
          AParam::create ("Freq.", ParamInfo::makeFrequencyWithOff (passType == EQFilterType::lowPass, minHz, maxHz))),
      type (passType)
{}

EQModuleBypassable<double>::~EQModuleBypassable()
{
    stopListeningAll();
}

void EQModuleBypassable<double>::design (TDF2FilterHost& host, bool jump)
{
    constexpr double lowPassOffFrom = 0.95, highPassOffUpTo = 0.05, slope = 2.0, q = 1.0;
    const double position = getParamNormalised (*frequencyParam);

    // Both limits count as off: a low-pass is flat at position 0.95 and designed at 0.94, a
    // high-pass flat at 0.05 and designed at 0.06.
    if (type == EQFilterType::lowPass ? position >= lowPassOffFrom : position <= highPassOffUpTo)
        host.setFlat();
    else
        host.design (type, slope, getParamValue (*frequencyParam), q, 0.0, 0.0, jump);
}
} // namespace dsp1d
