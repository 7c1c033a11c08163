/*
 * Checks the strip of tag chips, first its layout at given widths and then a user's whole path
 * through adding, selecting, renaming and deleting a tag. Chips are operated by mouse and modal
 * dialogs, and the results are read from the tags view model that the fixture takes from its
 * processor.
 */
#include "browser/BrowserTest.h"
#include "browser/tags/TagsWidget.h"
#include "support/Screenshots.h"

namespace test
{
class TagTest : public testing::Test
{
protected:
    TagTest() { widget.setSize (300, 100); }

    static void enterName (const juce::String& title, const juce::String& name)
    {
        find<juce::TextEditor> (awaitModal<agui::DialogWindow>()).setText (name);
        answerDialog (title, "OK");
    }

    static juce::String offeredName() { return find<juce::TextEditor> (awaitModal<agui::DialogWindow>()).getText(); }

    void chooseFor (const juce::String& chip, int entry)
    {
        mouse::click (find<TagWidget> (widget, chip), mouse::Button::right);
        mouse::click (*awaitModal<agui::PopUpMenu>().findItem (entry, false));
    }

    // The order matters: the data folder exists before the processor and outlives it, and the
    // widget, built on the processor, goes first.
    TemporaryDataFolder data;
    MvlProcessor processor;
    MvlTagsViewModel& tags = processor.getViewModel().getTagsViewModel();
    TagsWidget widget { processor };
};

TEST_F (TagTest, ChipsAndTheAddButtonFlowIntoRows)
{
    EXPECT_EQ (widget.layoutChips (300), 15);

    const auto id = tags.addTag ("Vintage", juce::Colours::red);
    auto& chip = find<TagWidget> (widget);
    const auto width = chip.getTextWidth() + 10;

    // The result is the height used: rows are 15 high and start 20 apart, giving 15, 35 or 55.
    // Chip, gap of 5 and button take width + 20, but the row must be one pixel wider than that to
    // hold them.
    EXPECT_EQ (widget.layoutChips (width + 21), 15);
    EXPECT_EQ (widget.layoutChips (width + 20), 35);
    EXPECT_EQ (find (widget, "Add Tag").getBounds(), juce::Rectangle (width + 5, 20, 15, 15));
    EXPECT_EQ (widget.layoutChips (width - 1), 55);
    EXPECT_EQ (chip.getBounds(), juce::Rectangle (0, 20, width, 15));

    tags.addTag ("Modern", juce::Colours::red);
    tags.updateTag (id, "Vintage and dark", juce::Colours::red);
    EXPECT_GT (chip.getWidth(), width);
    EXPECT_EQ (find (widget, "Modern").getX(), chip.getRight() + 3);
}

TEST_F (TagTest, AUserAddsSelectsEditsAndDeletesATagAndATakenNameIsRefused)
{
    const TestWindow window (widget);
    const auto id = tags.addTag ("Dark", juce::Colours::red);

    mouse::click (find (widget, "Add Tag"));
    enterName ("Add Tag", "Dark");
    // After a refusal the name dialog returns. When adding it offers the name just typed; when
    // editing, further down, it offers the tag's current name instead of the refused one.
    answerDialog ("Tag Name Exists", "OK");
    EXPECT_EQ (offeredName(), "Dark");
    enterName ("Add Tag", "Bright");

    mouse::click (find (widget, "Dark"));
    EXPECT_TRUE (tags.isSelected (id));

    chooseFor ("Dark", TagWidget::editEntry);
    enterName ("Edit Tag", "Bright");
    answerDialog ("Tag Name Exists", "OK");
    EXPECT_EQ (offeredName(), "Dark");
    enterName ("Edit Tag", "Warm");
    EXPECT_EQ (snapshot (find (widget, "Warm")).getPixelAt (3, 7), juce::Colours::red);

    chooseFor ("Warm", TagWidget::deleteEntry);
    ASSERT_TRUE (pumpUntil ([&] { return findAll<TagWidget> (widget).size() == 1; }));
    EXPECT_EQ (find (widget, "Bright").getX(), 0);
    // The tag was selected above, so deleting it must also drop it from the selection.
    EXPECT_TRUE (tags.getSelectedTags().isEmpty());
}
} // namespace test
