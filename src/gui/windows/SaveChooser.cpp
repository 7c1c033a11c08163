/*
 * Runs a save dialog in two stages. `launch` opens the file chooser and hands its result to
 * `accept`, which settles the extension through `withExtension` and then either calls back or asks
 * about overwriting through `confirm`. The caller's callback gets the adjusted name, not the one
 * typed.
 */
#include "gui/windows/SaveChooser.h"

#include "gui/windows/FileDialogs.h"

namespace agui
{
// Copies of the callback: the chooser that calls back holds the original, and goes before the callback is done.
void SaveChooser::launch (const juce::File& start, juce::Component* owner,
                          Callback onChosen) // NOLINT(performance-unnecessary-value-param)
{
    using Browser = juce::FileBrowserComponent;

    chooser = std::make_unique<juce::FileChooser> (title, start, "*" + extension);
    launchFileChooser (*chooser, Browser::saveMode | Browser::canSelectFiles | Browser::warnAboutOverwriting,
                       [this, safeOwner = juce::Component::SafePointer<juce::Component> (owner), onChosen] (
                           const juce::FileChooser& finished) { accept (finished.getResult(), safeOwner, onChosen); });
}

void SaveChooser::accept (const juce::File& chosen, juce::Component* owner,
                          Callback onChosen) // NOLINT(performance-unnecessary-value-param)
{
    // An empty file is how the chooser reports a cancel, so the callback is skipped.
    if (chosen == juce::File())
        return;

    const auto target = withExtension (chosen);

    // With ".wav", a typed "take" becomes "take.wav", a name the dialog never checked. An
    // unchanged name needs no second question.
    if (target == chosen || !target.exists())
        return onChosen (target);

    confirm (overwriteTitle, overwriteMessage.replace ("%s", target.getFileName()), owner,
             [self = juce::WeakReference<SaveChooser> (this), target, onChosen] (int result)
             {
                 if (self != nullptr && result == DialogWindow::resultOk)
                     onChosen (target);
             });
}

juce::File SaveChooser::withExtension (const juce::File& chosen) const
{
    if (otherExtension == OtherExtension::replace)
        return chosen.withFileExtension (extension);

    // The comparison is case-sensitive: "take.WAV" becomes "take.WAV.wav".
    return chosen.getFileName().endsWith (extension) ? chosen : juce::File (chosen.getFullPathName() + extension);
}
} // namespace agui
