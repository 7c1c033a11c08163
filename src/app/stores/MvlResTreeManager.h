#pragma once

#include "app/stores/MvlTagsManager.h"
#include "core/memory/MArray.h"

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <optional>

namespace dsp1d
{
class APropertySet;
}

/** The user's IR folders, their favourites and the tags of each path, kept in "ResTreeConfig.json". Hold a
    `MvlResTreeManager::User` to reach it. A file that can't be read gives an empty store. One that holds anything that
    the store would not write back, damaged or from another version, is moved aside by the save that replaces it.

    Paths compare as exact text. Favourites and tagged paths may be files, and need not lie in a listed folder. A tag
    that leaves the tag table leaves every path.
*/
class MvlResTreeManager final : public unst::SharedStore,
                                public miniwl::SharedSingleton<MvlResTreeManager>,
                                private MvlTagsManager::Listener
{
public:
    using TagIds = miniwl::MArray<int>;

    /** The path is a copy, so a listener may destroy whatever the caller took it from. */
    class Listener : public virtual miniwl::MListener
    {
    public:
        virtual void tagsAddedToPath (const juce::String& /*path*/) {}
        virtual void tagsRemovedFromPath (const juce::String& /*path*/) {}

        /** A tag that the path carries has a new name or colour. */
        virtual void pathTagsChanged (const juce::String& /*path*/) {}
        virtual void pathAdded (const juce::String& /*path*/) {}
        virtual void pathRemoved (const juce::String& /*path*/) {}
        virtual void favoritePathAdded (const juce::String& /*path*/) {}
        virtual void favoritePathRemoved (const juce::String& /*path*/) {}

        /** A listed folder was replaced by another. */
        virtual void pathsReloaded() {}

        /** `hasMissingFolder` has changed. Always on the message thread. */
        virtual void missingFoldersChanged() {}
    };

    MvlResTreeManager();
    ~MvlResTreeManager() override;

    // The listed folders, in the order in which they were added.

    // These take copies: the text may be one that the store itself holds, and changes.
    void addPath (juce::String path);

    /** Leaves favourites and tags alone. */
    void replacePath (const juce::String& oldPath, const juce::String& newPath);

    /** Also takes it from the favourites and drops its tags. */
    void removePath (juce::String path);
    juce::StringArray getPaths() const;

    /** Whether a listed folder was absent at the last check. One is made every ten seconds. */
    bool hasMissingFolder() const noexcept { return folderIsMissing; }

    // Favourites, in the order in which they were added.

    void addFavoritePath (juce::String path, bool notify);
    void removeFavoritePath (juce::String path, bool notify);

    /** If `oldPath` is a favourite, `newPath` takes its place and is announced as added. */
    void replaceFavoritePath (const juce::String& oldPath, juce::String newPath);
    bool isFavorite (const juce::String& path) const;
    juce::StringArray getFavoritePaths() const;

    // Tags. The ids are not checked against the tag table.

    void addTagsToPath (juce::String path, const TagIds& ids);
    void removeTagFromPath (juce::String path, int id);
    void clearTagsOfPath (juce::String path);
    TagIds getTagsOfPath (const juce::String& path) const;
    bool pathHasTag (const juce::String& path, int id) const;

    /** The paths that carry at least one of the tags. */
    juce::StringArray getPathsWithTags (const TagIds& ids) const;

private:
    struct Contents
    {
        /** Empty if the file is missing or can't be read. */
        static std::optional<Contents> read (const juce::File& source);
        dsp1d::APropertySet toPropertySet() const;

        /** Whether saving what the file gives would write the file again. */
        static bool readsWhole (const juce::File& source);

        juce::StringArray paths, favourites;
        std::map<juce::String, TagIds> pathTags;
    };

    class MvlResTreeManagerWarningThread;

    Snapshot takeSnapshot() const override;
    void tagRemoved (int id) override;
    void tagChanged (int id) override;

    MvlTagsManager::User tagTable;
    Contents contents;
    std::atomic<bool> folderIsMissing { false };
    std::unique_ptr<MvlResTreeManagerWarningThread> warningJob;
};
