/*
 * Keeps the tag table in memory and writes it back as JSON from copies. Changes are made under the
 * write lock, and the listeners are told while it is still held. `addTag` and `updateTag` check
 * the name under the same lock as the change, so two threads can't both take it.
 */
#include "app/stores/MvlTagsManager.h"

#include "app/stores/StoreFormat.h"

#include <algorithm>
#include <optional>

namespace
{
using namespace unst::storeformat;

constexpr std::chrono::seconds pauseBetweenSaves { 2 };

std::optional<MvlTagsManager::Table> readTable (const juce::File& file)
try
{
    MvlTagsManager::Table table;
    for (const auto& element : readElements (dsp1d::APropertySet::loadFromFile (file), "tags"))
    {
        const int id = readTagId (element);
        // The id is both key and field. Of two entries with one id, the later replaces the
        // earlier.
        table[id] = { id, readText (element, "name"), readTagColour (element) };
    }
    return table;
}
catch (...)
{
    return std::nullopt;
}

dsp1d::APropertySet toPropertySet (const MvlTagsManager::Table& table)
{
    std::vector<dsp1d::APropertySet> elements;
    for (const auto& [id, tag] : table)
    {
        auto& element = elements.emplace_back();
        element.setInt ("id", id);
        element.setString ("name", tag.name);
        element.setString ("color", tag.colour.toString());
    }

    dsp1d::APropertySet root;
    root.setPropertySetArray ("tags", elements);
    return root;
}

/** Whether saving what the file gives would write the file again. */
bool readsWhole (const juce::File& file)
{
    const auto table = readTable (file);
    return table && holdsExactly (file, toPropertySet (*table));
}
} // namespace

MvlTagsManager::MvlTagsManager() : SharedStore (tagsFileName, pauseBetweenSaves)
{
    if (auto stored = readTable (file))
        tags = std::move (*stored);

    if (!holdsExactly (file, toPropertySet (tags)))
        keepAsideIfStillUnreadable (readsWhole);

    startSaving();
}

MvlTagsManager::~MvlTagsManager()
{
    // Not left to the base destructor, since the `takeSnapshot` override and `tags` belong to this
    // class.
    finishSaving();
}

int MvlTagsManager::addTag (const juce::String& name, juce::Colour colour)
{
    const juce::ScopedWriteLock guard (lock);
    if (isNameTaken (name))
        return noTag;

    // Starting at the table's size saves steps when there are few gaps. With 1, 2, 3 in use the
    // search goes from 3 to 4; with 1 and 3 it starts at 2, which is free; an empty table gives 1.
    int id = std::max (1, static_cast<int> (tags.size()));
    while (tags.contains (id))
        ++id;

    tags[id] = { id, name, colour };
    markDirty();
    callListeners<Listener> (&Listener::tagAdded, id);
    return id;
}

bool MvlTagsManager::updateTag (int id, const juce::String& name, juce::Colour colour)
{
    const juce::ScopedWriteLock guard (lock);
    // The tag itself is left out, so it can keep its name while its colour changes.
    const auto clashes = [&] (const auto& entry) { return entry.first != id && entry.second.name == name; };
    if (!tags.contains (id) || std::ranges::any_of (tags, clashes))
        return false;

    tags[id] = { id, name, colour };
    markDirty();
    callListeners<Listener> (&Listener::tagChanged, id);
    return true;
}

void MvlTagsManager::removeTag (int id)
{
    const juce::ScopedWriteLock guard (lock);
    if (tags.erase (id) == 0)
        return;

    markDirty();
    // The tag is gone by now, so a listener that calls `getTag` gets one whose id is `noTag`.
    callListeners<Listener> (&Listener::tagRemoved, id);
}

MvlTagsManager::Tag MvlTagsManager::getTag (int id) const
{
    const juce::ScopedReadLock guard (lock);
    const auto entry = tags.find (id);
    return entry != tags.end() ? entry->second : Tag();
}

MvlTagsManager::Table MvlTagsManager::getAllTags() const
{
    const juce::ScopedReadLock guard (lock);
    return tags;
}

bool MvlTagsManager::isNameTaken (const juce::String& name) const
{
    const juce::ScopedReadLock guard (lock);
    return std::ranges::any_of (tags, [&] (const auto& entry) { return entry.second.name == name; });
}

MvlTagsManager::Snapshot MvlTagsManager::takeSnapshot() const
{
    // Works from a copy, so the table may change while the file is written.
    return [this, copy = tags] { toPropertySet (copy).saveToFile (file); };
}
