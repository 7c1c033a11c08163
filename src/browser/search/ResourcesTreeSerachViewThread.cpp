/*
 * Searches for IR files in the background. request() leaves a query and raises latestRequest, and
 * step() takes the query, runs a Search and posts the paths to the receiver. The number goes along
 * with the search, so a newer request cuts a running search short and voids an answer already
 * posted. A query that hasn't been taken yet is simply replaced.
 */
#include "browser/search/ResourcesTreeSerachViewThread.h"

#include <unordered_set>

/** One run for one request. It never holds the locks of two stores at once. */
class ResourcesTreeSerachViewThread::Search
{
public:
    Search (const ResourcesTreeSerachViewThread& searcher, Query wanted, std::uint64_t requestNumber)
        : owner (searcher), query (std::move (wanted)), number (requestNumber)
    {}

    juce::StringArray run()
    {
        // Favourites that match the text are considered first and so lead the results.
        if (query.text.isNotEmpty())
            considerAll (owner.folders->getFavoritePaths());

        if (query.tags.isEmpty())
        {
            // Held for the whole walk, which goes through the cache's own nodes.
            const juce::ScopedReadLock guard (owner.cache->getLock());
            walkCache (owner.cache->getNodeTable());
        }
        else
        {
            MvlResTreeManager::TagIds ids;

            for (const auto id : query.tags)
                ids.add (id);

            considerAll (owner.folders->getPathsWithTags (ids));
        }

        return results;
    }

private:
    bool isOutdated() const noexcept { return owner.latestRequest != number; }

    void consider (const juce::String& path)
    {
        const auto file = juce::File::createFileWithoutCheckingPath (path);

        // The name is compared first, so the disk is asked only about names that match. An empty
        // text, as in a search by tags alone, matches every name. A path found twice is listed
        // once.
        if (file.getFileName().containsIgnoreCase (query.text) && file.existsAsFile() && found.insert (path).second)
            results.add (path);
    }

    void considerAll (const juce::StringArray& paths)
    {
        for (const auto& path : paths)
            if (!isOutdated())
                consider (path);
    }

    void walkCache (const MvlResTreeCache::NodeTable& nodes)
    {
        for (const auto& [path, node] : nodes)
        {
            // Each level of the recursion makes this check, so the whole walk unwinds soon after a
            // newer request or a full list.
            if (isOutdated() || results.size() >= maxResults)
                return;

            // An empty folder has no children either, but existsAsFile() in consider() drops it.
            if (node.children.empty())
                consider (path);
            else
                walkCache (node.children);
        }
    }

    const ResourcesTreeSerachViewThread& owner;
    const Query query;
    const std::uint64_t number;
    juce::StringArray results;
    std::unordered_set<juce::String> found;
};

ResourcesTreeSerachViewThread::ResourcesTreeSerachViewThread (Receiver resultReceiver)
    : receiver (std::move (resultReceiver))
{
    job.start();
}

ResourcesTreeSerachViewThread::~ResourcesTreeSerachViewThread()
{
    // The new number makes a running search give up, so that stopping the job needn't wait for a
    // full one.
    request ({});
    job.stop();
}

void ResourcesTreeSerachViewThread::request (Query query)
{
    const std::scoped_lock guard (requestLock);
    // Query and number change under one lock, so step() reads a pair that belongs together.
    pendingQuery = std::move (query);
    ++latestRequest;
}

void ResourcesTreeSerachViewThread::step()
{
    std::unique_lock guard (requestLock);
    // Taking the query out leaves nothing for the next step, so each request is searched once.
    const auto query = std::exchange (pendingQuery, std::nullopt);
    const auto number = latestRequest.load();
    // Released before the search, so that request() never waits for one.
    guard.unlock();

    if (!query.has_value() || query->isEmpty())
        return;

    post (
        [this, number, paths = Search (*this, *query, number).run()]
        {
            // Checked again on delivery, as a newer request may have come since the answer was
            // posted.
            if (number == latestRequest)
                receiver (paths);
        });
}
