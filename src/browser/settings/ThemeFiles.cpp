/*
 * Keeps a folder of theme files and the theme keys of three settings sections in step. Loading and
 * saving both end in makeCurrent(), which selects the file in the controller and stores that
 * selection in the settings as text; the constructor reads the text back. A theme key that changes
 * outside a load moves the selection to "(custom)".
 */
#include "browser/settings/ThemeFiles.h"

#include "app/DataFile.h"
#include "core/Succeeds.h"

namespace
{
template <typename Section>
std::vector<int> themeKeysOf()
{
    std::vector<int> keys;

    for (int key = 0; key < Section::numKeys; ++key)
        if (Section::isThemeKey (key))
            keys.push_back (key);

    return keys;
}
} // namespace

ThemeFiles::ThemeFiles (MvlSettings& settingsToTheme)
    : settings (settingsToTheme), controller (unst::dataFile ("themes"), ".mvl_theme", "default")
{
    const auto onChange = [this] { themeKeyChanged(); };
    commonKeys.listen (settings, themeKeysOf<MvlSettings>(), onChange);
    eqKeys.listen (settings.eqSettings(), themeKeysOf<equi::Settings>(), onChange);
    eqMatchKeys.listen (settings.eqMatchSettings(), themeKeysOf<eqmatchui::Settings>(), onChange);

    if (const auto defaultTheme = controller.getDefaultPresetPath(); !defaultTheme.existsAsFile())
        settings.saveToFile (defaultTheme, true);

    // Text that is no state leaves the default theme current.
    miniwl::succeeds ([this]
                      { controller.setState (dsp1d::APropertySet::fromString (settings.getCurrentThemeData())); });
}

bool ThemeFiles::loadTheme (const juce::File& file)
{
    // While this is set, themeKeyChanged() ignores the theme keys that change during the load. The
    // scope restores it on the failing return too.
    const juce::ScopedValueSetter loading (isLoading, true);

    if (!settings.loadFromFile (file, true))
        return false;

    makeCurrent (file);
    settings.saveCommonSettings();
    return true;
}

bool ThemeFiles::saveTheme (const juce::File& file)
{
    if (!settings.saveToFile (file, true))
        return false;

    makeCurrent (file);
    return true;
}

void ThemeFiles::themeKeyChanged()
{
    // Once "(custom)" is current, further edits stop here, so a drag through many colours stores
    // the selection once and not at every step.
    if (const auto custom = controller.getPresetPath ("(custom)");
        !isLoading && controller.getCurrentPreset() != custom)
        makeCurrent (custom);
}

void ThemeFiles::makeCurrent (const juce::File& file)
{
    controller.setCurrentPreset (file, true);
    controller.rescan();
    settings.setCurrentThemeData (controller.getState().toString(), true);
}
