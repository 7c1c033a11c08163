#include "Rows.h"

#include "dsp/fft/FFTKernel.h"
#include "dsp/resampling/Resample.h"
#include "dsp/resampling/RowsSideBySide.h"
#include "support/Signals.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace dsp1d;
using namespace rows;

namespace
{
const int cores = static_cast<int> (std::max (1u, std::thread::hardware_concurrency()));
} // namespace

TEST (ResampleResponseThreads, FoldsEachChannelAsItWouldAloneWhileOtherFilesFoldAtOnce)
{
    // Slots that load together fold their files at once, and the channels of each file side by side; each channel,
    // one that starts with a zero sample as one that does not, comes out bit for bit as it does alone.
    struct File
    {
        double fileRate, sessionRate;
        int length;
    };

    constexpr File files[] { { 30000, 48000, 300 }, { 96000, 44100, 400 }, { 192000, 48000, 600 } };
    constexpr int channels = 3;
    const auto resample = [] (const File& file, const Rows<double>& rows)
    {
        const auto cutoff = static_cast<float> (std::min ({ 22050.0, file.fileRate / 2, file.sessionRate / 2 }));
        return rowsOf (resampleResponse (channelsOf<float> (rows), static_cast<float> (file.sessionRate),
                                         static_cast<float> (file.fileRate), cutoff));
    };
    const auto channelsOfFile = [] (const File& file)
    {
        Rows<double> rows;

        for (unsigned seed = 1; seed <= channels; ++seed)
            rows.push_back (test::decayingNoise (file.length, seed));

        rows[1][0] = 0;
        return rows;
    };

    std::vector<Rows<float>> alone, together (std::size (files));

    for (const auto& file : files)
    {
        alone.emplace_back();

        for (const auto& row : channelsOfFile (file))
            alone.back().push_back (resample (file, { row })[0]);
    }

    {
        std::vector<std::jthread> slots;

        for (std::size_t i = 0; i < std::size (files); ++i)
            slots.emplace_back ([&, i] { together[i] = resample (files[i], channelsOfFile (files[i])); });
    }

    for (std::size_t i = 0; i < std::size (files); ++i)
        EXPECT_EQ (together[i], alone[i]) << "file " << i;
}

TEST (RowsSideBySideThreads, FoldsTheRowsOfAResponseOneAfterAnotherWhileOtherFoldsTakeEveryCore)
{
    // As many slots as there are cores fold a channel each, and another file of four channels loads meanwhile: no
    // core is free, so its channels fold on its own thread, as they would have before the others came.
    std::atomic<int> entered { 0 };
    std::atomic<bool> released { false };
    std::vector<std::thread::id> folders;
    {
        std::vector<std::jthread> slots;

        for (int slot = 0; slot < cores; ++slot)
            slots.emplace_back (
                [&]
                {
                    FFTKernel<double> fft (64);
                    foldSideBySide (1, fft,
                                    [&] (int, FFTKernel<double>&)
                                    {
                                        ++entered;

                                        while (!released)
                                            std::this_thread::yield();
                                    });
                });

        while (entered < cores)
            std::this_thread::yield();

        FFTKernel<double> fft (64);
        std::mutex lock;
        foldSideBySide (4, fft,
                        [&] (int, FFTKernel<double>&)
                        {
                            const std::scoped_lock guard (lock);
                            folders.push_back (std::this_thread::get_id());
                        });
        released = true;
    }

    EXPECT_THAT (folders, testing::Each (std::this_thread::get_id()));
    EXPECT_EQ (folders.size(), 4u);
}

TEST (RowsSideBySideThreads, ThrowsWhatARowThrowsAndBeginsNoRowAfterIt)
{
    // The first row begun on a thread of the fold's own throws. Those begun beside it, at most one on each other
    // thread, finish; no other begins. Each of them lasts until the thread that threw has ended, by when the throw has
    // stopped the rows however long that thread lost its core to other processes on the way.
    const int count = 8 * cores + 8;
    std::atomic<int> begun { 0 };
    std::atomic<bool> throwersEnd { false };
    std::atomic<std::thread::id> thrower;
    const auto caller = std::this_thread::get_id();
    struct AtTheThreadsEnd
    {
        std::atomic<bool>* ended = nullptr;
        ~AtTheThreadsEnd()
        {
            if (ended != nullptr)
                *ended = true;
        }
    };
    FFTKernel<double> fft (64);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (20);

    EXPECT_THROW (foldSideBySide (count, fft,
                                  [&] (int, FFTKernel<double>&)
                                  {
                                      ++begun;

                                      const auto self = std::this_thread::get_id();
                                      auto none = std::thread::id();
                                      if ((self != caller || cores == 1)
                                          && thrower.compare_exchange_strong (none, self))
                                      {
                                          if (self != caller)
                                          {
                                              thread_local AtTheThreadsEnd atTheEnd;
                                              atTheEnd.ended = &throwersEnd;
                                          }
                                          throw std::runtime_error ("no memory for the fold");
                                      }

                                      // Rows that the thread which threw begins after it.
                                      if (self == thrower)
                                          return;
                                      while (!throwersEnd && std::chrono::steady_clock::now() < end)
                                          std::this_thread::sleep_for (std::chrono::milliseconds (1));
                                  }),
                  std::runtime_error);
    EXPECT_TRUE (throwersEnd || cores == 1);
    EXPECT_LE (begun, cores);
}
