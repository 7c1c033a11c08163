#pragma once

#include "gui/buttons/ITagButton.h"
#include "gui/values/ParamFollower.h"

class MvlProcessor;

/** A button that switches a host parameter on the press, as one gesture and one undo step, and follows it. */
class ParamToggle : public agui::ITagButton
{
public:
    ParamToggle (MvlProcessor& processor, int hostIndex, const agui::ITagPtr& layer, const agui::ITagPtr& ground);

    /** Called whenever the parameter has changed. */
    std::function<void()> onParamChanged;

private:
    void show (const dsp1d::AParam& param);

    agui::ParamFollower follower { [this] (dsp1d::AParam& param) { show (param); } };
};
