#include "cabinet/slots/SlotGroupInput.h"

#include "cabinet/slots/HistorySize.h"
#include "dsp/convolution/IRConvolver.h"

namespace er3
{
SlotGroupInput::SlotGroupInput()
{
    // Stereo slots hear two inputs.
    dsp1d::IRConvolver<double>::prepareShared (frameTransforms, noiseSums, 2);
}

void SlotGroupInput::prepare (const dsp1d::ProcessSpec& spec)
{
    HistorySize::prepare (heard, spec);

    // The turns given are positions in the count that ends here.
    fadeTurns = {};
}
} // namespace er3
