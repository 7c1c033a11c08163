#pragma once

#include "gui/buttons/ITagButton.h"
#include "gui/layers/ButtonStyleITag.h"
#include "gui/menus/ComboBox.h"
#include "gui/presets/PresetController.h"
#include "gui/presets/PresetTexts.h"
#include "gui/windows/SaveChooser.h"

#include <functional>
#include <memory>

namespace agui
{
/** A one-line preset picker: a menu button, previous and next buttons, and a combo box of the presets.

    It reads and writes files only through its owner's hooks, and reports their failure in dialogs. In the combo box,
    the preset at index i has the id i + 1, and a current preset that is not listed has the id 0.
*/
class PresetWidget : public BaseComponent, public PresetController::Listener
{
public:
    /** The ids of the menu's items. An owner may remove any of them. */
    enum MenuItemId
    {
        loadItem = 0,
        saveItem = 1,
        saveAsDefaultItem = 2,
        overrideItem = 3
    };

    using PartsFunction = std::function<void (PresetWidget&, PopUpMenu&, ComboBox&, ITagButton& menuButton,
                                              ITagButton& previous, ITagButton& next)>;
    using FileHook = std::function<bool (const juce::File&)>;

    static void defaultStyle (PresetWidget&, PopUpMenu&, ComboBox&, ITagButton& menuButton, ITagButton& previous,
                              ITagButton& next);
    static void defaultLayout (PresetWidget&, PopUpMenu&, ComboBox&, ITagButton& menuButton, ITagButton& previous,
                               ITagButton& next);

    struct Options
    {
        PartsFunction style = defaultStyle;   ///< called once
        PartsFunction layout = defaultLayout; ///< called on every resize
        FileHook loadPreset = [] (const juce::File&) { return false; };
        FileHook savePreset = [] (const juce::File&) { return false; };
        bool popUpAbove = true;
        bool chineseText = false;
    };

    /** The controller must outlive the widget. */
    explicit PresetWidget (PresetController& presetController);

    /** Call once, before showing the widget. */
    void initialise (Options newOptions);

    /** After a failure, the previous preset stays current, with its changed flag. */
    void loadPresetById (int id);
    void toggleMenu();
    void onMenuItem (int id);

    /** Where the choosers and confirmations lead. An empty file stands for a cancelled chooser. */
    void onLoadFileChosen (const juce::File& file);
    void onSaveFileChosen (const juce::File& file);
    void onSaveAsDefaultConfirmed (int result);
    void onOverrideConfirmed (int result);

    /** The default style's painters for the combo box. */
    void paintComboBackground (juce::Graphics& g, juce::Rectangle<int> area, MouseState state);
    void paintComboText (juce::Graphics& g, FreeTypeTextImage& text, juce::Rectangle<int> area);

    void resized() override;
    void presetListChanged() override;
    void currentPresetChanged() override;
    void changedFlagChanged() override { repaint(); }

private:
    static constexpr int placeholderId = 0;

    const PresetTexts& texts() const noexcept { return options.chineseText ? chinesePresetTexts : englishPresetTexts; }
    void createChoosers();
    void fillMenu();
    void addButtons();
    void adoptFile (const juce::File& file);
    void confirm (PresetTexts::Dialog question, void (PresetWidget::*onResult) (int));
    void showError (PresetTexts::Dialog error);

    PresetController& controller;
    Options options;
    std::unique_ptr<juce::FileChooser> loadChooser;
    std::unique_ptr<SaveChooser> saveChooser;
    PopUpMenu menu;
    ComboBox comboBox;
    ITagButton menuButton, previousButton, nextButton;
    ButtonStyleITag comboStyle;
};
} // namespace agui
