/*
 * Checks a PresetController on a temporary folder of files, first alone and then through a
 * PresetWidget with its combo box and dialogs. The controller keeps the list, the current preset
 * and a changed flag, saves the last two as a property set and tells its listeners through the
 * message loop. The log therefore fills when messages are pumped, not when a setter is called. The
 * widget adds loading and saving through callbacks, which the fixture replaces with simple file
 * checks.
 */
#include "gui/Widgets.h"
#include "gui/presets/PresetWidget.h"
#include "support/TemporaryFolder.h"

#include <thread>

using namespace agui;
using namespace test;
using dsp1d::APropertySet;

namespace
{
struct Presets : testing::Test, PresetController::Listener
{
    // The files are created after the controller, which is a member and already built. The
    // listener is added last, so the log starts empty.
    Presets()
    {
        for (const auto* path : { "b10.p", "B9.p", "x/a.p", "x/y/too deep.p", "other.txt", "upper.P" })
            EXPECT_TRUE (folder.file (path).create());

        controller.addListener (this);
    }

    void presetListChanged() override { log.push_back ("list"); }
    void currentPresetChanged() override { log.push_back ("current"); }
    void changedFlagChanged() override { log.push_back ("flag"); }

    TemporaryFolder folder;
    PresetController controller { folder.folder(), ".p", "default" };
    Log log;
};

using PresetsThreads = Presets;

/** A preset is corrupt if its file is not empty. */
struct PresetPicker : Presets
{
    // The style callback is the way to reach the box and the next button. Both belong to the
    // widget, so box and next must not be used once it is destroyed.
    PresetPicker()
    {
        const auto style = [this] (PresetWidget& w, PopUpMenu& m, ComboBox& comboBox, ITagButton& menuButton,
                                   ITagButton& previous, ITagButton& nextButton)
        {
            PresetWidget::defaultStyle (w, m, comboBox, menuButton, previous, nextButton);
            box = &comboBox;
            next = &nextButton;
        };

        const auto load = [this] (const juce::File& file)
        {
            loaded.push_back (file.getFileName().toStdString());
            return file.getSize() == 0;
        };

        widget->initialise ({ .style = style, .loadPreset = load, .savePreset = [] (const juce::File& file) {
                                 return file.create().wasOk();
                             } });
        pumpMessages();
    }

    void pick (int id)
    {
        box->findItem (id)->triggered();
        pumpMessages();
    }

    juce::String shown() const { return box->findItem (box->getSelectedId())->getName(); }

    std::unique_ptr<PresetWidget> widget = std::make_unique<PresetWidget> (controller);
    ComboBox* box = nullptr;
    ITagButton* next = nullptr;
    Log loaded;
};
} // namespace

TEST_F (Presets, SubfoldersComeFirstAndNamesInNaturalOrder)
{
    ASSERT_TRUE (folder.file ("x/b.P").create());
    controller.rescan();
    // One level of folders is searched, so x/y is left out. The case of the ending does not matter
    // for x/b.P, while upper.P at the top is not listed. B9 comes before b10 because 9 is less
    // than 10.
    EXPECT_EQ (controller.getPresetList(), (juce::Array { folder.file ("x/a.p"), folder.file ("x/b.P"),
                                                          folder.file ("B9.p"), folder.file ("b10.p") }));

    controller.setCurrentIndex (3, false);
    // The list has four entries, so index 4 is out of range and leaves the last one current.
    controller.setCurrentIndex (4, false);
    EXPECT_EQ (controller.getCurrentPreset(), folder.file ("b10.p"));
}

TEST_F (Presets, TheStateComesBackAndIsAnnouncedLaterInOrder)
{
    EXPECT_EQ (controller.getState(),
               APropertySet::fromString (R"({ "preset_file": "default.p", "preset_change_status": false })"));

    const auto state = APropertySet::fromString (R"({ "preset_file": "../outside.p", "preset_change_status": true })");
    controller.setState (state);
    EXPECT_EQ (controller.getCurrentPreset(), folder.folder().getSiblingFile ("outside.p"));
    EXPECT_EQ (controller.getState(), state);

    EXPECT_EQ (log, Log());
    pumpMessages();
    // The order is fixed, and all three wait for the message loop, since a host may call
    // setState() from another thread.
    EXPECT_EQ (log, (Log { "current", "list", "flag" }));
}

TEST_F (Presets, ANameThatStartsWithATildeComesBackInsideTheFolder)
{
    // JUCE takes a path that starts with a tilde as absolute, so the plain name would lead out of
    // the folder. The "./" keeps it inside, and the saved state has to do as much.
    const auto preset = folder.file ("./~last.p");
    controller.setCurrentPreset (preset, false);

    PresetController restored (folder.folder(), ".p", "default");
    restored.setState (controller.getState());
    EXPECT_EQ (restored.getCurrentPreset(), preset);
}

TEST_F (Presets, TheCurrentPresetPickedAgainKeepsItsChanges)
{
    controller.setChanged (true, false);
    // This preset is current already, so the call neither clears the flag nor notifies anyone,
    // although it asks for a notification. The log stays empty to the end.
    controller.setCurrentPreset (controller.getDefaultPresetPath(), true);
    EXPECT_TRUE (controller.isChanged());

    controller.setCurrentPreset (folder.file ("B9.p"), false);
    EXPECT_FALSE (controller.isChanged());
    pumpMessages();
    EXPECT_EQ (log, Log());
}

TEST_F (Presets, TheChangedFlagIsReadLeniently)
{
    // A string counts as true unless it is empty, even "0", a number unless it is 0, and an array
    // counts as false. The 3 is no file name, so the default preset is used.
    for (const auto& [json, changed] : { std::pair ("\"0\"", true),
                                         { "0", false },
                                         { "0.5", true },
                                         { "\"\"", false },
                                         { "true", true },
                                         { "[1]", false } })
    {
        controller.setState (
            APropertySet::fromString (R"({ "preset_file": 3, "preset_change_status": )" + juce::String (json) + "}"));
        EXPECT_EQ (controller.isChanged(), changed) << json;
        EXPECT_EQ (controller.getCurrentPreset(), controller.getDefaultPresetPath());
    }
}

TEST_F (PresetsThreads, AHostMayRestoreTheStateWhileTheUserPicks)
{
    const auto state = APropertySet::fromString (R"({ "preset_file": "B9.p" })");

    // The jthread joins when it is destroyed, before state and the fixture go. Whichever thread
    // wins a round, getState() must give one of the two whole names.
    const std::jthread host (
        [&]
        {
            for (int i = 0; i < 200; ++i)
                controller.setState (state);
        });

    for (int i = 0; i < 200; ++i)
    {
        controller.setCurrentPreset (folder.file ("b10.p"), true);
        EXPECT_THAT (controller.getState().getString ("preset_file"),
                     testing::Optional (testing::AnyOf ("B9.p", "b10.p")));
        pumpMessages();
    }
}

TEST_F (PresetPicker, NextWalksFromThePlaceholderToTheLastPresetLoadingEachOnce)
{
    EXPECT_EQ (shown(), "default");
    EXPECT_NE (box->getPopUpMenu().findItem (-1, false)->subMenu->findItem (1, false), nullptr);

    // One click more than there are presets: the fourth finds none after b10 and loads nothing. Id
    // 0, the placeholder for the default, has left the list by then.
    for (int i = 0; i < 4; ++i)
    {
        next->triggerClick();
        pumpMessages();
    }

    EXPECT_EQ (loaded, (Log { "a.p", "B9.p", "b10.p" }));
    EXPECT_EQ (shown(), "b10");
    EXPECT_EQ (box->findItem (0), nullptr);
}

TEST_F (PresetPicker, ACorruptOrMissingPickChangesNothing)
{
    ASSERT_TRUE (folder.file ("B9.p").replaceWithText ("corrupt"));
    ASSERT_TRUE (folder.file ("b10.p").deleteFile());
    controller.setChanged (true, true);
    const auto before = controller.getState();

    // Ids are list positions plus one, so 2 is B9 and 3 is b10, which is still listed after its
    // file was deleted. The state taken before includes the changed flag, which must survive too.
    for (const auto& [id, title] : { std::pair (2, "File Is Corrupted"), { 3, "File Not Found" } })
    {
        pick (id);
        EXPECT_EQ (answerDialog (1), title);
        EXPECT_EQ (controller.getState(), before);
        EXPECT_EQ (shown(), "default");
    }
}

TEST_F (PresetPicker, ASavedFileBecomesCurrentAndAFailureIsReported)
{
    controller.setChanged (true, true);
    // other.txt is a file and not a folder, so nothing can be created under it.
    widget->onSaveFileChosen (folder.file ("other.txt/under a file.p"));
    EXPECT_EQ (answerDialog (1), "Error");
    EXPECT_TRUE (controller.isChanged());

    widget->onSaveFileChosen (folder.file ("c.p"));
    pumpMessages();
    // c.p follows the three listed presets, so the list was read again after saving.
    EXPECT_EQ (box->getSelectedId(), 4);
    EXPECT_FALSE (controller.isChanged());
}

TEST_F (PresetPicker, OnlyAConfirmationOfALivingWidgetSaves)
{
    pick (2);
    widget->onMenuItem (PresetWidget::saveAsDefaultItem);
    EXPECT_EQ (answerDialog (0), "Save as Default");
    EXPECT_FALSE (controller.getDefaultPresetPath().exists());

    widget->onMenuItem (PresetWidget::saveAsDefaultItem);
    answerDialog (1);
    EXPECT_TRUE (controller.getDefaultPresetPath().exists());
    EXPECT_EQ (shown(), "default");

    for (const bool destroyed : { false, true })
    {
        controller.setChanged (true, true);
        widget->onMenuItem (PresetWidget::overrideItem);

        if (destroyed)
            widget.reset();

        EXPECT_EQ (answerDialog (1), "Override");
        // A confirmation saves and clears the flag. If the widget went while its dialog was open,
        // the answer must do nothing and the flag stays set, so it equals destroyed. That round
        // has to come last, as it leaves no widget.
        EXPECT_EQ (controller.isChanged(), destroyed);
    }
}
