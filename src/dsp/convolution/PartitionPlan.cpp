#include "dsp/convolution/PartitionPlan.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace dsp1d
{
constexpr bool everyFrameStartsAtALongestPeriod()
{
    // And the first stage ends before the next begins.
    for (const auto& layout : PartitionPlan::laterStagePartitions)
        for (const int partition : layout)
            if (partition != 0
                && (PartitionPlan::longestPeriod % partition != 0 || partition <= PartitionPlan::longestHeadPartition))
                return false;

    return PartitionPlan::longestPeriod % PartitionPlan::longestHeadPartition == 0;
}

static_assert (everyFrameStartsAtALongestPeriod());

int PartitionPlan::headPartitionFor (int callLength) noexcept
{
    // A call that ends within a frame pays for the frame's transforms, so the frame is no longer than the calls.
    const auto calls = static_cast<unsigned> (std::clamp (callLength, shortestHeadForCalls, longestHeadPartition));
    return static_cast<int> (std::bit_floor (calls));
}

int PartitionPlan::partitionFor (int blockSize) noexcept
{
    return static_cast<int> (std::bit_ceil (static_cast<unsigned> (std::max (blockSize, shortestHead))));
}

PartitionPlan PartitionPlan::make (int irLength, int callLength) noexcept
{
    PartitionPlan plan;
    plan.irLength = std::max (irLength, 0);
    plan.headPartition = headPartitionFor (callLength);

    const int first = std::max (firstStagePartition, plan.headPartition);
    const auto& later = laterStagePartitions[plan.irLength <= longestShortLayout ? 0 : 1];
    std::array<int, maxStages> partitions { first };
    std::size_t used = 1;

    for (const int partition : later)
        if (partition > 0)
            partitions[used++] = partition;

    // Stages that the layout leaves out hold no taps, at the partition of the last one in it.
    std::fill (partitions.begin() + static_cast<std::ptrdiff_t> (used), partitions.end(), partitions[used - 1]);

    // Behind a head that holds the whole IR, every stage is empty.
    plan.headEnd = plan.irLength <= longestHead ? plan.irLength : 2 * first;

    for (std::size_t stage = 0; stage < partitions.size(); ++stage)
    {
        auto& [partition, firstTap, end, steps] = plan.stages[stage];
        partition = partitions[stage];
        firstTap = stage < used ? std::min (std::max (2 * partition, plan.headEnd), plan.irLength) : plan.irLength;
        end = stage + 1 < used ? std::min (2 * partitions[stage + 1], plan.irLength) : plan.irLength;
        end = std::max (end, firstTap);
        steps = stepsFor (partition);
        plan.stageCount += end > firstTap ? 1 : 0;
    }

    // An IR shorter than the partition fits in one of twice its length, with fewer bins.
    if (plan.irLength > 0 && plan.irLength < plan.headPartition)
        plan.headPartition = std::min (plan.headPartition, partitionFor (2 * plan.irLength));

    return plan;
}

double PartitionPlan::stepPhaseOf (int seat) noexcept
{
    const double share = goldenShare * seat;
    return share - std::floor (share);
}

std::vector<PartitionPlan::Lane> PartitionPlan::lanesForAnyPlan (int longestIR)
{
    std::vector<Lane> lanes;

    const auto need = [&] (int partition, int firstTap, int end)
    {
        const int frames = std::max (end - firstTap, 0) / partition + 1 + spareFrames + longestSharedCall / partition;
        const auto known = std::ranges::find (lanes, partition, &Lane::partition);

        if (known == lanes.end())
            lanes.push_back ({ partition, frames });
        else
            known->frames = std::max (known->frames, frames);
    };

    for (int head = shortestHead; head <= longestHeadPartition; head *= 2)
    {
        need (head, 0, longestHead);

        for (const int length : { longestShortLayout, std::max (longestIR, longestShortLayout + 1) })
        {
            // The stages are a view into the plan, which has to outlive the loop.
            const auto plan = make (length, head);

            for (const auto& stage : plan.activeStages())
                need (stage.partition, stage.firstTap, std::min (stage.end, std::max (longestIR, stage.firstTap)));
        }
    }

    return lanes;
}
} // namespace dsp1d
