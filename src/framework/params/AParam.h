#pragma once

#include "core/memory/RefObj.h"
#include "core/memory/WeakMaster.h"
#include "core/threads/SpinLocks.h"
#include "framework/params/EditLock.h"
#include "framework/params/ParamValue.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <list>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace dsp1d
{
class AParamHelper;
class DumpObj;
class ParamChangeDispatcher;
class ParamOwnerList;

/** A named value that the editor, the host and the audio code share. The name is also its host name and its key in
    saved state.

    Three audiences follow it. A `Listener` is called at once by the plain setters, and a little later on the message
    thread when the host or an asynchronous setter made the change. An `AudioThreadListener` polls once a block. A
    `ParamOwnerList` counts changes. Every change made on the plug-in's side also goes to the host.

    Any thread may read the value. The plain setters belong to the message thread, or to whoever holds the edit lock.
*/
class AParam : public miniwl::RefObj
{
public:
    using Ptr = miniwl::RefPtr<AParam>;

    class Listener;
    class AudioThreadListener;

    /** Starts at the description's default. */
    AParam (juce::String name, const ParamInfo::Ptr& description);
    ~AParam() override;

    static Ptr create (const juce::String& name, const ParamInfo::Ptr& description);

    // Set-up, before other threads know the parameter.

    void setName (const juce::String& newName) { name = newName; }
    void setInfo (ParamInfo::Ptr description) noexcept { value.setInfo (std::move (description)); }

    /** Changes the description's default and goes to it. */
    void setDefaultValue (double real);
    void setDefaultBool (bool on);

    /** Leaves the parameter out of the saved state of modules and impulse responses. */
    void setStateExcluded (bool excluded) noexcept { stateExcluded = excluded; }

    /** From now on listeners are called and registered under this lock. `APlugin::addParam` passes the plug-in's. */
    void setEditLock (const EditLock& lock) { editLock = lock; }

    /** Makes the adapter through which the host sees the parameter. It keeps the parameter alive. */
    std::unique_ptr<AParamHelper> createHostParameter (int index);

    // Reading, on any thread.

    const juce::String& getName() const noexcept { return name; }
    const ParamInfo::Ptr& getInfo() const noexcept { return value.getInfo(); }
    ParamValueSnapshot getSnapshot() const noexcept { return { value.getNormalised(), value.getInfo() }; }
    double getNormalised() const noexcept { return value.getNormalised(); }
    double getValue() const { return value.getValue(); }
    int getIndex() const { return value.getIndex(); }
    bool isOn() const noexcept { return value.isOn(); }
    double getDefaultNormalised() const { return getInfo()->legalise (cachedDefault); }
    bool isStateExcluded() const noexcept { return stateExcluded; }

    /** The number of choices, or JUCE's step count for a continuous parameter. */
    int getNumSteps() const noexcept;

    /** Null and -1 for a parameter that the host does not see. */
    AParamHelper* getHostParameter() const noexcept { return hostParameter; }
    int getHostIndex() const noexcept { return hostIndex; }

    // Changing. Setting the value that is already there tells nobody. The listener `except` is not called.

    void setNormalised (double normalised, Listener* except = nullptr);
    void setValue (double real, Listener* except = nullptr);
    void setIndex (int index, Listener* except = nullptr);
    void setBool (bool on, Listener* except = nullptr);

    /** These leave the listeners to be called later on the message thread, once for any number of changes. */
    void setNormalisedAsync (double normalised);
    void setValueAsync (double real);

    /** Takes the default from the description afresh, and goes to it. */
    void resetToDefault();

    /** Goes to the default that was taken last. */
    void revertToDefault() { setNormalised (getDefaultNormalised()); }

    /** Brackets a user's edit for the host, whose own values are ignored meanwhile. Gestures do not nest. */
    void beginGesture();
    void endGesture();

    // Notifying without a change.

    /** Calls the listeners that have this key (all of them for key 0), or marks the parameter as changed, or both. */
    void sendChange (bool toListeners, bool toAudioThread, int key = 0);

    /** Tells the audio-thread listeners and the owner lists. Any thread; does not allocate. */
    void markChanged() noexcept;

    /** Calls the listeners now for a change that the host or an asynchronous setter made, if they have yet to hear of
        it on the message thread, which then tells them nothing more. For the message thread, or a thread that holds the
        edit lock. */
    void deliverPendingChange();

    /** Sends the value to the host, inside a gesture of its own unless one is open. */
    void notifyHost();

    // State.

    /** One entry: the normalised number under the parameter's name. */
    DumpObj toDumpObj() const;

    /** Does nothing if excluded from state. Throws what `DumpObj::get` throws, or the integer 3 for a number that
        `readStored` refuses, and then keeps its value. */
    void loadFromDumpObj (const DumpObj& state);

    /** How far outside 0 to 1 a stored number may lie and still count as rounding. No parameter writes one outside. */
    static constexpr double storedRounding = 1e-6;

    /** The normalised number stored under `key`, brought into 0 to 1, if it is one that a parameter can hold: a
        `double`, finite, and within 0 to 1 give or take `storedRounding`. Anything else is damage, and gives none. */
    static std::optional<double> readStored (const DumpObj& values, const juce::String& key);

private:
    friend class AParamHelper;
    friend class ParamChangeDispatcher;
    friend class ParamOwnerList;

    using Clock = std::chrono::steady_clock;

    /** Hosts hand a change back as automation, often late. For this long their values count as such an echo. */
    static constexpr std::chrono::milliseconds echoTime { 50 };

    /** Counts this parameter's changes for one audio-thread listener, which owns it. */
    struct ChangeCell
    {
        ChangeCell (AParam& p, AudioThreadListener& l) noexcept : param (&p), listener (&l) {}

        AParam* param;
        AudioThreadListener* listener;
        std::atomic<unsigned> version { 1 };
        unsigned seen = 0;
    };

    void setFromHost (double normalised);
    bool openGesture();
    void addListener (Listener&);
    void removeListener (Listener&);
    void callListeners (int key, const Listener* except);
    void postChange() noexcept;

    juce::String name;
    ParamValue value;
    double cachedDefault;
    bool stateExcluded = false;

    basekit::SpinCounter registrationLock;
    std::vector<ChangeCell*> audioListeners;
    std::vector<ParamOwnerList*> owners;

    EditLock editLock;
    std::vector<Listener*> listeners;
    std::shared_ptr<ParamChangeDispatcher> dispatcher;
    std::atomic<bool> changePending { false };

    std::atomic<bool> gestureOpen { false };
    std::atomic<Clock::time_point> lastChangeTime { Clock::time_point::min() };
    int hostIndex = -1;
    AParamHelper* hostParameter = nullptr;
};

/** Parameters, each held by a counted reference. */
using ParamList = std::vector<AParam::Ptr>;

/** Hears of changes on the message thread, or on a host thread that is loading state under the edit lock. A subclass
    that can be destroyed during such a load calls `stopListeningAll` in its own destructor.

    Either the listener or the parameter may die first.
*/
class AParam::Listener
{
public:
    /** Listeners with this key are also called whenever the editor gains or loses a child. */
    static constexpr int editorControlKey = 1;

    /** The key lets `AParam::sendChange` address some listeners only. */
    explicit Listener (int listenerKey = 0) noexcept : key (listenerKey) {}
    virtual ~Listener() { stopListeningAll(); }

    virtual void parameterChanged (AParam*) {}

    void listenTo (AParam* param);
    void listenTo (const Ptr& param) { listenTo (param.get()); }
    void listenToAll (const ParamList& params);
    void stopListeningAll();

    /** Calls `parameterChanged` for every parameter listened to. */
    void refreshAll();

private:
    friend class AParam;

    const int key;
    std::vector<AParam*> listened;

    JUCE_DECLARE_NON_COPYABLE (Listener)
};

/** Lets audio code find out which of its parameters changed, without locking or allocating.

    Parameters are added and removed only while nothing polls, which usually means in the constructor. Either the
    listener or a parameter may die first.
*/
class AParam::AudioThreadListener : public miniwl::WeakMaster<AudioThreadListener>
{
public:
    using ChangedParams = std::span<AParam* const>;

    AudioThreadListener() = default;
    ~AudioThreadListener() override;

    /** The next poll reports the parameter. Adding it again does nothing. */
    void addParam (AParam* param);
    void addParam (const Ptr& param) { addParam (param.get()); }
    void listenTo (const Ptr& param) { addParam (param.get()); }
    void listenToAll (const ParamList& params);
    void removeParam (AParam* param);

    /** Calls `parametersChanged` if any parameter changed since the last poll, and says whether it did. */
    bool pollChanges();

    /** Calls `parametersChanged` with every parameter. The next poll is not affected. */
    void notifyAll();

    /** Each changed parameter comes once. The list is valid during the call only. */
    virtual void parametersChanged (ChangedParams) {}

    /** Called with the parameter locked against changes, so it must not set it. */
    virtual void parameterAdded (AParam*) {}

    /** Called before the changed parameters are collected. */
    virtual void changesArriving() {}

private:
    friend class AParam;

    std::list<ChangeCell> cells;
    std::vector<AParam*> parameters, changedList;
    std::atomic<unsigned> globalCounter { 1 };
    unsigned lastGlobal = 0;

    JUCE_DECLARE_NON_COPYABLE (AudioThreadListener)
};
} // namespace dsp1d
