/*
 * Opens pop-up menus and combo boxes on the screen and checks where they appear, what closes them
 * and which choices they report. The Menu fixture collects the chosen ids of a menu and its
 * sub-menu through one callback, and Combo collects the selected id at each change. Windows open
 * and close through the message loop, so the steps wait with pumpUntil() or pumpFor() before they
 * look. Other cases destroy or empty a menu from its own callbacks, or call actions from a second
 * thread.
 */
#include "gui/Widgets.h"
#include "gui/buttons/ITagButton.h"
#include "gui/menus/ComboBox.h"

#include <thread>

using namespace agui;
using namespace test;
using namespace std::chrono_literals;
using testing::ElementsAre;

namespace
{
std::unique_ptr<PopUpMenu> menuOf (int firstId, int numItems)
{
    auto menu = std::make_unique<PopUpMenu>();

    for (int id = firstId; id < firstId + numItems; ++id)
        menu->addItem (id, "Item " + juce::String (id));

    return menu;
}

/** Items 1, 2 and 3; then 4, whose sub-menu has 10 and 11. */
struct Menu : testing::Test
{
    // The new item takes over the sub-menu, so subMenu is a plain pointer that is good only as
    // long as item 4 is in the menu.
    Menu()
    {
        subMenu = menu->addItem (4, "More", menuOf (10, 2))->subMenu.get();
        menu->onItemSelected = [this] (int id) { chosen.push_back (id); };
    }

    void open()
    {
        menu->showAt ({ 450, 400 }, false, false, &opener);
        pumpFor (50ms);
    }

    // Ends with the pointer on item 10, inside the sub-menu, because moving back to another item
    // of the parent closes it.
    void openSubMenu()
    {
        open();
        mouse::moveTo (centreOf (item (4)));
        ASSERT_TRUE (pumpUntil ([this] { return subMenu->isVisible(); }));
        mouse::moveTo (centreOf (item (10)));
    }

    bool closes (const PopUpMenu& window) const
    {
        return pumpUntil ([&] { return !window.isVisible(); });
    }
    // Searches the sub-menus too. The id must exist, since the result is dereferenced.
    ContentItem& item (int id) const { return *menu->findItem (id, true); }

    ITagButton opener;
    Stage stage { opener, 60, 24 };
    std::unique_ptr<PopUpMenu> menu = menuOf (1, 3);
    PopUpMenu* subMenu;
    std::vector<int> chosen;
};

struct Combo : testing::Test
{
    Combo()
    {
        box->addItem (1, "One");
        box->addItem (2, "Two");
        box->onChange = [this] { changes.push_back (box->getSelectedId()); };
    }

    std::unique_ptr<ComboBox> box = std::make_unique<ComboBox>();
    std::vector<int> changes;
};

struct ActionLog : Action::UIListener
{
    void triggered() override { log.push_back ("triggered"); }
    void toggleStateChanged (bool on) override { log.push_back (on ? "on" : "off"); }
    Log log;
};
} // namespace

// A flipped menu ends on the pixel of the point: at x = 301 it would reach 401, so it starts at
// 301 + 1 - 100 = 202. At y = 200 neither way fits, as 200 + 300 is over 400 and 200 + 1 - 300 is
// below 0; the menu is pushed in to 100, or to 0 if it was to open backwards.
TEST (MenuPlacement, AMenuFlipsWhereThatFitsAndIsPushedInOtherwise)
{
    struct Case
    {
        juce::Point<int> point;
        bool backwards;
        juce::Point<int> expected;
    };

    // A menu of 100 by 300 in an area of 400 by 400.
    for (const auto& c : { Case { { 300, 100 }, false, { 300, 100 } },
                           { { 301, 350 }, false, { 202, 51 } },
                           { { 10, 200 }, false, { 10, 100 } },
                           { { 99, 299 }, true, { 0, 0 } },
                           { { 98, 50 }, true, { 98, 50 } },
                           { { 200, 200 }, true, { 101, 0 } } })
        EXPECT_EQ (placeMenu ({ c.point.x, c.point.x, c.backwards }, { c.point.y, c.point.y, c.backwards }, 100, 300,
                              juce::Rectangle (400, 400)),
                   c.expected);
}

TEST_F (Menu, ItOpensAtThePointStaysOpenAndDeliversOneChoice)
{
    menu->addSeparator (1);
    open();
    pumpFor (300ms);
    ASSERT_TRUE (menu->isVisible());
    const auto seen = [] {
        return inkBounds (captureScreen ({ 400, 380, 200, 150 }), std::not_fn (isExactly (TestWindow::background)));
    };
    // The captured area starts at 400, 380, so a menu at 450, 400 shows up at 50, 20. This checks
    // the pixels on the screen, the next line what the component believes.
    EXPECT_TRUE (pumpUntil ([&] { return seen() == juce::Rectangle (50, 20, 120, 84); })) << seen().toString();
    EXPECT_EQ (menu->getScreenBounds(), juce::Rectangle (450, 400, 120, 84));

    menu->setItemEnabled (3, false, false);
    mouse::click (item (3));
    mouse::click (item (1), mouse::Button::right);
    EXPECT_TRUE (menu->isVisible());

    mouse::click (item (2));
    EXPECT_TRUE (closes (*menu));
    EXPECT_THAT (chosen, ElementsAre (2));
}

TEST_F (Menu, TheReleaseOfTheOpeningPressChoosesOnlyAfterAMove)
{
    opener.setTriggeredOnMouseDown (true);
    // The corner lies 5 pixels up and left of the pointer, so the menu opens under it and the
    // release of the same press lands on the menu.
    opener.onClick = [this] { menu->showAt (centreOf (opener).translated (-5, -5), false, false, &opener); };

    mouse::moveTo (centreOf (opener));
    mouse::press();
    pumpFor (100ms);
    mouse::release();
    EXPECT_TRUE (menu->isVisible());
    keyboard::press ("Escape");
    ASSERT_TRUE (closes (*menu));

    mouse::press();
    pumpFor (100ms);
    mouse::moveTo (centreOf (item (1)));
    mouse::moveTo (centreOf (item (2)));
    ASSERT_TRUE (pumpUntil ([this] { return item (2).isHighlighted; }));
    mouse::release();
    EXPECT_THAT (chosen, ElementsAre (2));
}

TEST_F (Menu, AClickElsewhereClosesTheChainWithoutReachingItsTarget)
{
    opener.setTopLeftPosition (0, 0);
    opener.onClick = [] { FAIL(); };
    openSubMenu();
    mouse::click (opener);

    EXPECT_TRUE (closes (*menu));
    EXPECT_FALSE (subMenu->isVisible());
    EXPECT_THAT (chosen, ElementsAre());
}

TEST_F (Menu, ASubMenuOpensBesideItsItemAndReportsToTheSameCallback)
{
    openSubMenu();
    EXPECT_EQ (subMenu->getScreenPosition(), item (4).getScreenBounds().getTopRight());

    pumpFor (400ms);
    ASSERT_TRUE (subMenu->isVisible());
    mouse::click (item (11));
    EXPECT_TRUE (closes (*menu));
    EXPECT_THAT (chosen, ElementsAre (11));
}

TEST_F (Menu, TheParentStaysWhenItsSubMenuIsLeftOrEscaped)
{
    openSubMenu();
    mouse::moveTo (centreOf (item (1)));
    ASSERT_TRUE (closes (*subMenu));
    pumpFor (300ms);
    ASSERT_TRUE (menu->isVisible());

    openSubMenu();
    // Escape closes the innermost menu alone. It takes a second one to close the parent, after
    // which the focus returns to the window.
    keyboard::press ("Escape");
    ASSERT_TRUE (closes (*subMenu));
    pumpFor (300ms);
    ASSERT_TRUE (menu->isVisible());

    keyboard::press ("Escape");
    EXPECT_TRUE (closes (*menu));
    EXPECT_TRUE (pumpUntil ([this] { return stage.window.getPeer()->isFocused(); }));
}

TEST_F (Menu, ALongMenuScrollsOneRowAtATimeToItsLastItem)
{
    // Removes item 4 as well, so neither subMenu nor item (4) may be used from here on.
    menu->clear();

    for (int id = 1; id <= 70; ++id)
        menu->addItem (id, "Item");

    const auto clickAfterScrolling = [this] (int notches, int y)
    {
        open();
        ASSERT_EQ (menu->getHeight(), 1080);
        mouse::moveTo (pointIn (*menu, 30, 500));
        mouse::wheel (-notches);
        mouse::click (pointIn (*menu, 30, y));
        ASSERT_TRUE (closes (*menu));
    };

    // Five notches move items 1 to 5 out, which leaves 6 in the first row. Thirty are enough to
    // bring item 70 to the bottom.
    clickAfterScrolling (5, 30);
    clickAfterScrolling (30, 1050);
    EXPECT_THAT (chosen, ElementsAre (6, 70));

    open();
    // A click near the lower edge scrolls by one row instead of choosing. That item 2 is then in
    // view shows that the menu opened at its top again, not where the last scrolling ended.
    mouse::click (pointIn (*menu, 30, 1070));
    EXPECT_FALSE (item (1).isVisible());
    EXPECT_TRUE (item (2).isVisible());
}

TEST_F (Menu, ItsItemsMayBeRemovedWhileItIsOpenAndByItsOwnCallback)
{
    menu->getModel().subMenuOpenDelay = 200;
    open();
    mouse::moveTo (centreOf (item (4)));
    // The item goes before its delay of 200 ms is over, and the wait of 250 ms lets the pending
    // opening fall due without it.
    EXPECT_EQ (menu->removeItems (4, true), 1);
    pumpFor (250ms);

    bool reachedItem = false;
    menu->onItemSelected = [this] (int) { menu->clear(); };
    item (1).onTriggered = [&] { reachedItem = true; };
    mouse::click (item (1));
    EXPECT_TRUE (reachedItem);
}

TEST_F (Menu, ItsCallbackMayDestroyIt)
{
    // The click is on an item of the sub-menu, whose owner is destroyed while the choice is being
    // delivered. The model's handler must not run after that, and no modal state may be left
    // behind.
    menu->onItemSelected = [this] (int) { menu.reset(); };
    menu->getModel().onItemTriggered = [] (MenuItem*) { FAIL(); };
    openSubMenu();
    mouse::click (item (10));
    EXPECT_EQ (menu, nullptr);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST_F (Menu, IdsReachIntoSubMenus)
{
    subMenu->addItem (2, "Twin");
    // Both items with the id 2 are ticked, and the one in the menu itself is returned.
    EXPECT_EQ (menu->tickItemWithId (2), menu->findItem (2, false));
    EXPECT_TRUE (subMenu->findItem (2, false)->ticked);

    menu->setTickedIds (std::array { 1, 11 });
    EXPECT_TRUE (item (11).ticked);
    EXPECT_FALSE (item (2).ticked);
    EXPECT_TRUE (menu->untickAll());
    // The result tells whether a tick was removed, and by now there is none.
    EXPECT_FALSE (menu->untickAll());

    EXPECT_EQ (menu->removeItems (10, false), 0);
    EXPECT_EQ (menu->removeItems (2, true), 2);
}

TEST_F (Menu, AnItemStandsForItsAction)
{
    int runs = 0;
    Action::GroupRegistry groups;
    const auto action = miniwl::makeRef<Action> ("Undo", [&] { ++runs; });
    action->joinGroup (groups, 0);
    // With its own text empty, the item shows the name of its action.
    menu->setItemText (1, {}, false);
    item (1).setAction (action);
    EXPECT_EQ (item (1).getText(), "Undo");

    open();
    mouse::click (item (1));
    EXPECT_EQ (runs, 1);
    EXPECT_TRUE (action->getToggleState());

    action->setEnabled (false);
    action->trigger (true);
    EXPECT_FALSE (item (1).isEnabled());
    EXPECT_EQ (runs, 1);
    // action and groups are locals and go before the fixture's menu, so the item has to let go of
    // them first.
    menu->clear();
}

TEST (ActionThreads, AnotherThreadsCallsArriveOnTheMessageThread)
{
    Action::GroupRegistry groups;
    auto first = miniwl::makeRef<Action> ("", [] { EXPECT_TRUE (juce::MessageManager::existsAndIsCurrentThread()); });
    const auto second = miniwl::makeRef<Action>();
    first->joinGroup (groups, 1);
    second->joinGroup (groups, 1);

    ActionLog listener;
    EXPECT_TRUE (first->addUIListener (&listener));
    // The listener is with the first action already, so the second refuses it.
    EXPECT_FALSE (second->addUIListener (&listener));
    first->setToggleState (true, true);

    std::thread (
        [&]
        {
            second->setToggleState (true, true);
            first->trigger (true);
        })
        .join();

    // The calls made on the other thread are still waiting in the message queue. They must arrive
    // in order even though the test has given up its reference to the action: "off" because second
    // came on in the same group, then "triggered".
    first.reset();
    EXPECT_EQ (listener.log, (Log { "on" }));
    pumpMessages();
    EXPECT_EQ (listener.log, (Log { "on", "off", "triggered" }));
}

TEST_F (Combo, ItsListHangsUnderItAtItsScaleAndSelects)
{
    const Stage stage (*box, 150, 24, 2.0f);
    auto& list = box->getPopUpMenu();

    mouse::click (*box);
    ASSERT_TRUE (pumpUntil ([&] { return list.isVisible(); }));
    // At a scale of 2, the box is 300 pixels wide on the screen, and so is its list.
    EXPECT_EQ (list.getScreenBounds(), juce::Rectangle (300, 80) + box->getScreenBounds().getBottomLeft());

    mouse::click (*box->findItem (2));
    EXPECT_THAT (changes, ElementsAre (2));
    EXPECT_TRUE (box->findItem (2)->ticked);
}

TEST_F (Combo, NotificationsAreSentAsAsked)
{
    box->setSelectedId (1, juce::dontSendNotification);
    // There is no item 9, so the box ends up with no selection, which it reports as -1. The
    // removal of the selected item further down has the same result.
    box->setSelectedId (9, juce::sendNotification);
    box->setSelectedId (2, juce::sendNotificationAsync);
    EXPECT_THAT (changes, ElementsAre (-1));
    pumpMessages();

    EXPECT_EQ (box->removeItems (2), 1);
    pumpMessages();
    EXPECT_THAT (changes, ElementsAre (-1, 2, -1));
}

TEST_F (Combo, NothingPostedReachesADestroyedBox)
{
    struct Destroyer : juce::MouseListener
    {
        void mouseUp (const juce::MouseEvent&) override { action(); }
        std::function<void()> action;
    } destroyer;

    // Posts a change and then destroys the box before the message loop can deliver it. destroyer
    // is declared before stage because the panel keeps a pointer to it.
    destroyer.action = [this]
    {
        box->setSelectedId (1, juce::sendNotificationAsync);
        box.reset();
    };

    Stage stage (*box, 150, 24);
    stage.panel.addMouseListener (&destroyer, true);
    mouse::click (*box);

    EXPECT_EQ (box, nullptr);
    EXPECT_THAT (changes, ElementsAre());
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST_F (Combo, TheUpwardArrowIsTheDownwardOneTurnedInPlace)
{
    box->setSize (100, 24);
    const auto arrowInRow = [this] (bool pointsDown, int y)
    {
        box->setArrow (true, pointsDown);
        return inkBounds (snapshot (*box).getClippedImage ({ 0, y, 100, 1 }),
                          [] (juce::Colour c) { return c.getBrightness() > 0.7f; });
    };

    EXPECT_EQ (arrowInRow (true, 10), juce::Rectangle (88, 0, 6, 1));
    // Row 13 is the mirror image of row 10 in a height of 24, as 23 - 10 = 13, so the two arrows
    // must match there.
    EXPECT_EQ (arrowInRow (false, 13), juce::Rectangle (88, 0, 6, 1));
}
