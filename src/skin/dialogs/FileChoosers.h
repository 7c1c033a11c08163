#pragma once

#include "gui/windows/SaveChooser.h"

/** Asks for an existing file or folder. Nothing is called back once the chooser is destroyed. Message thread only. */
class OpenChooser
{
public:
    enum class Kind
    {
        file,
        folder
    };

    OpenChooser (juce::String dialogTitle, juce::String filePatterns, Kind wanted = Kind::file)
        : title (std::move (dialogTitle)), patterns (std::move (filePatterns)), kind (wanted)
    {}

    /** Replaces a dialog that is still open. The callback does not run if the user backs out. */
    void launch (const juce::File& start, std::function<void (const juce::File&)> onChosen);

private:
    juce::String title, patterns;
    Kind kind;
    std::unique_ptr<juce::FileChooser> chooser;
};

/** A save chooser that asks about overwriting in the editor's own kind of dialog. */
class TitledSaveChooser : public agui::SaveChooser
{
public:
    TitledSaveChooser (juce::String dialogTitle, juce::String fileExtension, OtherExtension rule);
};

/** The folder that a text file in the per-user data folder names; it need not exist. If the text is no path, the
    result is `fallback`, which is also what a missing text file is created with. */
juce::File readRememberedFolder (const juce::String& textFileName, const juce::File& fallback = {});
