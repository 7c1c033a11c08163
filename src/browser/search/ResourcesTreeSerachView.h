#pragma once

#include "browser/search/ResourcesTreeSerachViewThread.h"
#include "browser/tree/ResourcesTreeViewBase.h"

/** A flat list of the IR files that match a text and a choice of tags. It empties at each change, and fills when the
    background search has an answer. */
class ResourcesTreeSerachView : public ResourcesTreeViewBase
{
public:
    ResourcesTreeSerachView();

    void setSearchText (const juce::String& text);
    void setSelectedTags (const juce::Array<int>& ids);
    const juce::String& getSearchText() const noexcept { return query.text; }
    const juce::Array<int>& getSelectedTags() const noexcept { return query.tags; }
    bool hasQuery() const noexcept { return !query.isEmpty(); }

    void restartSearch();
    void refresh() override { restartSearch(); }

private:
    void showResults (const juce::StringArray& paths);

    ResourcesTreeSerachViewThread::Query query;
    ResourcesTreeSerachViewThread worker { [this] (const juce::StringArray& paths) { showResults (paths); } };
};
