#include "app/AppFixtures.h"
#include "app/settings/MvlSettings.h"
#include "support/TemporaryFolder.h"
#include "support/UnansweredPipe.h"

#include <gmock/gmock.h>

#include <cmath>
#include <numeric>

namespace
{
using Common = mvl::SettingsImpl;
using EQ = equi::Settings;
using Match = eqmatchui::Settings;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr int ownerCall = -1;

/** Logs a section's notifications and the calls to its owner. */
struct Recorder : unst::SettingsBase::Listener
{
    explicit Recorder (unst::SettingsBase& section, std::vector<int> keys = { 0, 1, 2, 3, 4, 5, 10, 11, 31 })
    {
        section.addListenerForKeys (this, keys);
        section.ownerCallback = [this] { log.push_back (ownerCall); };
    }

    void keyChanged (int key) override
    {
        log.push_back (key);
        onChange();
    }

    std::vector<int> take() { return std::exchange (log, {}); }

    std::vector<int> log;
    std::function<void()> onChange = [] {};
};

/** Logs the changes of every key of a section, under the section's name. */
struct EveryKey : unst::SettingsBase::Listener
{
    EveryKey (unst::SettingsBase& section, const juce::String& sectionName, int numKeys, test::Texts& sharedLog)
        : name (sectionName), log (sharedLog)
    {
        std::vector<int> keys (static_cast<std::size_t> (numKeys));
        std::iota (keys.begin(), keys.end(), 0);
        section.addListenerForKeys (this, keys);
    }

    void keyChanged (int key) override { log.push_back (name + juce::String (key)); }

    juce::String name;
    test::Texts& log;
};

TEST (SettingsSection, OnlyARealChangeReachesListenersAndThenTheOwner)
{
    Common settings;
    Recorder recorder (settings);

    settings.changeInt (Common::globalScaleLevel, 0, true);
    settings.setCurrentThemeData ("{}", true);
    EXPECT_TRUE (settings.setInt (Common::globalScaleLevel, 1));
    EXPECT_THAT (recorder.take(), IsEmpty());

    settings.setLevelmeter0Colour (0xff010203, true);
    settings.setCurrentThemeData ("{ }", true);
    settings.setExportSaveState (true, false);
    EXPECT_THAT (recorder.take(), ElementsAre (10, ownerCall, 4, ownerCall, ownerCall));
    EXPECT_EQ (settings.getInt (10), static_cast<int> (0xff010203));

    settings.changeFloat (11, NAN, true);
    settings.changeFloat (11, NAN, true);
    EXPECT_THAT (recorder.take(), ElementsAre (11, ownerCall, 11, ownerCall));
    EXPECT_FALSE (settings.isDefault (11));
}

TEST (SettingsSection, ResetsTellTheOwnerOnce)
{
    Common settings;
    Recorder recorder (settings);
    const auto resetInBatch = [&]
    {
        Common::ChangeBatch batch (settings);
        for (const int key : { 3, 2, 0, 99 })
            batch.resetKey (key, true);
    };

    settings.setInt (0, 3);
    settings.setInt (3, 4);
    resetInBatch();
    EXPECT_THAT (recorder.take(), ElementsAre (3, 0, ownerCall));
    resetInBatch();
    EXPECT_THAT (recorder.take(), IsEmpty());

    settings.setBool (31, true);
    settings.setFloat (11, -1.0f);
    settings.resetAll (true);
    settings.resetAll (true);
    EXPECT_THAT (recorder.take(), ElementsAre (11, 31, ownerCall, ownerCall));
}

TEST (SettingsSection, KeysOfAnotherTypeOrSectionAreNeutral)
{
    Common settings;
    for (const int key : { -1, 4, 32 })
    {
        EXPECT_FALSE (settings.setInt (key, 7) || settings.setFloat (key, 7) || settings.setBool (key, true));
        EXPECT_FALSE (settings.getBool (key) || settings.resetKey (key));
        EXPECT_EQ (settings.getInt (key), -1);
        EXPECT_TRUE (std::isnan (settings.getFloat (key)) && settings.isDefault (key));
    }
    EXPECT_FALSE (Common::isThemeKey (-1) || Common::isThemeKey (32));
}

TEST (SettingsSection, ListenersBelongToOneSectionAndMayDieAtAnyTime)
{
    auto first = std::make_unique<Common>();
    Common second;
    Recorder keyless (*first, {});
    EXPECT_FALSE (second.addListenerForKey (&keyless, 0) || second.removeListener (&keyless));
    first.reset();
    EXPECT_TRUE (second.addListenerForKey (&keyless, 1));

    auto a = std::make_unique<Recorder> (second), b = std::make_unique<Recorder> (second);
    a->onChange = [&] { b.reset(); };
    b->onChange = [&] { a.reset(); };
    second.notifyKey (0);
    ASSERT_TRUE ((a == nullptr) != (b == nullptr));
    EXPECT_THAT ((a != nullptr ? a : b)->log, ElementsAre (0));
}

struct SettingsFile : testing::Test
{
    test::TemporaryDataFolder data;
    juce::File file = data.dataFile ("CommonSettings.json");
    MvlSettings settings;

    void load (const juce::String& text) { settings.loadFromFile (test::writeFile (data.file ("theme"), text), true); }

    static std::vector<std::size_t> countMembers (const juce::var& root)
    {
        return { test::memberNames (root).size() - 2, test::memberNames (root["eq_settings"]).size(),
                 test::memberNames (root["eqmatch_settings"]).size() };
    }
};

TEST_F (SettingsFile, TheFirstChangeWritesEverySectionAndALaterInstanceReadsIt)
{
    EXPECT_FALSE (file.getParentDirectory().exists());
    settings.eqSettings().setEqRange (24.0f, false);

    const auto text = file.loadFileAsString();
    EXPECT_THAT (countMembers (juce::JSON::parse (text)), ElementsAre (32, 105, 24));
    EXPECT_THAT (text.toStdString(),
                 testing::AllOf (testing::StartsWith (R"({"global_scale_level":0,"fine_tuning_control_type":1,)"),
                                 testing::HasSubstr (R"("current_theme_data":"{}","levelmeter_5_colour":4294935296,)"),
                                 testing::HasSubstr (R"("eq_range":24.0,)"),
                                 testing::HasSubstr (R"("enable_crtl_right_click_delete_band_shortcut":true},)")));

    const auto themeData = juce::String::fromUTF8 ("{\"name\":\n\"Mörk\"}");
    settings.setCurrentThemeData (themeData, false);
    settings.eqMatchSettings().changeFloat (Match::outputSpectrumLineThickness, 0.1f, false);

    const MvlSettings later;
    EXPECT_EQ (later.getCurrentThemeData(), themeData);
    EXPECT_EQ (later.eqMatchSettings().getFloat (14), 0.1f);
    for (int key = 0; key < EQ::numKeys; ++key)
        EXPECT_EQ (later.eqSettings().isDefault (key), key != 33) << key;

    settings.resetAll (false);
    EXPECT_EQ (file.loadFileAsString(), text.replace (R"("eq_range":24.0)", R"("eq_range":12.0)"));
}

TEST_F (SettingsFile, EveryKeyHasTheNameTypeDefaultAndPlaceOfUsersFiles)
{
    const auto theme = data.file ("default.mvl_theme");
    ASSERT_TRUE (settings.saveToFile (file, false) && settings.saveToFile (theme, true));

    EXPECT_EQ (test::runScript ("check_settings.py", { file.getFullPathName(), "full" }), "ok");
    EXPECT_EQ (test::runScript ("check_settings.py", { theme.getFullPathName(), "theme" }), "ok");
}

TEST_F (SettingsFile, AThemeCarriesOnlyItsKeysAndLoadingSavesNothing)
{
    const auto theme = data.dataFile ("themes/dark.mvl_theme");
    settings.setInt (Common::globalScaleLevel, 2);
    settings.eqSettings().setColour (EQ::band31Colour, 0x80112233);
    settings.saveToFile (theme, true);
    EXPECT_THAT (countMembers (juce::JSON::parse (theme)), ElementsAre (19, 67, 21));

    MvlSettings other;
    Recorder recorder (other.eqSettings(), { 90, 91, 92 });
    other.loadFromFile (theme, true);
    EXPECT_THAT (recorder.log, ElementsAre (91));
    EXPECT_EQ (other.eqSettings().getColour (91), 0x80112233);
    EXPECT_EQ (other.getInt (0), 0);
    EXPECT_FALSE (file.exists());

    // Section by section, in key order.
    settings.eqMatchSettings().setColour (Match::maskColourOne, 0);
    settings.eqSettings().setInt (EQ::axisLineType, 1);
    settings.setFloat (Common::irStrokeWidth, 3.0f);
    settings.setColour (Common::levelmeter0Colour, 0);
    settings.saveToFile (theme, true);

    MvlSettings third;
    test::Texts order;
    const EveryKey common (third, "common ", Common::numKeys, order),
        eq (third.eqSettings(), "eq ", EQ::numKeys, order),
        match (third.eqMatchSettings(), "match ", Match::numKeys, order);
    third.loadFromFile (theme, true);
    EXPECT_THAT (order, ElementsAre ("common 10", "common 14", "eq 7", "eq 91", "match 22"));
}

TEST_F (SettingsFile, DamagedTextAndMistypedMembersChangeNothing)
{
    const juce::String texts[] {
        "",
        "[1]",
        R"({"global_scale_level":3)",
        R"({"global_scale_level":3} x)",
        juce::String::repeatedString ("[", 500'000),
        R"({"eq_settings":[],"eqmatch_settings":7,"current_theme_data":1,"global_scale_level":"3","export_fs":1.5})",
        R"({"levelmeter_min_db":1e39,"ir_fill_alpha":{},"export_save_state":1})",
    };

    for (const auto& text : texts)
    {
        load (text);
        for (int key = 0; key < Common::numKeys; ++key)
            EXPECT_TRUE (settings.isDefault (key)) << key << " after " << text.substring (0, 80);
    }

    load (R"({"levelmeter_5_colour":-1,"ir_stroke_width":3,"eq_settings":{"show_input_spectrum":"true"}})");
    EXPECT_EQ (settings.getColour (5), 0xffffffff);
    EXPECT_EQ (settings.getFloat (14), 3.0f);
    EXPECT_FALSE (settings.eqSettings().getBool (4));
}

TEST_F (SettingsFile, AThemeThatIsAPipeIsRefusedAtOnce)
{
    const test::UnansweredPipe pipe (data.file ("pipe.mvl_theme"));
    EXPECT_FALSE (settings.loadFromFile (pipe.file, true));
    EXPECT_FALSE (pipe.wasWaitedFor());
}

TEST_F (SettingsFile, TheFirstSaveMovesAsideOnceAFileThatHoldsWhatCantBeRead)
{
    const juce::String damaged = R"({"global_scale_level":3,"current_theme_data":"{\"name\":\"Dark\"}")";
    test::writeFile (file, damaged);
    MvlSettings first, second;
    EXPECT_TRUE (first.isDefault (Common::globalScaleLevel));

    first.changeInt (Common::globalScaleLevel, 1, false);
    second.changeInt (Common::exportFs, 2, false);
    first.changeInt (Common::globalScaleLevel, 2, false);
    EXPECT_EQ (test::siblingTexts (file, ".unreadable"), std::multiset { damaged });
    EXPECT_EQ (juce::JSON::parse (file)["global_scale_level"], juce::var (2));

    const std::pair<juce::String, bool> texts[] {
        { R"({"global_scale_level":3,"scale_of_a_later_version":1.5})", true },
        { R"({"export_save_state":1})", true },
        { R"({"global_scale_level":3,"global_scale_level":4})", true },
        { R"({"eq_settings":{"eq_range":"24"}})", true },
        { R"({"eqmatch_settings":[]})", true },
        { R"({"levelmeter_min_db":1e39})", true },
        { "{}", false },
        { R"({"export_save_state":true,"eq_settings":{"eq_range":24},"eqmatch_settings":{}})", false },
        { file.loadFileAsString(), false },
    };

    for (const auto& [text, isMovedAside] : texts)
    {
        test::writeFile (file, text);
        MvlSettings().changeInt (Common::exportChannel, 1, false);
        EXPECT_EQ (test::siblingTexts (file, ".unreadable").contains (text), isMovedAside) << text;
        EXPECT_EQ (juce::JSON::parse (file)["export_channel"], juce::var (1)) << text;
    }
}

TEST_F (SettingsFile, NeitherInfinityNorAFullDiskCostsTheFile)
{
    settings.changeFloat (Common::levelmeterMinDb, INFINITY, false);
    const auto saved = file.loadFileAsString();
    EXPECT_THAT (countMembers (juce::JSON::parse (saved)), ElementsAre (32, 105, 24));
    EXPECT_EQ (juce::JSON::parse (saved)["levelmeter_min_db"], juce::var (-70.0));

    test::Texts warnings;
    settings.warn = [&] (const auto& title, const auto& message) { warnings.push_back (title + ": " + message); };
    {
        const test::ScopedFileSizeLimit fullDisk (100);
        settings.setExportFs (2, false);
    }
    EXPECT_EQ (file.loadFileAsString(), saved);
    EXPECT_THAT (warnings, ElementsAre ("Error: Failed to write on file " + file.getFullPathName()
                                        + ". Please eusure you are able to write this file."));
}

TEST_F (SettingsFile, NotifiedKnobKeysAreMirroredAndNeverShareAModifier)
{
    const auto knobKeys = [] (const MvlSettings& all)
    {
        const auto& match = all.eqMatchSettings();
        return std::vector { all.getInt (1),   all.getInt (2),   all.getInt (3),
                             match.getInt (0), match.getInt (1), match.getInt (2) };
    };

    settings.setFineTuningControlType (unst::ctrlKey, true);
    EXPECT_THAT (knobKeys (settings), ElementsAre (2, 0, 0, 2, 0, 0));

    settings.changeInt (Common::knobDoubleClickAction, 1, true);
    settings.setKnobClickToDefaultModkey (unst::ctrlKey, true);
    EXPECT_THAT (knobKeys (MvlSettings()), ElementsAre (0, 1, 2, 0, 1, 2));

    settings.setFineTuningControlType (unst::ctrlKey, false);
    EXPECT_THAT (knobKeys (settings), ElementsAre (2, 1, 2, 0, 1, 2));
    EXPECT_TRUE (settings.eqSettings().isDefault (EQ::fineTuningControlType));
}
} // namespace
