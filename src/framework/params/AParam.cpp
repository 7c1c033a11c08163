/*
 * Carries each change of a parameter to the audio code, the listeners and the host. A setter
 * stores the value first and stops if nothing changed; then it raises the counters that audio code
 * polls, and calls listeners directly or leaves a pending flag for the dispatcher. `editLock`
 * guards the listeners, while `registrationLock` guards the audio cells and owner lists. Links are
 * raw pointers kept at both ends, so whichever end goes first has to erase itself from the other.
 */
#include "framework/params/AParam.h"

#include "core/Exception.h"
#include "core/Succeeds.h"
#include "framework/params/AParamHelper.h"
#include "framework/params/ParamChangeDispatcher.h"
#include "framework/params/ParamOwnerList.h"
#include "framework/state/DumpObj.h"

#include <algorithm>
#include <cmath>
#include <shared_mutex>

namespace dsp1d
{
namespace
{
template <typename T>
bool contains (const std::vector<T*>& items, const T* item)
{
    return std::find (items.begin(), items.end(), item) != items.end();
}
} // namespace

// `cachedDefault` is read from `value`, which relies on `value` being declared before it.
AParam::AParam (juce::String paramName, const ParamInfo::Ptr& description)
    : name (std::move (paramName)), value (description), cachedDefault (value.getNormalised())
{}

AParam::~AParam()
{
    const std::scoped_lock lock (editLock);

    if (dispatcher != nullptr)
        dispatcher->remove (*this);

    // Otherwise a listener that outlives the parameter would call `removeListener` on a dead
    // object.
    for (auto* listener : listeners)
        std::erase (listener->listened, this);

    for (auto* owner : owners)
        std::erase (owner->parameters, this);

    // `removeParam` erases the listener's cell from `audioListeners`, so the loop takes the last
    // one afresh instead of iterating. It also takes `registrationLock` itself, so that lock is
    // not held here.
    while (!audioListeners.empty())
        audioListeners.back()->listener->removeParam (this);
}

AParam::Ptr AParam::create (const juce::String& name, const ParamInfo::Ptr& description)
{
    return miniwl::makeRef<AParam> (name, description);
}

void AParam::setDefaultValue (double real)
{
    getInfo()->setDefaultValue (real);
    resetToDefault();
}

void AParam::setDefaultBool (bool on)
{
    getInfo()->setDefaultBool (on);
    resetToDefault();
}

std::unique_ptr<AParamHelper> AParam::createHostParameter (int index)
{
    auto adapter = std::make_unique<AParamHelper> (Ptr (this));
    hostIndex = index;
    hostParameter = adapter.get();
    return adapter;
}

int AParam::getNumSteps() const noexcept
{
    return getInfo()->isChoice() ? value.getNumLabels() : juce::AudioProcessor::getDefaultNumParameterSteps();
}

void AParam::setNormalised (double normalised, Listener* except)
{
    // `callListeners` takes the same lock again further down, so `EditLock` has to be re-entrant.
    const std::scoped_lock lock (editLock);

    if (!value.setNormalised (normalised))
        return;

    markChanged();
    callListeners (0, except);
    notifyHost();
}

void AParam::setValue (double real, Listener* except)
{
    setNormalised (getInfo()->realToNormalised (real), except);
}

void AParam::setIndex (int index, Listener* except)
{
    setNormalised (getInfo()->indexToNormalised (index), except);
}

void AParam::setBool (bool on, Listener* except)
{
    setNormalised (ParamInfo::boolToNormalised (on), except);
}

// Takes no edit lock and calls no listener itself; it only leaves the change pending.
void AParam::setNormalisedAsync (double normalised)
{
    if (!value.setNormalised (normalised))
        return;

    markChanged();
    notifyHost();
    postChange();
}

void AParam::setValueAsync (double real)
{
    setNormalisedAsync (getInfo()->realToNormalised (real));
}

void AParam::setFromHost (double normalised)
{
    // After a change at 1000 ms, a host value at 1030 is an echo (980 < 1000) and one at 1050 is
    // not. Subtracting from now, rather than taking now minus the last change, avoids overflow
    // while `lastChangeTime` is still `min()`.
    const bool isEcho = Clock::now() - echoTime < lastChangeTime.load();

    // A host that sends a value that is not a finite number means none: the parameter keeps the one it has, whichever
    // route the value came by.
    if (!std::isfinite (normalised) || gestureOpen || isEcho || !value.setNormalised (normalised))
        return;

    markChanged();
    postChange();
}

void AParam::resetToDefault()
{
    // Must come first, as `revertToDefault` goes to the cached number.
    cachedDefault = value.getDefaultNormalised();
    revertToDefault();
}

void AParam::beginGesture()
{
    openGesture();
}

bool AParam::openGesture()
{
    // The exchange lets one caller only open the gesture. The flag is set even without a host
    // parameter.
    if (gestureOpen.exchange (true))
        return false;

    if (hostParameter != nullptr)
        hostParameter->beginChangeGesture();

    return true;
}

void AParam::endGesture()
{
    if (gestureOpen.exchange (false) && hostParameter != nullptr)
        hostParameter->endChangeGesture();
}

void AParam::notifyHost()
{
    // Stamped before the host is told, so that a value it sends back at once already counts as an
    // echo.
    lastChangeTime = Clock::now();

    // JUCE hands the float straight back to the adapter. The open gesture keeps it from replacing the double.
    const bool opened = openGesture();

    if (hostParameter != nullptr)
        hostParameter->setValueNotifyingHost (static_cast<float> (getNormalised()));

    // Within a user's gesture `opened` is false, and that gesture stays open until its own end.
    if (opened)
        endGesture();
}

void AParam::sendChange (bool toListeners, bool toAudioThread, int key)
{
    if (toListeners)
        callListeners (key, nullptr);

    if (toAudioThread)
        markChanged();
}

void AParam::markChanged() noexcept
{
    // Shared, so several threads can mark at once; adding or removing a cell or owner takes the
    // lock exclusively.
    const std::shared_lock lock (registrationLock);

    for (auto* cell : audioListeners)
    {
        // In this order, a poll that misses the cell leaves the counter for the next poll to find.
        ++cell->version;
        ++cell->listener->globalCounter;
    }

    for (auto* owner : owners)
        owner->forceChanged();
}

void AParam::deliverPendingChange()
{
    const std::scoped_lock lock (editLock);

    // Cleared before the calls, so a change posted during them is pending again and not lost.
    if (changePending.exchange (false))
        callListeners (0, nullptr);
}

void AParam::postChange() noexcept
{
    // Set before the wake-up, so that the dispatcher finds it.
    changePending = true;
    ParamChangeDispatcher::wake();
}

void AParam::callListeners (int key, const Listener* except)
{
    const std::scoped_lock lock (editLock);

    // A listener may add or delete others.
    const auto called = listeners;

    // The search comes before `listener->key` is read, because a listener deleted by an earlier
    // call is in the copy but no longer in `listeners`. One added meanwhile waits for the next
    // change.
    for (auto* listener : called)
        if (listener != except && contains (listeners, listener) && (key == 0 || listener->key == key))
            listener->parameterChanged (this);
}

void AParam::addListener (Listener& listener)
{
    const std::scoped_lock lock (editLock);

    if (dispatcher == nullptr)
    {
        // Changes posted before the first listener came had nobody to hear them.
        changePending = false;
        dispatcher = ParamChangeDispatcher::getShared();
        dispatcher->add (*this);
    }

    // A listener added twice is called twice, and one removal drops both entries.
    listeners.push_back (&listener);
}

void AParam::removeListener (Listener& listener)
{
    const std::scoped_lock lock (editLock);
    std::erase (listeners, &listener);
}

DumpObj AParam::toDumpObj() const
{
    DumpObj state;
    state.setDouble (name, getNormalised());
    return state;
}

void AParam::loadFromDumpObj (const DumpObj& state)
{
    if (stateExcluded)
        return;

    // Of another type, or missing, it throws what DumpObj throws.
    state.get<double> (name);
    const auto number = readStored (state, name);
    miniwl::requireWellFormed (number.has_value());
    setNormalised (*number);
}

std::optional<double> AParam::readStored (const DumpObj& values, const juce::String& key)
{
    double number = 0.0;

    // 1.0000005 passes and becomes 1, while 1.00001 is refused. NaN needs the explicit test, since
    // both comparisons are false for it.
    if (!miniwl::succeeds ([&] { number = values.get<double> (key); }) || !std::isfinite (number)
        || number < -storedRounding || number > 1.0 + storedRounding)
        return std::nullopt;

    return std::clamp (number, 0.0, 1.0);
}

void AParam::Listener::listenTo (AParam* param)
{
    param->addListener (*this);
    listened.push_back (param);
}

void AParam::Listener::listenToAll (const ParamList& params)
{
    for (const auto& param : params)
        listenTo (param);
}

void AParam::Listener::stopListeningAll()
{
    // Leaves `listened` empty, so the base destructor's call after a subclass's own does nothing.
    for (auto* param : std::exchange (listened, {}))
        param->removeListener (*this);
}

void AParam::Listener::refreshAll()
{
    // An index stays usable if `parameterChanged` makes `listened` grow, where an iterator would
    // not.
    for (std::size_t i = 0; i < listened.size(); ++i)
        parameterChanged (listened[i]);
}

AParam::AudioThreadListener::~AudioThreadListener()
{
    while (!parameters.empty())
        removeParam (parameters.back());
}

void AParam::AudioThreadListener::addParam (AParam* param)
{
    if (contains (parameters, param))
        return;

    parameters.push_back (param);
    // Kept as long as `parameters`, so that `pollChanges` can fill it without allocating.
    changedList.push_back (nullptr);
    // The parameter keeps the cell's address, which a `std::list` never moves. A new cell has
    // version 1 and seen 0, so it counts as changed.
    auto& cell = cells.emplace_back (*param, *this);
    ++globalCounter;

    const std::scoped_lock lock (param->registrationLock);
    param->audioListeners.push_back (&cell);
    parameterAdded (param);
}

void AParam::AudioThreadListener::listenToAll (const ParamList& params)
{
    for (const auto& param : params)
        addParam (param);
}

void AParam::AudioThreadListener::removeParam (AParam* param)
{
    if (std::erase (parameters, param) == 0)
        return;

    changedList.pop_back();

    const std::scoped_lock lock (param->registrationLock);
    // The pointers go before the cells they point to, under the lock that `markChanged` needs to
    // follow them.
    std::erase_if (param->audioListeners, [this] (const ChangeCell* cell) { return cell->listener == this; });
    cells.remove_if ([param] (const ChangeCell& cell) { return cell.param == param; });
}

bool AParam::AudioThreadListener::pollChanges()
{
    // Read before the cells are scanned, so a change that arrives during the scan still differs
    // from `lastGlobal` at the next poll.
    const unsigned count = globalCounter;

    if (std::exchange (lastGlobal, count) == count)
        return false;

    changesArriving();
    std::size_t numChanged = 0;

    // Going from version 4 to 7 between polls lists the parameter once and sets `seen` to 7.
    for (auto& cell : cells)
        if (const unsigned version = cell.version; std::exchange (cell.seen, version) != version)
            changedList[numChanged++] = cell.param;

    // Can be 0 although the counter moved, if the previous scan took a new version before its
    // counter step.
    if (numChanged > 0)
        parametersChanged ({ changedList.data(), numChanged });

    return numChanged > 0;
}

void AParam::AudioThreadListener::notifyAll()
{
    changesArriving();

    if (!parameters.empty())
        parametersChanged (parameters);
}

void ParamOwnerList::add (AParam* param)
{
    parameters.push_back (param);

    const std::scoped_lock lock (param->registrationLock);
    param->owners.push_back (this);
}

void ParamOwnerList::detachAll()
{
    for (auto* param : std::exchange (parameters, {}))
    {
        // Once this lock is released, `markChanged` on another thread can no longer reach the
        // list.
        const std::scoped_lock lock (param->registrationLock);
        std::erase (param->owners, this);
    }
}
} // namespace dsp1d
