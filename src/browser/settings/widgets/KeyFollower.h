#pragma once

#include "app/settings/SettingsBase.h"

namespace unst
{
/** Calls a function whenever one of some keys of a section changes. */
class KeyFollower : private SettingsBase::Listener
{
public:
    /** Also calls the function at once. Call it only once. */
    void follow (SettingsBase& followed, const std::vector<int>& keys, std::function<void()> function)
    {
        listen (followed, keys, std::move (function));
        onChange();
    }

    /** The same without the first call. */
    void listen (SettingsBase& followed, const std::vector<int>& keys, std::function<void()> function)
    {
        onChange = std::move (function);
        followed.addListenerForKeys (this, keys);
    }

private:
    void keyChanged (int) override { onChange(); }

    std::function<void()> onChange;
};
} // namespace unst
