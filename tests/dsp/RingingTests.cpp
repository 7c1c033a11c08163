#include "dsp/buffers/ABuffer.h"
#include "dsp/convolution/Ringing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace dsp1d;

/** Two rows that fall by 1 dB a sample from 0 dB and from -20 dB, the quieter one 30 samples longer: the louder one
    rings for longer down to -199 dB, where it stops, and the quieter one below that. */
ABuffer<double> twoDecays()
{
    ABuffer<double> response (2, 300);
    for (int i = 0; i < 300; ++i)
    {
        response[0][i] = i < 200 ? std::pow (10.0, -i / 20.0) : 0.0;
        response[1][i] = i < 230 ? -std::pow (10.0, (-20.0 - i) / 20.0) : 0.0;
    }
    return response;
}
} // namespace

TEST (RingingLadder, GivesAtEachLiftWhatTheResponseRingsForAtTheFloorMovedDownByIt)
{
    const auto response = twoDecays();
    RingingLadder ladder;
    ladder.store (RingingLadder::lengthsOf (response.view()));

    for (int step = 0; step < RingingLadder::steps; ++step)
    {
        const double lift = step * RingingLadder::stepDb;
        EXPECT_EQ (ladder.lengthFor (lift), ringingLength (response.view(), ringingFloorDb - lift)) << lift;
    }

    // Between two steps, the longer; below none, none; beyond the last, the last.
    EXPECT_EQ (ladder.lengthFor (4.0), ladder.lengthFor (6.0));
    EXPECT_EQ (ladder.lengthFor (-20.0), ringingLength (response.view()));
    EXPECT_EQ (ladder.lengthFor (1000.0), ladder.lengthFor (maxRingingLiftDb));
    EXPECT_EQ (ladder.lengthFor (maxRingingLiftDb), 201) << "the quieter row, 220 dB down";
    EXPECT_EQ (RingingLadder::lengthsOf (response.view(), 250)[0], 250) << "no shorter than asked";
}
