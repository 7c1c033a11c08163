#pragma once

#include "app/WarningBox.h"
#include "core/memory/ByteArray.h"
#include "framework/params/AParam.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <system_error>
#include <vector>

class MvlProcessor;

/** The editor's one way of changing the plug-in. Each change reaches the host inside a gesture, and makes exactly one
    undo step.

    Message thread. Parameters go by their host index (see HostParams.h), and slots count from 0. An index or a slot
    that does not exist is ignored.
*/
class MvlController
{
public:
    class Listener;
    class EditScope;

    /** For `notifyCabinetChanged`. */
    static constexpr int allSlots = -1;

    /** The text file in the per-user data folder that names the folder from which an IR was last loaded. */
    static constexpr const char* lastIrPathFileName = "LastIRPath.txt";

    /** The processor need not be complete yet. */
    explicit MvlController (MvlProcessor&);

    /** An open edit scope ends without an undo step. */
    ~MvlController();

    // Clicks and menu choices. These leave an open edit scope open.

    void setParamBool (int index, bool on);
    void setParamInt (int index, int choice);
    void setParamFloat (int index, double realValue);
    void toggleParam (int index);

    // Drags.

    /** Ends the open scope, if any, and opens one over these parameters. */
    EditScope* beginEdit (const std::vector<int>& indices);
    EditScope* beginEditOne (int index) { return beginEdit ({ index }); }

    /** Does nothing if no scope is open. */
    void endEdit();

    /** Null if none is open. */
    EditScope* currentEditScope() const noexcept;

    // Cabinets. The user hears of every problem through `warn`.

    enum class SlotPower
    {
        switchOn,
        keep
    };

    /** Loads a ".wav" or ".cwav" file, by default switches the slot on, and says whether the slot now holds the file.

        A file that is missing, cannot be opened or is plainly no IR changes nothing. If it fails only in the reading,
       the slot keeps its IR and is switched on all the same.
    */
    bool loadCabinetIr (int slot, const juce::File&, SlotPower = SlotPower::switchOn);

    /** The same for the editor, which must never wait: the file is read on a thread of its own, so that one that
        never delivers (a pipe, a stalled network folder) holds up nothing, and the load goes on here, on the message
        thread, once the bytes are in. Of the loads into one slot that wait for their files, only the latest is made.
        Returns at once.
    */
    void loadCabinetIrInBackground (int slot, const juce::File&, SlotPower = SlotPower::switchOn);

    /** How many of those loads are still to be made or dropped, whether their files are read or not yet. */
    int backgroundLoadsUnderway() const;

    /** Reads a whole file into `contents`, or says why not. Any thread. */
    using FileReader = std::function<std::error_code (const juce::File&, miniwl::ByteArray& contents)>;

    /** What the loads read their files with: only a regular file is read, and one that is not (a pipe, a device, a
        socket) gives `not_supported` at once. */
    FileReader readFile = miniwl::ByteArray::readRegularFile;

    /** Unloads the IR and switches the slot off. Does nothing to an empty slot. */
    void clearCabSlot (int slot);

    /** Saves the IR as it was loaded to a 32-bit WAV file, which becomes its source. No undo step.
        A name that does not end in ".wav" is made to, and then never replaces a file.
    */
    void dumpCabinetIr (int slot, const juce::File&);

    /** See `er3::GuitarIRLoaderGroup::alignSlots`. */
    void alignCabinetIrs();

    /** Every parameter to its default, every slot emptied, and the matcher's spectra forgotten. */
    void resetToFactoryDefault (bool pushUndo);

    /** Makes a gesture on "IR Data Flag", from which the host learns that there is something to save. */
    void touchIrDataFlag();

    /** Must return at once. */
    std::function<void (const juce::String& title, const juce::String& message)> warn = unst::showWarningBox;

    // Listeners.

    /** False, and nothing happens, if it is attached to a controller already. It detaches when it is destroyed. */
    bool addListener (Listener*);

    /** Calls the listeners in the order in which they were added. */
    void notifyCabinetChanged (int slot);

private:
    struct Guts;

    void setOnce (int index, const std::function<void (dsp1d::AParam&)>& set);
    void setInGesture (dsp1d::AParam&, const std::function<void (dsp1d::AParam&)>& set);

    MvlProcessor& processor;
    const std::unique_ptr<Guts> guts;
};

/** Hears that what a slot holds may have changed: at once after a load, clear or save, and a little later, for every
    slot, after any change of the undo history or an A/B switch. Either it or the controller may die first. */
class MvlController::Listener
{
public:
    Listener() = default;
    virtual ~Listener();

    virtual void cabinetChanged (int /*slot*/) {}

private:
    friend class MvlController;

    MvlController* attachedTo = nullptr;

    JUCE_DECLARE_NON_COPYABLE (Listener)
};

/** One drag over one or more parameters. Their gestures are open while it lives, and its end makes one undo step,
    unless it leaves every value as it was. The controller holds a reference to the open one; whoever takes another
    must let go before the processor dies. */
class MvlController::EditScope final : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<EditScope>;

    ~EditScope() override;

    bool contains (int index) const noexcept { return find (index) != nullptr; }

    /** These ignore a parameter that the scope does not contain. */
    void setNormalised (int index, double normalised);
    void setValue (int index, double realValue);

private:
    friend class MvlController;

    EditScope (MvlProcessor&, const std::vector<int>& indices);

    dsp1d::AParam* find (int index) const noexcept;
    std::vector<double> readValues() const;

    MvlProcessor& processor;
    dsp1d::ParamList params;
    std::vector<double> startValues;
    bool makesUndoStep = true;
};
