/*
 * A click writes the button's new state to the parameter through the controller, and the follower
 * brings each change back through `show`; `inverted` flips the sense in both directions, so the
 * two must agree.
 */
#include "editor/controls/ParamToggle.h"

#include "gui/components/Callbacks.h"
#include "processor/MvlController.h"
#include "processor/MvlProcessor.h"

ParamToggle::ParamToggle (MvlProcessor& processor, int hostIndex, const agui::ITagPtr& layer,
                          const agui::ITagPtr& ground, Lit lit)
    : inverted (lit == Lit::whenOff)
{
    const auto param = processor.getParam (hostIndex);

    setTitle (param->getName());
    setITag (layer);
    setBackground (ground);
    setClickingTogglesState (true);
    setTriggeredOnMouseDown (true);
    getProperties().set (MvlProcessor::UI::paramIndexProperty, hostIndex);
    onClick = [this, &processor, hostIndex]
    { processor.getController().setParamBool (hostIndex, getToggleState() != inverted); };

    follower.listenTo (param);
    follower.refreshAll();
}

void ParamToggle::show (const dsp1d::AParam& param)
{
    // With a notification this would count as a click, and `onClick` would write the value back.
    setToggleState (param.isOn() != inverted, juce::dontSendNotification);
    agui::callIfSet (onParamChanged);
}
