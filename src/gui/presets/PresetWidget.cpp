/*
 * Connects a combo box of presets, two stepping buttons and a pop-up menu to the preset controller
 * and the owner's load and save hooks. The controls pass ids, which loadPresetById turns back into
 * files; it switches the controller first and switches back if the hook refuses. Files from a
 * chooser go the other way, through the hook first and then adoptFile. The controller's listener
 * calls refresh the combo box without notification, so that showing a preset does not load it
 * again. The choosers exist only after initialise, which the menu depends on.
 */
#include "gui/presets/PresetWidget.h"

#include "gui/buttons/ButtonBasics.h"
#include "gui/components/Callbacks.h"
#include "gui/layers/ArrowITag.h"
#include "gui/windows/FileDialogs.h"

namespace agui
{
namespace
{
constexpr int gap = 2;
constexpr float cornerRadius = 1.0f;

juce::String utf8 (const char* text)
{
    // The texts may be Chinese, and juce::String's plain char constructor is meant for ASCII only.
    return juce::String::fromUTF8 (text);
}

void showDialog (PresetTexts::Dialog dialog, juce::Component* owner, DialogWindow::ResultCallback onResult)
{
    DialogWindow::showOkCancel (utf8 (dialog.title), utf8 (dialog.message), {}, owner, std::move (onResult));
}

void giveArrow (ITagButton& button, ArrowITag::Direction direction)
{
    constexpr int width = 7, height = 6;
    const auto arrow = miniwl::makeRef<ArrowITag> (width, height, direction, juce::Colours::white);
    // The arrow is placed from the button's current size, so the button needs its bounds first. In
    // a 20 by 20 button it starts at x 6.5, y 7.
    arrow->setBounds (button.getLocalBounds().toFloat().withSizeKeepingCentre (width, height));
    button.setITag (arrow);
}
} // namespace

void PresetWidget::defaultStyle (PresetWidget& widget, PopUpMenu&, ComboBox& box, ITagButton& menuButton,
                                 ITagButton& previous, ITagButton& next)
{
    widget.comboStyle.setCornerRadii (cornerRadius);

    box.painter = [&widget] (juce::Graphics& g, const auto&, const auto&, int width, int height, bool isOver,
                             bool isDown, bool isDisabled)
    {
        // Disabled wins over hovering and pressing.
        widget.paintComboBackground (g, { width, height },
                                     isDisabled ? MouseState::disabled : buttonStateFor (isOver, isDown, true));
    };

    box.textPainter = [&widget] (juce::Graphics& g, FreeTypeTextImage& text, juce::Rectangle<int> area, bool)
    { widget.paintComboText (g, text, area); };

    box.getDropDown().menuWidthFromBox = true;
    box.getMenuModel().justification = TextJustification::centred;
    box.getMenuModel().subMenuArrow =
        miniwl::makeRef<ArrowITag> (4, 8, ArrowITag::Direction::right, juce::Colours::white);

    for (auto* button : { &menuButton, &previous, &next })
    {
        // Each button gets a style object of its own, because a style holds a mouse state.
        const auto background = miniwl::makeRef<ButtonStyleITag>();
        background->setCornerRadii (cornerRadius);
        button->setBackground (background);
    }

    menuButton.setITag (getSharedIconITags().presetSave);
}

void PresetWidget::defaultLayout (PresetWidget& widget, PopUpMenu&, ComboBox& box, ITagButton& menuButton,
                                  ITagButton& previous, ITagButton& next)
{
    // The buttons are squares as high as the widget, and the box takes the rest. At 200 by 20, the
    // menu button spans x 0 to 20, previous 22 to 42, the box 44 to 178 and next 180 to 200.
    const auto side = widget.getHeight();

    menuButton.setBounds (0, 0, side, side);
    previous.setBounds (side + gap, 0, side, side);
    next.setBounds (widget.getWidth() - side, 0, side, side);
    box.setBounds (widget.getLocalBounds().withLeft (previous.getRight() + gap).withRight (next.getX() - gap));

    // Made anew on each layout, after setBounds, since the arrows do not move with the button's
    // size.
    giveArrow (previous, ArrowITag::Direction::left);
    giveArrow (next, ArrowITag::Direction::right);
}

void PresetWidget::paintComboBackground (juce::Graphics& g, juce::Rectangle<int> area, MouseState state)
{
    // The paint call takes no state, so it must be stored in the style beforehand.
    comboStyle.setMouseState (state);
    comboStyle.paintInRect (g, area);
}

void PresetWidget::paintComboText (juce::Graphics& g, FreeTypeTextImage& text, juce::Rectangle<int> area)
{
    constexpr int inset = 5;
    const bool changed = controller.isChanged();

    // An edited preset named Lead is drawn in grey as Lead*. The flag is read at paint time, so a
    // repaint is enough to update it.
    if (changed)
        text.setText (text.getText() + "*");

    text.setColour (changed ? juce::Colour (0xff787a7d) : juce::Colours::white);
    text.setJustification (comboBox.getMenuModel().justification);
    text.drawInRect (g, area.reduced (inset, 0));
}

PresetWidget::PresetWidget (PresetController& presetController) : controller (presetController)
{
    controller.addListener (this);
}

void PresetWidget::initialise (Options newOptions)
{
    controller.rescan();
    options = std::move (newOptions);
    // Needs the options, which decide the language of the chooser texts.
    createChoosers();
    callIfSet (options.style, *this, menu, comboBox, menuButton, previousButton, nextButton);

    // Set after the style hook, so the option wins over a direction chosen there.
    comboBox.getDropDown().growUpward = options.popUpAbove;
    comboBox.onChange = [this] { loadPresetById (comboBox.getSelectedId()); };
    presetListChanged();
    addAndMakeVisible (comboBox);

    // The style hook has already run and saw an empty menu, so an owner can remove items only
    // after this.
    fillMenu();
    addButtons();
}

void PresetWidget::createChoosers()
{
    // Kept as a member because a JUCE file chooser must stay alive until its asynchronous callback
    // has run.
    loadChooser = std::make_unique<juce::FileChooser> (utf8 (texts().loadChooser), controller.getFolder(),
                                                       "*" + controller.getExtension());
    saveChooser = std::make_unique<SaveChooser> (utf8 (texts().saveChooser), controller.getExtension());
    saveChooser->overwriteTitle = utf8 (texts().confirmReplace.title);
    saveChooser->overwriteMessage = utf8 (texts().confirmReplace.message);
}

void PresetWidget::fillMenu()
{
    menu.getModel().itemWidth = 96;
    menu.addItem (loadItem, utf8 (texts().load));
    menu.addItem (saveItem, utf8 (texts().save));
    menu.addItem (saveAsDefaultItem, utf8 (texts().saveAsDefault));
    menu.addItem (overrideItem, utf8 (texts().overridePreset));
    menu.onItemSelected = [this] (int id) { onMenuItem (id); };
}

void PresetWidget::addButtons()
{
    menuButton.onClick = [this] { toggleMenu(); };
    // From the first preset this asks for id 0, which is index -1; loadPresetById does nothing if
    // the controller returns an empty file for it. From the placeholder, next leads to id 1, the
    // first preset.
    previousButton.onClick = [this] { loadPresetById (comboBox.getSelectedId() - 1); };
    nextButton.onClick = [this] { loadPresetById (comboBox.getSelectedId() + 1); };

    for (auto* button : { &menuButton, &previousButton, &nextButton })
        addAndMakeVisible (button);
}

void PresetWidget::resized()
{
    // Before initialise the options hold their defaults, so an early resize uses defaultLayout.
    callIfSet (options.layout, *this, menu, comboBox, menuButton, previousButton, nextButton);
}

// Rebuilds the combo box with one submenu for each run of presets from the same subfolder. Presets
// of a folder must be adjacent in the list, or the folder gets a second submenu. For A and B in
// the main folder, then C and D in Bass, the top level holds ids 1 and 2 and a Bass submenu holds
// 3 and 4.
void PresetWidget::presetListChanged()
{
    const auto presets = controller.getPresetList();
    const auto current = controller.getCurrentPreset();
    auto& topLevel = comboBox.getPopUpMenu();
    auto* group = &topLevel;
    auto groupFolder = controller.getFolder();

    // Silent, because a notification would reach onChange and load a preset.
    comboBox.clear (juce::dontSendNotification);

    for (int i = 0; i < presets.size(); ++i)
    {
        // The exchange remembers this preset's folder and compares the one before it, so a group
        // changes only where the folder does.
        if (const auto folder = presets[i].getParentDirectory(); std::exchange (groupFolder, folder) != folder)
            group = folder == controller.getFolder()
                        ? &topLevel
                        : comboBox.addItem (ComboBox::noSelection, folder.getFileName(), std::make_unique<PopUpMenu>())
                              ->subMenu.get();

        group->addItem (i + 1, presets[i].getFileNameWithoutExtension());
    }

    if (!presets.contains (current))
        comboBox.addItem (placeholderId, current.getFileNameWithoutExtension());

    // For an unlisted preset indexOf gives -1, so the sum is 0 and selects the placeholder just
    // added.
    comboBox.setSelectedId (presets.indexOf (current) + 1, juce::dontSendNotification);
}

void PresetWidget::currentPresetChanged()
{
    // A preset that is not listed needs a placeholder with its own name.
    if (const auto index = controller.getCurrentIndex(); index >= 0)
        comboBox.setSelectedId (index + 1, juce::dontSendNotification);
    else
        presetListChanged();
}

void PresetWidget::loadPresetById (int id)
{
    const auto file = controller.getPresetFile (id - 1);

    if (file == juce::File())
        return;

    if (!file.existsAsFile())
    {
        // The combo box may already show the missing file, so it is set back to the current
        // preset.
        currentPresetChanged();
        return showError (texts().notFound);
    }

    // Both are read before the switch below, for the way back if the hook fails.
    const auto previousPreset = controller.getCurrentPreset();
    const bool wasChanged = controller.isChanged();

    // The hook may save the controller's state, so it has to see the new preset.
    controller.setCurrentPreset (file, true);
    const bool loaded = options.loadPreset (file);

    if (!loaded)
    {
        controller.setCurrentPreset (previousPreset, true);
        // Comes after the preset is restored, so the flag ends as it was before the attempt.
        controller.setChanged (wasChanged, true);
        showError (texts().corrupted);
    }

    // After a failure this moves the combo box back to the earlier preset.
    currentPresetChanged();

    // The placeholder named an unlisted preset that is no longer current. After a failed load it
    // may still be needed, so it stays.
    if (loaded && comboBox.getSelectedId() != placeholderId)
        comboBox.removeItems (placeholderId);
}

void PresetWidget::toggleMenu()
{
    if (menu.isVisible())
        return menu.dismissMenu (true);

    // The gap lies between the button and the menu: for a button 20 high, y is -2 above or 22
    // below.
    const auto y = options.popUpAbove ? -gap : menuButton.getHeight() + gap;
    menu.showAt (menuButton.localPointToGlobal (juce::Point (0, y)), options.popUpAbove, false, this);
}

void PresetWidget::onMenuItem (int id)
{
    using Browser = juce::FileBrowserComponent;

    // If this fails, so will the saving, and that is reported.
    controller.getFolder().createDirectory();

    switch (id)
    {
        case loadItem:
            return launchFileChooser (*loadChooser, Browser::openMode | Browser::canSelectFiles,
                                      [this] (const juce::FileChooser& chooser)
                                      { onLoadFileChosen (chooser.getResult()); });

        case saveItem:
            return saveChooser->launch (controller.getFolder(), this,
                                        [this] (const juce::File& file) { onSaveFileChosen (file); });
        case saveAsDefaultItem: return confirm (texts().confirmSaveAsDefault, &PresetWidget::onSaveAsDefaultConfirmed);
        case overrideItem: return confirm (texts().confirmOverride, &PresetWidget::onOverrideConfirmed);
        default: break;
    }
}

// The hook runs before the controller is told, so a failure leaves nothing to undo.
void PresetWidget::onLoadFileChosen (const juce::File& file)
{
    if (file == juce::File())
        return;

    if (!file.existsAsFile())
        showError (texts().notFound);
    else if (options.loadPreset (file))
        adoptFile (file);
    else
        showError (texts().corrupted);
}

void PresetWidget::onSaveFileChosen (const juce::File& file)
{
    if (file == juce::File())
        return;

    if (options.savePreset (file))
        adoptFile (file);
    else
        showError (texts().saveToChosenFileFailed);
}

void PresetWidget::adoptFile (const juce::File& file)
{
    controller.setCurrentPreset (file, false);
    controller.setChanged (false, false);
    // Comes last, because presetListChanged reads the current preset when it rebuilds the list.
    controller.rescan();
}

void PresetWidget::onSaveAsDefaultConfirmed (int result)
{
    if (result != DialogWindow::resultOk)
        return;

    // The default file becomes the current preset only once it has been written.
    if (options.savePreset (controller.getDefaultPresetPath()))
        controller.setCurrentPreset (controller.getDefaultPresetPath(), true);
    else
        showError (texts().saveFailed);
}

void PresetWidget::onOverrideConfirmed (int result)
{
    if (result != DialogWindow::resultOk)
        return;

    // The file stays the same, so success only clears the changed flag, and a failure leaves it
    // set.
    if (options.savePreset (controller.getCurrentPreset()))
        controller.setChanged (false, true);
    else
        showError (texts().saveFailed);
}

void PresetWidget::confirm (PresetTexts::Dialog question, void (PresetWidget::*onResult) (int))
{
    // The widget does not own the dialog, so the callback that uses it goes through whileAlive.
    // Any answer, not just OK, reaches the handler, which must check it.
    showDialog (question, getParentComponent(),
                whileAlive (*this, [this, onResult] (int result) { (this->*onResult) (result); }));
}

void PresetWidget::showError (PresetTexts::Dialog error)
{
    showDialog (error, this, {});
}
} // namespace agui
