/*
 * Drives the progress window of MvlResTreeCache through a cancelled scan and through the release
 * of the cache during one. Small trees finish quickly and show what gets merged, while a huge tree
 * of links keeps a scan running until the test stops it. Scans progress only while messages are
 * pumped, so the tests alternate requests, pumping and looks at the node table.
 */
#include "app/stores/MvlResTreeCache.h"
#include "support/MessagePump.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
using testing::ElementsAre;
using testing::Key;

struct ScanWindow : testing::Test
{
    juce::String makeSmallTree (const juce::String& name) const
    {
        data.file (name + "/a.wav").create();
        return data.path (name);
    }

    /** Each level has two links to the next, so a scan would have a billion folders to enter. */
    juce::String makeHugeTree() const
    {
        const auto level = [this] (int number) { return data.file ("level" + juce::String (number)); };
        for (int number = 0; number < 30; ++number)
        {
            // A link may be made before its target exists, so the levels can be built from the top
            // down.
            level (number).createDirectory();
            for (const auto* name : { "left", "right" })
                level (number + 1).createSymbolicLink (level (number).getChildFile (name), false);
        }
        return level (0).getFullPathName();
    }

    static juce::AlertWindow* window()
    {
        // Null when nothing is modal or when the modal component is of another type, so the tests
        // also use it to see that the window has gone.
        return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    }

    bool pumpUntilCached (const juce::String& folder) const
    {
        return test::pumpUntil ([&] { return (*cache)->getNodeTable().contains (folder); });
    }

    test::TemporaryDataFolder data;
    // Optional, so that a test can let go of the cache in the middle of a scan.
    std::optional<MvlResTreeCache::User> cache { std::in_place };
};

const juce::Component* findChild (const juce::Component& parent, const juce::String& name)
{
    for (const auto* child : parent.getChildren())
        if (child->getName() == name)
            return child;

    return nullptr;
}

/** With the X server's own pointer. The window moves as its text changes, so a click can miss. */
void clickOn (const juce::Component& button)
{
    const auto centre = button.getScreenBounds().getCentre();
    juce::ChildProcess xdotool;
    ASSERT_TRUE (xdotool.start (
        juce::StringArray { "xdotool", "mousemove", juce::String (centre.x), juce::String (centre.y), "click", "1" }));
    xdotool.waitForProcessToFinish (10'000);
}

TEST_F (ScanWindow, CancelLeavesTheCacheAsItWasAndTheNextScanMergesOnlyItsOwnFolders)
{
    const auto first = makeSmallTree ("first"), cancelled = makeSmallTree ("cancelled"), last = makeSmallTree ("last");
    (*cache)->scanWithProgress ({ first });
    ASSERT_TRUE (pumpUntilCached (first));
    EXPECT_EQ ((*cache)->getNodeTable().at (first).children.size(), 1u);

    (*cache)->scanWithProgress ({ cancelled, makeHugeTree() });
    (*cache)->scanWithProgress ({ makeSmallTree ("ignored") });
    ASSERT_NE (window(), nullptr);
    EXPECT_EQ (window()->getName(), "Scanning IR files...");

    const auto* cancel = findChild (*window(), "Cancel");
    ASSERT_NE (cancel, nullptr);
    EXPECT_EQ (cancel->getHeight(), 40);
    EXPECT_EQ (cancel->findColour (juce::TextButton::buttonColourId), juce::Colour (0xff1f2227));

    // The button belongs to the window, so it is used only after window() has been found non-null.
    for (int attempt = 0; attempt < 20 && window() != nullptr; ++attempt)
    {
        clickOn (*cancel);
        test::pumpFor (std::chrono::milliseconds (200));
    }
    ASSERT_EQ (window(), nullptr);

    // A request is ignored until the cancelled scan has been wound up.
    ASSERT_TRUE (test::pumpUntil (
        [&]
        {
            // The table is checked before asking again, so no further scan is requested once this
            // one has arrived.
            if ((*cache)->getNodeTable().contains (last))
                return true;

            (*cache)->scanWithProgress ({ last });
            return false;
        }));
    // The small "cancelled" folder came before the huge one in its request, yet it must be absent
    // too: a cancelled scan merges nothing. "ignored" was requested during that scan and is not
    // made up for later.
    EXPECT_THAT ((*cache)->getNodeTable(), ElementsAre (Key (first), Key (last)));
}

TEST_F (ScanWindow, UnloadingEndsAScan)
{
    (*cache)->scanWithProgress ({ makeHugeTree() });
    test::pumpMessages();
    ASSERT_NE (window(), nullptr);

    cache.reset();
    test::pumpMessages();
    EXPECT_EQ (window(), nullptr);
    // A new user finds an empty table, so nothing of the unfinished scan was published.
    EXPECT_TRUE (MvlResTreeCache::User()->getNodeTable().empty());
}
} // namespace
