#pragma once

#include "app/stores/SharedStore.h"
#include "core/singletons/SharedSingleton.h"

#include <juce_graphics/juce_graphics.h>

#include <map>

/** The user's tags, kept in "TagsConfig.json". Hold a `MvlTagsManager::User` to reach it. A file that can't be read
    gives an empty table. One that holds anything that the table would not write back, damaged or from another
    version, is moved aside by the save that replaces it. */
class MvlTagsManager final : public unst::SharedStore, public miniwl::SharedSingleton<MvlTagsManager>
{
public:
    static constexpr int noTag = -1;

    struct Tag
    {
        int id = noTag;
        juce::String name; ///< Unique, compared as exact text.
        juce::Colour colour;

        bool operator== (const Tag&) const = default;
    };

    /** By id. */
    using Table = std::map<int, Tag>;

    class Listener : public virtual miniwl::MListener
    {
    public:
        virtual void tagAdded (int /*id*/) {}
        virtual void tagRemoved (int /*id*/) {}
        virtual void tagChanged (int /*id*/) {}
        virtual void tagsReloaded() {}
    };

    MvlTagsManager();
    ~MvlTagsManager() override;

    /** Null while there is no user. */
    static MvlTagsManager* instance() noexcept { return get(); }

    /** Returns the new id, which may be that of a removed tag, or `noTag` if the name is taken. */
    int addTag (const juce::String& name, juce::Colour colour);

    /** False if there is no such tag, or another one has the name. */
    bool updateTag (int id, const juce::String& name, juce::Colour colour);
    void removeTag (int id);

    /** An unknown id gives a tag whose id is `noTag`. */
    Tag getTag (int id) const;
    Table getAllTags() const;
    bool isNameTaken (const juce::String& name) const;

private:
    Snapshot takeSnapshot() const override;

    Table tags;
};
