#pragma once

#include "eqeditor/plot/PlotFrame.h"
#include "eqmodel/eq/ViewModel.h"
#include "gui/components/Mask.h"

#include <optional>

namespace equi
{
/** The positions between which the last selected band is being listened to; empty if it is not. */
std::optional<juce::Range<float>> monitoredRange (const EqViewModel&);

/** Darkens all of a bypassed EQ, or all but the frequencies that the band monitor plays. Message thread. */
class MonitorMask : public agui::Mask
{
public:
    explicit MonitorMask (EqViewModel& model) : viewModel (model) {}

    /** Ends the monitoring of a band that is no longer the last selected one. */
    void followSelection();

    void update (const PlotFrame&);

private:
    EqViewModel& viewModel;
    int monitoredBand = noBand;
};
} // namespace equi
