/*
 * Builds the two context menus once, at construction, and turns the ids of chosen items into
 * edits. Showing a menu stores what was clicked, either a frequency and gain or a band, and the
 * result handlers read it once an item is chosen. Copied bands travel through the system clipboard
 * as a fixed prefix followed by their property set as text. Adding or pasting ends by selecting
 * what the controller returns.
 */
#include "eqeditor/eq/PanelMenus.h"

namespace equi
{
namespace
{
// Copying writes this and pasting looks for it, so text copied under a different prefix is
// ignored.
constexpr auto clipboardPrefix = "PellquistEQ-Copy-Buffer:";
constexpr int englishMenuWidth = 120, chineseMenuWidth = 100;

struct Item
{
    int id;
    const char *english, *chinese;

    void addTo (agui::PopUpMenu& menu, Language language, std::unique_ptr<agui::PopUpMenu> subMenu = {}) const
    {
        // The labels hold multi-byte characters, so they must be decoded as UTF-8 rather than
        // passed as plain C strings.
        menu.addItem (id, juce::String::fromUTF8 (language == Language::chinese ? chinese : english),
                      std::move (subMenu), false);
    }
};

constexpr Item addBandItem { PanelMenus::addBandHeader, "Add Band", "新建段" },
    addFlatBandItem { PanelMenus::addFlatBandHeader, "Add Band 0dB", "新建0dB段" },
    cutItem { PanelMenus::cut, "Cut", "剪切" }, copyItem { PanelMenus::copy, "Copy", "复制" },
    removeItem { PanelMenus::remove, "Remove", "删除" };

constexpr Item pasteItems[] {
    { PanelMenus::paste, "Paste", "粘贴" },
    { PanelMenus::pasteInPlace, "Paste In Place", "原位粘贴" },
    { PanelMenus::pasteInverted, "Paste Inverted", "反向粘贴" },
    { PanelMenus::pasteInPlaceInverted, "Paste In Place Inverted", "原位反向粘贴" },
};

// Reverses the id scheme: 3 with base 0 and 1003 with base 1000 both give type 2. Header ids are
// negative and give nothing.
std::optional<EQFilterType> typeOfItem (int id, int baseId)
{
    const int type = id - baseId - 1;
    return type >= 0 && type < dsp1d::numFilterTypes ? std::optional (EQFilterType (type)) : std::nullopt;
}

/** Empty for text that is not a property set. */
std::optional<dsp1d::APropertySet> parseBands (const juce::String& json)
{
    try
    {
        // A thrown C string counts as a parse failure; an exception of another type would pass
        // through to the caller.
        return dsp1d::APropertySet::fromString (json);
    }
    catch (const char*)
    {
        return std::nullopt;
    }
}
} // namespace

bool clipboardHoldsBands()
{
    return juce::SystemClipboard::getTextFromClipboard().startsWith (clipboardPrefix);
}

PanelMenus::PanelMenus (juce::Component& panel, EqViewModel& model, EditController& controller,
                        const PanelOptions& options)
    : owner (panel), viewModel (model), editController (controller), pasteEnabled (options.pasteEnabled)
{
    buildMenus (options);
}

void PanelMenus::buildMenus (const PanelOptions& options)
{
    buildBackgroundMenu (options);
    buildBandMenu (options);
    // The callbacks capture this, so the object has to stay at its address for as long as the
    // menus live.
    backgroundMenu.onItemSelected = [this] (int id) { onBackgroundMenuResult (id); };
    bandMenu.onItemSelected = [this] (int id) { onBandMenuResult (id); };
}

void PanelMenus::buildBackgroundMenu (const PanelOptions& options)
{
    const auto typeMenu = [&] (int baseId)
    {
        auto menu = std::make_unique<agui::PopUpMenu>();
        addBandTypeItems (options.language, *menu, options.bandTypeList, true, baseId);
        // Captures this alone, because the options and the base are out of scope by the time an
        // item is chosen. The base is already part of the id, so both submenus can share one
        // handler.
        menu->onItemSelected = [this] (int id) { onBackgroundMenuResult (id); };
        return menu;
    };

    styleMenu (backgroundMenu, options.language, englishMenuWidth, chineseMenuWidth);

    // Without submenus the types go straight into the menu with base 0, so the 0 dB variants are
    // not offered.
    if (options.addBandSubmenus)
    {
        addBandItem.addTo (backgroundMenu, options.language, typeMenu (0));
        addFlatBandItem.addTo (backgroundMenu, options.language, typeMenu (flatBandBase));
    }
    else
    {
        addBandTypeItems (options.language, backgroundMenu, options.bandTypeList, true, 0);
    }

    if (!pasteEnabled)
        return;

    if (!options.addBandSubmenus)
        backgroundMenu.addSeparator();

    for (const auto& item : pasteItems)
        item.addTo (backgroundMenu, options.language);
}

void PanelMenus::buildBandMenu (const PanelOptions& options)
{
    addBandTypeItems (options.language, bandMenu, options.bandTypeList, true, 0);

    if (pasteEnabled)
    {
        bandMenu.addSeparator();
        cutItem.addTo (bandMenu, options.language);
        copyItem.addTo (bandMenu, options.language);
    }

    bandMenu.addSeparator();
    removeItem.addTo (bandMenu, options.language);
}

void PanelMenus::showBackgroundMenu (juce::Point<int> screenPosition, float hz, float gainDb)
{
    clickFrequency = hz;
    clickGain = gainDb;
    // Read at each opening, as other programs can change the clipboard in between. Only the prefix
    // is tested here; the bands are parsed when pasting.
    const bool canPaste = pasteEnabled && clipboardHoldsBands();

    for (const auto& item : pasteItems)
        backgroundMenu.setItemEnabled (item.id, canPaste, false);

    backgroundMenu.showAt (screenPosition, false, false, &owner);
}

void PanelMenus::showBandMenu (juce::Point<int> screenPosition, int band)
{
    bandMenuBand = band;
    bandMenu.showAt (screenPosition, false, false, &owner);
}

void PanelMenus::onBackgroundMenuResult (int id)
{
    // Types are tried before the commands, so the two id ranges must not meet: paste is 1079,
    // which with base 1000 would be type 78.
    if (const auto type = typeOfItem (id, 0))
        addBand (*type, clickGain);
    else if (const auto flatType = typeOfItem (id, flatBandBase))
        addBand (*flatType, 0.0f);
    else if (id == paste || id == pasteInverted)
        pasteFromClipboard (id == pasteInverted, viewModel.freqToPosition (clickFrequency, false));
    else if (id == pasteInPlace || id == pasteInPlaceInverted)
        pasteFromClipboard (id == pasteInPlaceInverted, std::nullopt);
}

void PanelMenus::onBandMenuResult (int id)
{
    // A copy of the list, so clearing the selection below cannot change it.
    const auto bands = viewModel.selectedBands();

    if (const auto type = typeOfItem (id, 0))
        editController.setBandsType (bands, *type);

    // Cut runs both this step and the next; the copy has to come first, while the bands still
    // exist.
    if (id == cut || id == copy)
        copySelectedBands();

    if (id == cut || id == remove)
    {
        editController.removeBands (bands);
        viewModel.clearSelection();
    }
}

void PanelMenus::addBand (EQFilterType type, float gainDb)
{
    // If no band could be added, the selection stays as it was.
    if (const int band = editController.addBandAt (clickFrequency, gainDb, type); band != noBand)
        viewModel.selectOnly ({ band });
}

void PanelMenus::copySelectedBands() const
{
    const auto bands = editController.copyBands (viewModel.selectedBands(), bandMenuBand);
    juce::SystemClipboard::copyTextToClipboard (clipboardPrefix + bands.toString());
}

void PanelMenus::pasteFromClipboard (bool inverted, std::optional<float> position)
{
    // The prefix is checked again because the clipboard may have changed while the menu was open.
    if (const auto text = juce::SystemClipboard::getTextFromClipboard(); text.startsWith (clipboardPrefix))
        pasteJson (text.fromFirstOccurrenceOf (clipboardPrefix, false, false), inverted, position);
}

void PanelMenus::pasteJson (const juce::String& json, bool inverted, std::optional<float> position)
{
    // Text that fails to parse changes neither the bands nor the selection.
    if (const auto bands = parseBands (json))
        viewModel.selectOnly (editController.pasteBands (*bands, inverted, position));
}
} // namespace equi
