#pragma once

#include "editor/EditorTest.h"
#include "editor/slots/CabSlot.h"
#include "gui/menus/PopUpMenu.h"
#include "support/Folders.h"

namespace test
{
using namespace std::chrono_literals;
using er3::SlotParam;

/** The open editor, with short ways to its slots. */
class SlotTest : public EditorTest
{
protected:
    CabSlot slot (int index) { return { processor, index }; }

    /** The screen position of a point in a slot's row. */
    juce::Point<int> inRow (int index, int x, int y) const { return at (417 + x, 51 + 93 * index + y); }

    /** Loads a file into a slot as the editor does, and waits until the load is made. */
    void loadInto (int index, const juce::File& file)
    {
        slot (index).load (file);
        awaitLoads();
    }

    /** Waits for the IR loads that the editor asked for, whose files are read on threads of their own. */
    void awaitLoads()
    {
        ASSERT_TRUE (pumpUntil ([this] { return processor.getController().backgroundLoadsUnderway() == 0; }));
    }

    /** Loads the first slots, and forgets the gestures and undo steps that this took. */
    void loadSlots (int count)
    {
        for (int index = 0; index < count; ++index)
            loadInto (index, writeIr ("Cab " + juce::String (index + 1) + ".wav"));

        forgetEdits();
    }

    void loadFactoryCabinets()
    {
        auto files = juce::File (buildPath ("dist/Factory")).findChildFiles (juce::File::findFiles, false, "*.wav");
        ASSERT_GE (files.size(), numCabSlots);
        files.sort();

        for (int index = 0; index < numCabSlots; ++index)
            loadInto (index, files[index]);
    }

    void forgetEdits()
    {
        processor.resetHistory (false);
        gestures.begun.clear();
        gestures.ended.clear();
        pumpMessages();
    }

    /** Presses that follow each other closely in one place would make a double click. */
    static void letDoubleClickLapse()
    {
        pumpFor (std::chrono::milliseconds (juce::MouseEvent::getDoubleClickTimeout() + 50));
    }

    static agui::PopUpMenu& openMenu (juce::Point<int> screenPosition)
    {
        mouse::click (screenPosition, mouse::Button::right);
        return awaitModal<agui::PopUpMenu>();
    }

    static void choose (agui::PopUpMenu& menu, int id)
    {
        mouse::click (*menu.findItem (id, false));
        ASSERT_TRUE (awaitNoModal());
    }
};
} // namespace test
