#include "app/settings/EQMatchSettings.h"

namespace eqmatchui
{
namespace
{
using Key = Settings::Key;
using Argb = unst::KeyInfo::Argb;
constexpr auto theme = unst::KeyInfo::Group::theme;

// The names are those in users' files, however they are spelt.
constexpr unst::KeyInfo keyTable[] {
    { Key::fineTuningControlType, "fine_tuning_control_type", unst::shiftKey },
    { Key::knobDoubleClickAction, "knob_double_click_action", unst::doubleClickResets },
    { Key::knobClickToDefaultModkey, "knob_click_to_default_modkey", unst::ctrlKey },
    { Key::backgroundTopColour, "background_top_colour", Argb { 0xFF0C1013 }, theme },
    { Key::backgroundCentreColour, "background_center_colour", Argb { 0xFF0C1013 }, theme },
    { Key::backgroundBottomColour, "background_bottom_colour", Argb { 0xFF0C1013 }, theme },
    { Key::backgroundCentrePercentage, "background_center_percentage", 0.8f, theme },
    { Key::matchedResultLineColour, "matched_result_line_colour", Argb { 0xFFFFC90E }, theme },
    { Key::matchedResultLineThickness, "matched_result_line_thickness", 2.0f, theme },
    { Key::targetColour, "target_colour", Argb { 0xFFFF90F2 }, theme },
    { Key::sourceColour, "source_colour", Argb { 0xFF6CE387 }, theme },
    { Key::outputSpectrumFillColour, "output_spectrum_fill_colour", Argb { 0x0DD3D3D3 }, theme },
    { Key::outputSpectrumBottomFillColour, "output_spectrum_bottom_fill_colour", Argb { 0x08D3D3D3 }, theme },
    { Key::outputSpectrumLineColour, "output_spectrum_line_colour", Argb { 0x38ADADAD }, theme },
    { Key::outputSpectrumLineThickness, "output_spectrum_line_thickness", 0.8f, theme },
    { Key::outputSpectrumTopColourPercentage, "output_spectrum_top_colour_percentage", 0.31422165f, theme },
    { Key::axisLineCentreColour, "axis_line_center_colour", Argb { 0x4B696969 }, theme },
    { Key::axisLineBoundsColour, "axis_line_bounds_colour", Argb { 0x00414141 }, theme },
    { Key::axisLineVerticalCentrePercentage, "axis_line_vertical_center_percentage", 0.54333675f, theme },
    { Key::axisLineHorizontalCentrePercentage, "axis_line_horizontal_center_percentage", 0.75236106f, theme },
    { Key::sourceTargetSpectrumLineThickness, "source_target_spectrum_line_thickness", 1.0f, theme },
    { Key::freqCutColour, "freq_cut_color", Argb { 0xFFDBDBDC }, theme },
    { Key::maskColourOne, "mask_color_one", Argb { 0x9F000000 }, theme },
    { Key::maskColourTwo, "mask_color_two", Argb { 0x70000000 }, theme },
};

static_assert (std::size (keyTable) == Key::numKeys && unst::isInKeyOrder (keyTable));
} // namespace

Settings::Settings() : TableSettings (keyTable) {}

bool Settings::isThemeKey (int key) noexcept
{
    return isThemeKeyOf (keyTable, key);
}
} // namespace eqmatchui
