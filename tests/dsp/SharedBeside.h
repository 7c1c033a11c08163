#pragma once

#include "dsp/convolution/IRConvolver.h"
#include "dsp/convolution/NoiseSumMemo.h"
#include "dsp/convolution/SharedFrameTransforms.h"
#include "dsp/convolution/StepLedger.h"

/** What convolvers that hear one input side by side on one thread share, kept as a slot group keeps it. */
struct SharedBeside
{
    explicit SharedBeside (int inputs) { dsp1d::IRConvolver<double>::prepareShared (transforms, noiseSums, inputs); }

    /** `call`, sharing all of this if `shares`, and nothing otherwise. */
    dsp1d::IRConvolver<double>::Call with (dsp1d::IRConvolver<double>::Call call, bool shares = true) noexcept
    {
        call.transforms = shares ? &transforms : nullptr;
        call.ledger = shares ? &ledger : nullptr;
        call.noiseSums = shares ? &noiseSums : nullptr;
        return call;
    }

    dsp1d::SharedFrameTransforms<double> transforms;
    dsp1d::StepLedger ledger;
    dsp1d::NoiseSumMemo<double> noiseSums;
};
