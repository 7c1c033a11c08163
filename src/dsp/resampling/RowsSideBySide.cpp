#include "dsp/resampling/RowsSideBySide.h"

#include "dsp/fft/FFTKernel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace dsp1d
{
namespace
{
// The threads of the process that fold rows now. Slots that load together fold their files side by side already; a
// row folded beside them where no core is free takes as long, and holds the memory of its fold all the while.
constinit std::atomic<int> foldingThreads { 0 };

/** This thread's share, and the helpers', of the threads that fold rows now, given back as it ends. */
class FoldingShare
{
public:
    FoldingShare() noexcept { ++foldingThreads; }
    ~FoldingShare() { foldingThreads -= 1 + helpers; }
    FoldingShare (const FoldingShare&) = delete;
    FoldingShare& operator= (const FoldingShare&) = delete;

    /** Whether one more thread may fold beside those there are, on a core that none of them takes. */
    bool takesAnother (int cores) noexcept
    {
        if (foldingThreads++ < cores)
            return ++helpers, true;

        --foldingThreads;
        return false;
    }

private:
    int helpers = 0;
};
} // namespace

void foldSideBySide (int count, FFTKernel<double>& fft, const std::function<void (int, FFTKernel<double>&)>& foldRow)
{
    std::atomic<int> next { 0 };
    std::vector<std::exception_ptr> failures (static_cast<std::size_t> (count));
    const auto takeTurns = [&] (FFTKernel<double>& own)
    {
        for (auto row = next++; row < count; row = next++)
        {
            try
            {
                foldRow (row, own);
            }
            catch (...)
            {
                failures[static_cast<std::size_t> (row)] = std::current_exception();
                next = count;
            }
        }
    };

    {
        const auto cores = static_cast<int> (std::max (1u, std::thread::hardware_concurrency()));
        FoldingShare share;
        std::vector<std::jthread> helpers;

        try
        {
            for (auto wanted = std::min (count, cores);
                 static_cast<int> (helpers.size()) + 1 < wanted && share.takesAnother (cores);)
                helpers.emplace_back (
                    [&]
                    {
                        try
                        {
                            FFTKernel<double> own (fft.size());
                            takeTurns (own);
                        }
                        catch (...)
                        {
                            // Short of memory: the rows left are folded by the others.
                        }
                    });
        }
        catch (...)
        {
            // Short of threads: the rows are folded by those there are.
        }

        takeTurns (fft);
    }

    for (const auto& failure : failures)
        if (failure)
            std::rethrow_exception (failure);
}
} // namespace dsp1d
