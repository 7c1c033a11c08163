#pragma once

#include "gui/buttons/Button_V2.h"

namespace agui
{
/** The editor's usual button: a further layer, such as an icon, lies between its background and its caption. */
class ITagButton : public Button_V2
{
public:
    explicit ITagButton (const juce::String& name = {}) : Button_V2 (name) {}

    /** The layer follows the button's states as the background does. Null removes it. */
    void setITag (const ITagPtr& tag) { replaceLayer (look, tag); }
    // NOLINTNEXTLINE(performance-unnecessary-value-param): the by-value form of the setter above
    void setITagByValue (ITagPtr tag) { setITag (tag); }
    ITagPtr getITag() const { return look; }

protected:
    void paintButton (juce::Graphics& g, bool, bool) override { paintLayer (g, look.get()); }
    void styleStateApplied() override { applyStatesTo (look.get()); }

private:
    miniwl::RefPtr<SwitchStateITag> look;
};
} // namespace agui
