#include "app/WarningBox.h"
#include "skin/AlertLook.h"
#include "skin/dialogs/ColorSelectorWindow.h"
#include "skin/dialogs/FilenameEditDialogWindow.h"
#include "skin/dialogs/MessageDialogs.h"
#include "skin/dialogs/TagEditDialogWindow.h"
#include "support/ComponentSearch.h"
#include "support/InputDriver.h"
#include "support/MessagePump.h"
#include "support/PaintCounter.h"
#include "support/ScreenPlaces.h"
#include "support/Screenshots.h"

#include <gmock/gmock.h>

#include <thread>

using testing::ElementsAre;

namespace test
{
class Dialogs : public testing::Test
{
protected:
    Dialogs()
    {
        SkinResources::useEditorFont();
        owner->setSize (700, 500);
        window.emplace (*owner);
    }

    static agui::DialogWindow& awaitDialog (const juce::String& screenshotName = {})
    {
        auto& dialog = awaitModal<agui::DialogWindow>();

        if (screenshotName.isNotEmpty())
            saveScreenshot (snapshot (dialog, 2.0f), screenshotName);

        return dialog;
    }

    std::unique_ptr<juce::Component> owner = std::make_unique<juce::Component>();
    std::optional<TestWindow> window;
    std::vector<int> results;
    const agui::DialogWindow::ResultCallback record = [this] (int result) { results.push_back (result); };
};

TEST_F (Dialogs, EveryWayOutOfAQuestionGivesItsResult)
{
    for (const auto* button : { "OK", "Cancel", "Close" })
    {
        showOkCancelDialog ("Question", "Really?", owner.get(), record);
        mouse::click (find (awaitDialog(), button));
        ASSERT_TRUE (awaitNoModal());
    }

    for (const auto* key : { "Return", "space", "Escape" })
    {
        showYesNoDialog ("Question", "Really?", owner.get(), record);
        awaitDialog();
        keyboard::press (key);
        ASSERT_TRUE (awaitNoModal());
    }

    EXPECT_THAT (results, ElementsAre (1, 0, 0, 1, 1, 0));
}

TEST_F (Dialogs, AMessageGrowsWithItsLinesAndClosesWithItsOwner)
{
    showOkCancelDialog ("Save as Default", "Are you sure you want to save current state as default?\nTwo\r\nThree",
                        owner.get(), record);
    auto& dialog = awaitDialog ("dialog-question");

    EXPECT_EQ (dialog.getLocalBounds(), juce::Rectangle (440, 202));
    EXPECT_EQ (find (dialog, "OK").getBounds(), juce::Rectangle (290, 126, 50, 25));
    EXPECT_EQ (find (dialog, "Cancel").getBounds(), juce::Rectangle (350, 126, 70, 25));

    owner.reset();
    ASSERT_TRUE (awaitNoModal());
    EXPECT_THAT (results, ElementsAre (0));
}

TEST_F (Dialogs, OneThatIsNotClosableEndsOnlyWithItsBody)
{
    auto body = std::make_unique<DialogTitleWindow::TextContent> ("Busy", "Please wait");
    body->setSize (300, 100);
    showTitledDialog ("Busy", body.get(), owner.get(), record, false, false);

    EXPECT_TRUE (findAll<agui::Button_V2> (awaitDialog()).empty());
    keyboard::press ("Escape");
    awaitDialog();

    body.reset();
    ASSERT_TRUE (awaitNoModal());
    EXPECT_THAT (results, ElementsAre (0));
}

TEST_F (Dialogs, ABodyCanBeShownAgainBeforeItsLastFrameHasGone)
{
    FilenameEditDialogWindow body;
    body.show ("First", "a", owner.get(), record);
    body.show ("Second", "b", owner.get(), record);

    mouse::click (find (awaitDialog(), "OK"));
    ASSERT_TRUE (awaitNoModal());
    EXPECT_THAT (results, ElementsAre (0, 1));
    EXPECT_EQ (body.getName(), "b");
}

TEST_F (Dialogs, ATypedFileNameReplacesTheOldOneTrimmedLimitedAndWithoutSeparators)
{
    FilenameEditDialogWindow body;

    for (const auto& [typed, name] : { std::pair (" ../4x12\\ edge ", "..4x12 edge"),
                                       { "0123456789012345678901234567890123", "012345678901234567890123456789" } })
    {
        body.show ("Edit Filename", "Old name", owner.get(), record);
        awaitDialog ("dialog-filename");
        keyboard::type (typed);
        keyboard::press ("Return");
        ASSERT_TRUE (awaitNoModal());
        EXPECT_EQ (body.getName(), name);
    }

    EXPECT_THAT (results, ElementsAre (1, 1));
}

TEST_F (Dialogs, ABlankNameCannotBeConfirmed)
{
    FilenameEditDialogWindow body;
    body.show ("Edit Filename", "Old name", owner.get(), record);
    awaitDialog();

    keyboard::type ("  ");
    keyboard::press ("Return");
    mouse::click (find (awaitDialog(), "OK"));
    mouse::click (find (awaitDialog(), "Cancel"));
    ASSERT_TRUE (awaitNoModal());
    EXPECT_THAT (results, ElementsAre (0));
}

TEST_F (Dialogs, ATagFollowsTheColourSelectorAndKeepsItsLastColour)
{
    TagEditDialogWindow body;
    body.show ("Edit Tag", juce::Colours::orange, "Vintage", owner.get(), record);
    awaitDialog ("dialog-tag");

    mouse::click (pointIn (body, 130, 45));
    auto& selector = find<juce::ColourSelector> (awaitDialog ("dialog-colour"));
    mouse::drag (pointIn (selector, 60, 100), { 40, 40 });
    const auto chosen = selector.getCurrentColour();

    EXPECT_NE (chosen, juce::Colours::orange);
    EXPECT_TRUE (pumpUntil ([&] { return snapshot (body).getPixelAt (130, 45) == chosen; }));

    mouse::click (find (awaitDialog(), "Close"));
    mouse::click (find (awaitDialog(), "OK"));
    ASSERT_TRUE (awaitNoModal());
    EXPECT_THAT (results, ElementsAre (1));
    EXPECT_EQ (body.getColour(), chosen);
    EXPECT_EQ (body.getName(), "Vintage");
}
/** Checks that the icon of the alert in front lies whole inside its box, in the column kept for it, at its size. */
void expectTheIconInsideTheBox (juce::AlertWindow& alert)
{
    constexpr int outline = 2, smallestIcon = 40, iconColumn = 80;
    const auto isIcon = [] (juce::Colour colour)
    { return colour.getSaturation() > 0.6f && colour.getBrightness() > 0.3f; };
    const auto image = snapshot (alert);
    const auto icon = inkBounds (image, isIcon);

    EXPECT_TRUE (image.getBounds().reduced (outline).contains (icon)) << icon.toString();
    EXPECT_GE (icon.getWidth(), smallestIcon);
    EXPECT_LE (icon.getRight(), iconColumn);
}

// The framework's alert boxes, which the warnings of the processor and of the settings use.
TEST_F (Dialogs, TheIconOfEveryAlertLiesWholeInsideItsBox)
{
    using Type = juce::MessageBoxIconType;

    const struct
    {
        Type type;
        const char *title, *message;
    } alerts[] = {
        { Type::WarningIcon, "Session Partly Loaded",
          "These parts could not be read, and were set to their defaults:\n\nRoom\nSlot 3" },
        { Type::WarningIcon, "Export Error", "An error occurred while writing the file." },
        { Type::InfoIcon, "Exported", "Written." },
        { Type::QuestionIcon, "Question", "Really?" },
    };

    for (const auto& [type, title, message] : alerts)
    {
        SCOPED_TRACE (title);
        juce::AlertWindow::showMessageBoxAsync (type, title, message);
        auto& alert = awaitModal<juce::AlertWindow>();

        if (type == Type::WarningIcon && juce::String (title).startsWith ("Session"))
            saveScreenshot (snapshot (alert, 2.0f), "alert-warning");

        expectTheIconInsideTheBox (alert);
        keyboard::press ("Return");
        ASSERT_TRUE (awaitNoModal());
    }
}

// On a busy machine an alert stayed in the corner of the screen in one run in four, where the window manager builds
// its frame: its first painting asked for the place it had read back while the manager took it over.
TEST_F (Dialogs, AnAlertStaysCentredOverItsOwner)
{
    ScreenPlaces places;
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Export Error",
                                            "An error occurred while writing the file.", {}, owner.get());
    auto& alert = awaitModal<juce::AlertWindow>();
    ASSERT_TRUE (pumpUntil ([&] { return alert.getPeer()->isFocused(); }));
    pumpFor (std::chrono::milliseconds (100));

    EXPECT_EQ (centreOf (alert), centreOf (*owner));
    const auto shown = places.of (alert);
    ASSERT_FALSE (shown.empty());
    EXPECT_EQ (shown.back(), alert.getScreenBounds());

    keyboard::press ("Return");
    EXPECT_TRUE (awaitNoModal());
}

// As a dialog is (see the gui tests), an alert is painted each time it is shown, before any message is delivered: the
// progress window of a scan is one alert, shown again for every scan.
TEST_F (Dialogs, AnAlertIsPaintedEachTimeItIsShown)
{
    const std::unique_ptr<juce::AlertWindow> alert (AlertLook::getInstance()->createAlertWindow (
        "Scanning IR files...", {}, "Cancel", {}, {}, juce::MessageBoxIconType::NoIcon, 1, owner.get()));
    PaintCounter inside;
    inside.setSize (100, 20);
    alert->addCustomComponent (&inside);

    for (const auto* time : { "first", "again" })
    {
        SCOPED_TRACE (time);
        inside.paintings = 0;
        alert->enterModalState();
        EXPECT_GT (inside.paintings, 0);

        alert->exitModalState (0);
        alert->setVisible (false);
        pumpFor (std::chrono::milliseconds (100));
    }
}

// A warning of a processor whose editor never opened, as the plug-in's entry sets the look up for it: with JUCE's
// own default look, the icon was cut off at the box's top and left edges.
TEST (AlertsBeforeAnyEditor, DrawTheirIconWholeInsideTheBox)
{
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    AlertLook::useForEveryAlert();

    unst::showWarningBox ("Error", "The settings file could not be read, so the defaults are used.");
    expectTheIconInsideTheBox (awaitModal<juce::AlertWindow>());
    keyboard::press ("Return");
    EXPECT_TRUE (awaitNoModal());
}

// The plug-in's entry may be called off the message thread; the look follows there as soon as that thread runs.
TEST (AlertsBeforeAnyEditor, TakeTheLookSetUpFromAnotherThread)
{
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    std::thread (&AlertLook::useForEveryAlert).join();
    EXPECT_TRUE (
        pumpUntil ([] { return dynamic_cast<AlertLook*> (&juce::LookAndFeel::getDefaultLookAndFeel()) != nullptr; }));
}
} // namespace test
