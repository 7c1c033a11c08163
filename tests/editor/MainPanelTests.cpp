/*
 * Checks the editor's fixed layout, the switching of views by the tabs, and the mask that blocks
 * all but one component. Clicks go to fixed positions, and the outcome is read from the view
 * model's mode and the visibility of the panels.
 */
#include "app/viewmodels/MvlViewModel.h"
#include "editor/EditorTest.h"
#include "editor/root/MvlMainPanel.h"
#include "editor/root/SlotPanels.h"
#include "editor/topbar/TopBar.h"

namespace test
{
using MainPanel = EditorTest;

TEST_F (MainPanel, OpensAtItsFixedSizeOnTheSlotList)
{
    EXPECT_EQ (editor->getLocalBounds(), juce::Rectangle (1493, 810));
    EXPECT_FALSE (editor->isResizable());
    EXPECT_EQ (find<ListPanel> (*editor).getBounds(), juce::Rectangle (417, 51, 1071, 759));
    EXPECT_EQ (screenshot ("editor-empty").getPixelAt (414, 400), juce::Colour (0xff101010));
}

TEST_F (MainPanel, TheTabsSwitchViewsAndTheNextEditorOpensOnTheLastOne)
{
    struct Case
    {
        int tabX, mode;
        bool showsList, showsMixer;
    };

    for (const auto& [tabX, mode, showsList, showsMixer] :
         { Case { 170, 1, false, false }, Case { 34, 0, true, false }, Case { 102, 2, false, true } })
    {
        // The list is shown at first, so the cases begin with another tab and every click has to
        // change the view.
        mouse::click (at (tabX, 22));
        EXPECT_EQ (processor.getViewModel().getViewMode(), mode);
        EXPECT_EQ (find<ListPanel> (*editor).isVisible(), showsList);
        EXPECT_EQ (find<MixerPanel> (*editor).isVisible(), showsMixer);
    }

    // The reopened editor is a new one, so the mixer can only show because the mode is kept
    // outside it.
    openEditor();
    EXPECT_TRUE (find<MixerPanel> (*editor).isVisible());
    EXPECT_FALSE (processor.canUndo());
}

TEST_F (MainPanel, TheMaskLeavesOnlyItsTargetClickable)
{
    auto& panel = find<MvlMainPanel> (*editor);
    auto& target = find (find<TopBar> (*editor), "Copy");

    panel.showMaskAround (target);
    EXPECT_EQ (panel.getComponentAt (440, 22), &target);
    // The mixer's tab lies under the mask, so the mode must stay on the list until the mask is
    // hidden.
    mouse::click (at (102, 22));
    EXPECT_EQ (processor.getViewModel().getViewMode(), MvlViewModel::slotListView);

    panel.hideMask();
    mouse::click (at (104, 30));
    EXPECT_EQ (processor.getViewModel().getViewMode(), MvlViewModel::mixerView);
}
} // namespace test
