#pragma once

#include "framework/params/AParam.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <vector>

namespace dsp1d
{
template <typename Sample>
class SignalChainModule;

/** One load of a state: the parts that did not read, each of which took its default instead, and the parameters that
    the load set. A parameter may be stored at several levels of a state; it is lost only if none of them reads.

    Whoever loads a part that does not read says so here and puts the part to its default. A load of a whole state
    also puts what the state lacks to its default, so that nothing of the settings before it remains; a load of a
    part (a module's own state) leaves what its state lacks as it was. One thread at a time.
*/
class StateLoad
{
public:
    enum class Missing
    {
        keep,       ///< What the state lacks keeps its value.
        takeDefault ///< What the state lacks takes its default; a state of another build may lack it, so unnamed.
    };

    explicit StateLoad (Missing whatIsMissing = Missing::keep) noexcept : missing (whatIsMissing) {}

    bool missingTakesDefault() const noexcept { return missing == Missing::takeDefault; }

    enum class Part
    {
        otherSlot,  ///< The A/B slot that is not active, all of it.
        activeSlot, ///< Which of A and B is active.
        extra,      ///< An entry that the plug-in adds; `name` is its key.
        moduleData, ///< A module's own data, beside its parameters.
        parameter   ///< One parameter; `name` is its name, and `module` the module it was stored with, if any.
    };

    struct Loss
    {
        Part part;
        juce::String name;
        const SignalChainModule<double>* module = nullptr;
        bool inOtherSlot = false; ///< Lost from the other A/B slot, which took its default there.

        bool operator== (const Loss&) const = default;
    };

    void lose (Part part, const juce::String& name = {}, const SignalChainModule<double>* module = nullptr)
    {
        lose ({ part, name, module });
    }

    void lose (const Loss& loss)
    {
        if (std::ranges::count (losses, loss) == 0)
            losses.push_back (loss);
    }

    /** Sets the parameter from a value that read. */
    void restore (AParam& param, double normalised)
    {
        param.setNormalised (normalised);
        noteRead (param);
    }

    /** Puts the parameter to its default, unless another level of the state has given it a value. */
    void loseParam (AParam& param, const SignalChainModule<double>* module = nullptr)
    {
        if (std::ranges::count (restored, &param) == 0)
            param.revertToDefault();

        noteUnread (param, module);
    }

    /** For a state that is repaired to be applied later, such as the other A/B slot: a stored value of the parameter
        that reads, which the parameter is not set to. */
    void noteRead (const AParam& param)
    {
        restored.push_back (&param);
        std::erase_if (damaged, [&] (const DamagedParam& entry) { return entry.param == &param; });
    }

    /** The same for a stored value that does not read, and is named unless another level of the state reads. */
    void noteUnread (const AParam& param, const SignalChainModule<double>* module = nullptr)
    {
        if (std::ranges::count (restored, &param) == 0
            && std::ranges::count (damaged, &param, &DamagedParam::param) == 0)
            damaged.push_back ({ &param, module });
    }

    /** Adds what the other A/B slot lost when it was repaired, each marked as lost there. */
    void loseInOtherSlot (const StateLoad& otherSlot)
    {
        for (auto loss : otherSlot.getLosses())
        {
            loss.inOtherSlot = true;
            lose (loss);
        }
    }

    /** For a parameter that the state lacks: with Missing::takeDefault, its default unless another level of the state
        has given it a value; it is not named. */
    void miss (AParam& param)
    {
        if (missingTakesDefault() && std::ranges::count (restored, &param) == 0)
            param.revertToDefault();
    }

    /** Every part lost, the parameters that no level restored last, in the order they were met. */
    std::vector<Loss> getLosses() const
    {
        auto all = losses;

        for (const auto& [param, module] : damaged)
            all.push_back ({ Part::parameter, param->getName(), module });

        return all;
    }

    bool lostAnything() const noexcept { return !losses.empty() || !damaged.empty(); }

private:
    struct DamagedParam
    {
        const AParam* param;
        const SignalChainModule<double>* module;
    };

    Missing missing;
    std::vector<Loss> losses;
    std::vector<const AParam*> restored;
    std::vector<DamagedParam> damaged;
};
} // namespace dsp1d
