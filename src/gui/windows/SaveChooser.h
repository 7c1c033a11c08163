#pragma once

#include "gui/windows/DialogWindow.h"

#include <functional>
#include <memory>

namespace agui
{
/** Asks where to save a file of one type. Message thread only.

    Linux file dialogs do not add the extension, so their own warning about overwriting is about the wrong file. This
    one adds it, and asks again if that names a file that exists. Nothing is called back once the chooser is destroyed.
*/
class SaveChooser
{
public:
    /** What happens to a name that ends in some other extension. */
    enum class OtherExtension
    {
        keep,   ///< "take 1.2" becomes "take 1.2.wav"
        replace ///< "take 1.2" becomes "take 1.wav"
    };

    using Callback = std::function<void (const juce::File& target)>;

    /** The extension includes its dot. */
    SaveChooser (juce::String dialogTitle, juce::String fileExtension, OtherExtension rule = OtherExtension::keep)
        : title (std::move (dialogTitle)), extension (std::move (fileExtension)), otherExtension (rule)
    {}

    /** Opens the dialog at a folder or a suggested file. The callback does not run if the user backs out. */
    void launch (const juce::File& start, juce::Component* owner, Callback onChosen);

    /** Goes on from the dialog's result, which is empty if it was cancelled. */
    void accept (const juce::File& chosen, juce::Component* owner, Callback onChosen);

    /** Shows the question about overwriting; replace it to use another kind of dialog. */
    std::function<void (const juce::String& title, const juce::String& message, juce::Component* owner,
                        DialogWindow::ResultCallback)>
        confirm = [] (const juce::String& heading, const juce::String& message, juce::Component* owner,
                      DialogWindow::ResultCallback onResult)
    { DialogWindow::showOkCancel (heading, message, {}, owner, std::move (onResult)); };

    /** The question. "%s" stands for the name of the file. */
    juce::String overwriteTitle = "Replace File",
                 overwriteMessage = "\"%s\" already exists.\nDo you want to replace it?";

private:
    juce::File withExtension (const juce::File& chosen) const;

    juce::String title, extension;
    OtherExtension otherExtension;
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SaveChooser)
};
} // namespace agui
