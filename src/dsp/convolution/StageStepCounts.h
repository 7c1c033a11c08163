#pragma once

namespace dsp1d
{
/** The steps that later stages have taken, counted the same on any machine: `first` are those that make a frame's
    result (its transforms and its newest partition), `older` the rest.
*/
struct StageStepCounts
{
    long long first = 0, older = 0;
};
} // namespace dsp1d
