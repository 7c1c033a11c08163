#pragma once

#include "core/messaging/MessageAsync.h"
#include "framework/params/AParam.h"

#include <juce_events/juce_events.h>

namespace agui
{
/** Lets a widget follow parameters on the message thread, even while a host loads state on another.

    Declare it as the widget's last member, so that it stops before anything that its callback uses is destroyed.
*/
class ParamFollower final : public dsp1d::AParam::Listener
{
public:
    using Callback = std::function<void (dsp1d::AParam&)>;

    /** The callback runs at once for a change made on the message thread, and a little later for any other. */
    explicit ParamFollower (Callback onParamChanged, int listenerKey = 0)
        : Listener (listenerKey), callback (std::move (onParamChanged))
    {}

    ~ParamFollower() override { stopListeningAll(); }

    void parameterChanged (dsp1d::AParam* param) override
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
            callback (*param);
        else
            messages.post ([this, changed = dsp1d::AParam::Ptr (param)] { callback (*changed); });
    }

private:
    const Callback callback;
    miniwl::MessageAsync messages;
};
} // namespace agui
