#include "app/viewmodels/MvlViewModel.h"
#include "editor/MvlUI.h"
#include "framework/wav/WavFile.h"
#include "processor/HostParams.h"
#include "processor/MvlController.h"
#include "processor/MvlProcessor.h"
#include "support/InputDriver.h"
#include "support/MessagePump.h"
#include "support/Screenshots.h"
#include "support/TemporaryFolder.h"

#include <benchmark/benchmark.h>

#include <thread>

using namespace std::chrono_literals;

namespace
{
/** A processor with an IR in every slot. */
struct Plugin
{
    explicit Plugin (std::int64_t viewMode)
    {
        constexpr double sampleRate = 48000.0;
        dsp1d::ABuffer<float> response (1, 24000);

        for (int i = 0; i < response.length(); ++i)
            response[0][i] = std::sin (0.1f * float (i)) * std::exp (-0.001f * float (i));

        dsp1d::writeWavFile (data.file ("cab.wav"), std::as_const (response).view(), sampleRate, 24);
        processor.prepareToPlay (sampleRate, 512);

        for (int slot = 0; slot < numCabSlots; ++slot)
            processor.getController().loadCabinetIr (slot, data.file ("cab.wav"));

        processor.getViewModel().setViewMode (int (viewMode));
    }

    test::TemporaryDataFolder data;
    MvlProcessor processor;
};

/** From the host's request to the first picture. The first of a process also decodes the skin and joins the font. */
void openEditor (benchmark::State& state)
{
    Plugin plugin (state.range (0));

    for (auto _ : state)
    {
        auto editor = std::make_unique<MvlUI> (plugin.processor);
        benchmark::DoNotOptimize (test::snapshot (*editor));

        state.PauseTiming();
        editor.reset();
        test::pumpMessages();
        state.ResumeTiming();
    }
}

/** Like `test::pumpFor`, whose own polling would cost more than the editor does. */
void idleFor (std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;

    for (; std::chrono::steady_clock::now() < end; std::this_thread::sleep_for (16ms))
        test::pumpMessages();
}

/** The CPU time of the whole process in a second in which nothing happens, with or without an editor on the screen. */
void idleSecond (benchmark::State& state, bool withEditor)
{
    Plugin plugin (state.range (0));
    std::optional<MvlUI> editor;
    std::optional<test::TestWindow> window;

    if (withEditor)
        window.emplace (editor.emplace (plugin.processor), juce::Point (0, 0));

    // The displays of the EQ view go on for ten seconds after the last audio.
    test::pumpFor (state.range (0) == MvlViewModel::eqView ? 12s : 1s);

    for (auto _ : state)
        idleFor (1s);
}

void inMilliseconds (benchmark::internal::Benchmark* benchmark)
{
    benchmark->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime();
}

// The argument is the view mode.
BENCHMARK (openEditor)->Name ("openFirstEditor")->Apply (inMilliseconds)->Arg (0)->Iterations (1);
BENCHMARK (openEditor)->Apply (inMilliseconds)->DenseRange (0, 2)->Iterations (5);
BENCHMARK_CAPTURE (idleSecond, closed, false)->Apply (inMilliseconds)->Arg (0)->Iterations (3);
BENCHMARK_CAPTURE (idleSecond, open, true)->Apply (inMilliseconds)->DenseRange (0, 2)->Iterations (3);
} // namespace
