/*
 * Puts a body below a title bar and shows the two as one modal dialog. Either may be destroyed
 * first, so a body clears the frame's pointer when it leaves, and the frame clears it before
 * deleting a body of its own. Showing, closing and resizing reach the body through that pointer,
 * which may therefore be null.
 */
#include "skin/dialogs/DialogTitleWindow.h"

#include "skin/SkinResources.h"

// Runs when the body is destroyed and when a new frame takes it over. A body without a frame, or
// one that its frame has already let go, needs nothing done.
void DialogTitleWindow::Content::leaveFrame()
{
    auto* frame = findParentComponentOfClass<DialogTitleWindow>();

    if (frame == nullptr || frame->content != this)
        return;

    // Cleared first, so that nothing that follows from the removal or the closing reaches a body
    // that may be half destroyed.
    frame->content = nullptr;
    frame->removeChildComponent (this);
    agui::DialogWindow::closeEnclosingDialog (frame, agui::DialogWindow::resultCancel);
}

DialogTitleWindow::DialogTitleWindow (const juce::String& title, Content* body, bool ownsBody, bool closable)
    : agui::DialogWindow::Content (title), content (body), ownsContent (ownsBody)
{
    constexpr int titleFontSize = 14;

    titleImage.setFontSize (titleFontSize);
    setColour (backgroundColourId, juce::Colour (backgroundColour));
    setColour (titleBarColourId, juce::Colour (titleBarColour));

    if (closable)
    {
        closeButton.setTitle ("Close");
        closeButton.setBackground (miniwl::makeRef<agui::MouseStateITag> (juce::Colour (titleBarColour)));
        closeButton.setITag (SkinResources::instance().closeWindowIcon);
        closeButton.onClick = [this] { closeEnclosingDialog (&closeButton, agui::DialogWindow::resultCancel); };

        // As the topmost button it would get the focus, and Return would cancel the dialog.
        closeButton.setWantsKeyboardFocus (false);
        addAndMakeVisible (closeButton);
    }

    if (body != nullptr)
    {
        // The frame of its previous showing may not have been deleted yet.
        body->leaveFrame();
        addAndMakeVisible (body);
    }
}

DialogTitleWindow::~DialogTitleWindow()
{
    // Named with its class because a destructor does not dispatch to overrides in derived classes.
    // The body is told here, so it must still exist.
    DialogTitleWindow::dialogClosed();

    auto* body = std::exchange (content, nullptr);
    // An owned body is deleted at the end of this scope. As `content` is already null, its
    // leaveFrame() returns early and closes nothing.
    const std::unique_ptr<Content> ownedBody (ownsContent ? body : nullptr);
}

void DialogTitleWindow::closeEnclosingDialog (const juce::Component* component, int result)
{
    if (auto* frame = component->findParentComponentOfClass<DialogTitleWindow>())
        agui::DialogWindow::closeEnclosingDialog (frame, result);
}

void DialogTitleWindow::paint (juce::Graphics& g)
{
    constexpr int margin = 14, iconSize = 22, iconGap = 10, closeButtonRoom = 28;

    auto bar = getLocalBounds().withHeight (titleBarHeight);

    g.fillAll (findColour (backgroundColourId));
    g.setColour (findColour (titleBarColourId));
    g.fillRect (bar);
    bar.removeFromLeft (margin);

    if (agui::isValidITag (icon))
    {
        icon->paintInRect (g, bar.removeFromLeft (iconSize).withSizeKeepingCentre (iconSize, iconSize));
        bar.removeFromLeft (iconGap);
    }

    titleImage.setText (getName());
    titleImage.setColour (findColour (titleTextColourId));
    titleImage.drawInRect (g, bar.withTrimmedRight (closeButtonRoom));
}

void DialogTitleWindow::resized()
{
    // 7 + 18 + 7 fills the bar's height of 32.
    closeButton.setBounds (getWidth() - 34, 7, 18, 18);

    if (content != nullptr)
        content->setBounds (getLocalBounds().withTrimmedTop (titleBarHeight));

    repaint();
}

void DialogTitleWindow::dialogShown()
{
    if (content != nullptr)
        content->dialogShown();
}

void DialogTitleWindow::dialogClosed()
{
    if (content != nullptr)
        content->dialogClosed();
}

void showTitledDialog (const juce::String& title, DialogTitleWindow::Content* body, juce::Component* owner,
                       agui::DialogWindow::ResultCallback onResult, bool ownsContent, bool closable)
{
    auto frame = std::make_unique<DialogTitleWindow> (title, body, ownsContent, closable);
    // A body of 300 x 400 gets a frame of 300 x 432, and resized() leaves the body its 400. Unlike
    // the constructor, this needs a body that is not null.
    frame->setSize (body->getWidth(), body->getHeight() + DialogTitleWindow::titleBarHeight);
    agui::DialogWindow::show (frame.release(), owner, std::move (onResult), true, closable);
}
