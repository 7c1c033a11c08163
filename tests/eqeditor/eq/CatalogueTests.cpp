/*
 * Checks the lookup and formatting helpers behind the EQ display: icons and names of band types,
 * axis and readout texts, wheel scaling and the font. They are called directly, without a window.
 */
#include "eqeditor/eq/BandTypes.h"
#include "eqeditor/eq/EQUILookAndFeel.h"
#include "eqeditor/eq/Icons.h"
#include "eqeditor/eq/WheelAccelerator.h"
#include "eqeditor/plot/AxisTexts.h"

#include <gmock/gmock.h>

using namespace equi;
using testing::ElementsAre;

TEST (BandTypes, EveryNamedTypeHasAnIconAndNamesAndAnyOtherIdIsSafe)
{
    std::vector<int> highPasses, lowPasses;

    // The ids run past 255, so a type squeezed into a byte would fail here: 256 would come back as
    // 0, which has a name.
    for (int id = -300; id < 300; ++id)
    {
        const auto type = EQFilterType (id);
        const auto icon = bandTypeIcon (type);
        const bool isNamed = id >= 0 && id <= 46;

        // Ids 48 to 50 have an icon but no name, and 47 has neither.
        EXPECT_EQ (icon != nullptr && icon->getNaturalSize().width > 0, isNamed || (id >= 48 && id <= 50)) << id;
        EXPECT_EQ (bandTypeName (Language::english, type) != "Reserved", isNamed) << id;
        EXPECT_EQ (bandTypeName (Language::chinese, type) != "Reserved", isNamed) << id;

        if (isHighPassType (type) || isLowPassType (type))
            (isHighPassType (type) ? highPasses : lowPasses).push_back (id);
    }

    EXPECT_THAT (highPasses, ElementsAre (1, 11, 19, 25, 32, 42));
    EXPECT_THAT (lowPasses, ElementsAre (0, 18, 24, 33, 41));
    EXPECT_EQ (bandTypeMenuNames (Language::chinese).size(), 47);
    EXPECT_EQ (bandTypeMenuNames (Language (3)).size(), 0);
    EXPECT_TRUE (loadIconImage ("icons/icon-High Cut@2x.png").isValid());
    EXPECT_FALSE (loadIconImage ("/icons/icon-Bell.png").isValid());
}

TEST (AxisTexts, ReadoutsAndLabels)
{
    EXPECT_EQ (frequencyReadout (440) + frequencyReadout (1500) + gainReadout (-6.5f), "440.0$1.5k$-6.5&");
    // Octaves are numbered so that 261.6 Hz is C3. The last call, for 1 Hz, adds nothing to the
    // text.
    EXPECT_EQ (noteName (440) + noteName (261.6f) + noteName (1000) + noteName (1), "A3C3B4");
    EXPECT_EQ (levelLabel (12) + levelLabel (-6), "+12-6");

    const auto labelsAt = [] (float width)
    {
        juce::StringArray labels;

        for (const float hz : gridFrequencies)
            if (!isFreqLabelHidden (width, hz))
                labels.add (frequencyLabel (hz));

        return labels;
    };

    // One pixel of width decides between 11 and 18 labels.
    EXPECT_EQ (labelsAt (849).joinIntoString (" "), "10 20 50 100 200 500 1k 2k 5k 10k 20k");
    EXPECT_EQ (labelsAt (850).size(), 18);
    EXPECT_EQ (labelsAt (1600).size(), 32);
}

TEST (WheelAccelerator, FastTurnsGoFurther)
{
    WheelAccelerator wheel;
    EXPECT_FLOAT_EQ (wheel.step (0.01f, 5000), 0.0004f);
    // The wheel remembers its last step: 1 later the factor is about 0.38 instead of 0.04, and
    // after a gap of 1000 it is 0.04 again. The sign of the turn is kept.
    EXPECT_NEAR (wheel.step (-0.01f, 5001), -0.0038067f, 1e-7f);
    EXPECT_FLOAT_EQ (wheel.step (0.01f, 6001), 0.0004f);
}

TEST (EQUILookAndFeel, UsesTheEditorsFont)
{
    EXPECT_THAT (EQUILookAndFeel::instance().getTypefaceForFont (juce::Font())->getName().toStdString(),
                 testing::HasSubstr ("Noto Sans"));
}
