#pragma once

#include "app/settings/MvlSettings.h"
#include "app/viewmodels/MvlTagsViewModel.h"
#include "app/viewmodels/MvlTreeViewModel.h"

#include <bitset>

class MvlProcessor;

/** The editor's state that is neither sound nor saved with a project. The processor owns it, so it survives the
    closing of the editor. Message thread. */
class MvlViewModel : public miniwl::MListenerManger
{
public:
    enum ViewMode : int
    {
        slotListView = 0,
        eqView = 1,
        mixerView = 2
    };

    static constexpr int numHostParams = 340;

    class Listener : public virtual miniwl::MListener
    {
    public:
        virtual void viewModeChanged (int /*mode*/) {}
    };

    /** The processor need not be complete yet. */
    explicit MvlViewModel (MvlProcessor& owner) : processor (owner) {}

    MvlProcessor& getProcessor() const noexcept { return processor; }

    /** For the EQ and EQ-match view models. It guards nothing here. */
    juce::ReadWriteLock& getLock() noexcept { return lock; }

    MvlSettings& getSettings() noexcept { return settings; }
    equi::Settings& getEqSettings() noexcept { return settings.eqSettings(); }
    eqmatchui::Settings& getEqMatchSettings() noexcept { return settings.eqMatchSettings(); }
    MvlTagsViewModel& getTagsViewModel() noexcept { return tags; }
    MvlTreeViewModel& getTreeViewModel() noexcept { return tree; }

    /** A `ViewMode`. */
    int getViewMode() const noexcept { return viewMode; }
    void setViewMode (int mode);

    /** A knob marks its host parameter while it is dragged. An index out of range is never marked. */
    void setParamEditing (int index) noexcept { markParam (index, true); }
    void clearParamEditing (int index) noexcept { markParam (index, false); }
    bool isParamEditing (int index) const noexcept;

private:
    void markParam (int index, bool isEditing) noexcept;

    MvlProcessor& processor;
    juce::ReadWriteLock lock;
    int viewMode = slotListView;
    MvlSettings settings;
    MvlTagsViewModel tags;
    MvlTreeViewModel tree;
    std::bitset<numHostParams> paramsBeingEdited;
};
