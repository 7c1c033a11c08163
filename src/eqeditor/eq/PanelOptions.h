#pragma once

#include "eqeditor/eq/BandTypes.h"

namespace equi
{
/** What a product chooses about its curve panel. The defaults are Marnivault's. */
struct PanelOptions
{
    Language language = Language::english;
    int bottomMargin = 80; ///< Pixels below the plot.

    /** The names under which the canvas master publishes its glyph atlases. */
    juce::String pixFontName = "default_pix_font", normFontName = "default_norm_font";

    /** What the menus offer, in this order. */
    std::vector<EQFilterType> bandTypeList { EQFilterType::bell,      EQFilterType::lowShelf,  EQFilterType::highPass,
                                             EQFilterType::highShelf, EQFilterType::lowPass,   EQFilterType::notch,
                                             EQFilterType::bandPass,  EQFilterType::tiltShelf, EQFilterType::flatTilt,
                                             EQFilterType::flatTop };

    bool pasteEnabled = false;    ///< The menus can cut, copy and paste bands.
    bool addBandSubmenus = false; ///< New bands come from two sub-menus, of which one adds them at 0 dB.
};
} // namespace equi
