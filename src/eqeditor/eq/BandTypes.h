#pragma once

#include "eq/design/EQFilterType.h"
#include "gui/menus/PopUpMenu.h"

#include <vector>

// How the EQ editor shows the band types. Every function takes any id.
namespace equi
{
using dsp1d::EQFilterType;

enum class Language
{
    english = 1,
    chinese = 2
};

bool isHighPassType (EQFilterType) noexcept;
bool isLowPassType (EQFilterType) noexcept;

/** "Reserved" for an id without a name. The short name is that of the shape, which several types may share. */
juce::String bandTypeChineseName (EQFilterType);
juce::String bandTypeChineseShortName (EQFilterType);

/** Empty in an unknown language. */
juce::String bandTypeName (Language, EQFilterType);

/** The names by id; none in an unknown language. */
juce::StringArray bandTypeMenuNames (Language);

/** Null for an id without one. */
miniwl::RefPtr<agui::ImageITag> bandTypeIcon (EQFilterType);

/** Gives a menu its sub-menu arrow, the font of a language, and one of two item widths. */
void styleMenu (agui::PopUpMenu&, Language, int englishWidth, int chineseWidth);

/** Styles the menu, and appends an item for each type. Its id is `baseId` + 1 + the type's. */
void addBandTypeItems (Language, agui::PopUpMenu&, const std::vector<EQFilterType>&, bool useShortNames, int baseId);
} // namespace equi
