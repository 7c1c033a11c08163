/*
 * Maps a band type's id to what the menus show: a name, an icon, and whether it counts as
 * high-pass or low-pass. The lookups that need an icon or a Chinese name go through entryOf into
 * one catalogue, while English names come from dsp1d::EQShape. addBandTypeItems joins these into
 * menu items, after styleMenu has set the width and font for the language.
 */
#include "eqeditor/eq/BandTypes.h"

#include "eq/design/EQShape.h"
#include "eqeditor/eq/Icons.h"
#include "gui/text/Fonts.h"

namespace equi
{
namespace
{
constexpr std::string_view highCut = "icon-High Cut", lowCut = "icon-Low Cut", bandPass = "icon-Band Pass",
                           bell = "icon-bell", lowShelf = "icon-Low Shelf", highShelf = "icon-High Shelf",
                           notch = "icon-Notch", tiltShelf = "icon-Tilt Shelf", flatTilt = "icon-Flat Tilt",
                           flatTop = "icon-Flat Top", sword = "icon-Sword", wallLowPass = "brickwallLP_icon",
                           wallHighPass = "brickwallHP_icon", phaseInvert = "phase_invert";

// The defaults form the row of an id without a name: no icon, no family, and "Reserved" as the
// shape. Rows that give only an icon keep that shape.
struct TypeEntry
{
    std::string_view icon;
    const char* family = "";
    const char* chineseShape = "Reserved";
};

// By id.
constexpr TypeEntry catalogue[] {
    { highCut, "", "低通" },
    { lowCut, "", "高通" },
    { bandPass, "", "带通" },
    { bell, "", "钟形" },
    { lowShelf, "", "低架" },
    { highShelf, "", "高架" },
    { notch, "", "陷波" },
    { tiltShelf, "", "倾斜架" },
    { flatTilt, "", "平直倾斜" },
    { flatTop, "", "平顶" },
    { sword, "", "剑形" },
    { lowCut, "E", "高通" },
    { lowShelf, "E", "低架" },
    { bell, "E", "低频钟形" },
    { bell, "E", "中低频" },
    { bell, "E", "中高频" },
    { bell, "E", "高频钟形" },
    { highShelf, "E", "高架" },
    { highCut, "E", "低通" },
    { lowCut, "G", "高通" },
    { lowShelf, "G", "低架" },
    { bell, "G", "中低频" },
    { bell, "G", "中高频" },
    { highShelf, "G", "高架" },
    { highCut, "G", "低通" },
    { lowCut, "BritN", "高通" },
    { lowShelf, "BritN", "低架" },
    { bell, "BritN", "钟形" },
    { highShelf, "BritN", "高架" },
    { lowShelf, "250", "低架" },
    { bell, "250", "钟形" },
    { highShelf, "250", "高架" },
    { lowCut, "VT", "高通" },
    { highCut, "VT", "低通" },
    { lowShelf, "VT", "低架" },
    { bell, "VT", "高频钟形" },
    { highShelf, "VT", "高频衰减" },
    { bell, "VT", "中低频" },
    { bell, "VT", "中高频" },
    { lowShelf, "Tone", "低架" },
    { highShelf, "Tone", "高架" },
    { wallLowPass, "", "砖墙低通" },
    { wallHighPass, "", "砖墙高通" },
    { phaseInvert, "", "低频全通" },
    { phaseInvert, "", "高频全通" },
    { bell, "Blue", "低频" },
    { highShelf, "Blue", "高频" },
    {},
    { lowShelf },
    { bell },
    { highShelf },
};

// A negative id turns into a huge index, so one comparison covers both ends. With 51 rows, id 50
// reads the last, and 51 or -1 gives a default entry.
TypeEntry entryOf (EQFilterType type) noexcept
{
    return std::size_t (type) < std::size (catalogue) ? catalogue[std::size_t (type)] : TypeEntry();
}
} // namespace

// Goes by the icon, so that types of different families match alike: ids 1 and 11 both carry the
// low-cut icon. The brick-wall type has its own icon and is tested by id. The empty icon of an
// unknown id matches nothing.
bool isHighPassType (EQFilterType type) noexcept
{
    return entryOf (type).icon == lowCut || type == EQFilterType::wallHp;
}

bool isLowPassType (EQFilterType type) noexcept
{
    return entryOf (type).icon == highCut || type == EQFilterType::wallLp;
}

juce::String bandTypeChineseShortName (EQFilterType type)
{
    return juce::String::fromUTF8 (entryOf (type).chineseShape);
}

juce::String bandTypeChineseName (EQFilterType type)
{
    // The space is added even without a family, and trimStart removes it again: id 11 gives "E
    // 高通", id 1 just "高通".
    return (juce::String (entryOf (type).family) + " " + bandTypeChineseShortName (type)).trimStart();
}

juce::String bandTypeName (Language language, EQFilterType type)
{
    if (language == Language::english)
        return dsp1d::EQShape::typeName (type);

    return language == Language::chinese ? bandTypeChineseName (type) : juce::String();
}

juce::StringArray bandTypeMenuNames (Language language)
{
    juce::StringArray names;

    for (int id = 0; id < dsp1d::numNamedFilterTypes; ++id)
        names.add (bandTypeName (language, EQFilterType (id)));

    // In an unknown language each name is empty, so the list ends up empty too.
    names.removeEmptyStrings();
    return names;
}

miniwl::RefPtr<agui::ImageITag> bandTypeIcon (EQFilterType type)
{
    const auto icon = entryOf (type).icon;
    return icon.empty() ? nullptr : makeIcon ("/icons/" + juce::String (icon.data(), icon.size()));
}

void styleMenu (agui::PopUpMenu& menu, Language language, int englishWidth, int chineseWidth)
{
    constexpr int chineseFontSize = 12;
    auto& style = menu.getModel();
    style.subMenuArrow = makeSubMenuArrow();
    style.itemWidth = language == Language::chinese ? chineseWidth : englishWidth;

    if (language == Language::chinese)
    {
        style.fontData = agui::Fonts::getMediumFont();
        style.fontSize = chineseFontSize;
    }
}

void addBandTypeItems (Language language, agui::PopUpMenu& menu, const std::vector<EQFilterType>& types,
                       bool useShortNames, int baseId)
{
    constexpr int englishWidth = 110, chineseWidth = 135;
    // Chinese ignores the first width. An unknown language passes the menu's present width, so
    // that styleMenu leaves it as it was.
    styleMenu (menu, language, language == Language::english ? englishWidth : menu.getModel().itemWidth, chineseWidth);

    for (const auto type : types)
    {
        const bool isShort = useShortNames && language == Language::chinese;
        // With a `baseId` of 100, type 3 becomes item 104.
        menu.addIconItem (baseId + 1 + int (type),
                          isShort ? bandTypeChineseShortName (type) : bandTypeName (language, type),
                          bandTypeIcon (type));
    }
}
} // namespace equi
