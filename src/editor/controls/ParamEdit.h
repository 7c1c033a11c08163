#pragma once

#include "processor/MvlController.h"

/** One control's share in the controller's edit scope, of which only one is open at a time.

    Another control may take the scope over at any moment; this one then neither writes to it nor ends it.
    Message thread only.
*/
class ParamEdit
{
public:
    /** Takes at least one host index. */
    ParamEdit (MvlController& owner, std::vector<int> hostIndices)
        : controller (owner), indices (std::move (hostIndices))
    {}

    /** So that a control that is destroyed in the middle of a drag leaves no host gesture open. */
    ~ParamEdit() { end(); }

    MvlController::EditScope& begin() { return *controller.beginEdit (indices); }

    /** The open scope if it is this control's, or else null. */
    MvlController::EditScope* getScope() const noexcept
    {
        auto* scope = controller.currentEditScope();
        return scope != nullptr && scope->contains (indices.front()) ? scope : nullptr;
    }

    void end()
    {
        if (getScope() != nullptr)
            controller.endEdit();
    }

private:
    MvlController& controller;
    const std::vector<int> indices;

    JUCE_DECLARE_NON_COPYABLE (ParamEdit)
};
