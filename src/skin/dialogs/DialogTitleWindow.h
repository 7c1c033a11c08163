#pragma once

#include "gui/buttons/ITagButton.h"
#include "gui/windows/DialogWindow.h"

/** The frame of every dialog of the editor: a title bar, perhaps with an icon and a close button, above a body.

    Results are those of `agui::DialogWindow`. A dialog closes with 0 when its owner is destroyed, and its callback
    still runs after that: wrap it in `agui::whileAlive`. Message thread only.
*/
class DialogTitleWindow : public agui::DialogWindow::Content
{
public:
    static constexpr int titleBarHeight = 32;

    enum ColourIds
    {
        backgroundColourId = 0x1000101,
        titleBarColourId = 0x1000102,
        titleTextColourId = 0x1000103,
        messageTextColourId = 0x1000105
    };

    static constexpr juce::uint32 backgroundColour = 0xff212123, titleBarColour = 0xff303134;

    /** The body of a dialog. Give it its size before showing it. Destroying it closes its dialog with 0. */
    class Content : public agui::BaseComponent
    {
    public:
        using agui::BaseComponent::BaseComponent;
        ~Content() override { leaveFrame(); }

        virtual void dialogShown() {}

        /** Arrives twice for each dialog. */
        virtual void dialogClosed() {}

    private:
        friend class DialogTitleWindow;

        void leaveFrame();
    };

    /** Lines of text and a row of buttons; see MessageDialogs.h. */
    class TextContent;

    DialogTitleWindow (const juce::String& title, Content* body, bool ownsBody, bool closable);
    ~DialogTitleWindow() override;

    /** Ends the dialog of the nearest frame among the component's ancestors, if there is one. */
    static void closeEnclosingDialog (const juce::Component* component, int result);

    /** Shown before the title. Null removes it. */
    void setIcon (agui::ITagPtr newIcon) { replaceStyle (icon, std::move (newIcon)); }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void dialogShown() override;
    void dialogClosed() override;

private:
    agui::ITagPtr icon;
    agui::ITagButton closeButton;
    FreeTypeTextImage titleImage;
    Content* content;
    const bool ownsContent;
};

/** Shows a body modally in a new frame, centred over `owner`, and returns at once. The owner may be null and the
    callback empty. A body that the frame does not own can be shown again. Escape closes only a closable dialog. */
void showTitledDialog (const juce::String& title, DialogTitleWindow::Content* body, juce::Component* owner,
                       agui::DialogWindow::ResultCallback onResult, bool ownsContent, bool closable);
