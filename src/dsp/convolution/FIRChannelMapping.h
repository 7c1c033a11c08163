#pragma once

#include "core/memory/RefObj.h"

#include <algorithm>
#include <utility>

namespace dsp1d
{
/** Decides how many outputs a convolver has, and which input and which IR channel feed each. */
class FIRChannelMapping : public miniwl::RefObj
{
public:
    using Ptr = miniwl::RefPtr<FIRChannelMapping>;

    /** The convolver calls this, with positive counts, before it asks anything. */
    virtual void setChannels (int irChannelCount, int inputChannelCount) noexcept
    {
        irChannels = irChannelCount;
        inputChannels = inputChannelCount;
    }

    virtual int outputChannels() const noexcept = 0;
    virtual int inputForOutput (int output) const noexcept = 0;
    virtual int irForOutput (int output) const noexcept = 0;

protected:
    int irChannels = 0, inputChannels = 0;
};

/** One output for each input. IR channels repeat if there are fewer. */
class InputNumChFIRChannelMapping final : public FIRChannelMapping
{
public:
    int outputChannels() const noexcept override { return inputChannels; }
    int inputForOutput (int output) const noexcept override { return output; }
    int irForOutput (int output) const noexcept override { return output % irChannels; }
};

/** One output for each input or each IR channel, whichever are more. The others repeat. */
class ParallelFIRChannelMapping final : public FIRChannelMapping
{
public:
    int outputChannels() const noexcept override { return std::max (irChannels, inputChannels); }
    int inputForOutput (int output) const noexcept override { return output % inputChannels; }
    int irForOutput (int output) const noexcept override { return output % irChannels; }
};

/** Copies of another mapping side by side. Each slot has its own outputs and its share of the IR channels; all read the
    same inputs.
*/
class MultiIRChannelMapping final : public FIRChannelMapping
{
public:
    MultiIRChannelMapping (Ptr slotMapping, int slots) noexcept
        : FIRChannelMapping (*slotMapping), inner (std::move (slotMapping)), slotCount (slots)
    {}

    void setChannels (int irChannelCount, int inputChannelCount) noexcept override
    {
        FIRChannelMapping::setChannels (irChannelCount, inputChannelCount);
        inner->setChannels (irChannels / slotCount, inputChannels);
    }

    int outputChannels() const noexcept override { return inner->outputChannels() * slotCount; }
    int inputForOutput (int output) const noexcept override
    {
        return inner->inputForOutput (output % inner->outputChannels());
    }

    int irForOutput (int output) const noexcept override
    {
        const int perSlot = inner->outputChannels();
        return inner->irForOutput (output % perSlot) + output / perSlot * (irChannels / slotCount);
    }

private:
    const Ptr inner;
    const int slotCount;
};
} // namespace dsp1d
