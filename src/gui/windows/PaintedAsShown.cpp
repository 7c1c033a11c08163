#include "gui/windows/PaintedAsShown.h"

namespace agui
{
namespace
{
/** Holds nothing of a window's, so one serves them all. A window that is made visible is told so before the window
    manager is asked to show it: painted then, it asks for its place before it can read back any other. */
class PaintsAsShown : public juce::ComponentListener
{
public:
    void componentVisibilityChanged (juce::Component& window) override
    {
        if (window.isVisible() && window.isOnDesktop())
            paintAsShown (window);
    }
};
} // namespace

void paintWhenShown (juce::Component& window)
{
    static PaintsAsShown painter;
    window.addComponentListener (&painter);
}
} // namespace agui
