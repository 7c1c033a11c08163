#pragma once

#include "gui/components/BaseComponent.h"

#include <functional>
#include <memory>

namespace agui
{
/** A frameless modal window around a content, centred over an owner and dragged by the content's background.

    It reports its result some time after it has been closed, and then deletes itself. The result is 1 for an
    affirmative answer; it is 0 for a negative one, for Escape, for a close request and when the content is destroyed.
    The callback may outlive whoever passed it: see `whileAlive`.
*/
class DialogWindow : public juce::TopLevelWindow
{
public:
    using ResultCallback = std::function<void (int result)>;

    static constexpr int resultCancel = 0, resultOk = 1;

    /** The body of a dialog. Give it its size before showing it; its name becomes the window's. */
    class Content : public BaseComponent
    {
    public:
        using BaseComponent::BaseComponent;
        ~Content() override;

        virtual void dialogShown() {}
        virtual void dialogClosed() {}
    };

    /** A title, lines of text and a row of buttons; see TextContent.h. */
    class TextContent;

    /** The owner may be null and the callback empty. A content that is not owned is only detached afterwards. */
    static void show (Content* content, juce::Component* owner, ResultCallback onResult, bool ownsContent,
                      bool escapeCloses);

    /** Asks a question with the buttons "OK" and "Cancel". Without a background it is black with a white border. */
    static void showOkCancel (const juce::String& title, const juce::String& message, ITagPtr background,
                              juce::Component* owner, ResultCallback onResult);

    /** Ends the nearest dialog among the component's ancestors, if there is one. */
    static void closeEnclosingDialog (const juce::Component* component, int result);

    ~DialogWindow() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent&) override { dragging = false; }
    bool keyPressed (const juce::KeyPress& key) override;
    void userTriedToCloseWindow() override;
    void visibilityChanged() override;
    void focusGained (FocusChangeType) override;
    float getDesktopScaleFactor() const override;
    bool canModalEventBeSentToComponent (const juce::Component* target) override;

private:
    DialogWindow (Content& body, juce::Component* ownerComponent, bool ownsBody, bool closesOnEscape);

    /** Takes the content out of the window and returns it. */
    Content* releaseContent();

    Content* content;
    const bool ownsContent, escapeCloses;
    SafePointer<juce::Component> owner;
    const float scaleFactor;
    juce::ComponentDragger dragger;
    bool dragging = false;
};
} // namespace agui
