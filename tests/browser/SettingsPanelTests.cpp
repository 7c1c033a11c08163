/*
 * Tests the settings panel with its themes, resets and folder list, and the order in which its
 * windows stack on the screen. Most tests click a button, answer the dialog and then read the
 * result through a new MvlSettings or from the file, so that a change held only in memory does not
 * pass. The AddPathTest part opens the panel over a main window and sends real clicks and keys to
 * the chooser, the question and the warning that appear in front of it. It compares the
 * framework's idea of the foremost window with the window manager's.
 */
#include "app/WarningBox.h"
#include "browser/BrowserTest.h"
#include "browser/settings/SettingsFileBrowserPage.h"
#include "browser/settings/SettingsPanel.h"
#include "browser/settings/SettingsThemesPage.h"
#include "browser/settings/widgets/NumberEditors.h"
#include "gui/colours/ColorGradientEditor.h"
#include "skin/AlertLook.h"
#include "support/Screenshots.h"
#include "support/ScriptedChooser.h"

namespace test
{
class SettingsPanelTest : public testing::Test
{
protected:
    void show (int page)
    {
        panel.show (nullptr, {});
        panel.selectPage (page);
        awaitModal<agui::DialogWindow>();
    }

    void confirm (const juce::String& reset, const juce::String& answer)
    {
        // The button and the dialog it opens have the same text, so one string finds both.
        mouse::click (find (panel, reset));
        answerDialog (reset, answer);
    }

    static juce::String rememberedTheme()
    {
        // Asks a new settings object, so the name has to have been saved.
        return juce::JSON::parse (MvlSettings().getCurrentThemeData())["preset_file"];
    }

    TemporaryDataFolder data;
    ScriptedChooser chooser;
    MvlProcessor processor;
    MvlSettings& settings = processor.getSettings();
    SettingsPanel panel { processor };
};

TEST_F (SettingsPanelTest, RowsStandInTheirColumnsAndEditTheirKeys)
{
    // A caption, the row's position in the panel and the settings keys it edits. "total gain
    // curve" edits two keys from one row.
    const std::tuple<const char*, juce::Point<int>, std::vector<int>> rows[] {
        { "knob reset", { 8, 140 }, { 3 } },
        { "low freq ≤", { 396, 256 }, { 21 } },
        { "higher freq default type by dragging", { 396, 376 }, { 32 } },
        { "delete band with ctrl/command + right click ", { 396, 424 }, { 104 } },
        { "IR spectrum display min dB", { 8, 164 }, { 12 } },
        { "dash line color", { 8, 260 }, { 26 } },
        { "total gain curve", { 316, 248 }, { 50, 55 } },
        { "output spectrum top color percent", { 316, 496 }, { 45 } },
        { "input color", { 624, 248 }, { 10 } },
    };

    for (const auto& [caption, position, keys] : rows)
    {
        // One caption contains "≤", so the bytes have to be read as UTF-8.
        const auto& row = find<unst::WidgetBase> (panel, juce::String::fromUTF8 (caption));
        EXPECT_EQ (row.getPosition(), position) << caption;
        EXPECT_EQ (row.getKeys(), keys) << caption;
    }

    // A change made in the settings, not through the panel, must reach the editor's text.
    settings.eqSettings().changeFloat (equi::Settings::lowerFreqHz, 99.5f, true);
    EXPECT_EQ (find<unst::ValueEditor> (panel).getLabel().getText(), "99.5 Hz");
    EXPECT_EQ (find<agui::ColorGradientEditor> (panel).getBounds(), juce::Rectangle (629, 324, 300, 32));
    EXPECT_EQ (find (panel, "Factory Reset Default State").getBounds(), juce::Rectangle (520, 566, 180, 25));
}

TEST_F (SettingsPanelTest, ResettingTheDefaultStateWritesAFirstRunsPresetAndLeavesTheSoundAlone)
{
    const auto preset = MvlProcessor::getDefaultPresetFile();
    juce::MemoryBlock firstRun, written, before, after;
    // The new processor has already written this preset, so its contents now are the ones to which
    // a reset must return.
    preset.loadFileAsData (firstRun);

    processor.getController().toggleParam (2);
    // The file now differs from the first run, and the next line makes the live state differ from
    // the file. A reset that loaded what it wrote would therefore show up in the saved state.
    processor.savePresetFile (preset);
    processor.getParameters()[9]->setValue (0.123f);
    processor.getStateInformation (before);

    struct Host : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++numCalls; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { ++numCalls; }

        // Atomic, as a processor may notify its listeners from another thread.
        std::atomic<int> numCalls { 0 };
    } host;

    show (SettingsPanel::behaviorPage);
    // Listens only around the reset, so opening the panel is not counted.
    processor.addListener (&host);
    confirm ("Factory Reset Default State", "OK");
    processor.removeListener (&host);
    EXPECT_EQ (host.numCalls, 0);

    preset.loadFileAsData (written);
    processor.getStateInformation (after);
    EXPECT_TRUE (written == firstRun);
    EXPECT_TRUE (after == before);
    // Exactly one step can be undone, so the reset has neither added to the undo history nor
    // cleared it.
    EXPECT_TRUE (processor.undo() && !processor.canUndo());

    preset.deleteFile();
    // A folder with the preset's name makes writing it fail, which has to be reported.
    preset.createDirectory();
    confirm ("Factory Reset Default State", "OK");
    answerDialog ("Error", "OK");
}

TEST_F (SettingsPanelTest, ResettingTheSettingsRewritesTheDefaultThemeAndNoOther)
{
    const auto defaultTheme = data.dataFile ("themes/default.mvl_theme"), own = data.dataFile ("themes/own.mvl_theme");
    const auto factoryText = defaultTheme.loadFileAsString();

    settings.changeColour (MvlSettings::cab0IrStrokeColour, 0xff010203, true);
    settings.changeInt (MvlSettings::globalScaleLevel, 2, true);
    settings.saveToFile (defaultTheme, true);
    // Both themes now hold the same changed settings, so a reset that rewrote every theme would be
    // noticed in own.mvl_theme.
    defaultTheme.copyFileTo (own);
    const auto ownText = own.loadFileAsString();

    const MvlResTreeManager::User folders;
    const MvlTagsManager::User tags;
    const auto favourite = data.file ("a.wav").getFullPathName();
    folders->addPath (data.path ("IRs"));
    folders->addFavoritePath (favourite, true);
    folders->addTagsToPath (favourite, { tags->addTag ("bright", juce::Colours::red) });

    // Saves both stores first, so that the files compared reflect their present contents.
    const auto savedStores = [&]
    {
        folders->save();
        tags->save();
        return data.dataFile ("ResTreeConfig.json").loadFileAsString()
               + data.dataFile ("TagsConfig.json").loadFileAsString();
    };
    const auto storesBefore = savedStores();
    // Makes sure that the comparison after the reset is not between two texts that lack the
    // favourite or the tag.
    ASSERT_TRUE (storesBefore.contains (favourite) && storesBefore.contains ("bright"));

    show (SettingsPanel::themesPage);
    confirm ("Factory Reset Settings", "Cancel");
    EXPECT_EQ (settings.getInt (MvlSettings::globalScaleLevel), 2);

    confirm ("Factory Reset Settings", "OK");
    EXPECT_TRUE (MvlSettings().isDefault (MvlSettings::globalScaleLevel));
    EXPECT_EQ (defaultTheme.loadFileAsString(), factoryText);
    EXPECT_EQ (own.loadFileAsString(), ownText);
    EXPECT_EQ (savedStores(), storesBefore);
    EXPECT_EQ (rememberedTheme(), "default.mvl_theme");

    const auto theme = juce::JSON::parse (defaultTheme);
    const auto numMembers = [] (const juce::var& object) { return object.getDynamicObject()->getProperties().size(); };
    // The 2 are the nested objects for the equaliser and the matching, which are counted below.
    EXPECT_EQ (numMembers (theme), 19 + 2);
    EXPECT_EQ (numMembers (theme["eq_settings"]), 67);
    EXPECT_EQ (numMembers (theme["eqmatch_settings"]), 21);
}

TEST_F (SettingsPanelTest, AThemeIsCustomUntilItIsSavedOrLoaded)
{
    auto& selector = find<agui::PresetWidget> (panel);
    auto& gradient = find<agui::ColorGradientEditor> (panel);
    const auto own = data.dataFile ("themes/own.mvl_theme");

    // Editing a gradient stop changes the settings at once and makes the theme a custom one.
    gradient.setStopColour (1, juce::Colour (0xff010203), true);
    EXPECT_EQ (settings.getColour (MvlSettings::levelmeter1Colour), 0xff010203);
    EXPECT_EQ (rememberedTheme(), "(custom).mvl_theme");

    // The selector's handlers are called directly, so no chooser opens.
    selector.onSaveFileChosen (own);
    EXPECT_EQ (rememberedTheme(), "own.mvl_theme");

    // Loading the current theme again changes no name, and must be saved all the same.
    MvlSettings otherInstance;
    otherInstance.setColour (MvlSettings::levelmeter1Colour, 0xff040506);
    // Another settings object changes the theme file behind this one's back, so loading has to
    // read the file again although the name is already current.
    otherInstance.saveToFile (own, true);
    selector.onLoadFileChosen (own);
    EXPECT_EQ (gradient.getStopColour (1), juce::Colour (0xff040506));
    EXPECT_EQ (MvlSettings().getColour (MvlSettings::levelmeter1Colour), 0xff040506);
    // Theme files built anew on the same settings find the current theme from what these remember.
    EXPECT_EQ (ThemeFiles (settings).getController().getCurrentPreset(), own);

    // A change in the nested match settings counts as a change of the theme as well.
    settings.eqMatchSettings().changeColour (eqmatchui::Settings::maskColourOne, 0xff010203, true);
    EXPECT_EQ (rememberedTheme(), "(custom).mvl_theme");
}

TEST_F (SettingsPanelTest, AThemeThatCannotBeReadOrWrittenDoesNotBecomeCurrent)
{
    // Swallows the warnings, as this test is only about which theme is current.
    settings.warn = [] (const auto&, const auto&) {};
    // The remembered theme is unreadable as well, so the default is the one to fall back on.
    settings.setCurrentThemeData ("no JSON", true);
    const auto damaged = data.dataFile ("themes/damaged.mvl_theme");
    damaged.replaceWithText ("{ \"levelmeter");

    ThemeFiles themes (settings);
    EXPECT_FALSE (themes.loadTheme (damaged));
    // The parent of this path is a file, so nothing can be written there.
    EXPECT_FALSE (themes.saveTheme (damaged.getChildFile ("inside a file.mvl_theme")));
    EXPECT_EQ (themes.getController().getCurrentPreset().getFileName(), "default.mvl_theme");
}

TEST_F (SettingsPanelTest, FoldersAreAddedFoundAgainAndRemoved)
{
    const MvlResTreeManager::User folders;
    const MvlResTreeCache::User cache;
    // This folder is never created, so its row offers the warning button.
    const auto missing = data.file ("Missing").getFullPathName();
    const auto added = data.file ("Added"), moved = data.file ("Moved");
    added.createDirectory();
    moved.createDirectory();
    folders->addPath (missing);
    show (SettingsPanel::fileBrowserPage);

    // The answer has to be in place before the click that asks for it.
    chooser.willChoose (added);
    mouse::click (find (panel, "Add Path"));
    EXPECT_TRUE (chooser.takeRequest().contains ("--directory"));
    // Adding a folder also scans it, so it turns up in the cache without a further request.
    ASSERT_TRUE (pumpUntil ([&] { return cache->getNodeTable().contains (added.getFullPathName()); }));
    EXPECT_FALSE (find<FilesBrowserPathItem> (panel, added.getFullPathName()).warningButton.isVisible());

    chooser.willChoose (moved);
    // The settings have to be the modal window again before the next click on them.
    awaitModal<agui::DialogWindow>();
    mouse::click (find<FilesBrowserPathItem> (panel, missing).warningButton);
    answerDialog ("Missing Path", "Yes");
    // The folder found again takes the place of the missing one, still at the front of the list.
    ASSERT_TRUE (pumpUntil ([&] { return folders->getPaths()[0] == moved.getFullPathName(); }));

    mouse::click (find<FilesBrowserPathItem> (panel, added.getFullPathName()).removeButton);
    EXPECT_TRUE (pumpUntil ([&] { return findAll<FilesBrowserPathItem> (panel).size() == 1; }));
    EXPECT_EQ (folders->getPaths(), juce::StringArray (moved.getFullPathName()));
}
namespace
{
/** The top-level windows, from the bottom to the top, as the window manager stacks them. */
juce::StringArray stackingOrder()
{
    juce::ChildProcess stacking;
    if (!stacking.start ("xprop -root _NET_CLIENT_LIST_STACKING", juce::ChildProcess::wantStdOut))
        return {};

    // The window ids follow a "#" and are separated by commas and spaces. The text before it names
    // the property and is dropped.
    auto windows = juce::StringArray::fromTokens (
        stacking.readAllProcessOutput().fromFirstOccurrenceOf ("#", false, false), ", \n", {});
    windows.removeEmptyStrings();
    return windows;
}

juce::String handleOf (const juce::Component& window)
{
    // Written as xprop prints its ids, in hexadecimal after 0x, so that the two can be compared as
    // text.
    return "0x" + juce::String::toHexString (reinterpret_cast<juce::pointer_sized_int> (window.getWindowHandle()));
}

/** The boxes of the framework's own chooser that take typing: the file name at the bottom, the path at the top. */
enum class ChooserBox
{
    name,
    path
};

/** Gives a box of the chooser the keyboard focus with a click, as a user would, with its text selected. */
void clickInto (juce::FileChooserDialogBox& dialog, ChooserBox box)
{
    if (box == ChooserBox::path)
    {
        auto& pathBox = find<juce::ComboBox> (dialog);
        // The square at the right end opens the list, so a box's height is cut off there and the
        // click lands on the text.
        mouse::click (pathBox.getScreenBounds().withTrimmedRight (pathBox.getHeight()).getCentre());
    }
    else
    {
        mouse::click (find<juce::TextEditor> (find<juce::FileBrowserComponent> (dialog)));
    }

    // Gives the focus time to arrive, as the keys go to whatever has it.
    pumpFor (std::chrono::milliseconds (100));
    keyboard::press ("ctrl+a");
}

/** A program's main window, in front when the settings open over it. */
class MainWindow : public juce::TopLevelWindow
{
public:
    MainWindow() : TopLevelWindow ("Main", true)
    {
        constexpr int width = 1200, height = 900;
        setBounds (0, 0, width, height);
        setVisible (true);
        toFront (true);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::grey); }
};

/** The settings on the file browser page over a main window, with the chooser of "Add Path" open in front of them. */
class AddPathTest : public testing::Test
{
protected:
    AddPathTest()
    {
        typed.createDirectory();
        // The main window should be active before the settings open over it. The result is
        // dropped, since a constructor cannot use ASSERT to leave.
        static_cast<void> (pumpUntil ([this] { return main.isActiveWindow(); }));
        panel.show (&main, {});
        panel.selectPage (SettingsPanel::fileBrowserPage);
        awaitModal<agui::DialogWindow>();
    }

    /** The main window lies below the settings, and these below the dialog, at the top: after a click on the main
        window too, which the framework answers by restacking its modal windows. */
    void expectStackedInOrder (const juce::Component& dialog)
    {
        // The click at the end of the first pass prepares the second, so the same checks are made
        // before and after it.
        for (const auto* moment : { "as it is", "after a click on the main window" })
        {
            SCOPED_TRACE (moment);
            const auto windows = stackingOrder();
            const auto mainAt = windows.indexOf (handleOf (main));
            const auto settingsAt = windows.indexOf (handleOf (*panel.getTopLevelComponent()));
            // A missing window has index -1, which this line rules out for the main window and the
            // next one for the settings.
            EXPECT_LE (0, mainAt) << windows.joinIntoString (" ");
            EXPECT_LT (mainAt, settingsAt) << windows.joinIntoString (" ");
            EXPECT_EQ (windows.strings.getLast(), handleOf (dialog)) << windows.joinIntoString (" ");

            // Just inside the bottom left corner of the main window.
            mouse::click (main.getScreenBounds().getBottomLeft() + juce::Point (10, -10));
            pumpFor (std::chrono::milliseconds (250));
        }
    }

    juce::FileChooserDialogBox& openChooser()
    {
        mouse::click (find (panel, "Add Path"));
        return awaitModal<juce::FileChooserDialogBox>();
    }

    const TemporaryDataFolder data;
    MvlProcessor processor;
    // Declared before the panel, so the panel over it is destroyed first.
    MainWindow main;
    SettingsPanel panel { processor };
    const MvlResTreeManager::User folders;
    const juce::File typed = data.file ("Typed");
};
} // namespace

// With no desktop dialog, the framework draws its own.
TEST_F (AddPathTest, AFolderTypedIntoEitherBoxAndEnteredIsOpenedInFrontOfTheSettings)
{
    for (const auto box : { ChooserBox::name, ChooserBox::path })
    {
        SCOPED_TRACE (box == ChooserBox::name ? "the name box" : "the path box");
        const juce::Component::SafePointer dialog (&openChooser());
        clickInto (*dialog, box);
        keyboard::type (typed.getFullPathName());
        keyboard::press ("Return");
        pumpFor (std::chrono::milliseconds (250));

        // The first Return only goes to the typed folder: the chooser is still modal and, as
        // checked below, no path has been added.
        ASSERT_EQ (juce::Component::getCurrentlyModalComponent(), dialog.getComponent());
        EXPECT_EQ (find<juce::FileBrowserComponent> (*dialog).getRoot(), typed);
        EXPECT_TRUE (folders->getPaths().isEmpty());
        // This asks the framework which window is in front at that point; the stacking check then
        // asks the window manager.
        const auto middle = dialog->getScreenBounds().getCentre();
        EXPECT_EQ (juce::Desktop::getInstance().findComponentAt (middle)->getTopLevelComponent(),
                   dialog.getComponent());

        // The window manager keeps it above the settings, as the last of the windows it stacks bottom to top.
        expectStackedInOrder (*dialog);

        // The name box is empty now, and a second Return chooses the open folder.
        keyboard::press ("Return");
        ASSERT_TRUE (pumpUntil ([&] { return dialog == nullptr; }));
        EXPECT_EQ (folders->getPaths(), juce::StringArray (typed.getFullPathName()));
        // The second round starts from an empty list again, as its check before the choice
        // requires.
        folders->removePath (typed.getFullPathName());
        awaitModal<agui::DialogWindow>();
    }
}

TEST_F (AddPathTest, EscapeClosesTheChooserFromEitherBox)
{
    for (const auto box : { ChooserBox::name, ChooserBox::path })
    {
        SCOPED_TRACE (box == ChooserBox::name ? "the name box" : "the path box");
        const juce::Component::SafePointer dialog (&openChooser());
        clickInto (*dialog, box);
        keyboard::type ("partly typed");
        keyboard::press ("Escape");

        // A shorter limit than the other waits state, so a chooser that ignores Escape fails soon.
        ASSERT_TRUE (pumpUntil ([&] { return dialog == nullptr; }, std::chrono::seconds (2)));
        EXPECT_TRUE (folders->getPaths().isEmpty());
        // Control is back with the settings, from which the next round opens the chooser.
        EXPECT_EQ (&awaitModal<agui::DialogWindow>(), panel.getTopLevelComponent());
    }
}
TEST_F (AddPathTest, AQuestionOverTheSettingsStaysInFront)
{
    mouse::click (find (panel, "Factory Reset Settings"));
    auto& question = awaitModal<agui::DialogWindow>();
    // Both are dialog windows, so this makes sure that the question was found and not the settings
    // behind it.
    ASSERT_NE (&question, panel.getTopLevelComponent());

    expectStackedInOrder (question);
    answerDialog ("Factory Reset Settings", "Cancel");
}

// The framework's own alert box, with which the settings and the processor warn, as the plug-in's entry sets it up.
TEST_F (AddPathTest, AWarningOverTheSettingsStaysInFront)
{
    AlertLook::useForEveryAlert();
    unst::showWarningBox ("Error", "The settings could not be saved.");
    auto& warning = awaitModal<juce::AlertWindow>();

    expectStackedInOrder (warning);
    keyboard::press ("Return");
    // Return has closed the warning, and the settings are the modal window once more.
    EXPECT_EQ (&awaitModal<agui::DialogWindow>(), panel.getTopLevelComponent());
}
} // namespace test
