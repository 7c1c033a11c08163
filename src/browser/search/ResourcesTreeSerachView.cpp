/*
 * Holds the current query and shows its answer as a flat list. A new text or choice of tags clears
 * the rows at once and goes to the worker, which later calls showResults.
 */
#include "browser/search/ResourcesTreeSerachView.h"

#include "browser/tree/ResourcesTreeViewDirItem.h"

ResourcesTreeSerachView::ResourcesTreeSerachView()
{
    setRootItem (std::make_unique<ResourcesTreeViewItem> ("root").release());
}

void ResourcesTreeSerachView::setSearchText (const juce::String& text)
{
    // Setting the same text again keeps the rows and starts no search.
    if (std::exchange (query.text, text) != text)
        restartSearch();
}

void ResourcesTreeSerachView::setSelectedTags (const juce::Array<int>& ids)
{
    if (std::exchange (query.tags, ids) != ids)
        restartSearch();
}

void ResourcesTreeSerachView::restartSearch()
{
    // showResults only appends, so the old rows must go before a new answer comes.
    getRootItem()->clearSubItems();
    worker.request (query);
}

void ResourcesTreeSerachView::showResults (const juce::StringArray& paths)
{
    for (const auto& path : paths)
    {
        const FolderListing::Entry entry { juce::File::createFileWithoutCheckingPath (path) };
        getRootItem()->addSubItem (std::make_unique<ResourcesTreeViewDirItem> (entry, std::nullopt).release());
    }
}
