#pragma once

#include <limits>
#include <string>
#include <vector>

namespace bench
{
/** A speed target: the CPU time per iteration of one benchmark over that of another in the same run.

    Declare one as a static beside the benchmarks. The table of targets is printed after the run, and the program fails
    if one is missed. Names are as the report prints them, such as "convolve/2048/64".
*/
struct Target
{
    /** Without a highest ratio, the ratio is only reported. */
    Target (std::string measuredName, std::string referenceName,
            double highestRatio = std::numeric_limits<double>::infinity())
        : measured (std::move (measuredName)), reference (std::move (referenceName)), limit (highestRatio)
    {
        all().push_back (this);
    }

    static std::vector<const Target*>& all()
    {
        static std::vector<const Target*> targets;
        return targets;
    }

    /** Either name may be "benchmark:counter", to use one of a benchmark's counters in place of its time.
        The reference may list alternatives, "a|b": the smallest counts. Without a reference, the measured figure is
        itself the ratio, as a counter of one that times two players in turns.
    */
    std::string measured, reference;
    double limit;
};
} // namespace bench
