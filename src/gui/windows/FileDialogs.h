#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace agui
{
/** The look of the file dialog that the framework draws itself where the desktop has none. Its base paints each
    file's size and date in a fixed dark grey, which cannot be read on the dark rows; here they take the colour of the
    name, a little dimmed. Its path box at the top hands the keys back to the name box when its editing ends, and
    Escape there closes the dialog. Fonts come from the default look, as everywhere else. */
class FileDialogLook : public juce::LookAndFeel_V4
{
public:
    static FileDialogLook& instance();

    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File&, const juce::String& filename,
                             juce::Image* icon, const juce::String& fileSizeDescription,
                             const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected,
                             int itemIndex, juce::DirectoryContentsDisplayComponent&) override;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;
};

/** Opens a chooser with `juce::FileChooser::launchAsync`, in the look above when it is the framework's own dialog,
   which is then painted as it is shown (see PaintedAsShown.h). */
void launchFileChooser (juce::FileChooser&, int flags, std::function<void (const juce::FileChooser&)> onFinished);
} // namespace agui
