#pragma once

#include "gui/buttons/ITagButton.h"
#include "gui/values/ParamFollower.h"

class MvlProcessor;

/** A button that switches a host parameter on the press, as one gesture and one undo step, and follows it. */
class ParamToggle : public agui::ITagButton
{
public:
    /** A power button for a bypass parameter is lit while that is off. */
    enum class Lit
    {
        whenOn,
        whenOff
    };

    ParamToggle (MvlProcessor& processor, int hostIndex, const agui::ITagPtr& layer, const agui::ITagPtr& ground,
                 Lit = Lit::whenOn);

    /** Called whenever the parameter has changed. */
    std::function<void()> onParamChanged;

private:
    void show (const dsp1d::AParam& param);

    const bool inverted;
    agui::ParamFollower follower { [this] (dsp1d::AParam& param) { show (param); } };
};
