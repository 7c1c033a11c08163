/*
 * Merges the factory folder and its tags into the user's stores, one time only. Tag ids in the
 * factory's files mean nothing in the user's table, so importTags() first builds a map from one to
 * the other, which importPathTags() then uses to tag the folder's paths. The folder list and the
 * cache are saved after that, and the marker is written last.
 */
#include "processor/FactoryImport.h"

#include "app/DataFile.h"
#include "app/stores/MvlResTreeCache.h"
#include "app/stores/StoreFormat.h"
#include "core/Succeeds.h"

#include <map>

namespace
{
using namespace unst::storeformat;
using dsp1d::APropertySet;
using miniwl::succeeds;

/** From a tag's id in the factory's files to its id in the user's table. */
using TagIdMap = std::map<int, int>;

// Matches by exact name, so a tag that the user already has keeps its own id and colour.
int findOrAddTag (MvlTagsManager& table, const juce::String& name, juce::Colour colour)
{
    for (const auto& [id, tag] : table.getAllTags())
        if (tag.name == name)
            return id;

    return table.addTag (name, colour);
}

TagIdMap importTags (const juce::File& file)
{
    MvlTagsManager::User table;
    TagIdMap ids;

    for (const auto& tag : readElements (APropertySet::loadFromFile (file), "tags"))
        ids[readTagId (tag)] = findOrAddTag (*table, readText (tag, "name"), readTagColour (tag));

    succeeds ([&] { table->save(); });
    return ids;
}

void importPathTags (MvlResTreeManager& folders, const juce::File& file, const TagIdMap& ids)
{
    for (const auto& element : readElements (APropertySet::loadFromFile (file), "pathTags"))
    {
        // Paths in the file are relative to the folder that holds it.
        const auto path = file.getSiblingFile (readText (element, "path")).getFullPathName();

        // Ids that the tags file did not define are passed over: with a map of 3 to 12, the
        // factory ids 3 and 7 add only tag 12.
        for (const int factoryId : readTagIds (element))
            if (const auto found = ids.find (factoryId); found != ids.end())
                folders.addTagsToPath (path, { found->second });
    }
}
} // namespace

void importFactoryIRsOnce()
{
    const auto marker = unst::dataFile ("init_factory_ir_flag");
    const auto factory = unst::dataFile ("Factory");

    if (marker.existsAsFile() || !factory.isDirectory())
        return;

    MvlResTreeManager::User folders;
    MvlResTreeCache::User cache;
    folders->addPath (factory.getFullPathName());
    cache->scanFolders ({ factory.getFullPathName() });

    const auto tagsFile = factory.getChildFile (tagsFileName), pathsFile = factory.getChildFile (foldersFileName);

    // A damaged file ends only the tagging: the folder is already listed and scanned by now.
    if (tagsFile.existsAsFile() && pathsFile.existsAsFile())
        succeeds ([&] { importPathTags (*folders, pathsFile, importTags (tagsFile)); });

    succeeds ([&] { folders->save(); });
    cache->save();
    marker.create();
}
