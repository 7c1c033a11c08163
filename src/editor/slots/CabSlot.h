#pragma once

#include "processor/MvlProcessor.h"

/** One cabinet slot as the editor's widgets see it: a handle, which holds none of the slot's state.

    A host may load a state on another thread at any time, so whatever reads the IR takes the edit lock and returns a
    copy. Message thread only.
*/
struct CabSlot
{
    int hostIndex (er3::SlotParam type) const noexcept { return cabParamIndex (index, type); }
    dsp1d::AParam::Ptr param (er3::SlotParam type) const { return processor.getIrSlotParam (index, type); }
    bool isOn (er3::SlotParam type) const { return param (type)->isOn(); }
    void toggle (er3::SlotParam type) const { processor.getController().toggleParam (hostIndex (type)); }

    /** From the user's theme. */
    juce::Colour colour() const;

    bool hasIr() const;

    /** Where the IR came from; empty without one. The file may be gone or changed. */
    juce::File file() const;
    juce::String irName() const { return file().getFileNameWithoutExtension(); }

    /** The frequency response of the shaped IR in decibels, from low to high; empty without an IR. */
    std::vector<float> displayCurve() const;

    /** Reads the file on a thread of its own and loads it here once it is in, so that a file that never delivers holds
        up nothing. The controller tells the user of any problem.
    */
    void load (const juce::File& irFile) const { processor.getController().loadCabinetIrInBackground (index, irFile); }

    /** Asks for a file to load, through the editor in which the widget lies. */
    void chooseIr (const juce::Component& widget) const;

    /** Returns what `reader` makes of the `dsp1d::ImpulseResponse`. */
    template <typename Reader>
    auto readIr (Reader&& reader) const
    {
        const std::scoped_lock lock (processor.getEditLock());
        return std::invoke (reader, std::as_const (processor.getIrGroup().getLoader (index)->irProcessorChain()));
    }

    MvlProcessor& processor;
    int index; ///< from 0
};
