#pragma once

namespace miniwl
{
/** Runs the action, and says whether it got through without throwing. Our libraries throw integers, C strings and
    exception objects alike, so this is for those who only need to know that something failed. */
template <typename Action>
bool succeeds (Action&& action) noexcept
{
    try
    {
        action();
        return true;
    }
    catch (...)
    {
        return false;
    }
}
} // namespace miniwl
