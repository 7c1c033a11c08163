#include "dsp/resampling/RowsSideBySide.h"

#include "core/threads/TakeTurns.h"
#include "dsp/fft/FFTKernel.h"

#include <algorithm>
#include <atomic>
#include <thread>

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
    const auto cores = static_cast<int> (std::max (1u, std::thread::hardware_concurrency()));
    FoldingShare share;
    miniwl::takeTurns (
        count, fft, [&fft] { return FFTKernel<double> (fft.size()); }, foldRow,
        [&] { return share.takesAnother (cores); });
}
} // namespace dsp1d
