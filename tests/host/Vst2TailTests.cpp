// A VST2 host reads the tail to know how long to play a track on after its input stops, and how far to render past
// the end of a song.

#include "host/Vst2Effect.h"

#include <gtest/gtest.h>

using namespace test;

TEST (Vst2Tail, IsWhatTheSettingsRingForAtTheRateThatPlays)
{
    const Vst2Effect effect;
    EXPECT_EQ (effect.flags() & vst2::effFlagsNoSoundInStop, 0);

    effect.start (48000.0f, 512);
    const auto tail = [&] { return effect.dispatch (vst2::effGetTailSize); };
    ASSERT_EQ (tail(), 0);

    // A slot of the default state passes its input, and the doubler holds the right side back by 15 ms.
    const int doubler = effect.findParam ("Doubler Enable");
    ASSERT_GE (doubler, 0);
    effect.setParameter (doubler, 1.0f);
    EXPECT_EQ (tail(), 720);

    effect.dispatch (vst2::effMainsChanged, 0, 0);
    effect.start (96000.0f, 512);
    EXPECT_EQ (tail(), 1440);

    effect.setParameter (doubler, 0.0f);
    EXPECT_EQ (tail(), 0);
}
