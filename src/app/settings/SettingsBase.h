#pragma once

#include <rapidjson/fwd.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace unst
{
/** A section of the settings: a fixed set of typed keys, numbered from 0, and the listeners of each key.

    There is no lock. Listeners, and after them the owner, are called inside the call that made the change. A key of
    another type, or outside the section, is never an error: it reads as false, -1 or NaN, and cannot be set.
*/
class SettingsBase
{
public:
    using JsonAllocator = rapidjson::MemoryPoolAllocator<rapidjson::CrtAllocator>;

    /** Follows any number of keys of one section. Either may be destroyed first. */
    class Listener
    {
    public:
        Listener() = default;
        Listener (const Listener&) = delete;
        Listener& operator= (const Listener&) = delete;
        virtual ~Listener();

        /** May add and remove listeners. Those added are not called for this change. */
        virtual void keyChanged (int key) = 0;

    private:
        friend class SettingsBase;
        SettingsBase* section = nullptr;
    };

    /** A series of resets that the owner hears of once, when the batch ends, if any of them changed a value. */
    class ChangeBatch
    {
    public:
        explicit ChangeBatch (SettingsBase& sectionToChange) noexcept : section (sectionToChange) {}
        ChangeBatch (const ChangeBatch&) = delete;
        ChangeBatch& operator= (const ChangeBatch&) = delete;
        ~ChangeBatch();

        void resetKey (int key, bool notify);

    private:
        SettingsBase& section;
        bool changed = false;
    };

    SettingsBase() = default;
    SettingsBase (const SettingsBase&) = delete;
    SettingsBase& operator= (const SettingsBase&) = delete;
    virtual ~SettingsBase();

    /** Int and colour keys are stored alike, so both getters take both kinds. Colours are ARGB. Numbers from a file
        can lie in any range: check one before using it as an index. */
    virtual bool getBool (int key) const = 0;
    virtual int getInt (int key) const = 0;
    virtual std::uint32_t getColour (int key) const = 0;
    virtual float getFloat (int key) const = 0;

    /** True for a key that the section does not have. */
    virtual bool isDefault (int key) const = 0;

    /** Notifies each key as it changes, then tells the owner, even if none did. */
    virtual void resetAll (bool notify) = 0;

    /** Takes the members that are present, in key order, and skips those of the wrong type or out of a float's range.
        The owner is not told. */
    virtual void readFromJson (const rapidjson::Value& object, bool notify) = 0;

    /** Adds a member for each key, in key order. A float that JSON cannot express is written as its default. */
    virtual void writeToJson (rapidjson::Value& object, JsonAllocator& allocator, bool themeOnly) const = 0;

    /** These five only store, and return whether the value changed. NaN always counts as a change. */
    virtual bool setFloat (int key, float value) = 0;
    virtual bool setInt (int key, int value) = 0;
    virtual bool setColour (int key, std::uint32_t argb) = 0;
    virtual bool setBool (int key, bool value) = 0;
    virtual bool resetKey (int key) = 0;

    /** These store and, if the value changed, notify when asked to and tell the owner. */
    void changeInt (int key, int value, bool notify) { commit (setInt (key, value), key, notify); }
    void changeColour (int key, std::uint32_t argb, bool notify) { commit (setColour (key, argb), key, notify); }
    void changeFloat (int key, float value, bool notify) { commit (setFloat (key, value), key, notify); }
    void changeBool (int key, bool value, bool notify) { commit (setBool (key, value), key, notify); }

    /** False, and nothing changes, if the listener belongs to another section. */
    bool addListenerForKeys (Listener* listener, const std::vector<int>& keys);
    bool addListenerForKey (Listener* listener, int key) { return addListenerForKeys (listener, { key }); }

    /** False if the listener does not belong to this section. */
    bool removeListener (Listener* listener);

    /** Calls the key's listeners in the order of their addresses. */
    void notifyKey (int key);

    /** Tells the owner that there is something to save. It must not throw. */
    std::function<void()> ownerCallback;

protected:
    void commit (bool changed, int key, bool notify);
    void tellOwner() const;

private:
    std::map<int, std::set<Listener*>> keyListeners;
    std::map<Listener*, std::set<int>> listenerKeys;
};
} // namespace unst
