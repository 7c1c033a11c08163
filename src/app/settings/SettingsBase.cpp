/*
 * Keeps two maps that mirror each other, key to listeners and listener to keys, so that a change
 * finds its listeners and a leaving listener finds its keys. A listener's `section` is set just
 * while it stands in these maps, and whichever of the two dies first clears the link. A committed
 * change goes to the key's listeners, if they are to be notified, and then to the owner.
 */
#include "app/settings/SettingsBase.h"

namespace unst
{
SettingsBase::Listener::~Listener()
{
    if (section != nullptr)
        section->removeListener (this);
}

SettingsBase::ChangeBatch::~ChangeBatch()
{
    if (changed)
        section.tellOwner();
}

void SettingsBase::ChangeBatch::resetKey (int key, bool notify)
{
    if (!section.resetKey (key))
        return;

    changed = true;
    if (notify)
        section.notifyKey (key);
}

SettingsBase::~SettingsBase()
{
    for (const auto& [listener, keys] : listenerKeys)
        listener->section = nullptr;
}

bool SettingsBase::addListenerForKeys (Listener* listener, const std::vector<int>& keys)
{
    if (listener->section != nullptr && listener->section != this)
        return false;

    listenerKeys[listener].insert (keys.begin(), keys.end());
    listener->section = this;

    for (const int key : keys)
        keyListeners[key].insert (listener);

    return true;
}

bool SettingsBase::removeListener (Listener* listener)
{
    const auto entry = listenerKeys.extract (listener);
    if (entry.empty())
        return false;

    // Emptied sets stay in the map, because `notifyKey` may hold a reference to one while a
    // listener removes itself.
    for (const int key : entry.mapped())
        keyListeners[key].erase (listener);

    listener->section = nullptr;
    return true;
}

void SettingsBase::notifyKey (int key)
{
    const auto entry = keyListeners.find (key);
    if (entry == keyListeners.end())
        return;

    // A listener may rebuild a panel, and so destroy others that are still to be called.
    const auto& current = entry->second;
    for (auto* listener : std::vector (current.begin(), current.end()))
        if (current.contains (listener))
            listener->keyChanged (key);
}

void SettingsBase::commit (bool changed, int key, bool notify)
{
    if (!changed)
        return;

    if (notify)
        notifyKey (key);

    // The owner comes last, so it sees whatever the listeners changed in response.
    tellOwner();
}

void SettingsBase::tellOwner() const
{
    if (ownerCallback)
        ownerCallback();
}
} // namespace unst
