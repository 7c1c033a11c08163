/*
 * Defines the plug-in's own keys as one constant table, from which the base class takes each key's
 * JSON name, type, default and group. The literal in a row fixes the type: `-70.0f` makes a float
 * key, while a plain `-70` would make an int key whose `getFloat` gives NaN. A new key needs an
 * enum entry and a row at the same position.
 */
#include "app/settings/SettingsImpl.h"

namespace mvl
{
namespace
{
using Key = SettingsImpl::Key;
using Argb = unst::KeyInfo::Argb;
// Rows without this mark are `general` and are left out of a theme-only write: `ir_stroke_width`
// goes into a theme file, `ir_display_min_db` does not.
constexpr auto theme = unst::KeyInfo::Group::theme;

// The names are those in users' files, however they are spelt.
constexpr unst::KeyInfo keyTable[] {
    { Key::globalScaleLevel, "global_scale_level", 0 },
    { Key::fineTuningControlType, "fine_tuning_control_type", unst::shiftKey },
    { Key::knobDoubleClickAction, "knob_double_click_action", unst::doubleClickResets },
    { Key::knobClickToDefaultModkey, "knob_click_to_default_modkey", unst::ctrlKey },
    { Key::currentThemeData, "current_theme_data", "{}" },
    { Key::levelmeter5Colour, "levelmeter_5_colour", Argb { 0xFFFF8300 }, theme },
    { Key::levelmeter4Colour, "levelmeter_4_colour", Argb { 0xFFE4FA2B }, theme },
    { Key::levelmeter3Colour, "levelmeter_3_colour", Argb { 0xFFDEF92A }, theme },
    { Key::levelmeter2Colour, "levelmeter_2_colour", Argb { 0xFF8BEF1C }, theme },
    { Key::levelmeter1Colour, "levelmeter_1_colour", Argb { 0xFF5CC600 }, theme },
    { Key::levelmeter0Colour, "levelmeter_0_colour", Argb { 0xFF077500 }, theme },
    { Key::levelmeterMinDb, "levelmeter_min_db", -70.0f },
    { Key::irDisplayMinDb, "ir_display_min_db", -120.0f },
    { Key::irDisplayMaxDb, "ir_display_max_db", -30.0f },
    { Key::irStrokeWidth, "ir_stroke_width", 2.0f, theme },
    { Key::irFillAlpha, "ir_fill_alpha", 0.2f, theme },
    { Key::cab0IrStrokeColour, "cab0_ir_stroke_color", Argb { 0xFFFF7627 }, theme },
    { Key::cab1IrStrokeColour, "cab1_ir_stroke_color", Argb { 0xFFFBFF00 }, theme },
    { Key::cab2IrStrokeColour, "cab2_ir_stroke_color", Argb { 0xFF93FF29 }, theme },
    { Key::cab3IrStrokeColour, "cab3_ir_stroke_color", Argb { 0xFF56F6FC }, theme },
    { Key::cab4IrStrokeColour, "cab4_ir_stroke_color", Argb { 0xFF00A1FF }, theme },
    { Key::cab5IrStrokeColour, "cab5_ir_stroke_color", Argb { 0xFF7D53FF }, theme },
    { Key::cab6IrStrokeColour, "cab6_ir_stroke_color", Argb { 0xFFE22AFF }, theme },
    { Key::cab7IrStrokeColour, "cab7_ir_stroke_color", Argb { 0xFFFF3F89 }, theme },
    { Key::mixerPanelFontColour, "mixer_panel_font_color", Argb { 0xFFB4B6B7 }, theme },
    { Key::mixerPanelShapeStrokeColour, "mixer_panel_shape_stroke_color", Argb { 0xFF999B9D }, theme },
    { Key::mixerPanelDashedlineStrokeColour, "mixer_panel_dashedline_stroke_color", Argb { 0xFF4B4F52 }, theme },
    { Key::exportFs, "export_fs", 0 },
    { Key::exportIrSize, "export_ir_size", 4 },
    { Key::exportChannel, "export_channel", 0 },
    { Key::exportBitDepth, "export_bit_depth", 1 },
    { Key::exportSaveState, "export_save_state", false },
};

// The base class uses a key as an index, so a swapped row would answer for another key. The size
// check is needed as well, since a missing last row leaves the order intact: `exportSaveState` is
// 31, so there must be 32 rows.
static_assert (std::size (keyTable) == Key::numKeys && unst::isInKeyOrder (keyTable));
} // namespace

// The base class keeps a view of the table, not a copy; static storage lets it outlive the
// section.
SettingsImpl::SettingsImpl() : TableSettings (keyTable) {}

bool SettingsImpl::isThemeKey (int key) noexcept
{
    return isThemeKeyOf (keyTable, key);
}
} // namespace mvl
