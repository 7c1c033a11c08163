/*
 * Builds four faces for the mouse states: one vertical gradient in plain, brighter and darker
 * form, and a flat colour for disabled. The base class picks the face to paint, while border and
 * corner radii are set once, on this layer rather than on the faces.
 */
#include "gui/layers/ButtonStyleITag.h"

#include "gui/layers/ColorGradientITag.h"
#include "gui/layers/ColorITag.h"

namespace agui
{
namespace
{
constexpr std::array<juce::uint32, 10> faceColours { 0xff24272c, 0xff23262b, 0xff22252a, 0xff212429, 0xff202328,
                                                     0xff1f2227, 0xff1e2126, 0xff1d2025, 0xff1b1e23, 0xff23252a };
constexpr juce::uint32 disabledColour = 0x7f141414;

template <typename Shade>
ITagPtr makeFace (Shade shade)
{
    juce::ColourGradient gradient;
    gradient.isRadial = false;

    // The ten stops fall at 0.0, 0.1 and so on up to 0.9; the last colour carries on from there to
    // the end.
    for (size_t i = 0; i < faceColours.size(); ++i)
        gradient.addColour (double (i) / double (faceColours.size()), shade (juce::Colour (faceColours[i])));

    return miniwl::makeRef<ColorGradientITag> (gradient, FillStyle::rounded, ColorGradientITag::Direction::vertical);
}
} // namespace

ButtonStyleITag::ButtonStyleITag()
    : MouseStateITag (
        makeFace ([] (juce::Colour c) { return c; }), makeFace ([] (juce::Colour c) { return c.brighter (0.05f); }),
        makeFace ([] (juce::Colour c) { return c.darker (0.1f); }), miniwl::makeRef<ColorITag> (disabledColour))
{
    setBorderColour (juce::Colours::black);
    setBorderWidth (1.0f);
    setCornerRadii (4);
}
} // namespace agui
