#include "gui/windows/FileDialogs.h"

#include "gui/windows/OwnerStacking.h"
#include "gui/windows/PaintedAsShown.h"

namespace agui
{
FileDialogLook& FileDialogLook::instance()
{
    static FileDialogLook look;
    return look;
}

void FileDialogLook::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File& file,
                                         const juce::String& filename, juce::Image* icon,
                                         const juce::String& fileSizeDescription,
                                         const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected,
                                         int itemIndex, juce::DirectoryContentsDisplayComponent& list)
{
    using List = juce::DirectoryContentsDisplayComponent;

    LookAndFeel_V4::drawFileBrowserRow (g, width, height, file, filename, icon, {}, {}, isDirectory, isItemSelected,
                                        itemIndex, list);

    // The base shows the details only where there is room for them, in the last three tenths of the row.
    if (width <= 450 || isDirectory)
        return;

    const auto* component = dynamic_cast<const juce::Component*> (&list);
    const auto textColourId = isItemSelected ? List::highlightedTextColourId : List::textColourId;
    const auto textColour = component != nullptr ? component->findColour (textColourId) : findColour (textColourId);

    const int sizeX = juce::roundToInt (float (width) * 0.7f), dateX = juce::roundToInt (float (width) * 0.8f);
    constexpr int rightMargin = 8;

    g.setFont (float (height) * 0.5f);
    g.setColour (textColour.withMultipliedAlpha (0.7f));
    g.drawFittedText (fileSizeDescription, sizeX, 0, dateX - sizeX - rightMargin, height,
                      juce::Justification::centredRight, 1);
    g.drawFittedText (fileTimeDescription, dateX, 0, width - rightMargin - dateX, height,
                      juce::Justification::centredRight, 1);
}

juce::Typeface::Ptr FileDialogLook::getTypefaceForFont (const juce::Font& font)
{
    return getDefaultLookAndFeel().getTypefaceForFont (font);
}

namespace
{
/** The first descendant of a class that passes a test, or null. */
template <typename T>
T* findBelow (
    juce::Component& parent, const std::function<bool (T&)>& test = [] (T&) { return true; })
{
    for (auto* child : parent.getChildren())
    {
        if (auto* match = dynamic_cast<T*> (child); match != nullptr && test (*match))
            return match;

        if (auto* match = findBelow (*child, test))
            return match;
    }

    return nullptr;
}

/** The text of the dialog's path box. The framework's text box takes every key while it is edited, so that the
    dialog's Escape never comes; and when it goes, the keys go nowhere: the window manager then gives them to the
    window below, the settings, and raises that over the dialog, which stays modal and hidden. */
class PathBoxText : public juce::Label
{
public:
    void textEditorEscapeKeyPressed (juce::TextEditor& editor) override
    {
        const SafePointer dialog (findParentComponentOfClass<juce::FileChooserDialogBox>());
        Label::textEditorEscapeKeyPressed (editor);

        if (dialog != nullptr)
            dialog->exitModalState (0);
    }

    void editorAboutToBeHidden (juce::TextEditor* editor) override
    {
        Label::editorAboutToBeHidden (editor);

        if (auto* browser = findParentComponentOfClass<juce::FileBrowserComponent>())
            if (auto* nameBox = findBelow<juce::TextEditor> (*browser, [editor] (auto& box) { return &box != editor; }))
                nameBox->grabKeyboardFocus();
    }
};
} // namespace

juce::Label* FileDialogLook::createComboBoxTextBox (juce::ComboBox&)
{
    return std::make_unique<PathBoxText>().release();
}

namespace
{

/** The framework's dialog keeps the keyboard focus on its window, where typing does nothing and Return presses its
    default button for whatever folder it shows: a typed path would be lost and the dialog would close with the wrong
    choice. Here its name box takes the keys, as on a desktop dialog, and Return in an empty box still presses the
    default button, so that a folder typed and entered can be chosen. */
void typeIntoNameBox (juce::FileChooserDialogBox& dialog)
{
    auto* nameBox = findBelow<juce::TextEditor> (dialog);
    auto* defaultButton = findBelow<juce::Button> (
        dialog, [] (juce::Button& button)
        { return button.isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::returnKey)); });

    if (nameBox == nullptr || defaultButton == nullptr)
        return;

    // Focus that comes to the window passes to the first in the focus order, which the name box now is.
    dialog.setWantsKeyboardFocus (false);
    nameBox->setExplicitFocusOrder (1);
    nameBox->onReturnKey = [enter = nameBox->onReturnKey, box = juce::Component::SafePointer (nameBox),
                            button = juce::Component::SafePointer (defaultButton)]
    {
        if (box != nullptr && box->isEmpty() && button != nullptr && button->isEnabled())
            button->triggerClick();
        else if (enter)
            enter();
    };

    // The box takes Escape as well, before the dialog's own shortcut for it could.
    nameBox->onEscapeKey = [window = juce::Component::SafePointer<juce::Component> (&dialog)]
    {
        if (window != nullptr)
            window->exitModalState (0);
    };
    nameBox->grabKeyboardFocus();
}

} // namespace

void launchFileChooser (juce::FileChooser& chooser, int flags,
                        std::function<void (const juce::FileChooser&)> onFinished)
{
    const juce::Component::SafePointer<juce::Component> front (windowInFront());
    chooser.launchAsync (flags, std::move (onFinished));

    // The framework's dialog is modal from the moment it is launched; a desktop one runs in a process of its own.
    if (auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent()))
    {
        dialog->setLookAndFeel (&FileDialogLook::instance());
        typeIntoNameBox (*dialog);
        keepAboveOwner (*dialog, front);
        paintAsShown (*dialog);
    }
}
} // namespace agui
