/*
 * Times scanning a folder tree into a newly made cache file and then opening the cache again, for
 * 5,000 and 50,000 files. The audio files are created once per count and shared by the
 * repetitions, while each run has its own data folder and each pass starts by deleting the cache
 * file. The same loop measures heap growth, so one benchmark feeds both a time target and a memory
 * target.
 */
#include "app/stores/MvlResTreeCache.h"
#include "support/Targets.h"
#include "support/TemporaryFolder.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace
{
constexpr int filesPerFolder = 100, foldersPerPack = 10;

/** An IR library of that many empty files, made once for all repetitions. */
juce::String library (int numFiles)
{
    static const test::TemporaryFolder libraries;
    const auto root = libraries.file (juce::String (numFiles));

    // An existing root counts as complete: the loop then starts at its end and creates nothing.
    for (int index = root.exists() ? numFiles : 0; index < numFiles; ++index)
    {
        // File 2345 goes to folder 23, which lies in pack 2.
        const int folder = index / filesPerFolder;
        root.getChildFile (juce::String::formatted ("Cabinet pack %d/4x12 closed back %d/Dynamic cap edge %d.wav",
                                                    folder / foldersPerPack, folder, index))
            .create();
    }

    return root.getFullPathName();
}

double heapBytesInUse()
{
    const auto heap = mallinfo2();
    return static_cast<double> (heap.uordblks + heap.hblkhd);
}

void scanSaveReload (benchmark::State& state)
{
    const auto numFiles = static_cast<int> (state.range (0));
    const auto root = library (numFiles);
    const test::TemporaryDataFolder data;
    const auto cacheFile = data.dataFile ("ResTreeCache.data");
    cacheFile.getParentDirectory().createDirectory();
    const MvlResTreeManager::User folders;

    for ([[maybe_unused]] auto iteration : state)
    {
        cacheFile.deleteFile();
        const auto heapBefore = heapBytesInUse();

        // The cache saves as it goes.
        MvlResTreeCache::User()->scanFolders ({ root });

        // Must outlive the heap reading below, or its memory would not be counted.
        const MvlResTreeCache::User reloaded;
        if (!reloaded->getNodeTable().contains (root))
            state.SkipWithError ("the cache did not come back");

        state.counters["bytesPerFile"] = (heapBytesInUse() - heapBefore) / numFiles;
    }

    state.counters["kilobyte"] = 1024;
}

BENCHMARK (scanSaveReload)
    ->Arg (5'000)
    ->Arg (50'000)
    ->MeasureProcessCPUTime()
    ->MinTime (0.2)
    ->Repetitions (3)
    ->Unit (benchmark::kMillisecond);

// Ten times the files may take up to 15 times as long.
const bench::Target targets[] { { "scanSaveReload/50000", "scanSaveReload/5000", 15.0 },
                                { "scanSaveReload/50000:bytesPerFile", "scanSaveReload/50000:kilobyte", 1.0 } };
} // namespace
