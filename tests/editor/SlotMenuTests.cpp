/*
 * Checks a slot's context menu and the clipboard text behind its copy and paste items. Each test
 * opens the menu with the mouse or hands text straight to the clipboard code, then compares the
 * slot's parameters, IR and serialised state with what they were. Undo counts show how many steps
 * an action left behind, so earlier edits are forgotten before the part under test. The clipboard
 * holds either a reference to an IR file or a whole slot with its samples, told apart by the
 * number in the text's prefix.
 */
#include "editor/SlotTest.h"
#include "editor/slots/ItemRightMenu.h"
#include "editor/slots/SlotClipboard.h"
#include "support/StubPrograms.h"

using testing::ElementsAre;

namespace test
{
class SlotMenu : public SlotTest
{
protected:
    using enum ItemRightMenu::Item;

    agui::PopUpMenu& openFor (int index) { return openMenu (inRow (index, 100, 60)); }
    void perform (int index, ItemRightMenu::Item item) { choose (openFor (index), item); }

    /** The texts of the items that can be chosen. */
    std::vector<juce::String> offeredFor (int index)
    {
        std::vector<juce::String> texts;
        const auto& menu = openFor (index);

        // Rows that are not content items carry no text to choose and are passed over, as are
        // disabled ones.
        for (int row = 0; row < menu.getNumItems(); ++row)
            if (const auto* item = dynamic_cast<agui::ContentItem*> (menu.getItem (row));
                item != nullptr && item->isEnabled())
                texts.push_back (item->text);

        screenshot ("slots-menu");
        // The menu is closed again before returning, so that a later call starts without a modal
        // window.
        keyboard::press ("Escape");
        EXPECT_TRUE (awaitNoModal());
        return texts;
    }

    /** Moves every parameter of a slot but its two switches away from its default. */
    void scramble (int index)
    {
        for (int type = int (SlotParam::phaseInvert); type < er3::numSlotParams; ++type)
        {
            const auto param = slot (index).param (SlotParam (type));
            // A value moves to the far side of the middle, and 0.5 itself goes to 0.25. A centred
            // pan therefore ends at 0.25, which a test below relies on.
            param->setNormalised (param->getNormalised() < 0.5 ? 0.75 : 0.25);
        }

        // Drops the undo steps made here, so that undoAll counts just what a test does afterwards.
        forgetEdits();
    }

    juce::String stateOf (int index) { return processor.getIrGroup().writeSlotState (index).toBase64(); }
};

TEST_F (SlotMenu, OffersOnlyWhatCanBeDoneWhenItOpens)
{
    // Text that did not come from a slot must not bring up the Paste item.
    juce::SystemClipboard::copyTextToClipboard ("a shopping list");
    EXPECT_THAT (offeredFor (0), ElementsAre ("Reset Parameters", "Load IR", "Copy IR & Parameters",
                                              "Disable Auto Gain", "Auto Phase Align"));
    loadSlots (1);

    // Each choice changes the next menu: the copied IR makes Paste available, and the other two
    // items turn into their opposites.
    for (const auto item : { copyIr, favourite, autoGain })
        perform (0, item);

    EXPECT_THAT (offeredFor (0), ElementsAre ("Reset Parameters", "Load IR", "Unload IR", "Copy IR",
                                              "Copy IR & Parameters", "Paste", "Remove from Favorites",
                                              "View in File Explorer", "Enable Auto Gain", "Auto Phase Align"));
    EXPECT_TRUE (MvlResTreeManager::get()->isFavorite (slot (0).file().getFullPathName()));

    perform (0, favourite);
    EXPECT_TRUE (MvlResTreeManager::get()->getFavoritePaths().isEmpty());
}

TEST_F (SlotMenu, ACopiedSlotArrivesWholeWithoutItsFileAndOneUndoRevertsIt)
{
    loadSlots (1);
    scramble (0);
    const auto empty = stateOf (3);

    perform (0, copyIrAndParams);
    EXPECT_TRUE (juce::SystemClipboard::getTextFromClipboard().startsWith ("mvl_lp_2_f-l-a-g_"));
    // With the file gone, the samples can come from nowhere but the clipboard.
    slot (0).file().deleteFile();
    perform (3, paste);

    for (int number = 0; number < er3::numSlotParams; ++number)
    {
        const auto type = SlotParam (number);
        // Mute and solo stay with the slot. The scramble switched them on in the source, so the
        // two slots must differ there and agree everywhere else.
        const bool isCopied = type != SlotParam::mute && type != SlotParam::solo;
        EXPECT_EQ (slot (3).param (type)->getNormalised() == slot (0).param (type)->getNormalised(), isCopied)
            << number;
    }

    const auto samples = [] (const dsp1d::ImpulseResponse& ir) { return dsp1d::ABuffer<float> (ir.getRawView()); };
    EXPECT_TRUE (slot (3).readIr (samples) == slot (0).readIr (samples));
    EXPECT_EQ (slot (3).irName(), "Cab 1");
    EXPECT_EQ (undoAll(), 1);
    EXPECT_TRUE (stateOf (3) == empty);
}

TEST_F (SlotMenu, ACopiedIrLeavesTheParametersWhichResetRestores)
{
    loadSlots (2);
    scramble (1);

    perform (0, copyIr);
    // This kind of copy holds just the path, so pasting reads the file again and the test has to
    // await the load.
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), "mvl_lp_1_f-l-a-g_" + slot (0).file().getFullPathName());
    perform (1, paste);
    awaitLoads();
    EXPECT_EQ (slot (1).irName(), "Cab 1");
    EXPECT_EQ (slot (1).param (SlotParam::pan)->getNormalised(), 0.25);

    perform (1, resetParams);
    EXPECT_EQ (slot (1).param (SlotParam::pan)->getNormalised(), 0.5);
    // The scramble had switched mute on, and a reset leaves it so.
    EXPECT_TRUE (slot (1).isOn (SlotParam::mute));

    perform (1, unloadIr);
    EXPECT_FALSE (slot (1).hasIr());
    // The paste, the reset and the unloading make one step each.
    EXPECT_EQ (undoAll(), 3);
}

TEST_F (SlotMenu, DamagedTextChangesNothing)
{
    loadSlots (2);
    scramble (0);

    // Its parameters are sound, and are applied before its IR proves to be none.
    auto halfSound = processor.getIrGroup().writeSlotState (0);
    // Puts a number where an object with the IR is expected.
    halfSound.setDouble ("IR", 1.0);

    const auto whole = slot_clipboard::describeIrAndParams (slot (0));
    const auto reference = slot_clipboard::describeIrFile (slot (0));
    const juce::String stateStart ("mvl_lp_2_f-l-a-g_");

    // Slot 1 holds an IR and slot 2 is empty, so both kinds of target are covered.
    for (const int index : { 1, 2 })
    {
        const auto before = stateOf (index);

        // The texts cover a state cut short, one whose IR is no object, a bare prefix, an unknown
        // number in the prefix, a reference with something after its path, a prefix cut short and
        // a relative path.
        for (const auto& text :
             { whole.dropLastCharacters (100), stateStart + halfSound.toBase64(), stateStart + "2000000000.AAAA",
               stateStart, whole.replace ("lp_2", "lp_3"), reference + "_f-l-a-g_", juce::String ("mvl_lp_1"),
               juce::String ("mvl_lp_1_f-l-a-g_relative.wav") })
        {
            slot_clipboard::paste (slot (index), text);
            EXPECT_TRUE (stateOf (index) == before) << index << ": " << text.substring (0, 40);
        }
    }

    // Text that is turned down must not leave an undo step either, not even when its parameters
    // had already been applied.
    EXPECT_FALSE (processor.canUndo());
}

TEST_F (SlotMenu, RevealingAFileRunsNoCommandInItsPath)
{
    // A shell would replace the $(...) in the folder's name with the output of touch. The stub for
    // touch records whether that happened.
    const auto file = writeIr ("x$(touch m)/Cab.wav");
    loadInto (0, file);
    auto& menu = openFor (0);

    const StubPrograms programs;
    programs.add ("xdg-open");
    programs.add ("touch");
    menu.findItem (revealFile, false)->triggered();

    // The folder must arrive as one argument with its characters unchanged.
    EXPECT_THAT (programs.takeArguments ("xdg-open"),
                 ElementsAre (file.getParentDirectory().getFullPathName().toStdString()));
    EXPECT_FALSE (programs.hasRun ("touch"));
}
} // namespace test
