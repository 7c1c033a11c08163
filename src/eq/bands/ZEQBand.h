#pragma once

#include "eq/bands/BandDesignState.h"
#include "eq/bands/BandParams.h"

namespace dsp1d
{
/** The static filter of one band. It follows its parameters twice over: with the running filter when the audio thread
    polls it, and with an analog design for the editor's curve when its listener is called.
*/
class ZEQBand final : public AParam::AudioThreadListener, private AParam::Listener
{
public:
    ZEQBand (const BandParams&, KernelContext&);
    ~ZEQBand() override { stopListeningAll(); }

    /** The parameters as they are now, with "Gain Scale" applied. Any thread. */
    BandSettings getSettings() const;

    /** Under the kernel's lock. */
    BandDesignState& getDesign() noexcept { return design; }
    const BandDesignState& getDesign() const noexcept { return design; }

    /** Message thread. Enables the band if it is used, and gives it the default slope of its new shape. */
    void resetValues (bool used, EQFilterType, double frequency, double q, double gainDb);

    /** Multiplies each value by the band's magnitude at its frequency in hertz, unless the band is off.
        Not for the audio thread.
    */
    void multiplyStaticResponse (float* values, const float* frequencies, int count) const;

    /** Blends the analog design's response into rows of values at frequencies in cycles per sample, each row by its
        own weight. Under the kernel's lock.
    */
    void multiplyAnalogResponse (const SectionCascade::BlendedRows& rows, const double* frequencies,
                                 int count) const noexcept
    {
        design.getAnalog().multiplyBlendedResponse (rows, frequencies, count, context.sampleRate);
    }

    /** Blends the inverse of the running filter's response into rows of values in the same way. */
    void divideDigitalResponse (const SectionCascade::BlendedRows& rows, const double* frequencies,
                                int count) const noexcept
    {
        design.getDigital().divideBlendedResponse (rows, frequencies, count);
    }

private:
    void parametersChanged (ChangedParams) override;
    void parameterChanged (AParam*) override;

    const BandParams& params;
    KernelContext& context;
    BandDesignState design;
    SectionCascade displayDesign;
};

/** Multiplies each value by an analog design's magnitude at its frequency in hertz. */
void multiplyByMagnitude (const SectionCascade& analog, float* values, const float* frequencies, int count) noexcept;
} // namespace dsp1d
