#pragma once

#include "core/memory/RefObj.h"
#include "gui/style/ITag.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <map>

namespace agui
{
/** A command that menu items can show and run, with an enabled state, a toggle state and perhaps a radio group.

    `trigger`, `setEnabled` and `setToggleState` may be called on any thread; the callback and the listeners always
    run on the message thread. Everything else belongs to the message thread. Always held by an `ActionPtr`.
*/
class Action : public miniwl::RefObj
{
public:
    /** Listens to one action at a time, and unregisters when either is destroyed. */
    class UIListener
    {
    public:
        UIListener() = default;
        virtual ~UIListener() { stopListeningToAction(); }

        virtual void triggered() {}
        virtual void enabledChanged (bool /*isEnabled*/) {}
        virtual void toggleStateChanged (bool /*isOn*/) {}

        void stopListeningToAction();

    private:
        friend class Action;
        Action* observedAction = nullptr;

        JUCE_DECLARE_NON_COPYABLE (UIListener)
    };

    /** The actions of each radio group, by group id. It must outlive them. */
    using GroupRegistry = std::multimap<int, Action*>;
    static constexpr int noGroup = -1;

    explicit Action (juce::String actionName = {}, std::function<void()> command = {})
        : name (std::move (actionName)), callback (std::move (command))
    {}
    ~Action() override;

    /** False if the listener is already registered with an action. */
    bool addUIListener (UIListener* listener);

    /** Runs the callback, unless the action is disabled. */
    void trigger (bool notify);

    void setEnabled (bool shouldBeEnabled);
    bool isEnabled() const noexcept { return enabled; }

    /** Switching on switches the rest of the radio group off. */
    void setToggleState (bool on, bool notify);
    bool getToggleState() const noexcept { return toggleState; }

    void joinGroup (GroupRegistry& registry, int id);
    int getGroupId() const noexcept { return groupId; }

    /** For menu items that have no text or icon of their own. They also show the first key press. */
    juce::String name;
    ITagPtr icon;
    juce::Array<juce::KeyPress> keyPresses;

    std::function<void()> callback;

private:
    void leaveGroup();
    void onMessageThread (std::function<void()> work);
    void forEachListener (const std::function<void (UIListener&)>& call) const;

    juce::Array<UIListener*> listeners;
    std::atomic<bool> enabled { true }, toggleState { false };
    GroupRegistry* groupRegistry = nullptr;
    int groupId = noGroup;
};

using ActionPtr = miniwl::RefPtr<Action>;
} // namespace agui
