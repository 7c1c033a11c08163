/*
 * Runs the registered benchmarks, keeps each one's smallest figures while they print, and then
 * holds the declared targets against them. The reporter fills its table during the run, so the
 * targets can only be checked afterwards. A missed target turns the exit code into 1; a target
 * without figures does so only when no filter was given.
 */
#include "support/Targets.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>

namespace
{
/** Prints as usual and keeps the smallest figure of each benchmark's repetitions: noise only ever adds time. */
class RecordingReporter : public benchmark::ConsoleReporter
{
public:
    RecordingReporter() : ConsoleReporter (OO_None) {}

    void ReportRuns (const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
        {
            // Aggregates such as a mean over repetitions carry the same function name and would
            // otherwise mix with the single runs.
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;

            // Built from the function and its arguments alone, so settings such as a minimum time
            // stay out of the name that targets look up.
            auto name = run.run_name.function_name;
            if (!run.run_name.args.empty())
                name += "/" + run.run_name.args;

            record (name, run.cpu_accumulated_time / (double) run.iterations);
            for (const auto& [counter, value] : run.counters)
                record (name + ":" + counter, value);
        }
        ConsoleReporter::ReportRuns (runs);
    }

    std::optional<double> smallestOf (const std::string& alternatives) const
    {
        std::optional<double> smallest;
        std::istringstream names (alternatives);
        // Alternatives without a figure are skipped; if none has one, the result is empty.
        for (std::string name; std::getline (names, name, '|');)
            if (const auto found = figures.find (name); found != figures.end())
                smallest = std::min (smallest.value_or (found->second), found->second);
        return smallest;
    }

private:
    void record (const std::string& name, double value)
    {
        // The first value is the starting point and later ones can only lower it: 5, 4, 6 leaves
        // 4.
        auto& figure = figures.try_emplace (name, value).first->second;
        figure = std::min (figure, value);
    }

    std::map<std::string, double> figures;
};

bool reportTargets (const RecordingReporter& reporter, bool everythingRan)
{
    auto allMet = true;
    for (const auto* target : bench::Target::all())
    {
        const auto measured = reporter.smallestOf (target->measured);
        // Dividing by 1 leaves the measured figure itself as the ratio.
        const auto reference =
            target->reference.empty() ? std::optional<double> (1.0) : reporter.smallestOf (target->reference);
        if (!measured || !reference)
        {
            // Under a filter, a benchmark may simply not have been selected, so its missing figure
            // is no failure.
            if (everythingRan)
            {
                std::printf ("NO FIGURE %s against %s\n", target->measured.c_str(), target->reference.c_str());
                allMet = false;
            }
            continue;
        }

        const auto ratio = *measured / *reference;
        const auto met = ratio <= target->limit;
        const auto names =
            target->reference.empty() ? target->measured : target->measured + " against " + target->reference;
        if (std::isinf (target->limit))
            std::printf ("%-6s %7.3f               %s\n", "ratio", ratio, names.c_str());
        else
            std::printf ("%-6s %7.3f (at most %g)  %s\n", met ? "met" : "MISSED", ratio, target->limit, names.c_str());
        allMet = allMet && met;
    }
    return allMet;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);

    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    return reportTargets (reporter, benchmark::GetBenchmarkFilter().empty()) ? 0 : 1;
}
