#include "app/stores/KeywordsFileFilter.h"
#include "browser/search/ResourcesTreeSerachViewThread.h"
#include "browser/tree/ResourcesTreeViewDirItem.h"
#include "support/MessagePump.h"
#include "support/Targets.h"
#include "support/TemporaryFolder.h"

#include <benchmark/benchmark.h>

#include <thread>

using namespace std::chrono_literals;

namespace
{
/** One folder of that many empty IRs, made once for all repetitions. */
juce::String folderOf (int numFiles)
{
    static const test::TemporaryFolder folders;
    const auto folder = folders.file (juce::String (numFiles));

    for (int index = folder.exists() ? numFiles : 0; index < numFiles; ++index)
        folder.getChildFile ("4x12 Dynamic cap edge " + juce::String (index) + ".wav").create();

    return folder.getFullPathName();
}

/** Blocks until the thread has time for another client. Polling would add a cost that grows with the machine's load. */
void awaitTurnOn (juce::TimeSliceThread& thread)
{
    struct Marker : juce::TimeSliceClient
    {
        int useTimeSlice() override
        {
            reached.signal();
            return -1;
        }

        juce::WaitableEvent reached;
    } marker;

    thread.addTimeSliceClient (&marker, 1);
    marker.reached.wait();
    thread.removeTimeSliceClient (&marker);
}

/** From opening a folder's row until it has all its children and the cache is up to date, and closing again. */
void listFolder (benchmark::State& state)
{
    const auto numFiles = static_cast<int> (state.range (0));
    const auto folder = folderOf (numFiles);

    const test::TemporaryDataFolder data;
    const MvlResTreeCache::User cache;
    cache->scanFolders (folder);
    cache->save();

    const KeywordsFileFilter filter;
    juce::TimeSliceThread thread ("scanner");
    thread.startThread();

    for ([[maybe_unused]] auto iteration : state)
    {
        ResourcesTreeViewDirItem row (folder, { filter, thread });
        row.setOpen (true);

        for (row.refreshChildren(); row.getNumSubItems() < numFiles; row.refreshChildren())
            awaitTurnOn (thread);
    }
}

/** Types for a second and a half, during which several searches of 50,000 files begin and are given up. */
void typeWhileSearching (benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;

    const test::TemporaryDataFolder data;
    const MvlResTreeCache::User cache;
    cache->scanFolders (folderOf (50'000));

    bool answered = false;
    ResourcesTreeSerachViewThread worker ([&] (const juce::StringArray&) { answered = true; });
    std::chrono::duration<double, std::milli> slowestKey {};

    for ([[maybe_unused]] auto iteration : state)
    {
        for (int key = 0; key < 300; ++key)
        {
            const auto start = Clock::now();
            worker.request ({ "no such name", {} });
            slowestKey = std::max<decltype (slowestKey)> (slowestKey, Clock::now() - start);
            std::this_thread::sleep_for (5ms);
        }

        if (!test::pumpUntil ([&] { return answered; }))
            state.SkipWithError ("the search gave no answer");
    }

    state.counters["slowestKeyMs"] = slowestKey.count();
    state.counters["frameMs"] = 1000.0 / 60;
}

BENCHMARK (listFolder)
    ->Arg (500)
    ->Arg (5'000)
    ->MeasureProcessCPUTime()
    ->MinTime (0.5)
    ->Repetitions (5)
    ->Unit (benchmark::kMillisecond);
BENCHMARK (typeWhileSearching)->Iterations (1)->Unit (benchmark::kMillisecond);

const bench::Target targets[] { { "listFolder/5000", "listFolder/500", 15.0 },
                                { "typeWhileSearching:slowestKeyMs", "typeWhileSearching:frameMs", 1.0 } };
} // namespace
