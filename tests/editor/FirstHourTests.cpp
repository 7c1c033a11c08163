/*
 * Plays through one long session with the mouse: loading cabinets, blending, adding a room,
 * equalising, matching, comparing, saving, exporting and restarting. The sound is judged by
 * playing an impulse through the processor and turning its output into a `Tone`, a list of decibel
 * values. Steps that change the sound take the previous tone and wait in `newTone` until a
 * different one has settled, while `awaitTone` waits for a known tone to return. The steps share
 * one processor and one data folder, so their order matters, and a wait that fails throws and ends
 * the test.
 */
#include "browser/settings/SettingsPanel.h"
#include "browser/settings/SettingsThemesPage.h"
#include "browser/settings/widgets/ColorBox.h"
#include "browser/tree/ResourcesTreeView.h"
#include "browser/tree/ResourcesTreeViewDirItem.h"
#include "editor/MvlUI.h"
#include "editor/slots/CabSlot.h"
#include "editor/topbar/TopBar.h"
#include "eqeditor/eq/MainPanel.h"
#include "eqeditor/match/CaptureWindow.h"
#include "gui/windows/CallOutWindow.h"
#include "gui/windows/DialogWindow.h"
#include "processor/ProcessorFixture.h"
#include "support/ComponentSearch.h"
#include "support/Folders.h"
#include "support/InputDriver.h"
#include "support/Screenshots.h"
#include "support/ScriptedChooser.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <valarray>

using namespace std::chrono_literals;
using eqmatchui::Side;

namespace test
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512, oneSecond = 48000;

/** A frequency response in decibels, in equal musical steps from 80 Hz to 8 kHz. */
using Tone = std::valarray<double>;
// Step s lies at 80 * 100^(s / 80) Hz, so step 0 is 80 Hz, step 40 is 800 Hz and step 80 is 8 kHz.
// Neighbours are about a semitone apart.
constexpr std::size_t numSteps = 80, stepOf800Hz = numSteps / 2;

Tone toneOf (const Signal& response)
{
    // Both ends are included, so a tone has 81 values. Tones that are subtracted from each other
    // must have the same size.
    Tone tone (numSteps + 1);

    for (std::size_t step = 0; step <= numSteps; ++step)
        tone[step] =
            toDb (std::abs (responseAt (response, 80.0 * std::pow (100.0, double (step) / numSteps), sampleRate)));

    return tone;
}

// Subtracts the mean, so that tones which differ in loudness alone become equal: { 3, 5, 7 } and {
// 13, 15, 17 } both give { -2, 0, 2 }.
Tone withoutLevel (const Tone& tone)
{
    return tone - tone.sum() / double (tone.size());
}

double largest (const Tone& difference)
{
    // `std::abs` may return a library type other than a valarray, so the result is converted
    // before `max` is called on it.
    return Tone (std::abs (difference)).max();
}

// The mean of the magnitudes, in which rises and dips do not cancel: { -2, 2 } gives 2, not 0.
double average (const Tone& difference)
{
    return Tone (std::abs (difference)).sum() / double (difference.size());
}

/** Throws if the condition never holds: each step builds on the one before, so there is no use in going on. */
void await (const std::string& what, const std::function<bool()>& condition)
{
    // Listening is slow, so all that is waiting is delivered before each try.
    const auto holds = [&]
    {
        pumpMessages();
        return condition();
    };

    if (!pumpUntil (holds, 60s))
        throw std::runtime_error ("Waited in vain for " + what);
}

/** A new installation, used through the mouse and judged by its output. Unlike `EditorTest`, it can be restarted. */
class FirstHour : public testing::Test
{
protected:
    // The x position of each tab in the editor, which `showView` clicks at y 22.
    enum ViewTabX
    {
        listTab = 34,
        mixerTab = 102,
        eqTab = 170
    };

    // Item ids in the File menu. They count up from 1 to 3, and 4 is passed over.
    enum FileMenuItem
    {
        loadItem = 1,
        saveItem,
        initializeItem,
        settingsItem = 5
    };

    // The factory folder is copied before `start`, so it is in place when the first processor is
    // made.
    FirstHour()
    {
        juce::File (buildPath ("dist/Factory")).copyDirectoryTo (factory);
        start();
    }

    // `quit` uses the processor and the editor without checking them, so each call needs a `start`
    // before it. The test restarts after its own `quit`, which leaves one running for this call.
    ~FirstHour() override { quit(); }

    void start()
    {
        processor = std::make_unique<MvlProcessor> ([] (auto& edited) { return std::make_unique<MvlUI> (edited); });
        // The rate and block size are set before preparing, and the editor comes last, so it opens
        // on a processor that is ready to play.
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
        editor.reset (processor->createEditorIfNeeded());
        window.emplace (*editor, juce::Point (100, 100));
    }

    void quit()
    {
        // JUCE expects a processor to be told before its editor is deleted, and an editor refers
        // to its processor, which therefore goes after it. Pumping at the end delivers the
        // messages still waiting.
        processor->editorBeingDeleted (editor.get());
        editor.reset();
        window.reset();
        processor.reset();
        pumpMessages();
    }

    //==========================================================================
    // Hands

    juce::Point<int> at (int x, int y) const { return pointIn (*editor, x, y); }
    // Rows of the slot list are 93 pixels apart, so index 2 lies at y 291. The list has to be the
    // view on show.
    juce::Point<int> displayOf (int index) const { return at (520, 105 + 93 * index); }
    // Made anew at each call from the current processor, so it also works after a restart.
    CabSlot slot (int index) const { return { *processor, index }; }

    void showView (ViewTabX tab) const { mouse::click (at (tab, 22)); }
    void clickInTopBar (const char* title) const { mouse::click (find (find<TopBar> (*editor), title)); }
    /** Throws if the menu that is open has no such item. */
    static void choose (int id)
    {
        const auto& menu = awaitModal<agui::PopUpMenu>();

        if (auto* item = menu.findItem (id, false))
            return mouse::click (*item);

        juce::StringArray texts;

        // Reached when the id is missing. The texts that are there go into the exception, so a
        // failed run shows which menu was open.
        for (int index = 0; index < menu.getNumItems(); ++index)
            if (const auto* item = dynamic_cast<const agui::ContentItem*> (menu.getItem (index)))
                texts.add (item->getText());

        throw std::runtime_error ("The menu has no item " + std::to_string (id) + " among \""
                                  + texts.joinIntoString ("\", \"").toStdString() + "\"");
    }

    void chooseFromFileMenu (FileMenuItem item) const
    {
        clickInTopBar ("File");
        choose (item);
    }

    // Switches to the opposite of the present state and waits for the processor to follow. The
    // caller has to know which state that is: a second flip of the same toggle undoes the first.
    void flip (juce::Point<int> toggle, const dsp1d::AParam::Ptr& param) const
    {
        const auto wasOn = param->isOn();
        mouse::click (toggle);
        await (param->getName().toStdString(), [&] { return param->isOn() != wasOn; });
    }

    // This is a flip too, so it belongs right after a first start or an initialisation, and not
    // twice in a row.
    void switchNonlinearModelOff() const { flip (at (1322, 22), processor->getParam (nonlinearEnableParamIndex)); }

    // The default offset lands on the row's text. A negative one lands to the left of it, where
    // the tree draws the button that opens a folder.
    static juce::Point<int> placeOf (const juce::TreeViewItem& row, int xFromText = 40)
    {
        return row.getOwnerView()->localPointToGlobal (row.getItemPosition (true).getPosition())
               + juce::Point (xFromText, 10);
    }

    /** Finds a row of the browser as the eye does, by its text. */
    juce::TreeViewItem& rowNamed (const juce::String& name) const
    {
        const auto& tree = find<ResourcesTreeView> (*editor);
        juce::TreeViewItem* row = nullptr;

        // Rows may turn up late, so the search is repeated until one matches. Past the last row
        // the tree returns null, which ends the loop and leaves `row` null for another try.
        await (name.toStdString(),
               [&]
               {
                   for (int number = 0; (row = tree.getItemOnRow (number)) != nullptr; ++number)
                       if (row->getAccessibilityName() == name)
                           break;

                   return row != nullptr;
               });

        return *row;
    }

    // The button also closes a folder that is open, so the folder must be closed beforehand.
    void openFolder (const juce::String& name) const { mouse::click (placeOf (rowNamed (name), -6)); }

    // The file in the slot has to be the one in the factory folder, even when the row that was
    // dragged stands among the favourites.
    void dragOntoSlot (const juce::String& name, int index) const
    {
        const auto from = placeOf (rowNamed (name));
        // `drag` takes a start and a distance, hence the subtraction.
        mouse::drag (from, displayOf (index) - from);
        await ("the drop", [&] { return slot (index).file() == factory.getChildFile (name); });
    }

    // Records one side of the matcher: a click begins the capture, the signal is played on both
    // channels, and another click ends it.
    void capture (Side side, const Signal& signal) const
    {
        const auto& matching = processor->getEqMatchViewModel();
        // The side's number serves as the index, so the capture windows must be found in the order
        // of `Side`. A missing window throws.
        const auto& button = find (*findAll<eqmatchui::CaptureWindow> (*editor).at (std::size_t (side)), "Capture");

        mouse::click (button);
        await ("the capture to begin", [&] { return matching.isCapturing (side); });
        // Played only after the capture is known to run, or the beginning of the signal would be
        // lost.
        play (*processor, { signal, signal }, blockSize);

        // Without this pause the second click could count as a double click together with the
        // first.
        pumpFor (std::chrono::milliseconds (juce::MouseEvent::getDoubleClickTimeout()));
        mouse::click (button);
        await ("the capture to end", [&] { return !matching.isCapturing (side) && matching.hasData (side); });
    }

    //==========================================================================
    // Ears

    /** What the left output makes of an impulse, once fades and tails are over. */
    Tone listen() const
    {
        // Two seconds of input with the click at sample 48000. The output before that point is
        // dropped.
        const auto click = impulse (2 * oneSecond, oneSecond);
        const auto output = play (*processor, { click, click }, blockSize).left;
        return toneOf (Signal (output.begin() + oneSecond, output.end()));
    }

    /** Waits until the sound has left `before` and has come to rest. */
    Tone newTone (const std::string& what, const Tone& before) const
    {
        // On the first try the last tone is `before` itself, and nothing can be both far from it
        // and close to it. So at least two tries are needed: a sound that jumps by 2 dB and stays
        // there passes on the second.
        auto now = before;

        await (what + " to be heard",
               [&]
               {
                   const auto last = std::exchange (now, listen());
                   return largest (now - before) > audibleDb && largest (now - last) < sameDb;
               });

        return now;
    }

    // Level counts here as well: each of the 81 steps has to come within `sameDb` of the expected
    // value.
    void awaitTone (const std::string& what, const Tone& expected) const
    {
        await (what, [&] { return largest (listen() - expected) < sameDb; });
    }

    //==========================================================================
    // The steps. Those that change the sound take the tone they find, and return the one they leave.

    Tone pickTwoCabinets() const
    {
        openFolder ("Factory");
        dragOntoSlot (firstCabinet, 0);
        // A tone of zeros is a flat response at 0 dB, from which the first cabinet has to differ
        // audibly.
        const auto one = newTone ("the first cabinet", Tone (numSteps + 1));

        dragOntoSlot (secondCabinet, 1);
        // Makes the first cabinet a favourite, which `findEverything` looks for after the restart.
        mouse::click (placeOf (rowNamed (firstCabinet)), mouse::Button::right);
        choose (ResourcesTreeViewDirItem::favouriteEntry);
        EXPECT_TRUE (awaitNoModal());
        return newTone ("the second cabinet", one);
    }

    Tone blend (const Tone& before) const
    {
        showView (mixerTab);
        // The pad is 546.75 pixels wide, so 137 pixels to the left move the point from 0.5 to
        // about 0.25.
        mouse::drag (at (952, 415), { -137, 0 });
        EXPECT_NEAR (processor->getIrGroupParam (er3::GroupParam::mixerX)->getValue(), 0.25, 0.01);
        return newTone ("the blend", before);
    }

    Tone addRoom (const Tone& before) const
    {
        flip (at (1217, 22), processor->getIrGroupParam (er3::GroupParam::roomEnabled));
        mouse::drag (at (1270, 24), { 0, -20 });
        return newTone ("the room", before);
    }

    Tone drawBand (const Tone& before) const
    {
        showView (eqTab);
        flip (centreOf (find (*editor, "EQ Bypass")), processor->getEqParam (0));

        // At 800 Hz and +6 dB.
        mouse::doubleClick (pointIn (find<equi::EqPanel> (*editor), 804, 66));
        const auto after = newTone ("the band", before);

        // The band has to raise 800 Hz by its 6 dB and leave 80 Hz nearly alone, which a mere
        // change of level would not do.
        EXPECT_NEAR (after[stepOf800Hz] - before[stepOf800Hz], 6.0, 0.3);
        EXPECT_NEAR (after[0] - before[0], 0.0, 0.5);
        return after;
    }

    /** The reference is a recording of another cabinet. The EQ comes after the matcher, and stays on top of it. */
    Tone matchTone (const Tone& before, const Tone& band) const
    {
        const auto file = dsp1d::readWavFile (factory.getChildFile ("1x10 Practice Combo.wav"));
        // The first 512 samples of the left channel stand for the reference cabinet, both in the
        // recording and in the wanted tone.
        const Signal cabinet (file[0], file[0] + 512);
        const auto playing = noise (2 * oneSecond, 1, 0.1);

        flip (centreOf (find (*editor, "EQMatch Enabled")),
              processor->getEqMatchParam (er3::EQMatcher::Param::enabled));
        // Both captures use the same noise, and the target's has gone through the reference
        // cabinet. The two signals therefore differ by that cabinet alone.
        capture (Side::target, convolve (playing, cabinet));
        capture (Side::source, playing);
        const auto after = newTone ("the match", before);

        // Adding decibels multiplies the responses, so this is the reference cabinet followed by
        // the EQ band.
        const Tone wanted = toneOf (cabinet) + band;
        // Loudness is left out of the comparison. Matching has to cut the average error by more
        // than a fifth: from 5 dB it must fall below 4 dB.
        EXPECT_LT (average (withoutLevel (after - wanted)), 0.8 * average (withoutLevel (before - wanted)));
        return after;
    }

    void undoAndRedo (const Tone& previous, const Tone& present) const
    {
        // One undo has to lead from `present` right back to `previous`, so no other undoable edit
        // may come between the two.
        clickInTopBar ("Undo");
        awaitTone ("the undo", previous);
        clickInTopBar ("Redo");
        awaitTone ("the redo", present);
    }

    void compareWithoutRoom (const Tone& a) const
    {
        // Copies A to B and changes B alone. A must sound as before afterwards, and it is the
        // state left active for saving the preset.
        clickInTopBar ("Copy");
        clickInTopBar ("A/B");
        await ("B", [&] { return !processor->isStateA(); });
        awaitTone ("the copy in B", a);

        flip (at (1217, 22), processor->getIrGroupParam (er3::GroupParam::roomEnabled));
        newTone ("B", a);
        clickInTopBar ("A/B");
        awaitTone ("A again", a);
    }

    void savePreset() const
    {
        // The chosen name lacks its extension, and the file awaited is the one ending in .mvl.
        chooser.willChoose (preset.withFileExtension (""));
        chooseFromFileMenu (saveItem);
        await ("the preset", [&] { return preset.existsAsFile(); });
    }

    void exportAndLoadBack (const Tone& mix) const
    {
        chooser.willChoose (exported);
        clickInTopBar ("Export");
        mouse::click (find (awaitModal<agui::CallOutWindow>(), "Export IR"));
        await ("the export", [&] { return exported.existsAsFile(); });
        mouse::click (find (awaitModal<agui::DialogWindow>(), "OK"));
        await ("the word that it is written", [] { return awaitNoModal(); });
        // Exporting must leave the sound that is playing as it was.
        awaitTone ("the sound to survive the export", mix);

        chooseFromFileMenu (initializeItem);
        mouse::click (find (awaitModal<agui::DialogWindow>(), "OK"));
        await ("empty slots", [&] { return awaitNoModal() && !slot (0).hasIr() && !slot (1).hasIr(); });
        // Initialising has brought the nonlinear model back, and an impulse would again say little
        // about the sound.
        switchNonlinearModelOff();

        // The double click opens a file dialog. No new answer is set, so it still receives the
        // exported file.
        mouse::doubleClick (displayOf (0));
        await ("the exported IR", [&] { return slot (0).file() == exported; });

        // One slot now has to reproduce the whole mix. Only the shape counts, and the worst step
        // may be off by less than 0.5 dB.
        const auto errorDb = largest (withoutLevel (newTone ("the exported IR", Tone (numSteps + 1)) - mix));
        RecordProperty ("exportErrorDb", std::to_string (errorDb));
        EXPECT_LT (errorDb, 0.5);
    }

    /** Returns the first slot's new colour. */
    juce::Colour changeTheme() const
    {
        const auto before = slot (0).colour();
        chooseFromFileMenu (settingsItem);
        const auto& panel = find<SettingsPanel> (awaitModal<agui::DialogWindow>());
        // The tabs of the settings are 101 pixels apart, and the page's number picks one.
        mouse::click (pointIn (panel, 50 + 101 * SettingsPanel::themesPage, 15));

        mouse::click (find<unst::ColorBox> (find<SettingsThemesPage> (panel)));
        // Which colour lies at this point does not matter, as long as it differs from the present
        // one.
        mouse::click (pointIn (find<juce::ColourSelector> (awaitModal<agui::CallOutWindow>()), 100, 100));
        await ("the colour", [&] { return slot (0).colour() != before; });

        // Escape closes the colour selector's call-out. The settings dialog must be the modal
        // window again before its Close button can be clicked.
        keyboard::press ("Escape");
        awaitModal<agui::DialogWindow>();
        mouse::click (find (panel, "Close"));
        EXPECT_TRUE (awaitNoModal());
        return slot (0).colour();
    }

    void findEverything (const Tone& saved, juce::Colour themed) const
    {
        // Checked before anything is loaded, so the colour can only come from what was kept across
        // the restart.
        EXPECT_EQ (snapshot (*editor).getPixelAt (1017, 51), themed);

        openFolder ("Favorites");
        // Slots 2 and 3 are filled so that loading the preset has something to clear. Slot 1 has
        // to come back from the preset itself.
        dragOntoSlot (firstCabinet, 2);
        openFolder ("Factory");
        dragOntoSlot (secondCabinet, 3);

        chooser.willChoose (preset);
        chooseFromFileMenu (loadItem);
        awaitTone ("the preset's sound", saved);
        EXPECT_EQ (slot (1).file(), factory.getChildFile (secondCabinet));
        EXPECT_FALSE (slot (2).hasIr());
    }

    // A tone is new if some step moved by more than 0.3 dB, and the same if no step is off by 0.05
    // dB. `audibleDb` has to stay the larger, or small fluctuations could pass for a change.
    static constexpr double audibleDb = 0.3, sameDb = 0.05;
    static constexpr auto firstCabinet = "4x12 Vintage.wav", secondCabinet = "2x12 Chime.wav";

    // The folder comes first because the paths below are built from it, and because it must
    // outlive the processor that uses it.
    TemporaryDataFolder data;
    const ScriptedChooser chooser;
    const juce::File factory = data.dataFile ("Factory"), preset = data.dataFile ("presets/My Tone.mvl"),
                     exported = data.file ("My Cabinet.wav");

    std::unique_ptr<MvlProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::optional<TestWindow> window;
};
} // namespace

TEST_F (FirstHour, ANewUserBuildsAToneKeepsItAndFindsItAgain)
{
    // An impulse says nothing about a road that distorts.
    switchNonlinearModelOff();

    // The calls run from the inside out: cabinets, blend, room. Each waits for its own change
    // before the next begins.
    const auto inRoom = addRoom (blend (pickTwoCabinets()));
    const auto equalised = drawBand (inRoom);
    // The difference of the two tones is the EQ band alone, which the match must keep on top of
    // the reference.
    const auto matched = matchTone (equalised, equalised - inRoom);

    // Later steps click on slot rows, so the list has to be shown again. Changing the view adds no
    // undo step, so the undo still meets the match.
    showView (listTab);
    undoAndRedo (equalised, matched);
    compareWithoutRoom (matched);
    savePreset();
    exportAndLoadBack (matched);
    const auto themed = changeTheme();

    // The data folder stays while the processor and editor are replaced, so what is found
    // afterwards was stored outside them.
    quit();
    start();
    findEverything (matched, themed);
}
} // namespace test
