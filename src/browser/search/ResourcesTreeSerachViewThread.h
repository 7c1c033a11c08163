#pragma once

#include "app/stores/MvlResTreeCache.h"
#include "app/stores/PeriodicJob.h"
#include "core/messaging/MessageAsync.h"

#include <mutex>
#include <optional>

/** Searches for IR files on the worker pool, at most twice a second, so that quick typing makes a single search.
    Its own calls belong to the message thread, and never wait for a search. */
class ResourcesTreeSerachViewThread : private miniwl::MessageAsync
{
public:
    static constexpr int maxResults = 1000;

    struct Query
    {
        juce::String text;     ///< a part of the file's name, in any case
        juce::Array<int> tags; ///< of which the file must carry one, unless it is a favourite that matches the text

        bool isEmpty() const noexcept { return text.isEmpty() && tags.isEmpty(); }
    };

    /** Gets the paths of existing files, on the message thread: the favourites, and then either all tagged files or
        as many of the cache's as make `maxResults`. */
    using Receiver = std::function<void (const juce::StringArray& paths)>;

    explicit ResourcesTreeSerachViewThread (Receiver resultReceiver);
    ~ResourcesTreeSerachViewThread() override;

    /** No result of an earlier request arrives after this. An empty query has no result at all. */
    void request (Query query);

private:
    class Search;

    void step();

    const Receiver receiver;
    MvlResTreeManager::User folders;
    MvlResTreeCache::User cache;

    std::mutex requestLock;
    std::optional<Query> pendingQuery;
    std::atomic<std::uint64_t> latestRequest { 0 };

    unst::PeriodicJob job { std::chrono::milliseconds (500), [this] { step(); } };
};
