/*
 * Checks what MvlViewModel and its tags and tree view models report to their listeners, and which
 * requests they refuse. The ViewModel fixture listens to the three of them and turns callbacks
 * into short lines in one shared log. Tests then compare the log with the exact lines expected, so
 * a surplus or missing callback fails as surely as a wrong one.
 */
#include "app/AppFixtures.h"
#include "app/viewmodels/MvlViewModel.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>

/** The view model only passes it on. */
class MvlProcessor
{};

namespace
{
using testing::ElementsAre;

struct ViewModel : testing::Test, MvlViewModel::Listener, MvlTagsViewModel::Listener, MvlTreeViewModel::Listener
{
    ViewModel()
    {
        listenTo (model);
        listenTo (model.getTagsViewModel());
        listenTo (model.getTreeViewModel());
    }

    void viewModeChanged (int mode) override { log.push_back ("mode " + juce::String (mode)); }
    void selectionChanged (int id) override { log.push_back ("tag " + juce::String (id)); }
    void fileRenamed (const juce::File& from, const juce::File& to) override
    {
        log.push_back (from.getFileName() + " > " + to.getFileName());
    }

    test::TemporaryDataFolder data;
    MvlProcessor processor;
    MvlViewModel model { processor };
    test::Texts log;
};

TEST_F (ViewModel, AnnouncesOnlyANewModeAndRefusesUnknownParameters)
{
    // Mode 0 leaves no line, as a new model is already in it, and neither does the second 1.
    for (const int mode : { 0, 1, 1 })
        model.setViewMode (mode);

    EXPECT_THAT (log, ElementsAre ("mode 1"));

    // Valid indices run from 0 to 339, so both ends are tried with their neighbours outside.
    for (const int index : { -1, 0, 339, 340 })
    {
        model.setParamEditing (index);
        EXPECT_EQ (model.isParamEditing (index), index == 0 || index == 339);
        model.clearParamEditing (index);
        EXPECT_FALSE (model.isParamEditing (index));
    }
}

TEST_F (ViewModel, ATagThatAnotherInstanceRemovesLeavesTheSelection)
{
    auto& tags = model.getTagsViewModel();
    for (const auto* name : { "a", "b", "c" })
        tags.addTag (name, {});

    // Ids count from 1 in the order of adding. The second 2 deselects that tag, which leaves 3 and
    // 1 in the order they were selected.
    for (const int id : { 3, 2, 1, 2 })
        tags.toggleTag (id);

    EXPECT_THAT (test::listOf (tags.getSelectedTags()), ElementsAre (3, 1));

    log.clear();
    MvlViewModel other (processor);
    // Tag 2 is no longer selected, so its removal is silent; removing 3 is announced.
    other.getTagsViewModel().removeTag (2);
    other.getTagsViewModel().removeTag (3);
    EXPECT_THAT (test::listOf (tags.getSelectedTags()), ElementsAre (1));
    EXPECT_THAT (log, ElementsAre ("tag 3"));
}

TEST_F (ViewModel, ARenamedFileStaysInItsFolderAndReplacesNothing)
{
    auto& tree = model.getTreeViewModel();
    const auto file = test::writeFile (data.file ("irs/v1.2.wav"), "ours");
    test::writeFile (data.file ("irs/taken.wav"), "theirs");

    for (const auto& name : juce::StringArray { "", "taken", "v1.2", "../x", "~/x", juce::String (data.path ("x")) })
        EXPECT_FALSE (tree.renameFile (file, name)) << name;

    EXPECT_FALSE (tree.renameFile (data.file ("irs/missing.wav"), "x"));
    // A leading tilde is fine without a slash, and the old extension is kept.
    EXPECT_TRUE (tree.renameFile (file, "~root"));
    EXPECT_TRUE (tree.renameFile (test::writeFile (data.file ("irs/bare")), "plain"));

    EXPECT_THAT (log, ElementsAre ("v1.2.wav > ~root.wav", "bare > plain"));
    EXPECT_EQ (data.file ("irs/~root.wav").loadFileAsString(), "ours");
    EXPECT_EQ (data.file ("irs/taken.wav").loadFileAsString(), "theirs");
}
} // namespace
