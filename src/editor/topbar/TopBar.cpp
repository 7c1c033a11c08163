/*
 * Fills the top bar with its buttons, windows and output controls, and connects them to the
 * processor. TopBar itself only forwards painting and layout to Guts, which owns everything else
 * and adds its controls straight to the bar as children. A click calls the processor or opens a
 * window; the processor's changes come back through historyChanged() and abChanged(), which bring
 * the buttons into line with it.
 */
#include "editor/topbar/TopBar.h"

#include "editor/MvlUI.h"
#include "editor/about/AboutWindow.h"
#include "editor/controls/ParamToggle.h"
#include "editor/topbar/ExportPopWindow.h"
#include "editor/topbar/FileMenu.h"
#include "editor/topbar/OutputControls.h"
#include "editor/topbar/ViewButtons.h"
#include "gui/windows/CallOutWindow.h"
#include "processor/HostParams.h"
#include "processor/MvlController.h"
#include "processor/MvlProcessor.h"

namespace
{
constexpr int buttonHeight = 24, iconButtonWidth = 30, buttonGap = 10;
// Joined buttons round only their outer corners: Undo and A/B use `leftHalf`, Redo and Copy use
// `rightHalf`.
constexpr agui::CornerRadii wholeButton { 2 }, leftHalf { 2, 0, 0, 2 }, rightHalf { 0, 2, 2, 0 };
} // namespace

class TopBar::Guts : private MvlProcessor::APluginChangeListener
{
public:
    Guts (TopBar& owner, MvlProcessor& edited) : APluginChangeListener (edited), bar (owner), processor (edited)
    {
        bar.addAndMakeVisible (viewButtons);
        addFileButtons();
        addHistoryButtons();
        addCentreButtons();
        bar.addAndMakeVisible (outputControls);
        // Gives the history and A/B buttons their first state, as no change has been reported yet.
        // The call is qualified because virtual dispatch in a constructor would not reach a
        // further override anyway.
        Guts::historyChanged();
    }

    void paint (juce::Graphics& g) const
    {
        constexpr int logoWidth = 224, logoHeight = 25;

        background->paintInRect (g, bar.getLocalBounds());
        skin.productLogo->paintInArea (g, bar.getWidth() / 2 - logoWidth / 2, bar.getHeight() / 2 - logoHeight / 2,
                                       logoWidth, logoHeight);
    }

    void layout()
    {
        // These offsets fit around other sizes. The view buttons end at 3 * 68 = 204, which leaves
        // 20 pixels before the File button. The logo drawn by paint() reaches 112 pixels to either
        // side of the centre, so the bypass button ends 16 pixels before it and the logo button
        // starts 12 pixels after it.
        constexpr int fileButtonX = 224, sharedBorder = -1, bypassFromCentre = 128, logoButtonFromCentre = 124;

        const auto centre = bar.getWidth() / 2, y = (bar.getHeight() - buttonHeight) / 2;
        const std::pair<juce::Component*, int> buttonsAndGaps[] {
            { &fileButton, buttonGap }, { &exportButton, buttonGap }, { &undoButton, sharedBorder },
            { &redoButton, buttonGap }, { &abButton, sharedBorder },  { &copyButton, 0 }
        };
        auto x = fileButtonX;

        // A gap of -1 lets two joined buttons overlap by one pixel, so that they share a border
        // line. With the present widths Undo spans 304 to 336, Redo 335 to 367, A/B 377 to 419 and
        // Copy 418 to 460.
        for (const auto& [button, gapAfter] : buttonsAndGaps)
        {
            button->setTopLeftPosition (x, y);
            x = button->getRight() + gapAfter;
        }

        viewButtons.setBounds (0, 0, ViewButtons::totalWidth, bar.getHeight());
        bypassButton.setTopRightPosition (centre - bypassFromCentre, y);
        logoButton.setTopLeftPosition (centre + logoButtonFromCentre, (bar.getHeight() - logoButton.getHeight()) / 2);
        // Takes all that is left of the bar, so the logo button must have been placed before this.
        outputControls.setBounds (bar.getLocalBounds().withLeft (logoButton.getRight()));
    }

private:
    void addPushButton (agui::ITagButton& button, const char* title, const agui::ITagPtr& look, int width,
                        agui::CornerRadii radii, std::function<void()> action)
    {
        button.setTitle (title);
        button.setITag (look);
        button.setBackground (skin.makeButtonBackground (radii));
        button.setSize (width, buttonHeight);
        button.onClick = std::move (action);
        bar.addAndMakeVisible (button);
    }

    void addFileButtons()
    {
        addPushButton (fileButton, "File", skin.makeFileMenuIcon(), iconButtonWidth, wholeButton,
                       [this] { fileMenu.toggleFileMenu (fileButton); });
        addPushButton (exportButton, "Export", skin.makeExportIcon(), iconButtonWidth, wholeButton,
                       [this] { showExportWindow(); });
        exportWindow.onExportFinished = [this] { dismissExportWindow(); };
    }

    void addHistoryButtons()
    {
        constexpr int arrowWidth = 32, textWidth = 42;

        addPushButton (undoButton, "Undo", skin.makeUndoIcon(), arrowWidth, leftHalf, [this] { processor.undo(); });
        addPushButton (redoButton, "Redo", skin.makeRedoIcon(), arrowWidth, rightHalf, [this] { processor.redo(); });
        addPushButton (abButton, "A/B", skin.makeAbSwitchStyle(), textWidth, leftHalf, [this] { processor.swapAB(); });
        addPushButton (copyButton, "Copy", skin.makeCopyTextStyle(), textWidth, rightHalf,
                       [this] { processor.copyToOtherSlot(); });

        // The button flips itself on the press, and abChanged() later sets it to the processor's
        // actual slot.
        abButton.setClickingTogglesState (true);
        abButton.setTriggeredOnMouseDown (true);
    }

    void addCentreButtons()
    {
        bypassButton.setSize (iconButtonWidth, buttonHeight);
        bypassButton.onClick = [this] { processor.getController().toggleParam (bypassParamIndex); };
        bar.addAndMakeVisible (bypassButton);

        logoButton.setTitle ("About");
        logoButton.setITag (skin.makeMakerLogoStyle());
        logoButton.setBackground ({});
        logoButton.setTriggeredOnMouseDown (true);
        logoButton.setSize (38, 32);
        logoButton.onClick = [this] { showAbout(); };
        bar.addAndMakeVisible (logoButton);
    }

    void showAbout() { aboutWindow.show (findParentMvlUI (&bar)); }

    void showExportWindow()
    {
        // While the window has a parent it is still on show in a call-out. There is just one
        // export window, so another click must not launch it again.
        if (exportWindow.getParentComponent() != nullptr)
            return;

        // Centres the window under the Export button, with its top at the lower edge of the bar.
        // The point is in the bar's coordinates and is turned into screen coordinates for the
        // launch.
        const juce::Point topLeft (exportButton.getX() + (exportButton.getWidth() - exportWindow.getWidth()) / 2,
                                   bar.getHeight());
        // Looked up at each opening, since the bar has no parent yet while it is being
        // constructed.
        exportWindow.dialogOwner = bar.getParentComponent();

        // A window of its own, since the EQ view's OpenGL window would hide a child of the editor.
        openCallOut =
            agui::CallOutWindow::launchWeak (exportWindow, bar.localPointToGlobal (topLeft), nullptr, &bar, true);
    }

    void dismissExportWindow()
    {
        // The pointer is weak and is null once the call-out has gone, so an export that finishes
        // after that closes nothing.
        if (auto* callOut = openCallOut.get())
            callOut->dismissAsync();
    }

    void historyChanged() override
    {
        undoButton.setEnabled (processor.canUndo());
        redoButton.setEnabled (processor.canRedo());
        Guts::abChanged();
    }

    // Without `dontSendNotification` the change of state would count as a click and swap the slots
    // again.
    void abChanged() override { abButton.setToggleState (processor.isStateA(), juce::dontSendNotification); }

    TopBar& bar;
    MvlProcessor& processor;
    // Members are built in the order of their declaration, so this must stay ahead of `background`
    // and `bypassButton`, whose initialisers use it.
    const SkinResources& skin = SkinResources::instance();
    const agui::ITagPtr background = skin.makePanelBackground();

    ExportPopWindow exportWindow { processor.getViewModel() };
    agui::CallOutWindow::WeakPtr openCallOut;
    AboutWindow aboutWindow;
    FileMenu fileMenu { processor, bar, [this] { showAbout(); } };

    ViewButtons viewButtons { processor.getViewModel() };
    agui::ITagButton fileButton, exportButton, undoButton, redoButton, abButton, copyButton, logoButton;
    ParamToggle bypassButton { processor, bypassParamIndex, skin.makeBypassIcon(), skin.makeBypassBackground() };
    OutputControls outputControls { processor };
};

// The Component base is complete by now, so Guts can add children to the bar from its own
// constructor.
TopBar::TopBar (MvlProcessor& processor) : guts (std::make_unique<Guts> (*this, processor)) {}

// Defined here because deleting Guts needs its full type. `guts` is destroyed before the Component
// base, so the children leave a bar that still exists.
TopBar::~TopBar() = default;

void TopBar::paint (juce::Graphics& g)
{
    guts->paint (g);
}

void TopBar::resized()
{
    guts->layout();
}
