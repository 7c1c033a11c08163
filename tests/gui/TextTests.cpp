/*
 * Checks the embedded resources and fonts, and the images that FreeTypeTextImage makes of a line
 * of text. imageOf renders a line in one go, and complaintsAbout does the same while it captures
 * standard output, where missing characters are reported. Ink boxes and coverage then show whether
 * glyphs sit where they should. The last test renders one text object first on another thread and
 * then on its own, one after the other.
 */
#include "gui/Widgets.h"
#include "gui/presets/PresetTexts.h"
#include "gui/resources/Registries.h"
#include "gui/text/Fonts.h"
#include "gui/text/FreeTypeFaces.h"
#include "gui/text/FreeTypeTextImage.h"
#include "support/Folders.h"

#include <thread>

using namespace agui;
using namespace test;
using Area = juce::Rectangle<int>;

namespace
{
constexpr int monochrome = 2 << 16; // FT_LOAD_TARGET_MONO

// The text object lives only for this call, so each image starts from fresh settings. The setters
// come first because getImage renders with what is set by then.
juce::Image imageOf (const juce::String& text, ResourceView font, int size, float scale = 1.0f, int loadFlags = 0)
{
    FreeTypeTextImage line (font, size, 0);
    line.setText (text);
    line.setPixelScale (scale);
    line.setLoadFlags (loadFlags);
    return line.getImage();
}

// The image itself is thrown away; it is made only because a missing character is reported while
// the text is rendered. An empty result means that the font has them all.
std::string complaintsAbout (const juce::String& text, ResourceView font)
{
    testing::internal::CaptureStdout();
    imageOf (text, font, 16);
    return testing::internal::GetCapturedStdout();
}
} // namespace

TEST (Resources, PathsAreLookedUpExactly)
{
    EXPECT_EQ (aguiResourceTable().size(), 74u);
    EXPECT_GE (uiImageTable().size(), 100u);
    EXPECT_GE (productUiImageTable().size(), 4u);
    EXPECT_FALSE (aguiResourceLookup ("/axis.ttf").empty());
    // The leading slash is part of the name. A path that is not found gives a view with a null
    // pointer.
    EXPECT_EQ (aguiResourceLookup ("axis.ttf").data(), nullptr);
    EXPECT_TRUE (loadEmbeddedUiImage ("/no such image.png").isNull());
    // Comparing the addresses, not the contents, shows that the default font is the embedded data
    // itself.
    EXPECT_EQ (Fonts::getDefaultFont().data(), aguiResourceLookup ("/pqst.ttf").data());
}

TEST (Resources, DoubleDensityImagesAreExactlyDouble)
{
    for (const std::string name : { "/drop_down_arrow", "/sub_menu_arrow", "/preset_widget_icon_save" })
    {
        const auto normal = decodeImage (aguiResourceLookup (name + ".png"));
        // Two blank images could also have matching sizes, so the normal one must have some ink.
        EXPECT_GT (coverage (normal), 10.0) << name;
        EXPECT_EQ (decodeImage (aguiResourceLookup (name + "@2x.png")).getBounds(), normal.getBounds() * 2) << name;
    }
}

TEST (Fonts, TheJoinedFontIsTheFileThatWasSplit)
{
    juce::MemoryBlock file;
    // The test stops here if the file cannot be read, as there would be nothing to compare the
    // joined font with.
    ASSERT_TRUE (juce::File (buildPath ("generated/images/toolkit/SourceHanSansCN-Medium.otf")).loadFileAsData (file));
    EXPECT_TRUE (file.matches (Fonts::getMediumFont().data(), Fonts::getMediumFont().size()));
    // The pattern is filled in with part numbers. If no part exists the result is empty.
    EXPECT_TRUE (Fonts::assembleFontParts ("/missing.%02d", 40).empty());
}

TEST (Fonts, TheyHaveTheCharactersThatTheEditorShows)
{
    const auto& t = chinesePresetTexts;
    auto text = juce::String::fromUTF8 ("Größe ≤ ≥ Ελ Кир");

    // Line breaks are taken out, so only the characters that need a glyph are looked up.
    for (const auto* chinese : { t.loadChooser, t.saveChooser, t.overridePreset, t.confirmSaveAsDefault.message,
                                 t.confirmOverride.message, t.confirmReplace.message, t.saveFailed.title,
                                 t.saveFailed.message, t.corrupted.message, t.notFound.title, t.notFound.message })
        text += juce::String::fromUTF8 (chinese).removeCharacters ("\n");

    EXPECT_EQ (complaintsAbout (text, Fonts::getMediumFont()), "");
    EXPECT_EQ (complaintsAbout (" 0123456789.+-kbABCDEFG$&", Fonts::getAxisFont()), "");
    // A character that the font lacks proves that reports do arrive in the captured output,
    // without which the empty results above would mean nothing.
    EXPECT_EQ (complaintsAbout ("Z", Fonts::getAxisFont()),
               "ERROR::FREETYTPE: Not found char index, char: 90 charCode:90\n");
}

TEST (Fonts, TheAxisFontFallsOnThePixelGrid)
{
    const auto bandNumber = imageOf ("24", Fonts::getAxisFont(), Fonts::getAxisFontSize(), 1.0f, monochrome);
    EXPECT_EQ (inkBounds (bandNumber), Area (0, 4, 9, 7));
    EXPECT_EQ (coverage (bandNumber), 12 + 13); // the pixels of the two digits in axis.txt
    // With smoothing allowed the coverage is still a whole 25, so no pixel is partly covered: the
    // outlines lie on pixel edges at this size.
    EXPECT_EQ (coverage (imageOf ("24", Fonts::getAxisFont(), Fonts::getAxisFontSize())), 12 + 13);
}

TEST (TextImage, ItIsAsWideAsTheFontsAdvances)
{
    // DejaVu Sans has 2048 units to the em; a digit advances by 1303 and a space by 651.
    constexpr double advances = (18 * 1303.0 + 2 * 651.0) / 2048.0;

    for (const float scale : { 1.0f, 2.0f })
        EXPECT_NEAR (imageOf ("012345 678901 234567", Fonts::getDefaultFont(), 13, scale).getWidth(),
                     std::ceil (advances * 13 * scale), 1.0);
}

TEST (TextImage, AGlyphsEmptyBoxKeepsItsNeighboursInk)
{
    // The hook of the j reaches under the letter before it.
    const auto alone = imageOf ("I", Fonts::getMediumFont(), 40), pair = imageOf ("Ij", Fonts::getMediumFont(), 40);
    const auto f = imageOf ("f", Fonts::getDefaultFont(), 40), fj = imageOf ("fj", Fonts::getDefaultFont(), 40);

    // A glyph's bitmap is a box with empty pixels around the ink. If the box of the j were copied
    // over the letter before it, those empty pixels would wipe out ink, so no pixel may become
    // weaker than it was without the j.
    for (const auto& [first, both] : { std::pair (alone, pair), std::pair (f, fj) })
        for (int y = 0; y < first.getHeight(); ++y)
            for (int x = 0; x < first.getWidth(); ++x)
                ASSERT_GE (both.getPixelAt (x, y).getAlpha(), first.getPixelAt (x, y).getAlpha()) << x << ", " << y;
}

TEST (TextImage, NothingToDrawGivesANullImage)
{
    // Static, so the bytes stay valid after the test has returned.
    static constexpr char notAFont[] = "not a font";
    // Three separate reasons for a null image: no text, a size of 0 and data that is no font.
    EXPECT_TRUE (imageOf ("", Fonts::getDefaultFont(), 12).isNull());
    EXPECT_TRUE (imageOf ("a", Fonts::getDefaultFont(), 0).isNull());
    EXPECT_TRUE (imageOf ("a", notAFont, 12).isNull());
}

TEST (TextImage, ItIsJustifiedAndDrawnPixelForPixel)
{
    // "24" is an image of 10 by 12, with ink in (0, 4, 9, 7).
    FreeTypeTextImage text (Fonts::getAxisFont(), Fonts::getAxisFontSize(), -1);
    text.setText ("24");
    const auto inkAt = [&] (float scale)
    {
        return inkBounds (render (
            60, 30,
            [&] (auto& g) {
                text.draw (g, { 10.3f, 0.0f, 40.0f, 20.0f });
            },
            scale));
    };

    // The image of 10 goes into a width of 40 that begins at 10.3: at 10.3, 25.3 or 40.3, rounded
    // to whole pixels. Vertically it is (20 - 12) / 2 = 4, less 1 for the offset, plus 4 to the
    // ink, which makes 7.
    for (const auto& [justification, x] : { std::pair (TextJustification::left, 10),
                                            { TextJustification::centred, 25 },
                                            { TextJustification::right, 40 } })
    {
        text.setJustification (justification);
        EXPECT_EQ (inkAt (1.0f), Area (x, 7, 9, 7));
        // Rounding is done in screen pixels, after scaling: 10.3 becomes 20.6 and so 21, not twice
        // the rounded 10.
        EXPECT_EQ (inkAt (2.0f), Area (2 * x + 1, 14, 18, 14));
    }

    // The same font and size again keep the offset; only setYOffset moves the text.
    text.setFont (Fonts::getAxisFont(), Fonts::getAxisFontSize(), 4);
    EXPECT_EQ (inkAt (1.0f), Area (40, 7, 9, 7));
    // The offset goes from -1 to 4, which moves the ink down by 5, from 7 to 12.
    text.setYOffset (4);
    EXPECT_EQ (inkAt (1.0f), Area (40, 12, 9, 7));
}

TEST (TextImageThreads, ItCanBeRenderedOnAnotherThreadAndAfterThatHasEnded)
{
    FreeTypeTextImage text (Fonts::getMediumFont(), 12, 0);
    text.setText ("Gain");
    // Fetched before the thread starts, so that this thread's face exists already when the other
    // thread asks for the same font and must get a different one.
    const auto ownFace = getCachedFreeTypeFace (Fonts::getMediumFont());
    double inkElsewhere = 0.0;

    // Joined at once, so the two threads never use the text at the same time and inkElsewhere can
    // be read without a lock.
    std::thread (
        [&]
        {
            inkElsewhere = coverage (text.getImage());
            EXPECT_NE (getCachedFreeTypeFace (Fonts::getMediumFont()), ownFace);
        })
        .join();

    // The thread that rendered first is gone by now. The text must still be usable here, and a new
    // colour must not alter its coverage.
    text.setColour (juce::Colours::white);
    EXPECT_GT (inkElsewhere, 20.0);
    EXPECT_EQ (coverage (text.getImage()), inkElsewhere);
}
