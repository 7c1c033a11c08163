/*
 * Draws skin layers into off-screen images and checks the pixels: that ink stays inside its
 * button, that states can be told apart, and that two layers do not share a state. A test takes a
 * layer from skin(), sets its mouse or switch state if it has one, and hands it to renderLayer();
 * the state must be set before the paint, since it decides what is drawn. inkBounds(), coverage()
 * and brightestPixel() then reduce the image to something comparable. Two tests draw nothing and
 * check picture sizes and scale factors instead.
 */
#include "skin/SkinResources.h"
#include "skin/UiScale.h"
#include "support/Screenshots.h"

#include <gtest/gtest.h>

#include <set>

namespace test
{
namespace
{
// The font is chosen before the instance is handed out, on every call, so a test that runs alone
// takes the same path as one that runs last.
const SkinResources& skin()
{
    SkinResources::useEditorFont();
    return SkinResources::instance();
}

// Width and height are in unscaled units, and the layer gets the whole area. The tests reckon with
// an image that is `scale` times as large each way.
juce::Image renderLayer (const agui::ITagPtr& layer, int width, int height, float scale = 1.0f)
{
    return render (
        width, height, [&] (juce::Graphics& g) { layer->paintInArea (g, 0, 0, width, height); }, scale);
}

// Pixels with an alpha of 200 or less are skipped, so faint edges do not count. If no pixel
// passes, the result is the default transparent black, whose brightness of 0 fails any test for
// white.
juce::Colour brightestPixel (const juce::Image& image)
{
    juce::Colour brightest;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (const auto pixel = image.getPixelAt (x, y); pixel.getAlpha() > 200)
                brightest = pixel.getBrightness() > brightest.getBrightness() ? pixel : brightest;

    return brightest;
}
} // namespace

TEST (Skin, EveryIconAndCaptionShowsAndFitsItsButtonInEveryStateAtBothDensities)
{
    struct Case
    {
        const char* name;
        agui::ITagPtr layer;
        int width, height;
    };

    const auto& s = skin();
    const Case cases[] { { "file", s.makeFileMenuIcon(), 30, 24 },
                         { "export", s.makeExportIcon(), 30, 24 },
                         { "export text", s.makeExportTextStyle(), 90, 20 },
                         { "undo", s.makeUndoIcon(), 32, 24 },
                         { "redo", s.makeRedoIcon(), 32, 24 },
                         { "A/B", s.makeAbSwitchStyle(), 42, 24 },
                         { "copy", s.makeCopyTextStyle(), 42, 24 },
                         { "bypass", s.makeBypassIcon(), 30, 24 },
                         { "logo", s.productLogo, 224, 25 },
                         { "maker", s.makeMakerLogoStyle(), 38, 32 },
                         { "doubler", s.makeDoublerText(), 70, 24 },
                         { "stereo in", s.makeStereoInText(), 70, 24 },
                         { "room", s.makeRoomText(), 50, 24 },
                         { "nonlin", s.makeNonLinText(), 50, 24 },
                         { "knob", s.makeKnobBackground(), 35, 35 },
                         { "power", s.makePowerIcon (juce::Colours::navy), 23, 18 },
                         { "mute", s.makeMuteText(), 21, 16 },
                         { "solo", s.makeSoloText(), 21, 16 },
                         { "phase", s.makePhaseInvertIcon(), 25, 16 },
                         { "missing", s.makeMissingIrIcon(), 18, 18 },
                         { "settings", s.makeSettingsButtonStyle(), 15, 15 },
                         { "warning", s.makeWarningButtonStyle(), 15, 15 },
                         { "clear", s.makeClearButtonStyle(), 15, 15 },
                         { "search", s.searchIcon, 15, 15 },
                         { "add tag", s.plusIcon, 15, 15 },
                         { "fold", s.dirFold, 12, 12 },
                         { "expand", s.dirExpand, 12, 12 },
                         { "close", s.closeWindowIcon, 18, 18 },
                         { "EQ power", s.makeEqPowerIcon(), 16, 16 } };
    // The margin makes ink that spills over the button visible instead of clipping it at the
    // image's edge. A 30 by 24 icon is drawn into 70 by 64.
    constexpr int spare = 20;

    // Eight looks pair four mouse states with a switch that is off or on: look 5 is mouse state 2,
    // switched on. A layer that lacks one of the two kinds of state is simply drawn again with the
    // same look.
    for (const auto& [name, layer, width, height] : cases)
        for (int look = 0; look < 8; ++look)
            for (const auto scale : { 1.0f, 2.0f })
            {
                SCOPED_TRACE (testing::Message() << name << ", look " << look << ", scale " << scale);

                if (const auto mouseLayer = agui::asMouseStateITag (layer); mouseLayer != nullptr)
                    mouseLayer->setMouseState (agui::MouseState (look / 2));
                if (const auto switchLayer = agui::asSwitchStateITag (layer); switchLayer != nullptr)
                    switchLayer->setState (look % 2 == 1);

                const auto ink = inkBounds (renderLayer (layer, width + 2 * spare, height + 2 * spare, scale));
                EXPECT_FALSE (ink.isEmpty());
                // The button's area is scaled to pixels. At scale 2 a 30 by 24 icon may have ink
                // from x 40 to 100 and from y 40 to 88. The cast to int is exact only because the
                // scales are whole numbers.
                EXPECT_TRUE ((juce::Rectangle (spare, spare, width, height) * int (scale)).contains (ink));
            }
}

TEST (Skin, ButtonBackgroundsCoverTheirButtonInEveryStateAndTellTheStatesApart)
{
    constexpr int width = 30, height = 24;
    const auto& s = skin();

    // Returns the colour of the middle pixel, to compare looks by. For a layer with a switch, look
    // 1 is on and any other look is off.
    const auto backgroundIn = [&] (const agui::ITagPtr& layer, int look, float scale)
    {
        if (const auto mouseLayer = agui::asMouseStateITag (layer); mouseLayer != nullptr)
            mouseLayer->setMouseState (agui::MouseState (look));
        if (const auto switchLayer = agui::asSwitchStateITag (layer); switchLayer != nullptr)
            switchLayer->setState (look == 1);

        const auto image = renderLayer (layer, width, height, scale);
        // At scale 1 more than 684 of the 720 pixels must be covered, at scale 2 more than 2736 of
        // 2880. This has to be an EXPECT: a fatal ASSERT cannot be used in a lambda that returns a
        // value.
        EXPECT_GT (coverage (image), 0.95 * width * height * scale * scale) << "look " << look << ", scale " << scale;
        return image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2);
    };

    for (const auto scale : { 1.0f, 2.0f })
    {
        const auto button = s.makeButtonBackground();
        // A set drops duplicates, so it reaches four entries only if no two states share a colour.
        std::set<juce::uint32> looks;

        for (int look = 0; look < 4; ++look)
            looks.insert (backgroundIn (button, look, scale).getARGB());

        EXPECT_EQ (looks.size(), 4u) << "the normal, hovered, pressed and disabled button differ";

        for (const auto& toggle : { s.makeBypassBackground(), s.makeDoublerBackground(), s.makeStereoInBackground(),
                                    s.makeRoomBackground(), s.makeNonLinBackground() })
            EXPECT_NE (backgroundIn (toggle, 0, scale), backgroundIn (toggle, 1, scale));
    }
}

TEST (Skin, PicturesHaveTheSizeOfTheirPanels)
{
    EXPECT_EQ (skin().mixerBackground->getNaturalSize(), (agui::ITag::Size { 1071, 729 }));
    EXPECT_EQ (skin().aboutForeground->getNaturalSize(), (agui::ITag::Size { 960, 334 }));
}

TEST (Skin, InkOnASlotColourIsWhiteOnlyOnADarkOneThatIsSwitchedOn)
{
    const auto iconIsWhite = [] (juce::Colour slotColour, bool on)
    {
        const auto icon = skin().makePowerIcon (slotColour);
        icon->setState (on);
        // Drawn at double scale, so that thin strokes have more pixels opaque enough for
        // brightestPixel() to count.
        return brightestPixel (renderLayer (icon, 23, 18, 2.0f)).getBrightness() > 0.9f;
    };

    EXPECT_TRUE (iconIsWhite (juce::Colours::navy, true));
    EXPECT_FALSE (iconIsWhite (juce::Colours::navy, false));
    EXPECT_FALSE (iconIsWhite (juce::Colours::yellow, true));
    EXPECT_EQ (SkinResources::contrastTextColour (juce::Colours::navy), juce::Colours::white);
    EXPECT_EQ (SkinResources::contrastTextColour (juce::Colours::yellow), juce::Colours::black);
}

TEST (Skin, LayersOfOneFactorySwitchIndependently)
{
    // Both layers are made before either is switched. If the factory handed out one shared layer,
    // switching `muted` would change `playing` too and the second colour would not match.
    const auto muted = skin().makeMuteBackground(), playing = skin().makeMuteBackground();
    muted->setState (true);

    EXPECT_EQ (renderLayer (muted, 21, 16).getPixelAt (10, 8), juce::Colour (0xffffe064));
    EXPECT_EQ (renderLayer (playing, 21, 16).getPixelAt (10, 8), juce::Colour (0xff2f3030));
}

TEST (Skin, UnknownScaleLevelsLeaveTheEditorUnscaled)
{
    // Levels -1 and 5 lie just outside the range and must fall back to 1. Comparing floats exactly
    // works here because 1, 1.75 and 2 have exact binary forms.
    for (const auto& [level, scale] : { std::pair (-1, 1.0f), { 0, 1.0f }, { 3, 1.75f }, { 4, 2.0f }, { 5, 1.0f } })
        EXPECT_EQ (uiScaleFactor (level), scale);
}
} // namespace test
