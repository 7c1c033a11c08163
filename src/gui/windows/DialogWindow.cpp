#include "gui/windows/DialogWindow.h"

#include "gui/buttons/ITagButton.h"
#include "gui/layers/ColorITag.h"
#include "gui/windows/OwnerStacking.h"
#include "gui/windows/PaintedAsShown.h"
#include "gui/windows/PopUpWindow.h"
#include "gui/windows/TextContent.h"
#include "gui/windows/WindowScale.h"

#include <utility>

namespace agui
{
namespace
{
ITagPtr makeDefaultBackground()
{
    auto background = miniwl::makeRef<ColorITag> (juce::Colours::black);
    background->setCornerRadii (6);
    background->setBorderColour (juce::Colours::white);
    background->setBorderWidth (1.0f);
    return background;
}

/** Cancels a dialog when its owner is destroyed. The modal component manager keeps it as long as the dialog. */
class OwnerWatch : public juce::ModalComponentManager::Callback, private juce::ComponentListener
{
public:
    OwnerWatch (juce::Component& watchedDialog, juce::Component& dialogOwner)
        : dialog (&watchedDialog), owner (&dialogOwner)
    {
        dialogOwner.addComponentListener (this);
    }

    ~OwnerWatch() override
    {
        if (owner != nullptr)
            owner->removeComponentListener (this);
    }

    void modalStateFinished (int) override {}

private:
    void componentBeingDeleted (juce::Component&) override
    {
        if (dialog != nullptr)
            dialog->exitModalState (DialogWindow::resultCancel);
    }

    juce::Component::SafePointer<juce::Component> dialog, owner;
};
} // namespace

DialogWindow::Content::~Content()
{
    if (auto* window = findParentComponentOfClass<DialogWindow>(); window != nullptr && window->content == this)
    {
        window->releaseContent();
        window->exitModalState (resultCancel);
    }
}

DialogWindow::DialogWindow (Content& body, juce::Component* ownerComponent, bool ownsBody, bool closesOnEscape)
    : juce::TopLevelWindow (body.getName(), false),
      content (&body),
      ownsContent (ownsBody),
      escapeCloses (closesOnEscape),
      owner (ownerComponent),
      scaleFactor (scaleToMatch (ownerComponent))
{
    // A content that is still in a dialog that has not been deleted yet must not belong to both.
    if (auto* previous = dynamic_cast<DialogWindow*> (body.getParentComponent()))
    {
        previous->releaseContent();
        previous->exitModalState (resultCancel);
    }

    addAndMakeVisible (body);
    body.addMouseListener (this, false);
    setSize (body.getWidth(), body.getHeight());

    // Onto the desktop only at its place, so that its window is never asked to be anywhere else. The window manager
    // applies each request later, and the window reads back where it lies whenever one has been applied: on a busy
    // machine that can be a place it was asked for before.
    addToDesktop();

    // Again, because going onto the desktop rounds a scaled position.
    centreAroundComponent (owner, getWidth(), getHeight());
}

DialogWindow::~DialogWindow()
{
    if (content != nullptr)
        content->dialogClosed();

    auto* body = releaseContent();
    const std::unique_ptr<Content> ownedBody (ownsContent ? body : nullptr);
}

DialogWindow::Content* DialogWindow::releaseContent()
{
    auto* body = std::exchange (content, nullptr);

    if (body != nullptr)
    {
        body->removeMouseListener (this);
        removeChildComponent (body);
    }

    return body;
}

void DialogWindow::show (Content* content, juce::Component* owner, ResultCallback onResult, bool ownsContent,
                         bool escapeCloses)
{
    // Over whatever is in front, else over its owner's window where that is one of the desktop's own.
    auto* ownersWindow =
        owner != nullptr ? dynamic_cast<juce::TopLevelWindow*> (owner->getTopLevelComponent()) : nullptr;
    const SafePointer<juce::Component> front (windowInFront() != nullptr ? windowInFront() : ownersWindow);
    const SafePointer<DialogWindow> window (new DialogWindow (*content, owner, ownsContent, escapeCloses));
    keepAboveOwner (*window, front);
    window->enterModalState (true, onResult ? juce::ModalCallbackFunction::create (std::move (onResult)) : nullptr,
                             true);

    if (window == nullptr)
        return;

    paintAsShown (*window);

    if (owner != nullptr)
        juce::ModalComponentManager::getInstance()->attachCallback (window, new OwnerWatch (*window, *owner));

    window->toFront (false);
}

void DialogWindow::showOkCancel (const juce::String& title, const juce::String& message, ITagPtr background,
                                 juce::Component* owner, ResultCallback onResult)
{
    constexpr int width = 380, height = 250, buttonWidth = 50, buttonHeight = 25;
    auto body =
        std::make_unique<TextContent> (title, message, background != nullptr ? background : makeDefaultBackground());

    for (const auto& [caption, result] : { std::pair ("OK", resultOk), std::pair ("Cancel", resultCancel) })
    {
        auto button = std::make_unique<ITagButton> (caption);
        button->setSize (buttonWidth, buttonHeight);
        body->addButton (std::move (button), result);
    }

    body->setSize (width, height);
    show (body.release(), owner, std::move (onResult), true, true);
}

void DialogWindow::closeEnclosingDialog (const juce::Component* component, int result)
{
    if (auto* window = component->findParentComponentOfClass<DialogWindow>())
        window->exitModalState (result);
}

void DialogWindow::paint (juce::Graphics& g)
{
    // The window is opaque, so whatever shows beside a rounded content has to be painted.
    g.fillAll (juce::Colours::black);
}

void DialogWindow::resized()
{
    if (content != nullptr)
        content->setBounds (getLocalBounds());

    if (!isVisible())
        centreAroundComponent (owner, getWidth(), getHeight());
}

void DialogWindow::mouseDown (const juce::MouseEvent& event)
{
    dragging = true;
    dragger.startDraggingComponent (this, event);
}

void DialogWindow::mouseDrag (const juce::MouseEvent& event)
{
    if (dragging)
        dragger.dragComponent (this, event, nullptr);
}

bool DialogWindow::keyPressed (const juce::KeyPress& key)
{
    if (!escapeCloses || !key.isKeyCode (juce::KeyPress::escapeKey))
        return false;

    exitModalState (resultCancel);
    return true;
}

void DialogWindow::userTriedToCloseWindow()
{
    if (escapeCloses)
        exitModalState (resultCancel);
}

void DialogWindow::visibilityChanged()
{
    if (content == nullptr || !isVisible())
        return;

    content->grabKeyboardFocus();
    content->dialogShown();
}

void DialogWindow::focusGained (FocusChangeType)
{
    if (content != nullptr && content->isShowing())
        content->grabKeyboardFocus();
}

float DialogWindow::getDesktopScaleFactor() const
{
    return desktopScale (scaleFactor);
}

bool DialogWindow::canModalEventBeSentToComponent (const juce::Component* target)
{
    return PopUpWindow::isPartOfPopUp (target);
}
} // namespace agui
