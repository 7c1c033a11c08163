#include "framework/stages/ModuleLRMSMatrix.h"

namespace dsp1d
{
namespace
{
/** Replaces two channels by their scaled sum and difference. Encoding and decoding differ only in the scale. */
void sumAndDifference (const ChainBuffer& buffer, double scale) noexcept
{
    if (buffer.numChannels() != 2)
        return;

    const auto first = buffer.channel (0);
    const auto second = buffer.channel (1);

    for (int i = 0; i < buffer.numFrames(); ++i)
    {
        const double a = first[i], b = second[i];
        first[i] = (a + b) * scale;
        second[i] = (a - b) * scale;
    }
}

class LRMSInputer final : public SignalChainModuleEffect<double>
{
public:
    explicit LRMSInputer (const AParam::Ptr& param) : midSide (*param) { paramMap.addParam (param); }

    bool isNeutral() const override { return !paramMap.isOn (midSide); }

private:
    void process (const ChainBuffer& buffer, bool) override
    {
        if (!isNeutral())
            sumAndDifference (buffer, 0.5);
    }

    const AParam& midSide;
};

/** Asks the input stage, so that both act on one reading of the switch. */
class LRMSOutputer final : public SignalChainModuleEffect<double>
{
public:
    explicit LRMSOutputer (Ptr input) : inputStage (std::move (input)) {}

    bool isNeutral() const override { return inputStage->isNeutral(); }

private:
    void process (const ChainBuffer& buffer, bool) override
    {
        if (!isNeutral())
            sumAndDifference (buffer, 1.0);
    }

    const Ptr inputStage;
};
} // namespace

ModuleLRMSMatrix<double>::StagePtr ModuleLRMSMatrix<double>::createInputStage()
{
    inputStage = miniwl::makeRef<LRMSInputer> (midSideParam);
    return inputStage;
}

ModuleLRMSMatrix<double>::StagePtr ModuleLRMSMatrix<double>::createOutputStage()
{
    return miniwl::makeRef<LRMSOutputer> (inputStage);
}
} // namespace dsp1d
