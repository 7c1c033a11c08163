#include "FoldFigures.h"
#include "Rows.h"

#include "dsp/fft/FFTKernel.h"
#include "dsp/resampling/FoldBands.h"
#include "dsp/resampling/FoldJudge.h"
#include "dsp/resampling/HeldCorrection.h"
#include "dsp/resampling/PenaltySearch.h"
#include "dsp/resampling/PressedFold.h"
#include "dsp/resampling/Resample.h"
#include "dsp/resampling/StoredTiming.h"
#include "support/Signals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <initializer_list>
#include <limits>
#include <numbers>
#include <numeric>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

using namespace dsp1d;
using namespace rows;
using namespace foldfigures;

namespace
{
/** What the band fold gives at one rate pair, which no fold may exceed there: the level, the shape to 8 kHz and to
    16 kHz in dB and the timing in samples, and the first sample's peak and the energy above the file's Nyquist as
    shares of those of the band fold that the test makes itself.
*/
struct Bounds
{
    double levelDb, shapeDb, wideShapeDb, delay, firstPeak, aboveNyquist;
};

struct Fixture
{
    const char* name;
    test::Signal (*make) (double rate);
    std::array<Bounds, 36> bounds; // from each file rate to each session rate, in the order of the loops below
};

/** One file rate's pairs of the test below each: the whole table takes minutes under the sanitizers. */
class ResampleResponseFromEachFileRate : public testing::TestWithParam<double>
{
public:
    // In the order of the table's rows.
    static constexpr std::array fileRates { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
};

/** Which response and rate pair a figure is of, for a failing check's message. */
std::string whereOf (const std::string& name, double fileRate, double sessionRate)
{
    return name + " from " + std::to_string (std::lround (fileRate)) + " to "
           + std::to_string (std::lround (sessionRate));
}

TEST_P (ResampleResponseFromEachFileRate,
        KeepsEveryHeardBandLevelShapeAndTimingOfResponsesThatStartAtFullLevelAtEveryRatePair)
{
    // Where every heard band of the band fold is within 1 dB, the fold is the band fold, and elsewhere it moves only
    // the bands above those that judge the shape and holds the energy of each band below them, so no fold may shape a
    // response worse than the band fold does, at any rate pair. Only from 22.05 kHz, where the bands that move end
    // within 180 Hz of the file's Nyquist, does holding them put more energy above it, and only for a bare impulse at
    // 44.1 kHz: 0.003 % more; a few taps from there put up to 0.13 % less. The figures below are rounded up to their
    // last digit: to that, half a thousandth of a dB and two thousandths of a sample, and a ten-thousandth of the peak
    // and of the energy.
    constexpr double heardDb = 1.0, shapeResolutionDb = 5.0e-4, delayResolution = 2.0e-3, shareResolution = 1.0e-4;
    const Fixture fixtures[] {
        { "a bright response", startingAtItsPeak, { { { 0.0006, 0.0071, 0.0071, 0.0401, 1.00000, 1.0000 },
                                                      { 0.0007, 0.0109, 0.0109, 0.0620, 1.00001, 1.0001 },
                                                      { 0.0011, 0.0238, 0.0238, 0.2467, 1.00000, 1.0000 },
                                                      { 0.0013, 0.0206, 0.0206, 0.2417, 1.00001, 1.0001 },
                                                      { 0.0012, 0.0217, 0.0217, 0.4771, 1.00000, 1.0000 },
                                                      { 0.0009, 0.0299, 0.0299, 0.6597, 0.99999, 1.0000 },
                                                      { 0.0003, 0.0016, 0.0016, 0.0052, 1.00001, 1.0001 },
                                                      { 0.0005, 0.0031, 0.0031, 0.0149, 1.00000, 1.0000 },
                                                      { 0.0007, 0.0042, 0.0042, 0.0239, 1.00001, 1.0001 },
                                                      { 0.0011, 0.0088, 0.0088, 0.0942, 1.00000, 1.0000 },
                                                      { 0.0012, 0.0082, 0.0082, 0.0922, 1.00001, 1.0001 },
                                                      { 0.0015, 0.0096, 0.0096, 0.0295, 1.00001, 0.0000 },
                                                      { 0.0005, 0.0037, 0.0037, 0.0190, 1.00001, 1.0001 },
                                                      { 0.0007, 0.0037, 0.0037, 0.0367, 1.00000, 1.0000 },
                                                      { 0.0013, 0.0081, 0.0081, 0.1463, 1.00001, 1.0001 },
                                                      { 0.0013, 0.0077, 0.0077, 0.1295, 1.00000, 1.0000 },
                                                      { 0.0005, 0.0419, 0.0419, 0.3528, 1.00000, 0.0000 },
                                                      { 0.0006, 0.0413, 0.0413, 0.3815, 1.00001, 0.0000 },
                                                      { 0.0004, 0.0312, 0.0312, 0.5549, 1.00001, 1.0001 },
                                                      { 0.0004, 0.0332, 0.0332, 1.0348, 1.00000, 1.0000 },
                                                      { 0.0005, 0.0366, 0.0366, 1.2188, 1.00001, 1.0001 },
                                                      { 0.0002, 0.0138, 0.0138, 0.1142, 1.00001, 0.0000 },
                                                      { 0.0003, 0.0189, 0.0189, 0.1696, 1.00000, 0.0000 },
                                                      { 0.0003, 0.0175, 0.0175, 0.2796, 1.00001, 0.0000 },
                                                      { 0.0003, 0.0205, 0.0205, 0.7155, 1.00001, 1.0001 },
                                                      { 0.0004, 0.0203, 0.0203, 0.8412, 1.00000, 1.0000 },
                                                      { 0.0014, 0.0333, 0.0333, 0.2370, 1.00000, 0.0000 },
                                                      { 0.0011, 0.0196, 0.0196, 0.1560, 1.00000, 0.0000 },
                                                      { 0.0002, 0.0018, 0.0018, 0.0272, 1.00000, 0.0000 },
                                                      { 0.0001, 0.0019, 0.0019, 0.0282, 1.00001, 0.0000 },
                                                      { 0.0005, 0.0069, 0.0069, 0.2233, 1.00001, 1.0001 },
                                                      { 0.0013, 0.0275, 0.0275, 0.2119, 1.00001, 0.0000 },
                                                      { 0.0011, 0.0170, 0.0170, 0.1444, 1.00000, 0.0000 },
                                                      { 0.0001, 0.0003, 0.0003, 0.0038, 1.00001, 0.0000 },
                                                      { 0.0001, 0.0012, 0.0012, 0.0127, 1.00000, 0.0000 },
                                                      { 0.0004, 0.0041, 0.0041, 0.1306, 1.00001, 0.0000 } } } },
        { "a cabinet cut at its peak", cutCabinet, { { { 0.0008, 0.0031, 0.0031, 0.0143, 1.00000, 1.0000 },
                                                       { 0.0010, 0.0036, 0.0036, 0.0193, 1.00001, 1.0001 },
                                                       { 0.0016, 0.0065, 0.0065, 0.0661, 1.00000, 1.0000 },
                                                       { 0.0016, 0.0063, 0.0063, 0.0653, 1.00001, 1.0001 },
                                                       { 0.0019, 0.0076, 0.0076, 0.1455, 1.00000, 1.0000 },
                                                       { 0.0021, 0.0082, 0.0082, 0.1874, 0.99999, 1.0000 },
                                                       { 0.0001, 0.0001, 0.0001, 0.0008, 1.00001, 1.0001 },
                                                       { 0.0007, 0.0022, 0.0022, 0.0308, 1.00000, 1.0000 },
                                                       { 0.0007, 0.0027, 0.0027, 0.0411, 1.00001, 1.0001 },
                                                       { 0.0011, 0.0039, 0.0039, 0.1160, 1.00000, 1.0000 },
                                                       { 0.0011, 0.0039, 0.0039, 0.1275, 1.00001, 1.0001 },
                                                       { 0.0007, 0.0023, 0.0023, 0.0141, 1.00001, 0.0000 },
                                                       { 0.0007, 0.0025, 0.0025, 0.0315, 1.00001, 1.0001 },
                                                       { 0.0007, 0.0033, 0.0033, 0.0461, 1.00000, 1.0000 },
                                                       { 0.0010, 0.0048, 0.0048, 0.1228, 1.00001, 1.0001 },
                                                       { 0.0010, 0.0045, 0.0045, 0.1268, 1.00000, 1.0000 },
                                                       { 0.0002, 0.0030, 0.0030, 0.0365, 1.00000, 0.0000 },
                                                       { 0.0001, 0.0001, 0.0001, 0.0011, 1.00001, 0.0000 },
                                                       { 0.0002, 0.0030, 0.0030, 0.0752, 1.00001, 1.0001 },
                                                       { 0.0002, 0.0036, 0.0036, 0.1666, 1.00000, 1.0000 },
                                                       { 0.0002, 0.0040, 0.0040, 0.1899, 1.00001, 1.0001 },
                                                       { 0.0006, 0.0057, 0.0057, 0.0831, 1.00001, 0.0000 },
                                                       { 0.0003, 0.0025, 0.0025, 0.0389, 1.00000, 0.0000 },
                                                       { 0.0002, 0.0018, 0.0018, 0.0498, 1.00001, 0.0000 },
                                                       { 0.0003, 0.0030, 0.0030, 0.1706, 1.00001, 1.0001 },
                                                       { 0.0003, 0.0031, 0.0031, 0.1797, 1.00000, 1.0000 },
                                                       { 0.0010, 0.0130, 0.0130, 0.1063, 1.00000, 0.0000 },
                                                       { 0.0005, 0.0062, 0.0062, 0.0580, 1.00000, 0.0000 },
                                                       { 0.0001, 0.0008, 0.0008, 0.0104, 1.00000, 0.0000 },
                                                       { 0.0001, 0.0011, 0.0011, 0.0203, 1.00001, 0.0000 },
                                                       { 0.0002, 0.0016, 0.0016, 0.0550, 1.00001, 1.0001 },
                                                       { 0.0016, 0.0167, 0.0167, 0.1615, 1.00001, 0.0000 },
                                                       { 0.0007, 0.0078, 0.0078, 0.0860, 1.00000, 0.0000 },
                                                       { 0.0001, 0.0009, 0.0009, 0.0151, 1.00001, 0.0000 },
                                                       { 0.0002, 0.0016, 0.0016, 0.0333, 1.00000, 0.0000 },
                                                       { 0.0003, 0.0026, 0.0026, 0.0963, 1.00001, 0.0000 } } } },
        { "a smooth cabinet", smoothCabinet, { { { 0.0004, 0.0184, 0.0184, 0.0275, 1.00000, 1.0000 },
                                                 { 0.0006, 0.0170, 0.0170, 0.0272, 1.00001, 1.0001 },
                                                 { 0.0007, 0.0207, 0.0207, 0.0616, 1.00000, 1.0000 },
                                                 { 0.0008, 0.0225, 0.0225, 0.0703, 1.00001, 1.0001 },
                                                 { 0.0002, 0.0258, 0.0258, 0.1082, 1.00000, 1.0000 },
                                                 { 0.0007, 0.0231, 0.0231, 0.1334, 0.99999, 1.0000 },
                                                 { 0.0007, 0.0084, 0.0161, 0.0104, 1.00001, 1.0001 },
                                                 { 0.0011, 0.0142, 0.0255, 0.0333, 1.00000, 1.0000 },
                                                 { 0.0012, 0.0147, 0.0267, 0.0375, 1.00001, 0.9999 },
                                                 { 0.0014, 0.0162, 0.0311, 0.0799, 1.00000, 1.0000 },
                                                 { 0.0016, 0.0160, 0.0341, 0.0942, 1.00001, 1.0000 },
                                                 { 0.0009, 0.0117, 0.0217, 0.0131, 1.00001, 0.0000 },
                                                 { 0.0009, 0.0127, 0.0207, 0.0292, 1.00001, 1.0000 },
                                                 { 0.0010, 0.0132, 0.0220, 0.0334, 1.00000, 1.0000 },
                                                 { 0.0012, 0.0153, 0.0264, 0.0736, 1.00001, 1.0000 },
                                                 { 0.0013, 0.0148, 0.0293, 0.0871, 1.00000, 1.0000 },
                                                 { 0.0033, 0.0765, 0.0996, 0.0794, 1.00000, 0.0000 },
                                                 { 0.0017, 0.0405, 0.0494, 0.0465, 1.00001, 0.0000 },
                                                 { 0.0002, 0.0024, 0.0030, 0.0054, 1.00001, 1.0000 },
                                                 { 0.0003, 0.0072, 0.0075, 0.0298, 1.00000, 1.0000 },
                                                 { 0.0004, 0.0073, 0.0078, 0.0355, 1.00001, 1.0001 },
                                                 { 0.0033, 0.0825, 0.1039, 0.0850, 1.00001, 0.0000 },
                                                 { 0.0018, 0.0445, 0.0522, 0.0507, 1.00000, 0.0000 },
                                                 { 0.0001, 0.0005, 0.0024, 0.0011, 1.00001, 0.0000 },
                                                 { 0.0003, 0.0066, 0.0067, 0.0266, 1.00001, 1.0001 },
                                                 { 0.0003, 0.0070, 0.0071, 0.0310, 1.00000, 1.0000 },
                                                 { 0.0032, 0.1092, 0.1156, 0.1094, 1.00000, 0.0000 },
                                                 { 0.0018, 0.0623, 0.0623, 0.0691, 1.00000, 0.0000 },
                                                 { 0.0002, 0.0059, 0.0059, 0.0120, 1.00000, 0.0000 },
                                                 { 0.0002, 0.0046, 0.0046, 0.0110, 1.00001, 0.0000 },
                                                 { 0.0005, 0.0035, 0.0199, 0.0190, 1.00001, 1.0001 },
                                                 { 0.0032, 0.1112, 0.1157, 0.1113, 1.00001, 0.0000 },
                                                 { 0.0017, 0.0637, 0.0637, 0.0705, 1.00000, 0.0000 },
                                                 { 0.0002, 0.0068, 0.0068, 0.0138, 1.00001, 0.0000 },
                                                 { 0.0002, 0.0048, 0.0048, 0.0114, 1.00000, 0.0000 },
                                                 { 0.0001, 0.0030, 0.0121, 0.0106, 1.00001, 0.0000 } } } },
        { "a dark cabinet", darkCabinet, { { { 0.0005, 0.0123, 0.0123, 0.0732, 1.00000, 1.0000 },
                                             { 0.0006, 0.0150, 0.0150, 0.1030, 1.00001, 0.9999 },
                                             { 0.0005, 0.0149, 0.0149, 0.1897, 1.00000, 1.0000 },
                                             { 0.0005, 0.0173, 0.0173, 0.2431, 1.00001, 1.0001 },
                                             { 0.0007, 0.0095, 0.0095, 0.2553, 1.00000, 1.0000 },
                                             { 0.0006, 0.0126, 0.0126, 0.3707, 0.99999, 1.0000 },
                                             { 0.0001, 0.0012, 0.0101, 0.0033, 1.00001, 1.0001 },
                                             { 0.0001, 0.0018, 0.0130, 0.0095, 1.00000, 1.0000 },
                                             { 0.0001, 0.0023, 0.0136, 0.0132, 1.00001, 0.9999 },
                                             { 0.0001, 0.0025, 0.0158, 0.0257, 1.00000, 1.0000 },
                                             { 0.0001, 0.0028, 0.0174, 0.0322, 1.00001, 1.0001 },
                                             { 0.0001, 0.0010, 0.0103, 0.0070, 1.00001, 0.0000 },
                                             { 0.0001, 0.0014, 0.0106, 0.0159, 1.00001, 1.0000 },
                                             { 0.0001, 0.0013, 0.0105, 0.0208, 1.00000, 1.0000 },
                                             { 0.0001, 0.0014, 0.0132, 0.0441, 1.00001, 1.0001 },
                                             { 0.0001, 0.0015, 0.0143, 0.0539, 1.00000, 1.0000 },
                                             { 0.0002, 0.0100, 0.0611, 0.0564, 1.00000, 0.0000 },
                                             { 0.0001, 0.0057, 0.0324, 0.0349, 1.00001, 0.0000 },
                                             { 0.0001, 0.0004, 0.0019, 0.0039, 1.00001, 1.0001 },
                                             { 0.0001, 0.0010, 0.0052, 0.0210, 1.00000, 1.0000 },
                                             { 0.0001, 0.0011, 0.0053, 0.0255, 1.00001, 1.0001 },
                                             { 0.0004, 0.0200, 0.0853, 0.0694, 1.00001, 0.0000 },
                                             { 0.0002, 0.0111, 0.0393, 0.0437, 1.00000, 0.0000 },
                                             { 0.0001, 0.0001, 0.0016, 0.0007, 1.00001, 0.0000 },
                                             { 0.0001, 0.0016, 0.0047, 0.0218, 1.00001, 1.0001 },
                                             { 0.0001, 0.0016, 0.0049, 0.0258, 1.00000, 1.0000 },
                                             { 0.0004, 0.0202, 0.0591, 0.0696, 1.00000, 0.0000 },
                                             { 0.0002, 0.0121, 0.0278, 0.0453, 1.00000, 0.0000 },
                                             { 0.0001, 0.0013, 0.0043, 0.0072, 1.00000, 0.0000 },
                                             { 0.0001, 0.0008, 0.0038, 0.0075, 1.00001, 0.0000 },
                                             { 0.0001, 0.0005, 0.0138, 0.0141, 1.00001, 1.0001 },
                                             { 0.0008, 0.0233, 0.0890, 0.0575, 1.00001, 0.0000 },
                                             { 0.0005, 0.0137, 0.0517, 0.0385, 1.00000, 0.0000 },
                                             { 0.0001, 0.0014, 0.0063, 0.0068, 1.00001, 0.0000 },
                                             { 0.0001, 0.0012, 0.0038, 0.0067, 1.00000, 0.0000 },
                                             { 0.0001, 0.0010, 0.0112, 0.0056, 1.00001, 0.0000 } } } },
        { "an impulse", anImpulse, { { { 0.0055, 0.0157, 0.0157, 0.0060, 1.00000, 1.0001 },
                                       { 0.0061, 0.0173, 0.0173, 0.0034, 1.00001, 0.9999 },
                                       { 0.0086, 0.0213, 0.0213, 0.0079, 1.00000, 1.0000 },
                                       { 0.0088, 0.0216, 0.0216, 0.0088, 1.00001, 1.0001 },
                                       { 0.0079, 0.0230, 0.0230, 0.0209, 1.00000, 1.0000 },
                                       { 0.0091, 0.0238, 0.0238, 0.0152, 0.99999, 1.0000 },
                                       { 0.0023, 0.0012, 0.0064, 0.0015, 1.00001, 1.0001 },
                                       { 0.0072, 0.0047, 0.0173, 0.0060, 1.00000, 1.0000 },
                                       { 0.0082, 0.0061, 0.0194, 0.0034, 1.00001, 1.0001 },
                                       { 0.0116, 0.0104, 0.0243, 0.0079, 1.00000, 1.0000 },
                                       { 0.0118, 0.0106, 0.0246, 0.0088, 1.00001, 1.0001 },
                                       { 0.0001, 0.0001, 0.0001, 0.0001, 1.00001, 0.0000 },
                                       { 0.0072, 0.0047, 0.0173, 0.0059, 1.00001, 1.0001 },
                                       { 0.0082, 0.0061, 0.0193, 0.0033, 1.00000, 1.0000 },
                                       { 0.0116, 0.0104, 0.0243, 0.0080, 1.00001, 1.0001 },
                                       { 0.0118, 0.0106, 0.0246, 0.0087, 1.00000, 1.0000 },
                                       { 0.0000, 0.0000, 0.0000, 0.0000, 1.00000, 0.0000 },
                                       { 0.0023, 0.0012, 0.0064, 0.0014, 1.00001, 0.0000 },
                                       { 0.0081, 0.0060, 0.0179, 0.0031, 1.00001, 1.0001 },
                                       { 0.0119, 0.0115, 0.0245, 0.0085, 1.00000, 1.0000 },
                                       { 0.0117, 0.0101, 0.0237, 0.0085, 1.00001, 1.0001 },
                                       { 0.0001, 0.0001, 0.0001, 0.0001, 1.00001, 0.0000 },
                                       { 0.0023, 0.0011, 0.0063, 0.0014, 1.00000, 0.0000 },
                                       { 0.0072, 0.0047, 0.0171, 0.0056, 1.00001, 0.0000 },
                                       { 0.0119, 0.0122, 0.0241, 0.0089, 1.00001, 1.0001 },
                                       { 0.0114, 0.0100, 0.0231, 0.0085, 1.00000, 1.0000 },
                                       { 0.0000, 0.0000, 0.0000, 0.0000, 1.00000, 0.0000 },
                                       { 0.0023, 0.0012, 0.0064, 0.0014, 1.00000, 0.0000 },
                                       { 0.0073, 0.0052, 0.0163, 0.0044, 1.00000, 0.0000 },
                                       { 0.0081, 0.0060, 0.0179, 0.0031, 1.00001, 0.0000 },
                                       { 0.0051, 0.0039, 0.0311, 0.0059, 1.00001, 1.0001 },
                                       { 0.0001, 0.0001, 0.0001, 0.0001, 1.00001, 0.0000 },
                                       { 0.0023, 0.0011, 0.0063, 0.0014, 1.00000, 0.0000 },
                                       { 0.0072, 0.0049, 0.0170, 0.0050, 1.00001, 0.0000 },
                                       { 0.0080, 0.0060, 0.0163, 0.0029, 1.00000, 0.0000 },
                                       { 0.0093, 0.0140, 0.0196, 0.0110, 1.00001, 0.0000 } } } },
        { "a few taps", fewTaps, { { { 0.0043, 0.0070, 0.0096, 0.0039, 1.00000, 0.9987 },
                                     { 0.0055, 0.0088, 0.0108, 0.0021, 1.00001, 0.9996 },
                                     { 0.0117, 0.0154, 0.0174, 0.0123, 1.00000, 0.9998 },
                                     { 0.0114, 0.0160, 0.0162, 0.0106, 1.00001, 1.0000 },
                                     { 0.0114, 0.0158, 0.0158, 0.0144, 1.00000, 1.0000 },
                                     { 0.0129, 0.0183, 0.0183, 0.0250, 0.99999, 1.0000 },
                                     { 0.0033, 0.0014, 0.0058, 0.0016, 1.00001, 0.9998 },
                                     { 0.0044, 0.0043, 0.0071, 0.0041, 1.00000, 1.0000 },
                                     { 0.0060, 0.0049, 0.0093, 0.0022, 1.00001, 1.0001 },
                                     { 0.0134, 0.0086, 0.0171, 0.0123, 1.00000, 1.0000 },
                                     { 0.0129, 0.0055, 0.0174, 0.0106, 1.00001, 1.0001 },
                                     { 0.0139, 0.0056, 0.0217, 0.0039, 1.00000, 0.0000 },
                                     { 0.0056, 0.0053, 0.0086, 0.0050, 1.00001, 1.0001 },
                                     { 0.0071, 0.0049, 0.0106, 0.0027, 1.00000, 1.0000 },
                                     { 0.0140, 0.0080, 0.0181, 0.0127, 1.00001, 1.0001 },
                                     { 0.0134, 0.0047, 0.0184, 0.0110, 1.00000, 1.0000 },
                                     { 0.1366, 0.0827, 0.3151, 0.0456, 1.00000, 0.0000 },
                                     { 0.0850, 0.0571, 0.2009, 0.0176, 1.00001, 0.0000 },
                                     { 0.0217, 0.0161, 0.0474, 0.0107, 1.00001, 0.9999 },
                                     { 0.0217, 0.0212, 0.0387, 0.0188, 1.00000, 1.0000 },
                                     { 0.0207, 0.0178, 0.0392, 0.0182, 1.00001, 1.0000 },
                                     { 0.1422, 0.0982, 0.3748, 0.0468, 1.00001, 0.0000 },
                                     { 0.0911, 0.0688, 0.2452, 0.0190, 1.00000, 0.0000 },
                                     { 0.0251, 0.0180, 0.0670, 0.0233, 1.00001, 0.0000 },
                                     { 0.0234, 0.0243, 0.0465, 0.0201, 1.00001, 1.0000 },
                                     { 0.0228, 0.0226, 0.0463, 0.0206, 1.00000, 1.0000 },
                                     { 0.0887, 0.0766, 0.2679, 0.0251, 1.00000, 0.0000 },
                                     { 0.0669, 0.0614, 0.1887, 0.0143, 1.00000, 0.0000 },
                                     { 0.0292, 0.0293, 0.0828, 0.0225, 1.00000, 0.0000 },
                                     { 0.0300, 0.0334, 0.0815, 0.0148, 1.00001, 0.0000 },
                                     { 0.0182, 0.0230, 0.0382, 0.0176, 1.00001, 1.0001 },
                                     { 0.0769, 0.0668, 0.2202, 0.0212, 1.00001, 0.0000 },
                                     { 0.0592, 0.0545, 0.1598, 0.0126, 1.00000, 0.0000 },
                                     { 0.0276, 0.0276, 0.0759, 0.0212, 1.00001, 0.0000 },
                                     { 0.0282, 0.0315, 0.0740, 0.0138, 1.00000, 0.0000 },
                                     { 0.0250, 0.0289, 0.0603, 0.0199, 1.00001, 0.0000 } } } },
    };

    for (const auto& [name, make, bounds] : fixtures)
    {
        auto bound = bounds.begin();
        for (const double fileRate : fileRates)
        {
            for (const double sessionRate : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
            {
                if (fileRate == sessionRate)
                    continue;

                const auto [levelDb, shapeDb, wideShapeDb, delay, firstPeak, aboveNyquist] = *bound++;
                if (fileRate != GetParam())
                    continue;

                const auto ir = make (fileRate);
                const auto measured = resampled (ir, fileRate, sessionRate);
                const auto responseBins = spectrumOf (measured.response, 0, spectrumSize);
                const auto f = measure (measured, responseBins, fileRate, sessionRate);
                const auto band = bandFolded (measured, fileRate, sessionRate);
                const auto bandBins = spectrumOf (band, 0, spectrumSize);
                const auto where = whereOf (name, fileRate, sessionRate) + ", worst band at "
                                   + std::to_string (std::lround (f.heardAtHz)) + " Hz";

                EXPECT_EQ (measured.response.size(), static_cast<std::size_t> (std::ceil (
                                                         static_cast<double> (ir.size()) * sessionRate / fileRate)))
                    << where;
                EXPECT_LT (f.heardDb, heardDb) << where;
                EXPECT_LE (std::abs (f.levelDb), levelDb + shapeResolutionDb) << where;
                EXPECT_LE (f.shapeDb, shapeDb + shapeResolutionDb) << where;
                EXPECT_LE (f.wideShapeDb, wideShapeDb + shapeResolutionDb) << where;
                EXPECT_LE (f.delay, delay + delayResolution) << where;
                EXPECT_LE (std::abs (measured.response[0]), std::abs (band[0]) * (firstPeak + shareResolution))
                    << where;

                if (sessionRate > fileRate)
                {
                    EXPECT_LE (f.aboveNyquist,
                               energyBetween (bandBins, sessionRate, fileRate / 2) * (aboveNyquist + shareResolution))
                        << where;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (AtEveryRatePair, ResampleResponseFromEachFileRate,
                          testing::ValuesIn (ResampleResponseFromEachFileRate::fileRates));

TEST (ResampleResponse, PutsNoMoreAboveTheFilesNyquistThanItMustForShortBrightResponsesFrom22kHz)
{
    // A response this short gives the correction no more samples than its own to move the top bands with. Aimed at the
    // response's magnitude, a correction of them puts more above the file's Nyquist than the band fold for the
    // brightest; aimed at nothing there and in the top bands, each pressed just under the margin, most put less. The
    // energy there as shares of the band fold's, rounded up to their last digit, for a bare impulse and a few taps.
    // Those of 100 samples or fewer need the top bands' weights found together, each band just at the margin: found
    // one at a time they put up to 1.8 times as much there (a few taps of 9 samples at 48 kHz), and a few taps of 100
    // samples at 44.1 kHz 5.9 % more than the band fold.
    struct Case
    {
        int length;
        double sessionRate, ofImpulse, ofTaps;
    };

    constexpr double fileRate = 22050, shareResolution = 1.0e-4;
    constexpr Case cases[] { { 9, 48000, 1.0169, 1.1014 },   { 25, 44100, 1.0256, 1.0587 },
                             { 25, 48000, 1.0167, 1.0429 },  { 60, 44100, 1.0088, 1.0160 },
                             { 100, 44100, 0.9941, 0.9993 }, { 100, 48000, 0.9914, 0.9988 },
                             { 100, 88200, 1.0000, 0.9875 }, { 100, 96000, 1.0001, 0.9999 },
                             { 150, 44100, 0.9855, 0.9953 }, { 150, 48000, 1.0000, 0.9893 },
                             { 150, 88200, 1.0000, 0.9998 }, { 150, 96000, 1.0001, 1.0000 } };

    for (const auto& [length, sessionRate, ofImpulse, ofTaps] : cases)
    {
        for (const bool taps : { false, true })
        {
            auto ir = taps ? fewTaps (fileRate) : anImpulse (fileRate);
            ir.resize (static_cast<std::size_t> (length));
            const auto measured = resampled (ir, fileRate, sessionRate);
            const auto f = measure (measured, spectrumOf (measured.response, 0, spectrumSize), fileRate, sessionRate);
            const auto bandBins = spectrumOf (bandFolded (measured, fileRate, sessionRate), 0, spectrumSize);
            const auto where = std::string (taps ? "a few taps" : "an impulse") + " of " + std::to_string (length)
                               + " samples to " + std::to_string (std::lround (sessionRate));

            EXPECT_LT (f.heardDb, 1.0) << where;
            EXPECT_LE (f.aboveNyquist, energyBetween (bandBins, sessionRate, fileRate / 2)
                                           * ((taps ? ofTaps : ofImpulse) + shareResolution))
                << where;
        }
    }
}

/** A response made at a file rate, its first `length` samples kept (all of them where that is 0), resampled to a
    session rate. */
struct ResponseCase
{
    const char* name;
    test::Signal (*make) (double rate);
    int length;
    double fileRate, sessionRate;
};

/** A response and the one figure a test holds it to. */
struct ResponseAndFigure
{
    ResponseCase response;
    double figure;
};

test::Signal responseOf (const ResponseCase& c)
{
    auto ir = c.make (c.fileRate);

    if (c.length > 0)
        ir.resize (static_cast<std::size_t> (c.length));

    return ir;
}

/** A response and the level, shapes and delay its fold is held to, as these figures measure them. */
struct ResponseAndHeldFigures
{
    ResponseCase response;
    double levelDb, shapeDb, wideShapeDb, delay;
};

/** That the fold of each response keeps every heard band within 1 dB, and the level, shapes and delay of its row to
    within `keptDb` and `keptDelay`. */
void expectHeldFigures (std::initializer_list<ResponseAndHeldFigures> rows, double keptDb = 0, double keptDelay = 0)
{
    for (const auto& row : rows)
    {
        const auto& [response, levelDb, shapeDb, wideShapeDb, delay] = row;
        const auto measured = resampled (responseOf (response), response.fileRate, response.sessionRate);
        const auto f = measure (measured, spectrumOf (measured.response, 0, spectrumSize), response.fileRate,
                                response.sessionRate);
        const auto where = whereOf (response.name, response.fileRate, response.sessionRate);

        EXPECT_LT (f.heardDb, 1.0) << where;
        EXPECT_LE (std::abs (f.levelDb), std::abs (levelDb) + keptDb) << where;
        EXPECT_LE (f.shapeDb, shapeDb + keptDb) << where;
        EXPECT_LE (f.wideShapeDb, wideShapeDb + keptDb) << where;
        EXPECT_LE (f.delay, delay + keptDelay) << where;
    }
}

/** The figures of a response made at a file's rate and taken to a session's, and those of its band fold. */
struct Folds
{
    Figures fold, band;
    std::string where;
};

/** The figures of a response already folded and those of its band fold. */
Folds foldsOf (const std::string& name, const Measured& measured, double fileRate, double sessionRate)
{
    return { measure (measured, spectrumOf (measured.response, 0, spectrumSize), fileRate, sessionRate),
             measure (measured, spectrumOf (bandFolded (measured, fileRate, sessionRate), 0, spectrumSize), fileRate,
                      sessionRate),
             whereOf (name, fileRate, sessionRate) };
}

Folds foldAndBandFold (const std::string& name, const test::Signal& ir, double fileRate, double sessionRate)
{
    return foldsOf (name, resampled (ir, fileRate, sessionRate), fileRate, sessionRate);
}

/** That every heard band of a fold is within 1 dB, and that its level, its shapes and its timing are no worse than
    the band fold's, to the resolutions given. */
void expectFiguresOfTheBandFold (const Folds& folds, double shapeResolutionDb, double delayResolution)
{
    const auto& [f, band, where] = folds;

    EXPECT_LT (f.heardDb, 1.0) << where;
    EXPECT_LE (std::abs (f.levelDb), std::abs (band.levelDb) + shapeResolutionDb) << where;
    EXPECT_LE (f.shapeDb, band.shapeDb + shapeResolutionDb) << where;
    EXPECT_LE (f.wideShapeDb, band.wideShapeDb + shapeResolutionDb) << where;
    EXPECT_LE (f.delay, band.delay + delayResolution) << where;
}

/** As expectFiguresOfTheBandFold(), where the band fold misses a heard band by 1 dB or more. */
void expectAsWellAsTheBandFold (const Folds& folds, double shapeResolutionDb, double delayResolution)
{
    EXPECT_GE (folds.band.heardDb, 1.0) << folds.where;
    expectFiguresOfTheBandFold (folds, shapeResolutionDb, delayResolution);
}

/** That a response's fold keeps every figure as well as its band fold, puts no more above the file's Nyquist than
    `mostAbove` allows given the band fold's figures, and no more above the highest heard band than twice the band
    fold's. */
template <typename MostAbove>
void expectAsWellAsTheBandFoldAndNoMoreAbove (const ResponseCase& response, MostAbove mostAbove)
{
    constexpr double shapeResolutionDb = 5.0e-4, delayResolution = 1.0e-4;
    const auto folds = foldAndBandFold (response.name, responseOf (response), response.fileRate, response.sessionRate);
    const auto& [f, band, where] = folds;

    expectAsWellAsTheBandFold (folds, shapeResolutionDb, delayResolution);
    EXPECT_LE (f.aboveNyquist, mostAbove (band)) << where;
    EXPECT_LE (f.aboveHeard, 2 * band.aboveHeard) << where;
}

/** The same, held to what the fold before the top bands were corrected put above the file's Nyquist. */
void expectAsWellAsTheBandFoldAndNoMoreAboveThan (const ResponseCase& response, double earlierAbove)
{
    expectAsWellAsTheBandFoldAndNoMoreAbove (response, [earlierAbove] (const Figures&) { return earlierAbove; });
}

/** One instance of a test over its rows for each row of the table. */
template <typename Row, std::size_t rows>
auto eachRowOf (const Row (&)[rows])
{
    return testing::Range (0, static_cast<int> (rows));
}

// From a file rate between the usual ones the highest heard bands may reach into the cutoff's slope; where a
// correction aimed at the response's magnitude puts more above the file's Nyquist than the band fold, one aimed at
// nothing there and in the top bands may put less, and then every other figure is no worse than the band fold's.
// The dark cabinets from 30.5-34.3 kHz need each top band's weight so that it meets the margin itself: found one
// band at a time, the weights left them 0.17-0.30 dB above the band fold's there. A few taps from 24.25 kHz at
// 44.1 kHz and a bare impulse from 34.3 and 38.5 kHz at 88.2 kHz put 0.006-0.013 dB more than the band fold with
// their top bands pressed to the usual margin, and no more with them pressed nearer the line. Where no correction
// of the samples after the first that brings every top band within the margin, and holds the bands below in
// magnitude and phase, puts as little there as the band fold, the fold comes near the least any such correction
// puts there: the least of each, in dB against the band fold's, is that of the problem solved exactly, through its
// dual, over every correction of the usual span, rounded down, and the fold may put at most a fiftieth of a dB
// more. The fold that presses its top bands one at a time put 0.13-1.1 dB more. The brightest, from 38.5-38.7 kHz
// to 44.1 kHz, kept the ladder's fold, about 0.6 dB above the least, as its timing was a ten-thousandth of a sample
// better than the band fold's and a pressed fold keeps only the band fold's.
struct NearTheLeastCase
{
    ResponseCase response;
    std::optional<double> leastDb; // none where a correction puts as little as the band fold
};

const NearTheLeastCase correctedInTheCutoffsSlope[] { { { "a dark cabinet", darkCabinet, 0, 30700, 48000 }, {} },
                                                      { { "a dark cabinet", darkCabinet, 0, 30500, 44100 }, {} },
                                                      { { "a dark cabinet", darkCabinet, 0, 30600, 48000 }, {} },
                                                      { { "a dark cabinet", darkCabinet, 0, 34300, 48000 }, {} },
                                                      { { "an impulse", anImpulse, 0, 24350, 88200 }, {} },
                                                      { { "a few taps", fewTaps, 0, 38700, 176400 }, {} },
                                                      { { "a few taps", fewTaps, 0, 24250, 44100 }, {} },
                                                      { { "an impulse", anImpulse, 0, 34300, 88200 }, {} },
                                                      { { "an impulse", anImpulse, 0, 38500, 88200 }, {} },
                                                      { { "a dark cabinet", darkCabinet, 0, 38600, 44100 }, 0.25 },
                                                      { { "a smooth cabinet", smoothCabinet, 0, 30500, 44100 }, 0.20 },
                                                      { { "a few taps", fewTaps, 0, 34300, 88200 }, 0.07 },
                                                      { { "a few taps", fewTaps, 0, 38700, 44100 }, 0.73 },
                                                      { { "a few taps", fewTaps, 0, 38500, 44100 }, 0.56 },
                                                      { { "an impulse", anImpulse, 0, 38600, 44100 }, 0.55 } };

class ResampleResponseFromFilesBetweenTheUsualRates : public testing::TestWithParam<int>
{};

TEST_P (ResampleResponseFromFilesBetweenTheUsualRates,
        PutsNoMoreAboveTheFilesNyquistThanTheBandFoldWhereACorrectionCanAndNearTheLeastWhereNoneCan)
{
    constexpr double shapeResolutionDb = 5.0e-4, delayResolution = 2.0e-3, shareResolution = 1.0e-4, nearDb = 0.02;
    const auto& [response, leastDb] = correctedInTheCutoffsSlope[GetParam()];
    const auto folds = foldAndBandFold (response.name, responseOf (response), response.fileRate, response.sessionRate);
    const auto& [f, band, where] = folds;

    expectAsWellAsTheBandFold (folds, shapeResolutionDb, delayResolution);
    EXPECT_LE (f.aboveNyquist,
               band.aboveNyquist * (leastDb ? std::pow (10.0, (*leastDb + nearDb) / 10) : 1 + shareResolution))
        << where;
}

INSTANTIATE_TEST_SUITE_P (EachRow, ResampleResponseFromFilesBetweenTheUsualRates,
                          eachRowOf (correctedInTheCutoffsSlope));

TEST (ResampleResponse, PutsLessAboveTheFilesNyquistThanTheBandFoldWhereAFoldThatKeepsEveryFigureCan)
{
    // A fold found on the ladder that holds all above the file's Nyquist keeps every figure and as much there as the
    // band fold on the bins that judge it; measured finer, a few taps or a bare impulse from 25-31.5 kHz at 44.1 and
    // 48 kHz, and from 35.4 kHz at 88.2 kHz, put up to a thousandth of a dB more there, and a few taps from 31 kHz at
    // 88.2 kHz, whose pressed fold was taken, seven thousandths more. A fold that presses each top band inside the
    // margin, with the timing of the bands below held where that finds one, puts less there than the band fold and
    // keeps every figure as well, with no more above the highest heard band than twice the band fold's or the fold it
    // replaces (the least there, from 25-31.5 kHz, put four to ten times the band fold's between the heard band and
    // the file's Nyquist, which a session plays). So does a smooth cabinet taken to twice its rate and more, where the
    // first such fold, with the timing held, puts more than the bound there and only a heavier weight on the bins
    // between the heard band and the Nyquist finds one within it; and so do a smooth and a very dark cabinet cut to
    // 100 samples from 48 kHz at 88.2 kHz, where the search's least is over the bound, no heavier weight finds one
    // within it, and another fold of the first search is; and so do a dark cabinet from 48 kHz at 128 kHz and a bare
    // impulse from 120 kHz at 176.4 kHz, where the only folds within the bound come from the heavier weights and keep
    // every figure of the fold taken, but not every one of the search's least. Where the top bands pressed so moved the
    // lower part of them that the band fold fits (the smooth cabinet from 44.1 kHz at 88.2 kHz 1.0 dB off in a
    // twenty-fourth of an octave and a third of a sample, the very dark one half that, the dark one from 48 kHz 0.7
    // dB), the fold that holds it puts a little more there, still under the band fold's. Each row's figure is how far
    // under the band fold's the fold now comes, rounded down; none puts more above the heard band than twice the band
    // fold's.
    const ResponseAndFigure cases[] { { { "a few taps", fewTaps, 0, 31500, 48000 }, 0.4 },
                                      { { "a few taps", fewTaps, 0, 28100, 44100 }, 0.2 },
                                      { { "a few taps", fewTaps, 0, 25000, 44100 }, 0.3 },
                                      { { "an impulse", anImpulse, 0, 25000, 44100 }, 0.2 },
                                      { { "a few taps", fewTaps, 0, 35400, 88200 }, 0.3 },
                                      { { "a few taps", fewTaps, 0, 31000, 88200 }, 0.01 },
                                      { { "a smooth cabinet", smoothCabinet, 0, 48000, 96000 }, 0.47 },
                                      { { "a smooth cabinet", smoothCabinet, 0, 44100, 88200 }, 0.41 },
                                      { { "a smooth cabinet", smoothCabinet, 0, 44100, 192000 }, 0.27 },
                                      { { "a smooth cabinet", smoothCabinet, 100, 48000, 88200 }, 0.46 },
                                      { { "a very dark cabinet", veryDarkCabinet, 100, 48000, 88200 }, 0.43 },
                                      { { "a dark cabinet", darkCabinet, 0, 48000, 128000 }, 0.54 },
                                      { { "an impulse", anImpulse, 0, 120000, 176400 }, 2.48 } };

    for (const auto& [response, underDb] : cases)
        expectAsWellAsTheBandFoldAndNoMoreAbove (response, [underDb] (const Figures& band)
                                                 { return band.aboveNyquist * std::pow (10.0, -underDb / 10); });
}

/** Every fourth case of a test whose cases take minutes under the sanitizers, from the one given on. */
class ResampleResponseInParts : public testing::TestWithParam<int>
{
public:
    static constexpr int parts = 4;

protected:
    bool isMine (int index) const { return index % parts == GetParam(); }
};

TEST_P (ResampleResponseInParts,
        TimesACorrectedFoldNoLaterThanTheBandFoldFromFilesBetweenTheUsualRatesAndInShortResponses)
{
    // A correction that holds the energy of the bands below the top ones may still turn their phase; for a bare
    // impulse or a few taps from rates between the usual ones it turned the lowest of them all alike, the fold up to
    // 0.0009 samples later than the band fold, whether it was found on the ladder (from 24.2-38.7 kHz at 88.2 to
    // 192 kHz) or pressed (from 24.2 and 27.2 kHz at 44.1 kHz), and a few taps of 17 samples from 22.05 kHz came
    // 0.004 samples later; holding only the bands near the band fold's latest, those from 24.2-24.3 kHz at 48 kHz
    // put more above the file's Nyquist than the later fold, and came 0.00015 samples later. Within a ten-thousandth of
    // a sample, the timing is the band fold's, and holding it puts no more above the file's Nyquist than the band fold,
    // or, where the top bands are pressed or the response is short, less than the fold that came later: at most as many
    // dB more than the band fold as given, rounded up. Holding the bands' energy and delay both on the correction's
    // usual span put more above the Nyquist than the later fold, so that one was kept, for a bare impulse from 30.5 kHz
    // at 44.1 kHz 0.00033 samples later than the band fold, from 34.3 kHz at 48 kHz 0.0002; over twice the span, and
    // pressed nearer the line at 44.1 kHz, it puts less there. A very dark cabinet of 21 samples from 192 kHz at
    // 176.4 kHz came 0.00018 samples later, as the search over all its samples aimed at the band fold's level and
    // shapes as well as the later fold's, and found none; aimed at the later fold's alone, it finds one that keeps
    // them both better. A bare impulse from 38.9 and 39 kHz at 48 kHz came 0.00017 and 0.0001 samples later, as every
    // fold over twice the span that holds the timing put more above the highest heard band than the later fold; within
    // twice the band fold's energy there, the bound of the pressed passes, one puts less above the Nyquist. A whole
    // response's fold keeps that bound; a short one's search bounds it by the later fold's.
    struct Case
    {
        const char* name;
        test::Signal (*make) (double rate);
        double fileRate, sessionRate;
        std::size_t length; // of the response kept, or 0 for all of it
        double aboveDb;
    };

    constexpr double shapeResolutionDb = 5.0e-4, delayResolution = 1.0e-4, shareResolution = 1.0e-4;
    const auto expectHeld = [&] (const Case& c)
    {
        auto ir = c.make (c.fileRate);
        ir.resize (c.length > 0 ? c.length : ir.size());
        const auto folds = foldAndBandFold (c.name, ir, c.fileRate, c.sessionRate);
        const auto& [f, band, where] = folds;

        expectAsWellAsTheBandFold (folds, shapeResolutionDb, delayResolution);
        EXPECT_LE (f.aboveNyquist, band.aboveNyquist * (std::pow (10.0, c.aboveDb / 10) + shareResolution)) << where;

        if (c.length == 0)
        {
            EXPECT_LE (f.aboveHeard, 2 * band.aboveHeard) << where;
        }
    };

    const Case cases[] { { "an impulse", anImpulse, 24200, 88200, 0, 0 },
                         { "an impulse", anImpulse, 27250, 88200, 0, 0 },
                         { "an impulse", anImpulse, 30600, 96000, 0, 0 },
                         { "a few taps", fewTaps, 30500, 176400, 0, 0 },
                         { "a few taps", fewTaps, 27250, 192000, 0, 0 },
                         { "an impulse", anImpulse, 24200, 44100, 0, 0.08 },
                         { "an impulse", anImpulse, 27200, 44100, 0, 0.13 },
                         { "a few taps of 17 samples", fewTaps, 22050, 44100, 17, 0.27 },
                         { "a dark cabinet of 17 samples", darkCabinet, 22050, 48000, 17, 0.031 },
                         { "an impulse", anImpulse, 24200, 48000, 0, 0.091 },
                         { "a few taps", fewTaps, 24300, 48000, 0, 0.13 },
                         { "an impulse", anImpulse, 30500, 44100, 0, 0.17 },
                         { "an impulse", anImpulse, 34300, 48000, 0, 0.19 },
                         { "an impulse", anImpulse, 38900, 48000, 0, 0.09 },
                         { "an impulse", anImpulse, 39000, 48000, 0, 0.05 },
                         { "a very dark cabinet of 21 samples", veryDarkCabinet, 192000, 176400, 21, 0 } };

    for (int i = 0; i < static_cast<int> (std::size (cases)); ++i)
        if (isMine (i))
            expectHeld (cases[i]);
}

TEST (ResampleResponse, PutsAtMostTwiceTheBandFoldsEnergyAboveTheHeardBandWherePressingTheTopBands)
{
    // A correction aimed at nothing in the top bands and above the file's Nyquist weighs the bins between the highest
    // heard band and the Nyquist barely at all, and pressed the top bands down by piling energy there: up to 14 times
    // the band fold's above the highest heard band for a very dark cabinet from 34.2 kHz at 48 kHz, 11 dB of it
    // between 16.2 and 17.1 kHz, which a 48 kHz session plays; 2.7 times from 40 kHz at 44.1 kHz; and up to 5 times
    // for responses of 17 samples from 96 kHz at 176.4 and 192 kHz. Like a fold on the heavier weights, it now puts
    // at most twice the band fold's energy there, or as much as the fold it replaces where that puts more (the very
    // dark cabinet's ladder fold puts 4.07 times as much there), with every heard band within the margin.
    struct Case
    {
        const char* name;
        test::Signal (*make) (double rate);
        std::size_t length; // the samples of the response kept, or none to keep them all
        double fileRate, sessionRate;
        double replacedShare; // what the fold replaced puts above the heard band, as a share of the band fold's
    };

    const Case cases[] { { "a very dark cabinet", veryDarkCabinet, 0, 34200, 48000, 4.07 },
                         { "a smooth cabinet", smoothCabinet, 0, 40000, 44100, 0 },
                         { "a dark cabinet", darkCabinet, 17, 96000, 176400, 0 },
                         { "a few taps", fewTaps, 17, 96000, 192000, 0 } };

    for (const auto& [name, make, length, fileRate, sessionRate, replacedShare] : cases)
    {
        auto ir = make (fileRate);

        if (length > 0)
            ir.resize (length);

        const auto [f, band, where] =
            foldAndBandFold (name + (length > 0 ? " of " + std::to_string (length) + " samples" : std::string()), ir,
                             fileRate, sessionRate);

        EXPECT_LT (f.heardDb, 1.0) << where;
        EXPECT_LE (f.aboveHeard, std::max (2.0, replacedShare) * band.aboveHeard) << where;
    }
}
} // namespace

TEST_P (ResampleResponseInParts, KeepsEveryHeardBandWithinADecibelFromFilesWhoseHighestHeardBandLiesInTheCutoffsSlope)
{
    // From file rates between the usual ones the highest heard band may end in the slope of the cutoff: from 38.5 kHz
    // the band centred at 18.2 kHz ends past the file's Nyquist, from 24.2, 27.2 and 30.7 kHz within 10 Hz below it.
    // There the top bands of bright responses, and of some smooth ones, move only under heavier weights than those
    // that serve the usual rates. A bare impulse from 27.625 kHz at 50 kHz, whose top band the fold's bins find a
    // hundredth of a dB and more under what finer ones do, came to 1.004 dB with that band pressed nearer the line.
    struct Case
    {
        const char* name;
        test::Signal (*make) (double rate);
        double fileRate;
        std::vector<double> sessionRates;
    };

    const Case cases[] { { "a few taps", fewTaps, 38500, { 44100, 48000, 88200, 96000, 176400, 192000 } },
                         { "a smooth cabinet", smoothCabinet, 38500, { 44100 } },
                         { "an impulse", anImpulse, 30700, { 44100, 48000 } },
                         { "a few taps", fewTaps, 27200, { 48000 } },
                         { "a few taps", fewTaps, 24200, { 44100, 48000 } },
                         { "an impulse", anImpulse, 27625, { 50000 } } };

    int pair = 0;
    for (const auto& [name, make, fileRate, sessionRates] : cases)
        for (const double sessionRate : sessionRates)
        {
            if (!isMine (pair++))
                continue;

            const auto measured = resampled (make (fileRate), fileRate, sessionRate);
            const auto f = measure (measured, spectrumOf (measured.response, 0, spectrumSize), fileRate, sessionRate);

            EXPECT_LT (f.heardDb, 1.0) << name << " from " << fileRate << " to " << sessionRate << ", worst band at "
                                       << std::lround (f.heardAtHz) << " Hz";
        }
}

TEST_P (ResampleResponseInParts, KeepsTheBandCutAtTheTopOfWhatIsHeardWithinADecibelWhereItSpansAFewBinsOfTheFold)
{
    // Where 0.95 times the file's Nyquist lies just above a band's lower edge, the top heard band is only 30 to 60 Hz
    // wide: a few bins of the transform that the fold is judged on, and whether its edge bins were in or out moved its
    // level by up to 0.4 dB, so folds judged within the margin missed by 1.1 to 1.3 dB on a finer transform. A
    // response longer than that transform has its level in the band in the fine structure of all of it, which the
    // transform of its start does not hold: judged on the start alone, a long tilted cabinet missed by 1.135 dB from
    // 28.8 kHz at 96 kHz (a band of 11 Hz, under two bins) and by 1.004 dB from 37.9 kHz at 176.4 kHz (of 780 Hz).
    struct Case
    {
        const char* name;
        test::Signal (*make) (double rate);
        double fileRate, sessionRate;
    };

    const Case cases[] { { "a dark cabinet", darkCabinet, 25700, 48000 },
                         { "a very dark cabinet", veryDarkCabinet, 28900, 96000 },
                         { "a smooth cabinet", smoothCabinet, 28900, 96000 },
                         { "a few taps", fewTaps, 33000, 176400 },
                         { "a long tilted cabinet", longTiltedCabinet, 28800, 96000 },
                         { "a long tilted cabinet", longTiltedCabinet, 37900, 176400 } };

    for (int i = 0; i < static_cast<int> (std::size (cases)); ++i)
    {
        if (!isMine (i))
            continue;

        const auto& [name, make, fileRate, sessionRate] = cases[i];
        const auto measured = resampled (make (fileRate), fileRate, sessionRate);
        const auto f = measure (measured, spectrumOf (measured.response, 0, spectrumSize), fileRate, sessionRate);

        EXPECT_LT (f.heardDb, 1.0) << name << " from " << fileRate << " to " << sessionRate << ", worst band at "
                                   << std::lround (f.heardAtHz) << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P (Quarters, ResampleResponseInParts, testing::Range (0, ResampleResponseInParts::parts));

TEST (ResampleResponse, KeepsTheBandFoldsPeakAndMostOfItsEnergyAboveTheHeardBandInResponsesOfAFewSamples)
{
    // A response of a few samples leaves the correction almost nothing to move the top bands with; the heaviest
    // weights of them would drive those samples to many times the band fold's peak, where rates lie close together,
    // or, keeping the peak, put up to 23 times the band fold's energy above the highest heard band: above the file's
    // Nyquist from rates between the usual ones, between 20 kHz and the session's Nyquist from 192 and 384 kHz. Nor
    // does either bound keep the other: within twice that energy a pair of samples may still pass the peak by a
    // quarter.
    enum class Kind
    {
        impulse,
        constant,
        pair,
        taps
    };

    struct Case
    {
        Kind kind;
        int length;
        double fileRate, sessionRate;
    };

    constexpr Case cases[] { { Kind::impulse, 5, 768000, 705600 }, { Kind::constant, 5, 768000, 705600 },
                             { Kind::impulse, 6, 384000, 352800 }, { Kind::constant, 6, 384000, 352800 },
                             { Kind::impulse, 7, 192000, 176400 }, { Kind::constant, 7, 192000, 176400 },
                             { Kind::impulse, 8, 192000, 176400 }, { Kind::constant, 8, 192000, 176400 },
                             { Kind::impulse, 8, 384000, 352800 }, { Kind::constant, 8, 384000, 352800 },
                             { Kind::impulse, 7, 22050, 38500 },   { Kind::taps, 6, 34300, 88200 },
                             { Kind::pair, 17, 21600, 32000 },     { Kind::pair, 24, 38500, 50000 },
                             { Kind::taps, 15, 192000, 176400 },   { Kind::taps, 12, 176400, 768000 },
                             { Kind::pair, 6, 176400, 192000 },    { Kind::pair, 7, 192000, 384000 } };
    constexpr const char* names[] { "an impulse", "a constant", "a pair", "a few taps" };

    for (const auto& [kind, length, fileRate, sessionRate] : cases)
    {
        test::Signal ir (static_cast<std::size_t> (length), kind == Kind::constant ? 1.0 : 0.0);
        ir[0] = 1;
        ir[1] = kind == Kind::pair ? 1.0 : kind == Kind::taps ? -0.6 : ir[1];
        ir[3] = kind == Kind::taps ? 0.3 : ir[3];

        const auto measured = resampled (ir, fileRate, sessionRate);
        const auto band = bandFolded (measured, fileRate, sessionRate);
        const auto peakOf = [] (const test::Signal& signal)
        { return std::abs (std::ranges::max (signal, {}, [] (double x) { return std::abs (x); })); };
        const double heardTop = std::min (20000.0, 0.95 * fileRate / 2);
        const double beyondHz = std::min (heardTop * std::pow (2.0, 1.0 / 12), fileRate / 2);
        const auto where = std::string (names[static_cast<int> (kind)]) + " of " + std::to_string (length)
                           + " samples from " + std::to_string (std::lround (fileRate)) + " to "
                           + std::to_string (std::lround (sessionRate));

        EXPECT_LE (peakOf (measured.response), peakOf (band) * 1.001) << where;
        EXPECT_LE (energyBetween (spectrumOf (measured.response, 0, spectrumSize), sessionRate, beyondHz),
                   2 * energyBetween (spectrumOf (band, 0, spectrumSize), sessionRate, beyondHz))
            << where;
    }
}

namespace
{
/** What a short response's fold may put above the highest heard band: twice the band fold's energy there, or, where
    no fold within that brings every heard band within 1 dB, as much as the response itself has there. */
enum class AboveTheHeardBand
{
    twiceTheBandFolds,
    theResponsesOwn
};

/** The figures of a short response's fold and of its band fold, and that the fold keeps each of them as well: the
    level, both shapes, the timing, the energy above the file's Nyquist and the first sample; that it keeps within the
    band fold's peak, and within the bound `above` above the highest heard band; and that every heard band is within
    1 dB. */
Folds expectEveryFigureKept (const ResponseCase& c, AboveTheHeardBand above = AboveTheHeardBand::twiceTheBandFolds)
{
    constexpr double shapeResolutionDb = 5.0e-4, delayResolution = 2.0e-3, shareResolution = 1.0e-4;
    // Measured on finer bins than the fold's own, which may find a fold a few hundredths of a percent lighter above
    // the Nyquist than these do: no more than the rounding of the response's samples.
    constexpr double aboveResolution = 1.0e-6;
    const auto& [name, make, length, fileRate, sessionRate] = c;
    const auto measured = resampled (responseOf (c), fileRate, sessionRate);
    const auto y = spectrumOf (measured.response, 0, spectrumSize);
    const auto f = measure (measured, y, fileRate, sessionRate);
    const auto folded = bandFolded (measured, fileRate, sessionRate);
    const auto ofBand = spectrumOf (folded, 0, spectrumSize);
    const auto band = measure (measured, ofBand, fileRate, sessionRate);
    const auto where = std::string (name) + " of " + std::to_string (length) + " samples from "
                       + std::to_string (std::lround (fileRate)) + " to " + std::to_string (std::lround (sessionRate));
    const auto peakOf = [] (const test::Signal& signal)
    { return std::abs (std::ranges::max (signal, {}, [] (double x) { return std::abs (x); })); };
    // Above the upper edge of the highest band centred within what is heard, or above the top of what is heard.
    const double heardTop = std::min (20000.0, 0.95 * fileRate / 2);
    double centre = 80;

    while (centre * std::pow (2.0, 1.0 / 6) <= heardTop)
        centre *= std::pow (2.0, 1.0 / 6);

    const double beyondHz = std::min (std::max (centre * std::pow (2.0, 1.0 / 12), heardTop), fileRate / 2);

    EXPECT_LT (f.heardDb, 1.0) << where << ", worst band at " << std::lround (f.heardAtHz) << " Hz";
    EXPECT_LE (std::abs (f.levelDb), std::abs (band.levelDb) + shapeResolutionDb) << where;
    EXPECT_LE (f.shapeDb, band.shapeDb + shapeResolutionDb) << where;
    EXPECT_LE (f.wideShapeDb, band.wideShapeDb + shapeResolutionDb) << where;
    EXPECT_LE (f.delay, band.delay + delayResolution) << where;
    EXPECT_LE (f.aboveNyquist, band.aboveNyquist * (1 + aboveResolution)) << where;
    EXPECT_LE (std::abs (measured.response[0]), std::abs (folded[0]) * (1 + shareResolution)) << where;
    EXPECT_LE (peakOf (measured.response), peakOf (folded) * (1 + shareResolution)) << where;
    const double beyondBound =
        above == AboveTheHeardBand::twiceTheBandFolds
            ? 2 * energyBetween (ofBand, sessionRate, beyondHz)
            : energyBetween (spectrumOf (measured.reference, measured.origin, spectrumSize), sessionRate, beyondHz);

    EXPECT_LE (energyBetween (y, sessionRate, beyondHz), beyondBound) << where;
    return { f, band, where };
}

/** A bright response whose first sample is at half its level, no louder than the loudest that follow. */
test::Signal startingAtHalfLevel (double rate)
{
    auto ir = startingAtItsPeak (rate);
    ir[0] = 0.5;
    return ir;
}

/** Noise through eight poles at 3 kHz, steeper than any cabinet, cut at its peak. */
test::Signal steepCabinet (double rate)
{
    return polesCutAtPeak (rate, 8, 3000, 11, 0.04);
}

} // namespace

TEST (ResampleResponse, KeepsEveryHeardBandWithinADecibelInResponsesOfAFewDozenSamplesWhereSomeFoldKeepsEveryFigure)
{
    // A response no longer than the correction leaves it no more samples than its own, and a few dozen cannot follow
    // the dozens of bands that the correction holds: cut responses from 88.2-192 kHz at 44.1-96 kHz, of a few dozen
    // samples there, missed by up to 8 dB, and a few of five samples from rates between the usual ones, whose first
    // sample the correction never moves. Moving every sample, a fold that keeps every figure brings each within 1 dB:
    // for some only where the search aims the level no further inside its bound than the band fold's own level is
    // from zero, or starts again from where the bands alone are met; and for a long tilted cabinet cut to 150 samples,
    // whose folds' level or shape is finer than its margin, only where it aims every other figure further inside too.
    // Some, as dark cabinets cut short from 88.2 kHz at 44.1 kHz and smooth ones from 176.4 kHz at 96 kHz, whose
    // searches stall where the bands and the other figures pull apart, come within it only where the bands are brought
    // down in steps that each keep every other figure. Others, as dark, very dark and tilted ones cut to a few dozen
    // samples from 96-176.4 kHz at 44.1 and 192 kHz, whose excess at 20 kHz every search from the band fold brings down
    // only to where the first sample and the level stop it, missed by 5.5-9.4 dB, come within it only from the band
    // fold smoothed, which comes at the top band from below; and a few taps cut to 58 samples from 192 kHz at 44.1 kHz,
    // missed by 5.8 dB, whose folds within it come only a few ten-thousandths of a sample earlier than the band fold,
    // only where the delay is aimed nearer its bound. Bright cabinets cut to 17 and 18 samples from 192 kHz at 44.1
    // kHz, four and five samples there, whose first sample every search leaves at its bound, missed by 3.8 and 3.7 dB,
    // and one that starts at half level cut to 18 samples from 176.4 kHz at 48 kHz, missed by 10 dB, come within it
    // only from the band fold with a share of its first sample moved to its second: three quarters, a quarter and a
    // half. Longer ones come within it too where every sample is moved: a few taps cut to 198-372 samples from
    // 120-134.85 kHz at 44.1 and 48 kHz, 65-125 samples there, missed by 11.7-16.1 dB at 20 kHz, and bright cabinets
    // cut to 150 samples from 88.2 kHz, missed by 2.1 and 2.8 dB, whose ladders of corrections stop 0.96-1.05 dB out
    // and come within the margin only past the band fold's peak; the longest of the taps, cut to 350 and 372 samples
    // from 132 and 134 kHz, only where its fold is held on finer bins too, which read the first it finds up to 1.7e-3
    // dB past the band fold's shape. Cut to 415 and 450 samples from 139 and 140.5 kHz the fold found reads past the
    // band fold on finer bins but no further than the fold taken, and is kept: the steps after the search, held on no
    // finer bins, come from the fold taken to one that peaks at 1.1 against the band fold's 0.66.
    const ResponseCase cases[] { { "a dark cabinet", darkCabinet, 40, 88200, 44100 },
                                 { "a dark cabinet", darkCabinet, 100, 176400, 44100 },
                                 { "a smooth cabinet", smoothCabinet, 40, 96000, 44100 },
                                 { "a few taps", fewTaps, 17, 96000, 48000 },
                                 { "a tilted cabinet", tiltedCabinet, 5, 27250, 48000 },
                                 { "a tilted cabinet", tiltedCabinet, 5, 38700, 44100 },
                                 { "a tilted cabinet", tiltedCabinet, 40, 176400, 48000 },
                                 { "a steep cabinet", steepCabinet, 17, 88200, 48000 },
                                 { "a dark cabinet", darkCabinet, 17, 96000, 44100 },
                                 { "a bright cabinet", startingAtItsPeak, 17, 176400, 44100 },
                                 { "a steep cabinet", steepCabinet, 100, 176400, 44100 },
                                 { "a long tilted cabinet", longTiltedCabinet, 150, 192000, 44100 },
                                 { "a dark cabinet", darkCabinet, 28, 88200, 44100 },
                                 { "a very dark cabinet", veryDarkCabinet, 34, 96000, 44100 },
                                 { "a smooth cabinet", smoothCabinet, 18, 176400, 96000 },
                                 { "a dark cabinet", darkCabinet, 22, 96000, 44100 },
                                 { "a dark cabinet", darkCabinet, 32, 176400, 44100 },
                                 { "a very dark cabinet", veryDarkCabinet, 18, 176400, 192000 },
                                 { "a tilted cabinet", tiltedCabinet, 36, 176400, 44100 },
                                 { "a few taps", fewTaps, 58, 192000, 44100 },
                                 { "a bright cabinet", startingAtItsPeak, 18, 192000, 44100 },
                                 { "a bright cabinet", startingAtItsPeak, 17, 192000, 44100 },
                                 { "a bright cabinet that starts at half level", startingAtHalfLevel, 18, 176400,
                                   48000 },
                                 { "a few taps", fewTaps, 198, 134850, 44100 },
                                 { "a few taps", fewTaps, 300, 134850, 44100 },
                                 { "a few taps", fewTaps, 300, 129023, 44100 },
                                 { "a few taps", fewTaps, 372, 132000, 44100 },
                                 { "a few taps", fewTaps, 350, 132000, 44100 },
                                 { "a few taps", fewTaps, 372, 134000, 44100 },
                                 { "a few taps", fewTaps, 415, 139000, 44100 },
                                 { "a few taps", fewTaps, 450, 140500, 44100 },
                                 { "a few taps", fewTaps, 250, 120000, 48000 },
                                 { "a bright cabinet", startingAtItsPeak, 150, 88200, 44100 },
                                 { "a bright cabinet", startingAtItsPeak, 150, 88200, 48000 } };

    for (const auto& c : cases)
        EXPECT_GE (expectEveryFigureKept (c).band.heardDb, 1.0) << c.name;
}

TEST (ResampleResponse, KeepsEveryHeardBandWithinADecibelInResponsesOfAFewSamplesThatNeedMoreAboveTheHeardBand)
{
    // Of some responses of five and six samples at 44.1 kHz, no fold that keeps every other figure brings every heard
    // band within 1 dB with at most twice the band fold's energy above the highest heard band: tilted cabinets cut to
    // 21 and 22 samples from 192 kHz and a bright one cut to 18 samples from 176.4 kHz, missed by 7.9, 2.7 and 4.5 dB;
    // nor does the search find one for a bright cabinet cut to 23 samples from 176.4 kHz, missed by 3.8 dB. Their folds
    // within it put 21, 4.4, 2.8 and 2.1 times that energy there, between the top of what is heard and the session's
    // Nyquist: a third to two thirds of what the response itself has there.
    const ResponseCase cases[] { { "a tilted cabinet", tiltedCabinet, 21, 192000, 44100 },
                                 { "a tilted cabinet", tiltedCabinet, 22, 192000, 44100 },
                                 { "a bright cabinet", startingAtItsPeak, 18, 176400, 44100 },
                                 { "a bright cabinet", startingAtItsPeak, 23, 176400, 44100 } };

    for (const auto& c : cases)
        EXPECT_GE (expectEveryFigureKept (c, AboveTheHeardBand::theResponsesOwn).band.heardDb, 1.0) << c.name;
}

TEST (ResampleResponse, KeepsEveryHeardBandWithinADecibelInShortResponsesWhoseFoldsAreOnlyNearTheLine)
{
    // A few taps cut to 37 and 38 samples from 88.2 kHz at 44.1 kHz, 19 samples there, whose band fold misses its top
    // heard band by 7.4 dB, have no fold that keeps every other figure within the usual margin, but have ones that
    // bring every heard band within 0.99 dB, measured finer too. So have a few taps cut to 58 samples from 192 kHz at
    // 40 kHz, missed by 10 dB, whose highest heard band reaches past the new rate's Nyquist, with nothing above it.
    const ResponseCase cases[] { { "a few taps", fewTaps, 37, 88200, 44100 },
                                 { "a few taps", fewTaps, 38, 88200, 44100 },
                                 { "a few taps", fewTaps, 58, 192000, 40000 } };

    for (const auto& c : cases)
        EXPECT_GE (expectEveryFigureKept (c).band.heardDb, 1.0) << c.name;
}

namespace
{
/** A bright response whose first sample, at its peak, is upside down. */
test::Signal startingAtItsPeakUpsideDown (double rate)
{
    auto ir = startingAtItsPeak (rate);
    ir[0] = -ir[0];
    return ir;
}

/** An impulse five samples late. */
test::Signal aLateImpulse (double rate)
{
    return test::impulse (static_cast<int> (0.01 * rate), 5);
}

/** White noise, 10 ms of it. */
test::Signal whiteNoise (double rate)
{
    return test::noise (static_cast<int> (0.01 * rate), 99);
}
} // namespace

TEST (ResampleResponse, PutsNoMoreAboveTheHeardBandThanTwiceTheBandFoldsOrTheResponsesOwnInAShortResponse)
{
    // Of these short responses, a fold that keeps every other figure and every heard band within 1 dB exists only with
    // more above the highest heard band than both twice the band fold's energy there and the response's own: 1.4 times
    // the greater between 20 kHz and 22.05 kHz at 44.1 kHz, and 1.1 times between 20 kHz and 88.2 kHz at 176.4 kHz,
    // where the band fold alone puts over a hundred times the response's own. Each keeps a fold that misses instead,
    // by 2.9, 5.2 and 4.0 dB.
    const ResponseCase cases[] { { "an impulse five samples late", aLateImpulse, 16, 96000, 44100 },
                                 { "white noise", whiteNoise, 22, 192000, 44100 },
                                 { "a bright cabinet whose first sample is upside down", startingAtItsPeakUpsideDown, 7,
                                   192000, 176400 } };

    for (const auto& c : cases)
    {
        const auto measured = resampled (responseOf (c), c.fileRate, c.sessionRate);
        const auto f = measure (measured, spectrumOf (measured.response, 0, spectrumSize), c.fileRate, c.sessionRate);
        const auto band =
            measure (measured, spectrumOf (bandFolded (measured, c.fileRate, c.sessionRate), 0, spectrumSize),
                     c.fileRate, c.sessionRate);
        const auto reference = measure (measured, spectrumOf (measured.reference, measured.origin, spectrumSize),
                                        c.fileRate, c.sessionRate);

        EXPECT_LE (f.aboveHeard, std::max (2 * band.aboveHeard, reference.aboveHeard)) << c.name;
    }
}

TEST (ResampleResponse, TimesAShortResponseNoLaterThanTheBandFoldWhereSomeFoldKeepsEveryOtherFigure)
{
    // The ladder's folds of a short response may keep every band within 1 dB and come later than the band fold, by up
    // to a few hundredths of a sample: the few samples they move cannot hold the bands and the timing both. Moving
    // every sample, a fold that keeps every other figure may hold the band fold's timing, even where that is within a
    // thousandth of a sample of none. Where the fold taken peaks lower than the band fold, a search whose samples are
    // bounded by the band fold's peak may find only folds that peak higher than the fold taken, and one bounded by the
    // fold taken's may find one: cut cabinets from 88.2 and 192 kHz at 48 kHz otherwise come 0.001-0.065 samples
    // later than the band fold, measured finer, and worse in level and shape.
    const ResponseCase cases[] {
        { "a cut cabinet", cutCabinet, 18, 48000, 44100 },   { "an impulse", anImpulse, 5, 176400, 192000 },
        { "a few taps", fewTaps, 100, 192000, 44100 },       { "a smooth cabinet", smoothCabinet, 26, 88200, 48000 },
        { "a dark cabinet", darkCabinet, 24, 88200, 48000 }, { "a tilted cabinet", tiltedCabinet, 32, 192000, 48000 }
    };

    for (const auto& c : cases)
        expectEveryFigureKept (c);
}

TEST (ResampleResponse, KeepsTheTimedFoldOfAShortResponseThatIsWithinADecibelAndOnlyComesLater)
{
    // A short response whose fold keeps every heard band within 1 dB but comes later than the band fold is searched
    // for a fold with the band fold's timing that keeps every other figure of the later one. The starts that bring
    // bands missed by several dB within the margin, from the band fold smoothed, find folds here too, earlier than
    // both and keeping every figure of both, but later or coarser than that search's: a very dark cabinet of 19
    // samples from 176.4 kHz at 96 kHz would come 0.0002 samples earlier than the band fold where it comes 0.0007
    // earlier, and a bright one of 36 samples from 96 kHz at 44.1 kHz would keep its shape 0.005 dB finer than the
    // band fold where it keeps it 0.011 dB finer.
    const struct
    {
        ResponseCase response;
        double earlier, finerShapeDb;
    } cases[] { { { "a very dark cabinet", veryDarkCabinet, 19, 176400, 96000 }, 5.0e-4, 1.0e-3 },
                { { "a cabinet that starts at its peak", startingAtItsPeak, 36, 96000, 44100 }, 5.0e-4, 8.0e-3 } };

    for (const auto& [response, earlier, finerShapeDb] : cases)
    {
        const auto [fold, band, where] =
            foldAndBandFold (response.name, responseOf (response), response.fileRate, response.sessionRate);
        EXPECT_LT (fold.heardDb, 1.0) << where;
        EXPECT_LE (fold.delay, band.delay - earlier) << where;
        EXPECT_LE (fold.shapeDb, band.shapeDb - finerShapeDb) << where;
    }
}

TEST (ResampleResponse, KeepsEveryFigureOfAShortResponseAtASessionWhoseNyquistLiesBelowTheTopOfWhatIsHeard)
{
    // At 22.05 and 32 kHz the heard bands reach past the session's Nyquist, and the fold's bins judge every band from
    // there up on the Nyquist's bin alone, which a finer transform weighs as next to nothing. Bringing the bands down
    // in steps would buy that one bin with the bands beside it: a tilted cabinet cut to 26 samples from 48 kHz would
    // keep its bands to 16 kHz 0.58 dB worse than the band fold, and a cut cabinet of 28 samples from 44.1 kHz at
    // 32 kHz would miss its band at 16 kHz by 3 dB, where the band fold misses none by 0.4 dB. Searching again within
    // the lower peak of the fold taken would press that bin too: a dark cabinet of 69 samples from 44.1 kHz at 38 kHz
    // would miss its heard band by 3.57 dB, where it misses it by 0.94 dB, measured finer.
    const ResponseCase cases[] { { "a tilted cabinet", tiltedCabinet, 26, 48000, 22050 },
                                 { "a cut cabinet", cutCabinet, 28, 44100, 32000 },
                                 { "a dark cabinet", darkCabinet, 69, 44100, 38000 } };

    for (const auto& c : cases)
        expectEveryFigureKept (c);
}

// A row a rate pair, as together they take minutes under the sanitizers.
class ResampleResponseWithASilentChannel : public testing::TestWithParam<std::pair<double, double>>
{
public:
    static std::vector<std::pair<double, double>> ratePairs()
    {
        constexpr double rates[] { 22050, 44100, 48000, 88200, 96000, 176400, 192000, 384000, 768000 };
        std::vector<std::pair<double, double>> pairs;

        for (const double fileRate : rates)
            for (const double sessionRate : rates)
                if (fileRate != sessionRate)
                    pairs.emplace_back (fileRate, sessionRate);

        return pairs;
    }
};

TEST_P (ResampleResponseWithASilentChannel, KeepsItSilentBesideAResponse)
{
    // A stereo file may hold one channel of silence; nothing rings ahead of it, so nothing is folded into it, and the
    // channel beside it comes out as it would alone.
    const auto [fileRate, sessionRate] = GetParam();
    const auto cutoff = static_cast<float> (std::min ({ 22050.0, fileRate / 2, sessionRate / 2 }));
    const auto resample = [&] (const Rows<double>& rows)
    {
        return rowsOf (resampleResponse (channelsOf<float> (rows), static_cast<float> (sessionRate),
                                         static_cast<float> (fileRate), cutoff));
    };

    for (const int length : { 1, 3, 200 })
    {
        const auto response = test::decayingNoise (length, 2);
        const auto both = resample ({ test::Signal (static_cast<std::size_t> (length)), response });
        const auto where = std::to_string (length) + " samples from " + std::to_string (std::lround (fileRate)) + " to "
                           + std::to_string (std::lround (sessionRate));

        EXPECT_THAT (both[0], testing::Each (0.0f)) << where;
        EXPECT_EQ (both[1], resample ({ response })[0]) << where;
    }
}

INSTANTIATE_TEST_SUITE_P (AtEveryRatePair, ResampleResponseWithASilentChannel,
                          testing::ValuesIn (ResampleResponseWithASilentChannel::ratePairs()));

namespace
{
/** A bare impulse from a file at `fileRate` as a session at `sessionRate` rings: a windowed sinc at the file's Nyquist,
    `ahead` samples of it ahead of time zero and `length` from it on. */
std::vector<float> ringingImpulse (double fileRate, double sessionRate, int ahead, int length)
{
    const double band = fileRate / sessionRate;
    std::vector<float> row (static_cast<std::size_t> (ahead + length));

    for (int i = 0; i < ahead + length; ++i)
    {
        const double t = i - ahead, x = std::numbers::pi * band * t;
        const double window = 0.5 + 0.5 * std::cos (std::numbers::pi * t / (ahead + 1));
        row[static_cast<std::size_t> (i)] = static_cast<float> (band * (t == 0 ? 1 : std::sin (x) / x) * window);
    }

    return row;
}
/** What a pressed fold of a bare impulse from 34.2 kHz at 48 kHz starts from, 400 samples of it, on a transform of
    4,096 points: its band fold misses the top heard band. */
struct PressedImpulse
{
    static constexpr double fileRate = 34200, sessionRate = 48000;
    static constexpr int ahead = 48, length = 400;

    /** The constraints that hold the bands below the top ones under a correction of `span` samples. */
    ResponseFold::Held heldOver (int span)
    {
        return { span, ResponseFold::heldBandRows (ofBand, judge.binHz, bands.shapedTop, span, fft) };
    }

    /** The bins below the top bands held hard, the gap light and those above the Nyquist heavy. */
    static std::vector<double> weightsOf (const ResponseFold::FoldJudge& judge)
    {
        const auto& bands = judge.bands;
        std::vector<double> weights (judge.bins());

        for (std::size_t k = 0; k < judge.bins(); ++k)
        {
            const double hz = judge.hzOf (k);
            weights[k] = hz < bands.shapedTop     ? 1.0e8
                         : hz <= bands.fitTop     ? 1
                         : hz < bands.fileNyquist ? ResponseFold::gapWeight
                                                  : 1000;
        }

        return weights;
    }

    /** The response's mean energy per bin from 80 Hz to 8 kHz. */
    static double levelOf (const ResponseFold::FoldJudge& judge)
    {
        double level = 0;
        int counted = 0;

        for (std::size_t k = 0; k < judge.bins(); ++k)
            if (const double hz = judge.hzOf (k); hz >= 80 && hz <= 8000)
            {
                level += judge.power[k];
                ++counted;
            }

        return level / counted;
    }

    const std::vector<float> samples = ringingImpulse (fileRate, sessionRate, ahead, length);
    const ResponseFold::Row row { samples.data(), ahead, length };
    const ResponseFold::FoldBands bands { sessionRate, fileRate / 2 };
    FFTKernel<double> fft { 1 << 12 };
    const ResponseFold::FoldJudge judge { row, row, bands, fft };
    const std::vector<double> band = ResponseFold::folded (
        row, ResponseFold::bandFold (row.samples, ahead, 32, 2 * std::numbers::pi * 0.8 * fileRate / 2 / sessionRate),
        length);
    const ResponseFold::Bins ofBand { fft, band.data(), judge.judged };
    const ResponseFold::Judged byBand = judge (band, ofBand);
    const std::vector<double> weights = weightsOf (judge);
    const ResponseFold::PressedStart start { judge, fft, band, ofBand, byBand.above, levelOf (judge), weights };
};
} // namespace

TEST (ResampleResponse, GivesNoPressedFoldWhereNoneItTriesKeepsWithinTheBoundAboveTheHeardBand)
{
    // Where the least a pressed fold puts above the file's Nyquist comes with too much above the highest heard band,
    // it searches again under heavier weights of the bins between; where none of those finds a fold within the bound
    // either, it gives none, so that the fold it would replace stays, rather than its first, out of bound. A bound
    // that no fold can meet forces that; one that the least meets gives it, and one between gives a fold within it:
    // one that keeps every figure of the least where a heavier weight finds one, else one that keeps only to the
    // bound, which the search tried on its way and must not drop.
    using namespace ResponseFold;
    PressedImpulse impulse;
    const auto& [start, byBand] = std::tie (impulse.start, impulse.byBand);
    const auto held = impulse.heldOver (64);
    const auto keepsAny = [] (const Judged&, bool) { return true; };
    // As shares of what the fold with the least above the Nyquist puts above the heard band: no fold tried keeps
    // within half of it; within 0.75 of it, only folds that keep some figure worse than the least; within 0.8 of it,
    // one of a heavier weight that keeps every figure of the least.
    struct Bound
    {
        double share;
        bool finds, onlyWithinBound;
    };

    constexpr Bound bounds[] { { 0.5, false, false }, { 0.75, true, true }, { 0.8, true, false }, { 2, true, false } };

    ASSERT_GT (byBand.miss.heardDb, heardBoundDb);

    const auto unbounded =
        pressedDown (start, held, heardBoundDb, false, keepsAny, std::numeric_limits<double>::infinity());
    ASSERT_TRUE (unbounded);
    ASSERT_GT (unbounded->fold.beyond, 0);

    for (const auto& [share, finds, onlyWithinBound] : bounds)
    {
        const double bound = share * unbounded->fold.beyond;
        const auto found = pressedDown (start, held, heardBoundDb, false, keepsAny, bound);

        EXPECT_EQ (found.has_value(), finds) << share;
        EXPECT_LE (found ? found->fold.beyond : 0, bound) << share;
        EXPECT_EQ (found && found->onlyWithinBound, onlyWithinBound) << share;
    }
}

TEST (ResampleResponse, GivesThePressedFoldAFreshSearchDoesWhereSearchesBeforeItFromTheSameStartAreRemembered)
{
    // A pressed fold takes every fold that the searches before it from the same start tried under the same
    // constraints as it was found. Each search here, after others under those and other constraints, to other margins
    // and bounds, and after the same search, must give the fold a search of its own gives, bit for bit: none may take
    // a fold tried under other constraints, nor lose a sample or a slope of one it no longer keeps whole.
    using namespace ResponseFold;
    PressedImpulse impulse;
    const Held spans[] { impulse.heldOver (64), impulse.heldOver (96) };
    const auto keepsAny = [] (const Judged&, bool) { return true; };
    struct Search
    {
        int held;
        double marginDb;
        bool throughout;
        double beyondShare; // of the band fold's energy above the highest heard band
    };

    constexpr double unbounded = std::numeric_limits<double>::infinity();
    constexpr Search searches[] { { 0, heardBoundDb, false, unbounded },
                                  { 0, heardBoundDb, false, unbounded },
                                  { 1, heardBoundDb, false, unbounded },
                                  { 0, 0.99, true, unbounded },
                                  { 0, heardBoundDb, false, 1.0 },
                                  { 1, 0.99, true, 1.0 },
                                  { 1, 0.99, true, 1.0 },
                                  { 0, heardBoundDb, true, 2.0 } };
    PressedMemory memory;

    for (std::size_t i = 0; i < std::size (searches); ++i)
    {
        const auto& [held, marginDb, throughout, beyondShare] = searches[i];
        const double bound = beyondShare * impulse.byBand.beyond;
        const auto remembered = pressedDown (impulse.start, spans[held], marginDb, throughout, keepsAny, bound, memory);
        const auto fresh = pressedDown (impulse.start, spans[held], marginDb, throughout, keepsAny, bound);

        ASSERT_EQ (remembered.has_value(), fresh.has_value()) << i;

        if (fresh)
        {
            EXPECT_EQ (remembered->fold.y, fresh->fold.y) << i;
            EXPECT_EQ (remembered->onlyWithinBound, fresh->onlyWithinBound) << i;
        }
    }
}

TEST (ResampleResponse, TimesEachBandOfAStoredFoldLaterOrEarlierByTheSignOfItsDelay)
{
    // A fold that moves a row by tau samples through a central difference, y = x - tau (x[n+1] - x[n-1]) / 2, has the
    // transform X (1 - i tau sin w) where x starts and ends at nothing, which to first order delays each bin by
    // tau sin (w) / w, and so each band by that at its centre to within the half of a sixth of an octave its bins lie
    // in: later than the row where tau is positive, earlier where it is negative, the worst as storedDelay() reads it.
    using namespace ResponseFold;
    constexpr double fileRate = 44100, sessionRate = 48000;
    constexpr int length = 8000;
    const auto noise = test::decayingNoise (length, 5);
    std::vector<float> samples (noise.size());

    // Brought in and out along a raised cosine, so that the difference at either end, which the transform wraps, is
    // nothing.
    for (std::size_t n = 0; n < samples.size(); ++n)
        samples[n] = static_cast<float> (
            noise[n] * (0.5 - 0.5 * std::cos (2 * std::numbers::pi * static_cast<double> (n) / (length - 1))));

    const Row row { samples.data(), 0, length };
    const FoldBands bands (sessionRate, fileRate / 2);
    FFTKernel<double> fft (1 << 14);
    const FoldJudge judge (row, row, bands, fft);
    const auto timed = timedBands (bands, judge.bins());

    for (const double tau : { 1.0e-3, -1.0e-3 })
    {
        std::vector<double> y (samples.begin(), samples.end());

        for (int n = 0; n < length; ++n)
        {
            const double next = n + 1 < length ? samples[static_cast<std::size_t> (n + 1)] : 0.0;
            const double previous = n > 0 ? samples[static_cast<std::size_t> (n - 1)] : 0.0;
            y[static_cast<std::size_t> (n)] -= tau * (next - previous) / 2;
        }

        const auto delays = storedBandDelays (judge, fft, y, 1);
        ASSERT_EQ (delays.size(), timed.size());

        for (std::size_t band = 0; band < timed.size(); ++band)
        {
            const double w = 2 * std::numbers::pi * timed[band].hz / sessionRate;
            EXPECT_NEAR (delays[band], tau * std::sin (w) / w, (FoldBands::halfSixth - 1) * std::abs (tau))
                << timed[band].hz << " Hz";
        }

        EXPECT_DOUBLE_EQ (storedDelay (judge, fft, y, 1),
                          std::ranges::max (delays, {}, [] (double d) { return std::abs (d); }) * (tau > 0 ? 1 : -1));
    }
}

TEST (ResampleResponse, MeasuresTheBandCutAtTheTopOfWhatIsHeardOverTheWholeResponseOfAFold)
{
    // From a 28.8 kHz file at 96 kHz the top heard band spans 13,668.8-13,680 Hz, under one bin of a transform of 4,096
    // points, and a response five times that long has its own level there in the fine structure of all of it. The
    // energy of a fold's whole response in that band, against the row's, is a direct sum on a transform that holds
    // all of it many times over, each bin by the share of it in the band; the measure must agree with it, where the
    // judge's bins of the start alone miss it by more than half a dB, and move with the fold as its derivative says.
    using namespace ResponseFold;
    constexpr double fileRate = 28800, sessionRate = 96000;
    constexpr int ahead = 120, length = 20000, changed = 40;
    constexpr std::size_t fineSize = 1 << 19;
    auto noise = test::decayingNoise (ahead + length, 9);
    std::vector<float> samples (noise.size());

    for (std::size_t n = 0; n < samples.size(); ++n)
        samples[n] = static_cast<float> (noise[n] * std::exp (-static_cast<double> (n) / 8000));

    const Row row { samples.data(), ahead, length };
    const FoldBands bands (sessionRate, fileRate / 2);
    FFTKernel<double> fft (1 << 12);
    const FoldJudge judge (row, row, bands, fft);
    ASSERT_TRUE (judge.cut);

    test::Signal fold (row.kept(), row.kept() + length);
    const auto change = test::decayingNoise (changed, 4);

    for (int n = 0; n < changed; ++n)
        fold[static_cast<std::size_t> (n)] += 0.3 * change[static_cast<std::size_t> (n)];

    const double lower = judge.cut->band.hz / FoldBands::halfSixth, upper = bands.heardTop;
    const auto inBand = [&] (const Spectrum& bins)
    {
        const double binHz = sessionRate / fineSize;
        double sum = 0;

        for (auto k = static_cast<std::size_t> (lower / binHz); static_cast<double> (k) * binHz < upper + binHz; ++k)
        {
            const double from = std::max (lower, (static_cast<double> (k) - 0.5) * binHz);
            const double to = std::min (upper, (static_cast<double> (k) + 0.5) * binHz);
            sum += std::max (0.0, to - from) / binHz * std::norm (bins[k]);
        }

        return sum;
    };
    const test::Signal reference (samples.begin(), samples.end());
    const double expectedDb =
        10 * std::log10 (inBand (spectrumOf (fold, 0, fineSize)) / inBand (spectrumOf (reference, ahead, fineSize)));

    const Bins ofFold (fft, fold.data(), judge.judged);
    const double measuredDb = 10 * std::log10 (judge.cut->of (fold, ofFold) / judge.cut->ofReference());
    const auto energy = energies (ofFold);
    const double ofStartDb = 10 * std::log10 (judge.cut->band.in (energy) / judge.cut->band.in (judge.power));

    EXPECT_NEAR (measuredDb, expectedDb, 0.003);
    EXPECT_GT (std::abs (ofStartDb - expectedDb), 0.5);

    // The energy is quadratic in the fold, so a central difference is its derivative to within rounding.
    test::Signal step (static_cast<std::size_t> (changed));
    std::copy_n (change.rbegin(), changed, step.begin());
    const double t = 1.0e-3;
    const auto moved = [&] (double by)
    {
        auto y = fold;

        for (std::size_t n = 0; n < step.size(); ++n)
            y[n] += by * step[n];

        return judge.cut->of (y, Bins (fft, y.data(), judge.judged));
    };
    const double slope = judge.cut->along (ofFold, step, Bins (fft, step.data(), changed));

    EXPECT_NEAR (slope, (moved (t) - moved (-t)) / (2 * t), 1.0e-6 * std::abs (slope));
}

TEST (ResampleResponse, SearchesAFoldOnlyOverTheSamplesItIsGivenThatTheJudgeTakes)
{
    // The search moves the samples 1 .. M of its start and no others, and weighs each point it tries on that point's
    // own transform: over the first 24 samples it finds a fold with 2 % less above the file's Nyquist than the band
    // fold, and it searches as far as the last sample but one that the judge takes; past those, or with no sample to
    // move, it searches nothing.
    using namespace ResponseFold;
    constexpr double fileRate = 34200, sessionRate = 48000;
    constexpr int ahead = 48, length = 400;
    const auto samples = ringingImpulse (fileRate, sessionRate, ahead, length);
    const Row row { samples.data(), ahead, length };
    const FoldBands bands (sessionRate, fileRate / 2);
    FFTKernel<double> fft (1 << 12);
    const FoldJudge judge (row, row, bands, fft, CutMeasure::onTheStart);
    const auto band = folded (
        row, bandFold (row.samples, ahead, 32, 2 * std::numbers::pi * 0.8 * fileRate / 2 / sessionRate), length);
    const auto byBand = judge (band, Bins (fft, band.data(), judge.judged));
    const SearchBounds bounds { .levelDb = std::abs (byBand.miss.levelDb) + 0.1,
                                .shapeDb = byBand.miss.shapeDb + 0.1,
                                .wideShapeDb = byBand.miss.wideShapeDb + 0.1,
                                .heardDb = std::max (byBand.miss.heardDb, heardBoundDb),
                                .delay = byBand.delay + 0.1,
                                .peak = 1.1 * byBand.peak,
                                .beyond = 2 * byBand.beyond };

    ASSERT_EQ (judge.judged, length);
    ASSERT_GT (byBand.above, 0);

    // Each with the most of the band fold's energy above the Nyquist that the least of its folds may put there.
    struct Searched
    {
        int M;
        std::optional<double> share;
    };

    const Searched searched[] { { 24, 0.98 }, { length - 1, 1 }, { length, std::nullopt }, { 0, std::nullopt } };

    for (const auto& [M, share] : searched)
    {
        int takes = 0;
        double least = std::numeric_limits<double>::infinity();

        penaltySearch (judge, fft, band, M, bounds,
                       [&] (const std::vector<double>& y)
                       {
                           const auto unmoved = std::min (static_cast<std::size_t> (M) + 1, y.size());
                           ++takes;
                           least = std::min (least, judge (y, Bins (fft, y.data(), judge.judged)).above);
                           EXPECT_EQ (y.size(), band.size()) << M;
                           EXPECT_EQ (y[0], band[0]) << M;
                           EXPECT_TRUE (std::equal (y.begin() + unmoved, y.end(), band.begin() + unmoved)) << M;
                           return true;
                       });

        EXPECT_EQ (takes > 0, share.has_value()) << M;

        if (share)
        {
            EXPECT_LT (least, *share * byBand.above) << M;
        }
    }
}

TEST (ResampleResponse, KeepsEveryHeardBandOfALongDarkResponseWithinTheMarginOverAllOfIt)
{
    // A cabinet of three seconds, of which a 96 kHz file keeps 65,536 samples, is at 44.1 kHz twice as long as the
    // transform that judges its fold. Measured over the whole response, the band cut at 20 kHz has no fold of the start
    // as the transform cuts it within the margin: the band fold is 14.6 dB above the reference there and 7.2 dB at
    // 18 kHz, and the fold that the start's measure takes 1.52 dB and 1.17 dB, as the cut's own step fills those bands
    // of so dark a cabinet. The start brought down smoothly to its end keeps them all within 1 dB.
    constexpr double fileRate = 96000, sessionRate = 44100;
    auto ir = polesCutAtPeak (fileRate, 6, 4000, 31, 3.0);
    ir.resize (65536);
    const auto measured = resampled (ir, fileRate, sessionRate);
    const auto f = measure (measured, spectrumOf (measured.response, 0, spectrumSize), fileRate, sessionRate);

    EXPECT_LT (f.heardDb, 1.0) << "worst band at " << std::lround (f.heardAtHz) << " Hz";
}

namespace
{
// Pressing the top bands to the margin put a little more above the file's Nyquist than the fold before any
// correction of the top bands did, which missed a heard band by a decibel and more: a smooth, a steep and a very
// dark cabinet from rates just above the usual ones, 0.2 to 0.4 % more. Steps on the corrected samples that hold
// every band below the top ones, part by part, and each timed band within the worst delay take that and more off,
// every figure kept as well. Where those steps stop at the top bands and the bands' timing, 0.1 to 2.5 % more still
// (the five rows after the first five), steps that bring the first sample down a little, never up, take that and
// more off. Where no halving of their first step keeps every figure, 0.02 to 8.1 % more still (the next three
// rows), the same steps with the change below the top weighed ten and a hundred times as much do, and so they do
// for responses no longer than twice the correction, 2 to 5.7 % more (the three rows before the last). A bare impulse
// from 38.5 kHz at 48 kHz put 2 % more, where no step of these kept every figure: the same steps, each brought back
// onto the held figures before it is judged, and the searches after them run from their fold, take that off, judged
// where those searches end (the last row). Each row's figure is what that earlier fold put above the Nyquist, as these
// figures measure it; the band figures no worse than the band fold's, nor more above the heard band than twice its.
const ResponseAndFigure heldByStepsOnTheCorrectedSamples[] {
    { { "a smooth cabinet", smoothCabinet, 0, 24350, 48000 }, 94196.4 },
    { { "a smooth cabinet", smoothCabinet, 0, 24300, 44100 }, 84643.7 },
    { { "a steep cabinet", steepCabinet, 0, 24200, 44100 }, 3349.9 },
    { { "a steep cabinet", steepCabinet, 0, 27300, 48000 }, 2754.75 },
    { { "a very dark cabinet", veryDarkCabinet, 0, 27300, 48000 }, 1111.96 },
    { { "a smooth cabinet", smoothCabinet, 0, 30700, 48000 }, 64396.6 },
    { { "a steep cabinet", steepCabinet, 0, 30700, 48000 }, 1892.61 },
    { { "a very dark cabinet", veryDarkCabinet, 0, 27200, 48000 }, 1122.52 },
    { { "a smooth cabinet", smoothCabinet, 300, 30600, 48000 }, 64880.69 },
    { { "a dark cabinet", darkCabinet, 0, 38800, 44100 }, 538.66 },
    { { "a smooth cabinet", smoothCabinet, 0, 24200, 44100 }, 85162.8 },
    { { "a smooth cabinet", smoothCabinet, 0, 34800, 48000 }, 46119.4 },
    { { "a smooth cabinet", smoothCabinet, 0, 38900, 48000 }, 28458.5 },
    { { "a few taps", fewTaps, 0, 34300, 48000 }, 19964.2 },
    { { "a few taps", fewTaps, 0, 38500, 48000 }, 13665.2 },
    { { "a smooth cabinet", smoothCabinet, 300, 30700, 44100 }, 52405.5 },
    { { "an impulse", anImpulse, 0, 38500, 48000 }, 10983.02 }
};

class ResampleResponseWhereStepsThatHoldEveryFigureCan : public testing::TestWithParam<int>
{};
} // namespace

TEST_P (ResampleResponseWhereStepsThatHoldEveryFigureCan, PutsNoMoreAboveTheFilesNyquistThanBeforeTheCorrection)
{
    const auto& [response, earlierAbove] = heldByStepsOnTheCorrectedSamples[GetParam()];
    expectAsWellAsTheBandFoldAndNoMoreAboveThan (response, earlierAbove);
}

INSTANTIATE_TEST_SUITE_P (EachRow, ResampleResponseWhereStepsThatHoldEveryFigureCan,
                          eachRowOf (heldByStepsOnTheCorrectedSamples));

TEST (ResampleResponse, PutsNoMoreAboveTheFilesNyquistThanBeforeTheCorrectionInImpulsesAndTapsWhoseFoldKeepsEveryFigure)
{
    // Impulses from 34.5 kHz at 88.2 kHz and from 38.65 kHz at 96 kHz and a few taps from 24.35 kHz at 88.2 kHz and
    // from 27.25 kHz at 96 kHz were folded within the margin with every figure of the band fold kept, but more above
    // the file's Nyquist than the fold before the top bands were corrected, where a search that holds each band to its
    // own level and delay finds nothing as light. With the bands free within the bounds alone, a fold keeps the level,
    // both shapes and the delay better than the fold taken, as this list holds them, and the taps put less there than
    // the earlier fold did. The impulse from 38.65 kHz took a fold whose latest band was another than the fold
    // taken's, 1.0e-4 samples earlier on the fold's own bands, that came 1.4e-5 samples later on these.
    expectHeldFigures ({
        { { "an impulse", anImpulse, 0, 34500, 88200 }, 0.00869849937, 0.00915721521, 0.0206826125, 0.0045165056 },
        { { "an impulse", anImpulse, 0, 38650, 96000 }, 0.0085684707, 0.0084455568, 0.0200566445, 0.0036625308 },
        { { "a few taps", fewTaps, 0, 24350, 88200 }, 0.010115595, 0.0126581898, 0.0138465674, 0.0166465 },
        { { "a few taps", fewTaps, 0, 27250, 96000 }, 0.0099659624, 0.010690363, 0.013538668, 0.0177963009 },
    });

    const ResponseAndFigure cases[] { { { "a few taps", fewTaps, 0, 24350, 88200 }, 45233.53 },
                                      { { "a few taps", fewTaps, 0, 27250, 96000 }, 45093.01 } };

    for (const auto& [response, earlierAbove] : cases)
        expectAsWellAsTheBandFoldAndNoMoreAboveThan (response, earlierAbove);
}

TEST (ResampleResponse, PutsNoMoreAboveTheFilesNyquistThanBeforeTheCorrectionWhereItsFoldReadsTheTopBandPastTheAim)
{
    // A bare impulse from 39 kHz at 48 kHz was folded 0.989 dB out at the top of what is heard, past where the
    // searches aim, and was not searched over its head: it put 10412.9 above the file's Nyquist against the earlier
    // fold's 10315.85. Searched with that band held no further out, it comes to 9901.5.
    expectAsWellAsTheBandFoldAndNoMoreAboveThan ({ "an impulse", anImpulse, 0, 39000, 48000 }, 10315.85);
}

TEST (ResampleResponse, PutsNoMoreAboveTheFilesNyquistThanBeforeTheCorrectionWhereTheHeadHoldsEachBinsPhase)
{
    // A bare impulse from 24.57 kHz at 44.1 kHz came, with the first sample in its head, to heads that turned the
    // phase of a bin of the judge's 0.0010 samples past the fold they were held to, and every one was refused: it put
    // 26821.7 above the file's Nyquist against the earlier fold's 26607.44. Each bin's phase held in the programme,
    // it comes to 26354.5, its fine structure a little nearer the response.
    expectAsWellAsTheBandFoldAndNoMoreAboveThan ({ "an impulse", anImpulse, 0, 24570, 44100 }, 26607.44);
}

namespace
{
// A response, and the fine structure (worst twenty-fourth-octave band, worst delay) of the fold its own was searched
// from.
struct SearchedFrom
{
    ResponseCase response;
    FineFigures fine;
};

// Each response's fold held to the fine structure of the fold it was searched from and what no one hears past it.
void expectNoFurtherOffThanWhatNoOneHearsPast (std::initializer_list<SearchedFrom> rows)
{
    constexpr double inaudibleDb = 0.1, inaudibleDelay = 0.05;

    for (const auto& [response, searchedFrom] : rows)
    {
        const auto fine = fineFiguresOf (resampled (responseOf (response), response.fileRate, response.sessionRate),
                                         response.fileRate, response.sessionRate);
        const auto where = whereOf (response.name, response.fileRate, response.sessionRate);
        EXPECT_LE (fine.magnitudeDb, searchedFrom.magnitudeDb + inaudibleDb) << where;
        EXPECT_LE (fine.delay, searchedFrom.delay + inaudibleDelay) << where;
    }
}
} // namespace

TEST (ResampleResponse, KeepsTheFineStructureWithinWhatNoOneHearsWhereItsFoldReadsTheTopBandPastTheAim)
{
    // Searched over its head from the fold 0.989 dB out at the top of what is heard, a bare impulse from 38.7 kHz at
    // 44.1 kHz came to a fold 0.52 dB off in a twenty-fourth of an octave, where the fold searched from read 0.035 dB,
    // and no lighter above the file's Nyquist; one from 39 kHz at 48 kHz, 0.04 dB and 0.03 samples further off than
    // the fold it was searched from. Each is held to that fold (worst band, worst delay) and what no one hears past it.
    expectNoFurtherOffThanWhatNoOneHearsPast (
        { { { "an impulse", anImpulse, 0, 38700, 44100 }, { 0.03538, 0.03417 } },
          { { "an impulse", anImpulse, 0, 39000, 48000 }, { 0.12852, 0.09309 } } });
}

namespace
{
// A bare impulse from 38.6 kHz at 44.1 kHz and a steep cabinet from 38.8 kHz at 48 kHz were folded within the
// margin with every figure of the band fold kept, but an eighth and a ninth more above the file's Nyquist than the
// fold before the top bands were corrected, too far over the band fold for the search with a penalty alone to be
// run, which from it came to less than a hundredth off. Held to its bounds by multipliers, on the fold's own bins
// and on finer ones, a fold keeps the level, both shapes and the delay better than the fold taken, as this list
// holds them, and puts less there than the earlier fold did. The steep cabinet's came to no fold that keeps every
// figure as stored on bands that count their edges' bins whole and by share until those bands were held on the
// finer bins too.
const ResponseAndFigure aTenthHeavierThere[] { { { "an impulse", anImpulse, 0, 38600, 44100 }, 6449.31 },
                                               { { "a steep cabinet", steepCabinet, 0, 38800, 48000 }, 583.10 } };
const ResponseAndHeldFigures aTenthHeavierThereHeld[] {
    { aTenthHeavierThere[0].response, 0.00318986559, 0.00222359877, 0.00872524133, 0.000980729124 },
    { aTenthHeavierThere[1].response, 0.00118653425, 0.0114682949, 0.0209971295, 0.00505822962 }
};

class ResampleResponseInFoldsThatWereATenthHeavierThere : public testing::TestWithParam<int>
{};
} // namespace

TEST_P (ResampleResponseInFoldsThatWereATenthHeavierThere, KeepsTheLevelBothShapesAndTheDelayBetterThanTheFoldTaken)
{
    expectHeldFigures ({ aTenthHeavierThereHeld[GetParam()] });
}

TEST_P (ResampleResponseInFoldsThatWereATenthHeavierThere, PutsNoMoreAboveTheFilesNyquistThanBeforeTheCorrection)
{
    const auto& [response, earlierAbove] = aTenthHeavierThere[GetParam()];
    expectAsWellAsTheBandFoldAndNoMoreAboveThan (response, earlierAbove);
}

INSTANTIATE_TEST_SUITE_P (EachRow, ResampleResponseInFoldsThatWereATenthHeavierThere, eachRowOf (aTenthHeavierThere));

namespace
{
// Folds within the margin with every figure of the band fold kept but more above the file's Nyquist than the fold
// before the top bands were corrected, each brought under that earlier fold by the step named above its rows.
const ResponseAndFigure heavierThanTheEarlierFold[] {
    // Long tilted cabinets from 38.7 and 38.8 kHz at 44.1 kHz, whole and cut to 1,000 samples, were folded within the
    // margin with every figure of the band fold kept, but a quarter more above the file's Nyquist than the fold
    // before the top bands were corrected: too far over for the search on the first 64 samples, which from them stops
    // a tenth over however long it runs. Searched on a head twice as long, each keeps every figure of the band fold
    // and puts less there than the earlier fold did.
    { { "a long tilted cabinet", longTiltedCabinet, 0, 38700, 44100 }, 1059.72 },
    { { "a long tilted cabinet", longTiltedCabinet, 1000, 38800, 44100 }, 1028.82 },
    // Very dark cabinets from 38.45-38.8 kHz at 44.1 and 48 kHz, whole and cut to 300 and 1,000 samples, were folded
    // within the margin with every figure of the band fold kept, but 2-12 % more above the file's Nyquist than the fold
    // before the top bands were corrected: the search with every figure held took a fold lighter than the one handed to
    // it, from which the search over the head took nothing off. From the fold handed to that search, the search over
    // the head brings each under the earlier fold, every figure kept; the long one cut to 1,000 samples only with its
    // twenty-fourth-octave bands a hundredth of a dB further off, its phase nearer by more than a sample. Each row's
    // figure is what that earlier fold put above the Nyquist, as these figures measure it.
    { { "a very dark cabinet", veryDarkCabinet, 300, 38700, 44100 }, 184.946 },
    { { "a very dark cabinet", veryDarkCabinet, 0, 38800, 44100 }, 179.816 },
    { { "a very dark cabinet", veryDarkCabinet, 1000, 38700, 48000 }, 347.542 },
    { { "a long very dark cabinet", longVeryDarkCabinet, 1000, 38450, 44100 }, 316.936 },
    // A long very dark and a long tilted cabinet cut to 300 samples from 38.7 kHz at 44.1 kHz were folded within the
    // margin with every figure of the band fold kept, but 12 % and 25 % more above the file's Nyquist than the fold
    // before the top bands were corrected: every head after the first sample that the search over the head found read
    // the worst heard band a few hundred-thousandths of a dB further out than the fold it started from, on bins finer
    // than the finer ones, though inside the margin there, and was refused. Taken as far as the margin, with the fine
    // structure held, each comes under the earlier fold, every figure of the band fold kept. Each row's figure is what
    // that earlier fold put above the Nyquist, as these figures measure it.
    { { "a long very dark cabinet", longVeryDarkCabinet, 300, 38700, 44100 }, 295.257 },
    { { "a long tilted cabinet", longTiltedCabinet, 300, 38700, 44100 }, 1061.577 }
};

class ResampleResponseInFoldsThatWereHeavierThanTheEarlierFold : public testing::TestWithParam<int>
{};

/** A response, what the fold before the top bands were corrected put above the file's Nyquist, and the most its fine
    magnitude and phase may read. */
struct UnderTheFoldBefore
{
    ResponseCase response;
    double earlierAbove, fineDbMost, fineDelayMost;
};

/** That each response's fold keeps every figure as well as its band fold, puts no more above the file's Nyquist than
    the fold before and no more above the highest heard band than twice the band fold's, and keeps its fine magnitude
    and phase within the row's. */
void expectUnderTheFoldBeforeWithItsFineStructure (std::initializer_list<UnderTheFoldBefore> rows)
{
    for (const auto& [response, earlierAbove, fineDbMost, fineDelayMost] : rows)
    {
        const auto measured = resampled (responseOf (response), response.fileRate, response.sessionRate);
        const auto folds = foldsOf (response.name, measured, response.fileRate, response.sessionRate);
        const auto fine = fineFiguresOf (measured, response.fileRate, response.sessionRate);

        expectAsWellAsTheBandFold (folds, 5.0e-4, 1.0e-4);
        EXPECT_LE (folds.fold.aboveNyquist, earlierAbove) << folds.where;
        EXPECT_LE (folds.fold.aboveHeard, 2 * folds.band.aboveHeard) << folds.where;
        EXPECT_LE (fine.magnitudeDb, fineDbMost) << folds.where;
        EXPECT_LE (fine.delay, fineDelayMost) << folds.where;
    }
}
} // namespace

TEST_P (ResampleResponseInFoldsThatWereHeavierThanTheEarlierFold, PutsNoMoreAboveTheFilesNyquistThanBeforeTheCorrection)
{
    const auto& [response, earlierAbove] = heavierThanTheEarlierFold[GetParam()];
    expectAsWellAsTheBandFoldAndNoMoreAboveThan (response, earlierAbove);
}

INSTANTIATE_TEST_SUITE_P (EachRow, ResampleResponseInFoldsThatWereHeavierThanTheEarlierFold,
                          eachRowOf (heavierThanTheEarlierFold));

TEST (ResampleResponse, PutsNoMoreAboveTheFilesNyquistThanBeforeTheCorrectionWhereHeadsHeldToItsFineStructureStopShort)
{
    // A long very dark cabinet cut to 1,000 samples from 38.7 kHz at 44.1 kHz was folded within the margin with
    // every figure of the band fold kept, but 11 % more above the file's Nyquist than the fold before the top bands
    // were corrected, and its phase in a twenty-fourth of an octave turned by 1.5 samples: held to the fine structure
    // of the fold they started from, the heads the search over the head found stopped 0.7 % over that earlier fold.
    // It comes under it with every figure of the band fold kept, and its phase within what no one hears (0.05
    // samples) of that fold's, 0.0107 samples; the figure above the Nyquist is that fold's, as these figures measure
    // it.
    const ResponseCase response { "a long very dark cabinet", longVeryDarkCabinet, 1000, 38700, 44100 };
    constexpr double earlierAbove = 296.109, earlierFineDelay = 0.0107, noOneHearsDelay = 0.05;
    const auto measured = resampled (responseOf (response), response.fileRate, response.sessionRate);
    const auto folds = foldsOf (response.name, measured, response.fileRate, response.sessionRate);

    expectAsWellAsTheBandFold (folds, 5.0e-4, 1.0e-4);
    EXPECT_LE (folds.fold.aboveNyquist, earlierAbove) << folds.where;
    EXPECT_LE (folds.fold.aboveHeard, 2 * folds.band.aboveHeard) << folds.where;
    EXPECT_LE (fineFiguresOf (measured, response.fileRate, response.sessionRate).delay,
               earlierFineDelay + noOneHearsDelay)
        << folds.where;
}

TEST (ResampleResponse,
      PutsNoMoreAboveTheFilesNyquistThanBeforeTheCorrectionWhereTheHeadFromTheFoldHandedOnMovesItsBands)
{
    // A long very dark cabinet cut to 300 samples from 38.505 kHz at 44.1 kHz was folded within the margin with every
    // figure of the band fold kept, but 1.7 % more above the file's Nyquist than the fold before the top bands were
    // corrected, its phase in a twenty-fourth of an octave turned by 1.31 samples and those bands 1.61 dB off: the
    // head searched from the fold handed to the search with every figure held came under that earlier fold with its
    // phase near, but its bands 1.85 dB off, and was refused. Held to the fold found, the head comes under it with
    // every figure of the band fold kept, its bands no further off than before and its phase within what no one hears
    // (0.05 samples). The figure above the Nyquist is that earlier fold's, and the fine magnitude the fold's before, as
    // these figures measure them.
    constexpr double earlierAbove = 311.703, beforeFineDb = 1.615, noOneHearsDelay = 0.05;
    expectUnderTheFoldBeforeWithItsFineStructure (
        { { { "a long very dark cabinet", longVeryDarkCabinet, 300, 38505, 44100 },
            earlierAbove,
            beforeFineDb,
            noOneHearsDelay } });
}

TEST (ResampleResponse, PutsNoMoreAboveTheFilesNyquistThanBeforeTheCorrectionWhereTheHeadsOnItsFirst64SamplesStopShort)
{
    // A whole long very dark cabinet from 38.7 kHz at 48 kHz was folded with every figure of the band fold kept, but
    // 4.3 % more above the file's Nyquist than the fold before the top bands were corrected: every search over its
    // first 64 samples stopped 0.7-4.3 % over that earlier fold. Searched on 128, its heads come under it, but the one
    // found so turned the phase in a twenty-fourth of an octave 0.033 samples, where the band fold turns it 0.0186.
    // It comes under it with every figure of the band fold kept; its fine structure is held where the head it
    // replaces is (KeepsTheFineStructureOfTheHeadItReplacesWhereEachTimedBandIsFree). The figure above the Nyquist
    // is that earlier fold's, as these figures measure it.
    const ResponseCase response { "a long very dark cabinet", longVeryDarkCabinet, 0, 38700, 48000 };
    constexpr double earlierAbove = 554.745;
    const auto folds = foldAndBandFold (response.name, responseOf (response), response.fileRate, response.sessionRate);

    expectAsWellAsTheBandFold (folds, 5.0e-4, 1.0e-4);
    EXPECT_LE (folds.fold.aboveNyquist, earlierAbove) << folds.where;
    EXPECT_LE (folds.fold.aboveHeard, 2 * folds.band.aboveHeard) << folds.where;
}

TEST (ResampleResponse, PutsNoMoreAboveTheFilesNyquistThanBeforeTheCorrectionWithItsPhaseKeptWhereEachSampleIsRead)
{
    // A whole long very dark cabinet from 38.69 and 38.71 kHz at 48 kHz was folded with every figure of the band fold
    // kept, but 4.5 % and 4.2 % more above the file's Nyquist than the fold before the top bands were corrected: its
    // head searched on 128 samples, held to the band fold's phase on the finer bins, came under that fold, and turned
    // the phase read against the response at each sample's own place 0.0031 and 0.0026 samples past the band fold's,
    // at 125 Hz and 774 Hz, and was refused. Held there too, it comes under it, every figure of the band fold kept, its
    // phase there no further turned than the earlier fold's and its fine magnitude no further out than before. Each
    // row's figures are that earlier fold's above the Nyquist and in phase, and the fine magnitude before, as these
    // figures measure them. From 38.655 kHz the first head came under that fold too, but 5e-6 samples past the phase
    // it was held to on the finer bins, and was refused there; searched again so, its fine magnitude comes within what
    // no one hears of before. From 38.654 kHz the first head came 4e-5 over the band fold's energy there, its phase at
    // the places 6e-4 samples past, and was refused; searched again from it with that phase held, it comes under.
    // From 38.749 kHz the head search came under that fold from a fold whose phase there was inside the band fold's,
    // but turned it to 0.0408 samples, past the earlier fold's 0.0316; held so, it comes under with that phase inside.
    // From 38.748 kHz at 48 kHz and 38.75 kHz at 48.01 kHz the fold it came from lay 3e-7 and 1.4e-6 samples past the
    // band fold's phase there, and the head search came to 0.99996 and 0.9994 of that fold's energy, its phase turned
    // to 0.0380 and 0.0494 samples; held so, they come under with that phase inside.
    constexpr double inaudibleDb = 0.1;
    expectUnderTheFoldBeforeWithItsFineStructure (
        { { { "a long very dark cabinet", longVeryDarkCabinet, 0, 38690, 48000 }, 555.716, 0.5383, 0.0278386 },
          { { "a long very dark cabinet", longVeryDarkCabinet, 0, 38710, 48000 }, 553.814, 0.5347, 0.0219141 },
          { { "a long very dark cabinet", longVeryDarkCabinet, 0, 38655, 48000 },
            558.959,
            0.5448 + inaudibleDb,
            0.0220421 },
          { { "a long very dark cabinet", longVeryDarkCabinet, 0, 38654, 48000 }, 559.024, 0.5546, 0.0217218 },
          { { "a long very dark cabinet", longVeryDarkCabinet, 0, 38749, 48000 }, 550.217, 0.5079, 0.0316180 },
          { { "a long very dark cabinet", longVeryDarkCabinet, 0, 38748, 48000 }, 550.361, 0.5085, 0.0293017 },
          { { "a long very dark cabinet", longVeryDarkCabinet, 0, 38750, 48010 }, 550.830, 0.3051, 0.0235018 } });
}

TEST (ResampleResponse, PutsNoMoreAboveTheFilesNyquistThanBeforeTheCorrectionWhereItsLongestHeadStopsJustOver)
{
    // A whole long very dark cabinet from 38.69 and 38.71 kHz at 44.1 kHz was folded with every figure of the band fold
    // kept, but 13.5 % and 12.9 % more above the file's Nyquist than the fold before the top bands were corrected: its
    // fold put 1.27 times the band fold's energy there, and the last head search, on 256 samples with the first in it,
    // stopped at 1.005 and 1.009 times it, where from 38.7 kHz it stops at 0.997. Searched once more from there, the
    // head comes under it, its fine structure nearer the response than before. Each row's figures are that earlier
    // fold's above the Nyquist, and the fine magnitude and phase before, as these figures measure them; from 38.69 kHz
    // the first head so found turned that phase 0.085 samples, and is searched again with the bins it turned held too.
    expectUnderTheFoldBeforeWithItsFineStructure (
        { { { "a long very dark cabinet", longVeryDarkCabinet, 0, 38690, 44100 }, 296.117, 0.56993, 0.059808 },
          { { "a long very dark cabinet", longVeryDarkCabinet, 0, 38710, 44100 }, 294.372, 0.56877, 0.058506 } });
}

TEST (ResampleResponse, PutsNoMoreAboveTheFilesNyquistThanBeforeTheCorrectionWhereItsLongestHeadTurnsTheBinsBetween)
{
    // A whole long very dark cabinet from 38.64 and 38.695 kHz at 44.1 kHz was folded with every figure of the band
    // fold kept, but 14.7 % and 13.4 % more above the file's Nyquist than the fold before the top bands were
    // corrected: searched once more from the head the longest head search stopped on, the heads came under it but
    // turned the phase of bins the programme did not hold, from 38.64 kHz on these bins (0.052 samples against 0.036),
    // from 38.695 kHz on the finer ones between the bins it held, and were refused. With every bin's phase held, each
    // comes under that earlier fold. Each row's figures are that fold's above the Nyquist, the fine magnitude before
    // and, from 38.64 kHz, where the head it starts from turns the phase further than the fold before, that fold's
    // phase within what no one hears (0.05 samples), as these figures measure them.
    expectUnderTheFoldBeforeWithItsFineStructure (
        { { { "a long very dark cabinet", longVeryDarkCabinet, 0, 38640, 44100 }, 300.332, 0.57113, 0.0717 },
          { { "a long very dark cabinet", longVeryDarkCabinet, 0, 38695, 44100 }, 295.675, 0.56971, 0.054883 } });
}

TEST (ResampleResponse, PutsNoMoreAboveTheFilesNyquistThanBeforeTheCorrectionWhereItsLongestHeadStopsOnTheStoredDelay)
{
    // A whole long very dark cabinet from 38.645 and 38.669 kHz at 44.1 kHz was folded with every figure of the band
    // fold kept, but 14.6 % and 14.1 % more above the file's Nyquist than the fold before the top bands were
    // corrected: searched from the nearest head, the longest head came to a head it could not leave, 1.0025 and 1.0011
    // times the band fold's energy there, held by each band's delay as stored twice as far inside the fold taken's as
    // the acceptance asks. Each comes under that earlier fold, its fine structure no further out than the fold it
    // replaces. Each row's figures are that fold's above the Nyquist, and the fine magnitude and phase before, as these
    // figures measure them.
    expectUnderTheFoldBeforeWithItsFineStructure (
        { { { "a long very dark cabinet", longVeryDarkCabinet, 0, 38645, 44100 }, 299.940, 0.57095, 0.059297 },
          { { "a long very dark cabinet", longVeryDarkCabinet, 0, 38669, 44100 }, 297.890, 0.57087, 0.056271 } });
}

TEST (ResampleResponse, PutsNoMoreAboveTheFilesNyquistThanBeforeTheCorrectionWhereItsHeadIsLeftJustPastTheSearchesReach)
{
    // A long very dark cabinet from 38.625 kHz at 44.1 kHz, whole, and cut to 300 samples from 38.67 kHz, was folded
    // with every figure of the band fold kept, but 15 % and 12 % more above the file's Nyquist than the fold before the
    // top bands were corrected: its head after the first sample left it at 1.1505 and 1.1506 times the band fold's
    // energy there, just past where the searches with each band free run, and none ran. From 38.659 kHz, whole, the
    // longest of those searches came to one head, refused for turning the phase on these bins (0.051 samples against
    // 0.043), and the search from the head it comes to did not run. Each comes under that earlier fold. Each row's
    // figures are that fold's above the Nyquist and the fine magnitude of the fold it replaced; its phase, that fold's
    // too, or, cut to 300 samples, where that fold turned it 1.19 samples, the earlier fold's within what no one hears
    // (0.05 samples), as these figures measure them.
    expectUnderTheFoldBeforeWithItsFineStructure (
        { { { "a long very dark cabinet", longVeryDarkCabinet, 0, 38625, 44100 }, 301.636, 0.57164, 0.061535 },
          { { "a long very dark cabinet", longVeryDarkCabinet, 0, 38659, 44100 }, 298.724, 0.57126, 0.058491 },
          { { "a long very dark cabinet", longVeryDarkCabinet, 300, 38670, 44100 }, 297.975, 1.26994, 0.054257 } });
}

namespace
{
// A whole long very dark cabinet from 38.62, 38.621 and 38.622 kHz at 44.1 kHz was folded with every figure of the band
// fold kept, but 15 % more above the file's Nyquist than the fold before the top bands were corrected: its head after
// the first sample, which read its delay 2e-4 samples and its level 3.3e-5 dB inside the fold taken's, left it at
// 1.152 times the band fold's energy there, and the longest head, held to that head and better than it by the same
// margins again, came to no head under 1.005 times it. Each comes under that earlier fold, its fine structure no
// further out than the fold it replaces. Each row's figures are that fold's above the Nyquist, and the fine magnitude
// and phase before, as these figures measure them. A row a test, as each takes minutes under the sanitizers; 38.622
// kHz, the slowest, comes too near what one test may take there and is left to the fold's record.
const UnderTheFoldBefore heldByTheMarginsCountedTwice[] {
    { { "a long very dark cabinet", longVeryDarkCabinet, 0, 38620, 44100 }, 302.038, 0.57182, 0.056561 },
    { { "a long very dark cabinet", longVeryDarkCabinet, 0, 38621, 44100 }, 301.976, 0.57179, 0.061787 },
};

class ResampleResponseWhereItsLongestHeadCountsTheMarginsTwice : public testing::TestWithParam<int>
{};
} // namespace

TEST_P (ResampleResponseWhereItsLongestHeadCountsTheMarginsTwice, PutsNoMoreAboveTheFilesNyquistThanBeforeTheCorrection)
{
    expectUnderTheFoldBeforeWithItsFineStructure ({ heldByTheMarginsCountedTwice[GetParam()] });
}

INSTANTIATE_TEST_SUITE_P (EachRow, ResampleResponseWhereItsLongestHeadCountsTheMarginsTwice,
                          eachRowOf (heldByTheMarginsCountedTwice));

TEST (ResampleResponse, PutsNoMoreAboveTheFilesNyquistThanBeforeTheCorrectionWhereItsHeadAfterTheFirstSampleTakesNoStep)
{
    // A long very dark cabinet cut to 1,000 samples from 38.63 kHz and to 300 from 38.669 kHz at 44.1 kHz, and a whole
    // long tilted one from 38.62 kHz, were folded with every figure of the band fold kept, but 13 %, 12 % and 27 % more
    // above the file's Nyquist than the fold before the top bands were corrected: the steps ended on a fold, 1.130,
    // 1.123 and 1.272 times the band fold's energy there, from which the programme of the head after the first sample
    // took no step, and the searches with each band free ran on the longer head alone, whose programme took none
    // either, or, the tilted one past the searches' reach, did not run. Each comes under that earlier fold, its phase
    // no further turned than the fold it replaces or, the tilted one, within what no one hears (0.05 samples) of it,
    // and its fine magnitude within what no one hears (0.1 dB) of the fold it replaces. The same cabinet cut to 1,000
    // samples from 38.631 kHz, whose first head search came to no head from such a fold but whose later steps come to
    // 0.95 of the band fold's energy there with its fine structure nearer the response, keeps that fold: a head taken
    // there from the fold no head came from came to 0.72 of it, 1.49 dB and 1.04 samples off. Each row's figures are
    // that earlier fold's above the Nyquist and the fine magnitude and phase of the fold it replaces, or keeps, as
    // these figures measure them.
    constexpr double inaudibleDb = 0.1, inaudibleDelay = 0.05;
    expectUnderTheFoldBeforeWithItsFineStructure (
        { { { "a long very dark cabinet", longVeryDarkCabinet, 1000, 38630, 44100 },
            301.875,
            1.43890 + inaudibleDb,
            1.62642 },
          { { "a long very dark cabinet", longVeryDarkCabinet, 300, 38669, 44100 },
            298.052,
            1.25904 + inaudibleDb,
            1.16923 },
          { { "a long tilted cabinet", longTiltedCabinet, 0, 38620, 44100 },
            1084.629,
            0.37746 + inaudibleDb,
            0.020455 + inaudibleDelay },
          { { "a long very dark cabinet", longVeryDarkCabinet, 1000, 38631, 44100 }, 301.888, 0.48829, 0.11899 } });
}

namespace
{
/** `ir` times 1 + `share`: the same cabinet as a user may load it, a hair louder (or quieter, `share` under 0). */
test::Signal louderBy (test::Signal ir, double share)
{
    for (auto& sample : ir)
        sample *= 1 + share;

    return ir;
}
} // namespace

/** A response a millionth louder, where a fold that lies at the edge of a figure's margin could come out of it. */
template <test::Signal (*make) (double)>
test::Signal aMillionthLouder (double rate)
{
    return louderBy (make (rate), 1.0e-6);
}

/** A response a billionth louder or quieter: a fold that rests on the rounding of its input could come out of it. */
template <test::Signal (*make) (double)>
test::Signal aBillionthLouder (double rate)
{
    return louderBy (make (rate), 1.0e-9);
}

template <test::Signal (*make) (double)>
test::Signal aBillionthQuieter (double rate)
{
    return louderBy (make (rate), -1.0e-9);
}

TEST (ResampleResponse, PutsNoMoreAboveTheFilesNyquistThanBeforeTheCorrectionWhereItsInputIsAHairLouder)
{
    // A long very dark cabinet cut to 300 samples from 38.67 kHz at 44.1 kHz comes under the fold before the top bands
    // were corrected (PutsNoMoreAboveTheFilesNyquistThanBeforeTheCorrectionWhereItsHeadIsLeftJustPastTheSearchesReach);
    // a millionth louder, its head search came by another path, kept one head after the first sample and refused it,
    // and with the finest bins held refused every head for turning a band further than the fold taken: it was folded
    // 12 % over that earlier fold there, its phase in a twenty-fourth of an octave turned 1.2 samples. A long tilted
    // cabinet from 30.6 kHz at 44.1 kHz, a billionth louder, left its worst bin on the finer bins inside the phase it
    // is held to by 2e-19 of change, which its head's programme read 15,000-38,000 times past, and it came to no head:
    // folded 50 % over what the same cabinet as it comes puts there (2,903.66), its phase turned 0.126 samples. The
    // first comes under the earlier fold with the row's fine figures as it comes; the second within 1 % of the same
    // cabinet as it comes there, its fine magnitude and phase no further out than that fold's.
    expectUnderTheFoldBeforeWithItsFineStructure (
        { { { "a long very dark cabinet a millionth louder", aMillionthLouder<longVeryDarkCabinet>, 300, 38670, 44100 },
            297.975,
            1.26994,
            0.054257 },
          { { "a long tilted cabinet a billionth louder", aBillionthLouder<longTiltedCabinet>, 0, 30600, 44100 },
            2903.66 * 1.01,
            1.4108,
            0.061134 } });
}

TEST (ResampleResponse, PutsNoMoreAboveTheFilesNyquistThanBeforeTheCorrectionWhereItsInputIsAHairQuieter)
{
    // A long tilted cabinet from 30.6 kHz at 44.1 kHz a billionth quieter had every head held to its longer head
    // refused for turning the phase between the bins the programme held on the finer bins, 0.087 samples against 0.059:
    // folded 49 % over what the same cabinet as it comes puts above the Nyquist (2,903.66), its phase turned 0.065
    // samples. With every bin's phase held there, it comes within 11 %, its fine magnitude within what no one hears
    // (0.1 dB) of the same cabinet's as it comes (1.4108) and its phase no further out than the fold before the top
    // bands were corrected (0.063335), as these figures measure them.
    constexpr double inaudibleDb = 0.1;
    expectUnderTheFoldBeforeWithItsFineStructure (
        { { { "a long tilted cabinet a billionth quieter", aBillionthQuieter<longTiltedCabinet>, 0, 30600, 44100 },
            2903.66 * 1.15,
            1.4108 + inaudibleDb,
            0.063335 } });
}

TEST (ResampleResponse, PutsNoMoreAboveTheFilesNyquistThanBeforeTheCorrectionWhereOnlyAWiderMarginFindsALighterHead)
{
    // A few taps from 27.5 kHz at 48 kHz (275 samples, so cut to 300 or 1,000 it is the same) were folded with the
    // 12.9 kHz band at the margin, 0.9499 dB, every figure of the band fold kept, but 2.7 % more above the file's
    // Nyquist than the fold before the top bands were corrected: every step that holds the bands to the margin stops
    // there. Folded again with them held to a wider one, it comes under that earlier fold with every heard band under
    // 1 dB on these bins and on four times as many. The figures are that fold's above the Nyquist and the fine
    // magnitude and phase of the fold it replaced within what no one hears (0.1 dB and 0.05 samples), as these figures
    // measure them.
    const ResponseCase response { "a few taps", fewTaps, 0, 27500, 48000 };
    expectUnderTheFoldBeforeWithItsFineStructure ({ { response, 29766.18, 0.58324, 0.11003 } });

    const auto measured = resampled (responseOf (response), response.fileRate, response.sessionRate);
    const auto finer = measure (measured, spectrumOf (measured.response, 0, 4 * spectrumSize), response.fileRate,
                                response.sessionRate);

    EXPECT_LT (finer.heardDb, 1.0) << whereOf (response.name, response.fileRate, response.sessionRate)
                                   << " on four times the bins";
}

TEST (ResampleResponse, ComesNoLaterOnFinerBinsThanTheFoldTakenWhereTheSearchWithMultipliersLightensIt)
{
    // A smooth cabinet cut to 1,000 samples, at a thousandth of its level, from 38.55 and 38.58 kHz at 44.1 kHz is
    // searched with multipliers from its fold, each timed band held no later than in the fold taken on the product's
    // own reference. Held so by its magnitude alone, the search pressed most bands onto that bound and turned many
    // over, from 38.55 kHz the 1.44 kHz band from 4.4e-3 samples late to 1.24e-2 early: read against the response
    // resampled on its own, on bins eight times finer than these, the fold came 3.7e-6 and 5.2e-6 samples later than
    // the fold taken. Each is held to the level, both shapes and the delay of the fold taken, and on the finer bins to
    // its delay there.
    struct HeldOnFinerBins
    {
        ResponseAndHeldFigures held;
        double finerDelay;
    };

    for (const auto& [held, finerDelay] :
         { HeldOnFinerBins { { { "a smooth cabinet", smoothCabinet, 1000, 38550, 44100 },
                               0.000729355424,
                               0.0110675817,
                               0.0192840382,
                               0.0124694824 },
                             0.0124285715 },
           HeldOnFinerBins { { { "a smooth cabinet", smoothCabinet, 1000, 38580, 44100 },
                               0.000730125975,
                               0.0110722573,
                               0.019249599,
                               0.012569962 },
                             0.0125281301 } })
    {
        const auto& response = held.response;
        auto ir = responseOf (response);

        for (auto& sample : ir)
            sample *= 1.0e-3;

        const auto measured = resampled (ir, response.fileRate, response.sessionRate);
        const auto f = measure (measured, spectrumOf (measured.response, 0, spectrumSize), response.fileRate,
                                response.sessionRate);
        const auto finer = measure (measured, spectrumOf (measured.response, 0, 8 * spectrumSize), response.fileRate,
                                    response.sessionRate);
        const auto where = whereOf (response.name, response.fileRate, response.sessionRate) + " at 1e-3";

        EXPECT_LT (f.heardDb, 1.0) << where;
        EXPECT_LE (std::abs (f.levelDb), std::abs (held.levelDb)) << where;
        EXPECT_LE (f.shapeDb, held.shapeDb) << where;
        EXPECT_LE (f.wideShapeDb, held.wideShapeDb) << where;
        EXPECT_LE (f.delay, held.delay) << where;
        EXPECT_LE (finer.delay, finerDelay) << where;
    }
}

TEST (ResampleResponse,
      ComesNoLaterThanTheFoldBeforeTheTopBandsWereCorrectedWhereHoldingTheTimingRaisesASamplePastThePeak)
{
    // A few taps from 176.4 kHz at 44.1 kHz: the ladder brings the top heard band from 13.99 dB to within the margin
    // but comes 5.7e-5 samples later than the fold before the top bands were corrected (0.0250238); with its timing
    // held, a sample after the first rises 14 % past it, the peak, and that fold is refused. With the sample that rises
    // furthest held where the fold taken has it, it comes 3.7e-5 samples earlier than that fold with its shape too,
    // the level and wide shape as that fold takes them (2.0e-6 and 1.6e-6 dB further than the earlier fold's, where
    // all six samples that rise held at once left the level 5.7e-6 dB further), and its first sample is its peak still.
    const ResponseCase taps { "a few taps", fewTaps, 0, 176400, 44100 };
    expectHeldFigures ({ { taps, 0.0886790543, 0.0765226800, 0.267886523, 0.0250238222 } });

    const auto measured = resampled (responseOf (taps), taps.fileRate, taps.sessionRate);
    const auto peak = std::ranges::max (measured.response, {}, [] (double x) { return std::abs (x); });
    EXPECT_EQ (std::abs (peak), std::abs (measured.response.front()));
}

TEST (ResampleResponse, ComesNoLaterThanTheFoldBeforeTheTopBandsWereCorrectedInResponsesNoLongerThanTheirCorrection)
{
    // A few taps cut to 300 samples from 140 and 150 kHz at 44.1 kHz, 95 and 89 samples: the ladder brings the top
    // heard band from 16 dB to within the margin, but 1.7e-4 and 2.2e-4 samples later than the fold before the top
    // bands were corrected; with their timing held its sets leave too few samples to move the top bands, and the
    // search over every sample reached only responses of 64. From 118.115 kHz at 44.1 kHz and 134.85 kHz at 48 kHz,
    // 113 and 107 samples, the search with the band fold's timing found folds these bins time on it, but whose stored
    // samples bins eight times finer read later or worse shaped than the fold taken, and the fold taken came 4.0e-5
    // and 1.8e-5 samples later than that earlier fold; aimed inside by what the finer bins read past, with its fine
    // structure held, the search finds one earlier than it. Each row holds that fold's level, shapes
    // and delay, as these figures measure them, rounded up in their ninth figure.
    expectHeldFigures ({
        { { "a few taps", fewTaps, 300, 150000, 44100 }, -0.111428971, 0.0944942878, 0.374765301, 0.0329556543 },
        { { "a few taps", fewTaps, 300, 140000, 44100 }, -0.120408305, 0.101008047, 0.420417446, 0.03627897 },
        { { "a few taps", fewTaps, 300, 118115, 44100 }, 0.137789235, 0.110353304, 0.477887363, 0.0433991352 },
        { { "a few taps", fewTaps, 300, 134850, 48000 }, 0.0882170408, 0.0786824607, 0.300269269, 0.0186213858 },
    });
}

TEST (ResampleResponse, ComesNoLaterThanTheFoldBeforeTheTopBandsWereCorrectedWhereTheLadderComesLessThanAKeptFigureLate)
{
    // Tilted cabinets cut to 300 samples from 120 and 120.05 kHz at 48 kHz: the ladder's fold came 9.2e-6 samples
    // later than the band fold on its own bins, under what a figure counts as kept to, and was taken untimed; these
    // bins read it 1.1e-5 to 1.2e-5 samples later than the fold before the top bands were corrected. Timed wherever it
    // comes later than the band fold by more than the rounding of the solve, each keeps that fold's level, shapes and
    // delay to within that rounding.
    constexpr double roundedDb = 1.0e-6, roundedDelay = 1.0e-6;
    expectHeldFigures ({ { { "a tilted cabinet", tiltedCabinet, 300, 120000, 48000 },
                           0.001534113,
                           0.0240635386,
                           0.0286716678,
                           0.106211505 },
                         { { "a tilted cabinet", tiltedCabinet, 300, 120050, 48000 },
                           0.00152650915,
                           0.0241308927,
                           0.028754414,
                           0.10569318 } },
                       roundedDb, roundedDelay);
}

TEST (ResampleResponse, KeepsTheShapesOfTheFoldTakenWhereTheSearchOverEverySampleSeeksOnlyItsTiming)
{
    // A few taps cut to 300 samples from 108 and 118 kHz at 44.1 kHz, 123 and 113 samples, reach the search over every
    // sample only for their timing; read on its own bins alone, it found folds shaped 1.4e-3 and 2.9e-5 dB worse to
    // 8 kHz than the fold before the top bands were corrected, stored. Each row holds that fold's shapes,
    // and the level and delay of the fold the ladder takes, as these figures measure them, rounded up in their ninth
    // figure.
    expectHeldFigures ({
        { { "a few taps", fewTaps, 300, 108000, 44100 }, -0.1425991, 0.109165193, 0.451394796, 0.045921634 },
        { { "a few taps", fewTaps, 300, 118000, 44100 }, -0.137857702, 0.110358125, 0.477809781, 0.0434736463 },
    });
}

TEST (ResampleResponse, KeepsTheShapesOfTheFoldBeforeTheTopBandsWereCorrectedWhereATimedFoldIsStoredWorseShaped)
{
    // Bare impulses from 30.6 and 30.51 kHz at 44.1 kHz: timed over twice the span, their folds kept every figure on
    // the fold's own bins, but their stored samples bins eight times finer read 1.5e-5 dB worse shaped to 8 kHz than
    // the fold before the top bands were corrected and the fold they replace, and these bins 1.3e-5 dB worse than that
    // earlier fold. Refused, the steps after the search find a fold on time from the untimed one. Each row holds that
    // earlier fold's level, shapes and delay, as these figures measure them, rounded up in their ninth figure.
    expectHeldFigures ({
        { { "an impulse", anImpulse, 0, 30600, 44100 }, -0.00498778555, 0.00714587646, 0.0132352955, 0.0014882118 },
        { { "an impulse", anImpulse, 0, 30510, 44100 }, -0.00498711643, 0.00715593924, 0.0132563607, 0.00143525608 },
    });
}

TEST (ResampleResponse,
      KeepsTheShapeAndFineStructureOfTheFoldBeforeTheTopBandsWereCorrectedPartOfTheWayBetweenTimedFolds)
{
    // Smooth cabinets cut to 1,000 samples from 176.4 and 175.77 kHz at 44.1 kHz: their first timed fold kept every
    // figure on the fold's own bins, but its stored samples read 1.4e-5 dB worse shaped to 8 kHz than the fold before
    // the top bands were corrected, and the later timed fold that keeps that shape moves the fine structure further.
    // Taken for want of another, the first read 1.25e-5 to 1.5e-5 dB worse shaped here and 0.28 dB off in a
    // twenty-fourth of an octave, where that earlier fold reads 0.16. Each row holds that earlier fold's level, shapes
    // and delay to what a figure counts as kept to and its fine structure, rounded up in their ninth figure.
    const struct
    {
        ResponseAndHeldFigures held;
        FineFigures ofTheBandFold;
    } rows[] { { { { "a smooth cabinet", smoothCabinet, 1000, 176400, 44100 },
                   -0.000453377764,
                   0.0909775503,
                   0.111715845,
                   0.0544567397 },
                 { 0.154651862, 0.455369417 } },
               { { { "a smooth cabinet", smoothCabinet, 1000, 175770, 44100 },
                   -0.000357202688,
                   0.0935345968,
                   0.111992259,
                   0.0536078158 },
                 { 0.155973726, 0.436964828 } } };

    for (const auto& [held, ofTheBandFold] : rows)
    {
        expectHeldFigures ({ held }, 1.0e-5, 1.0e-5);

        const auto& response = held.response;
        const auto fine = fineFiguresOf (resampled (responseOf (response), response.fileRate, response.sessionRate),
                                         response.fileRate, response.sessionRate);
        const auto where = whereOf (response.name, response.fileRate, response.sessionRate);
        EXPECT_LE (fine.magnitudeDb, ofTheBandFold.magnitudeDb) << where;
        EXPECT_LE (fine.delay, ofTheBandFold.delay) << where;
    }

    // Beside them, the folds on the way from 175.82, 175.9 and 176.5 kHz come as far off in phase in a twenty-fourth
    // of an octave as the band fold, or further: taken, they came 1.1e-5, 3e-7 and 2e-7 samples further off than
    // that earlier fold, which each row holds them to, rounded up in the ninth figure.
    const struct
    {
        ResponseCase response;
        double fineDelay;
    } phaseRows[] { { { "a smooth cabinet", smoothCabinet, 1000, 175820, 44100 }, 0.437484924 },
                    { { "a smooth cabinet", smoothCabinet, 1000, 175900, 44100 }, 0.438972398 },
                    { { "a smooth cabinet", smoothCabinet, 1000, 176500, 44100 }, 0.456084202 } };

    for (const auto& [response, fineDelay] : phaseRows)
        EXPECT_LE (fineFiguresOf (resampled (responseOf (response), response.fileRate, response.sessionRate),
                                  response.fileRate, response.sessionRate)
                       .delay,
                   fineDelay)
            << whereOf (response.name, response.fileRate, response.sessionRate);
}

namespace
{
// The steps on the corrected samples may leave each figure as much worse as a figure counts as kept, and those
// that bring the first sample down follow them: with as much again of their own, a bare impulse from 38.7 kHz at
// 96 kHz, a few taps from 34.5 kHz and a smooth cabinet cut to 300 samples from 30.6 kHz at 48 kHz, and a very dark
// cabinet from 27.3 kHz at 44.1 kHz shaped 1.2e-5 to 1.7e-5 dB worse to 8 or 16 kHz than the fold before the top
// bands were corrected. Each row holds that fold's level, shapes and delay, as these figures measure it.
const ResponseAndHeldFigures lightenedByTheLastSteps[] {
    { { "an impulse", anImpulse, 0, 38700, 96000 }, -0.00855722518, 0.00837322987, 0.0200974815, 0.00361184017 },
    { { "a few taps", fewTaps, 0, 34500, 48000 }, 0.00052129864, 0.00319369889, 0.00435162608, 0.00497655137 },
    { { "a smooth cabinet", smoothCabinet, 300, 30600, 48000 },
      -0.000161316677,
      0.0165786435,
      0.0193582522,
      0.0163900803 },
    { { "a very dark cabinet", veryDarkCabinet, 0, 27300, 44100 },
      0.00307087148,
      0.0209906718,
      0.0209906718,
      0.0063023366 },
};

class ResampleResponseWhereTheLastStepsLightenIt : public testing::TestWithParam<int>
{};
} // namespace

TEST_P (ResampleResponseWhereTheLastStepsLightenIt, KeepsTheFiguresOfTheFoldBeforeTheTopBandsWereCorrected)
{
    constexpr double keptDb = 1.0e-5, keptDelay = 1.0e-5;
    expectHeldFigures ({ lightenedByTheLastSteps[GetParam()] }, keptDb, keptDelay);
}

INSTANTIATE_TEST_SUITE_P (EachRow, ResampleResponseWhereTheLastStepsLightenIt, eachRowOf (lightenedByTheLastSteps));

TEST (ResampleResponse, KeepsTheFiguresOfTheFoldBeforeTheTopBandsWereCorrectedWhereThePressedPassesLightenIt)
{
    // The pressed passes hold the fold they replace to within what a figure counts as kept to on the judge's bins,
    // where its stored samples read on finer bands may lose more: a few taps cut to 1,000 samples from 32.45 and
    // 33.1 kHz at 176.4 kHz, and cut to 300 from 32.4 kHz at 192 kHz, shaped 1.8e-5 to 2.7e-5 dB worse to 16 kHz than
    // the fold before the top bands were corrected, and a long tilted cabinet cut to 1,000 samples from 38.15 kHz at
    // 176.4 kHz 6.3e-6 dB worse to 8 kHz and 4.3e-6 samples later. Each row holds that fold's level, shapes and
    // delay, as these figures measure them, rounded up in their ninth figure, to within the rounding of the solve and
    // of the stored samples.
    constexpr double keptDb = 1.0e-6, keptDelay = 3.0e-6;
    expectHeldFigures (
        {
            { { "a few taps", fewTaps, 1000, 32450, 176400 }, -0.0141884328, 0.0106631533, 0.0202906828, 0.0169768937 },
            { { "a few taps", fewTaps, 1000, 33100, 176400 }, -0.0137653603, 0.0101386774, 0.0205962459, 0.0148549361 },
            { { "a few taps", fewTaps, 300, 32400, 192000 }, -0.0147340987, 0.011187305, 0.020704126, 0.0196687907 },
            { { "a long tilted cabinet", longTiltedCabinet, 1000, 38150, 176400 },
              0.000780353824,
              0.01097948,
              0.0275931942,
              0.0165049081 },
        },
        keptDb, keptDelay);
}

TEST (ResampleResponse, KeepsEveryFigureOfAResponseNotMuchLongerThanItsCorrectionWhereTheLastStepsLightenIt)
{
    // The steps that bring the first sample down hold each band's energy on the bins the band counts, and where the
    // correction is a good part of the response a single bin moves by as much as a band's sum: bands that count
    // the bins their edges cross in both bands they touch, as these figures do, read steps held only on bands that
    // count each such bin in the lower band as shaping smooth cabinets cut to 300 samples from 34.4 kHz at 48 kHz and
    // from 30.7 kHz at 44.1 kHz 7.4e-7 and 5.3e-7 dB worse to 16 kHz than the fold before the steps and the fold before
    // the top bands were corrected. Each row holds the worse of those two folds' level, shapes and delay, as these
    // figures measure them, rounded up in their ninth figure.
    expectHeldFigures ({
        { { "a smooth cabinet", smoothCabinet, 300, 34400, 48000 },
          -0.000265684677,
          0.0138821532,
          0.0206396393,
          0.017660891 },
        { { "a smooth cabinet", smoothCabinet, 300, 30700, 44100 },
          -0.00017365279,
          0.0160611518,
          0.0200796505,
          0.0157525301 },
    });
}

TEST (ResampleResponse, StoresAPressedFoldNoLaterThanTheFoldItReplacesAndTheBandFold)
{
    // Pressing the top bands holds each timed band's delay on the fold's own bins, where the lowest bands, all but
    // alike to a correction of a few hundred samples, are held only as far as the ridge of its constraints lets them,
    // and the rounding of the stored samples moves their delay a few millionths of a sample again: tilted cabinets
    // from 34.4 and 38.5 kHz at 48 kHz and from 26.3 kHz at 44.1 kHz and a smooth one from 37.7 kHz at 176.4 kHz were
    // stored 1.1e-5 to 1.3e-5 samples later than the band fold, which they replace, as were a smooth one from 24.35
    // kHz at 48 kHz by 8.5e-6, whose energy above the Nyquist the last steps took down further. Each row's delay is
    // the band fold's, as these figures measure the fold before the top bands were corrected, rounded up in its tenth
    // figure; its energy above the Nyquist what pressing puts there, under the band fold's, rounded up: for the tilted
    // cabinet from 26.3 kHz and the smooth one from 24.35 kHz, what the fold that holds the lower part of the top bands
    // as the band fold fits it puts there, where pressing them freely moved it 3.7 and 0.5 dB; and for the tilted ones
    // from 34.4 and 38.5 kHz, what that fold, searched inside the freely pressed fold's level, shapes and delay, puts
    // there, still under the band fold's 8,137 and 5,276, where pressing freely moved it 2.9 and 3.4 dB in a
    // twenty-fourth of an octave and 1.1 and 0.86 samples.
    struct Case
    {
        ResponseCase response;
        double bandDelay, pressedAbove;
    };

    const Case cases[] {
        { { "a tilted cabinet", tiltedCabinet, 0, 34400, 48000 }, 0.00659572, 5626.86 },
        { { "a tilted cabinet", tiltedCabinet, 0, 38500, 48000 }, 0.009480733, 2858.25 },
        { { "a tilted cabinet", tiltedCabinet, 0, 26300, 44100 }, 0.025647102, 9206.41 },
        { { "a smooth cabinet", smoothCabinet, 0, 37700, 176400 }, 0.084437606, 129889.6 },
        { { "a smooth cabinet", smoothCabinet, 0, 24350, 48000 }, 0.027257669, 93490.52 },
    };

    for (const auto& [response, bandDelay, pressedAbove] : cases)
    {
        constexpr double shapeResolutionDb = 5.0e-4, delayResolution = 1.0e-4;
        const auto folds =
            foldAndBandFold (response.name, responseOf (response), response.fileRate, response.sessionRate);
        const auto& [f, band, where] = folds;

        expectFiguresOfTheBandFold (folds, shapeResolutionDb, delayResolution);
        EXPECT_LE (f.delay, bandDelay) << where;
        EXPECT_LE (f.aboveNyquist, pressedAbove) << where;
    }
}

TEST (ResampleResponse, KeepsTheLevelAndShapesOfAPressedFoldWhoseLateBandsAreTurnedBack)
{
    // A pressed fold stored later than the fold it replaces has its late bands turned back, and the first turn that
    // keeps the stored level and shapes no worse than the band fold's may keep them worse than the pressed fold's own:
    // a few taps from 37.6 kHz at 44.1 kHz, and tilted cabinets from 38.5 and 30.5 kHz at 48 kHz, then had their level
    // 1.7e-7, 6.9e-8 and 4.4e-8 dB worse than the pressed fold, and the last came 5.8e-8 samples later than the fold
    // before the top bands were corrected. Each row holds the pressed fold's level and shapes, and the delay of the
    // fold before the top bands were corrected, which the turn aims at, as these figures measure them. The tilted
    // cabinet from 30.5 kHz is pressed holding the lower part of its top bands as the band fold fits it, which pressing
    // them freely moved 2.7 dB in a twenty-fourth of an octave and 1.6 samples: that fold keeps its level and shapes
    // inside the band fold's and 1.8e-6 and 3.5e-6 dB outside the freely pressed fold's. The one from 38.5 kHz is
    // pressed so too, which pressing freely moved 3.4 dB and 0.86 samples, and searched inside the freely pressed
    // fold's figures as the fold reads them: these read its shapes 1.2e-6 dB outside those, inside the band fold's.
    expectHeldFigures ({
        { { "a few taps", fewTaps, 0, 37600, 44100 }, 0.0029828788, 0.00286032559, 0.00597945007, 0.00134599635 },
        { { "a tilted cabinet", tiltedCabinet, 0, 38500, 48000 },
          -0.000285741702,
          0.00230648189,
          0.00230648189,
          0.0094807326 },
        { { "a tilted cabinet", tiltedCabinet, 0, 30500, 48000 },
          -0.000217621005,
          0.00209468823,
          0.00209468823,
          0.00685953883 },
    });
}

/** The cabinets, each with a zero sample in front of it. */
template <test::Signal (*make) (double)>
test::Signal afterAZero (double rate)
{
    auto ir = make (rate);
    ir.insert (ir.begin(), 0.0);
    return ir;
}

TEST (ResampleResponse, KeepsTheShapesAndTimingOfTheFoldBeforeTheTopBandsWereCorrectedWhereOnlyFinerBinsHoldALongRow)
{
    // Long cabinets that start with a zero sample, longer than the fold's own bins, which read their start alone:
    // their folds kept the wide shape or the shape to 8 kHz there, and the whole row read 1.0e-5 to 8.4e-5 dB worse,
    // two very dark ones 2.3e-5 to 7.2e-5 samples later too. The last two are mended only part of the way from the
    // fold taken to one that moves the fine structure further. Each row holds the fold before the top bands were
    // corrected to its level, shapes and delay, as these figures measure them, rounded up in their ninth figure.
    expectHeldFigures ({
        { { "a long tilted cabinet", afterAZero<longTiltedCabinet>, 0, 24250, 44100 },
          -0.00013189051,
          0.00517940973,
          0.00550194143,
          0.00203095789 },
        { { "a long tilted cabinet", afterAZero<longTiltedCabinet>, 0, 30510, 48000 },
          0.000141800059,
          0.00140023095,
          0.0123605841,
          0.00271797286 },
        { { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 38450, 192000 },
          0.000872709262,
          0.00496820437,
          0.0106057366,
          0.0024265862 },
        { { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 38500, 192000 },
          0.000871232174,
          0.00494376428,
          0.0104921812,
          0.00238087753 },
        { { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 30600, 96000 },
          0.00085712862,
          0.0040585662,
          0.0119335607,
          0.0021452191 },
        { { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 38500, 48000 },
          0.0013792525,
          0.00670532893,
          0.017960077,
          0.000893946042 },
    });
}

TEST (ResampleResponse, KeepsTheWideShapeOfTheFoldBeforeTheTopBandsWereCorrectedWhereOnlyFinerBinsHoldALongRow)
{
    // Long tilted cabinets from 27.5 and 24.57 kHz at 48 kHz, longer than the fold's own bins: every fold the search on
    // their stored figures found, and every fold a few steps of the way to it, moved the fine structure a little
    // further than the fold it started from, so the fold kept the wide shape 8.5e-6 and 2.4e-5 dB worse than the fold
    // before the top bands were corrected. One from 31 kHz, and a long very dark one from 34.3 kHz at 44.1 kHz that
    // starts with a zero sample, the search did not run for: their stored bands read the wide shape 9.1e-6 and
    // 9.6e-6 dB past the band fold's, under what a figure counts as kept to, where the finer bins read it past by
    // more. A long very dark one from 40 kHz at 192 kHz that starts with a zero sample: the fold's own bins read the
    // ladder's fold within 5e-8 dB of the band fold in every shape, where stored over the whole row its wide shape came
    // 4.4e-5 dB worse, and the fold the steps after it came to kept it 3.3e-5 dB worse. Each row holds the fold before
    // the top bands were corrected to its level, shapes and delay, as these figures measure them, rounded up in their
    // ninth figure.
    expectHeldFigures ({
        { { "a long tilted cabinet", longTiltedCabinet, 0, 27500, 48000 },
          0.000591550179,
          0.00932582678,
          0.0140276809,
          0.00589325808 },
        { { "a long tilted cabinet", longTiltedCabinet, 0, 24570, 48000 },
          0.000617765001,
          0.00830618593,
          0.0145405071,
          0.00459327805 },
        { { "a long tilted cabinet", longTiltedCabinet, 0, 31000, 48000 },
          0.000601943891,
          0.0112500601,
          0.0167035551,
          0.00418688913 },
        { { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 34300, 44100 },
          0.00143666418,
          0.00643819317,
          0.01810264,
          0.00113291222 },
        { { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 40000, 192000 },
          0.000816850345,
          0.00390258994,
          0.00954835727,
          0.00223194721 },
    });
}

TEST (ResampleResponse, KeepsTheWideShapeOfALongRowWhereTheStepsThatMendItScatterAboutTheOtherFigures)
{
    // Long very dark cabinets that start with a zero sample, from 40.01, 40.06 and 40.15 kHz at 192 kHz: stored over
    // the whole row their folds kept the wide shape 4.4e-5 to 6.3e-5 dB worse than the fold before the top bands were
    // corrected, where the steps of the ladder that keep the fine structure keep it better, each with its level or
    // shape a few hundred-millionths of a dB past that fold's. Each row holds that fold's level, shapes and delay, as
    // these figures measure them, rounded up in their ninth figure, to what a figure counts as kept to.
    expectHeldFigures (
        {
            { { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 40010, 192000 },
              0.000816780317,
              0.00389797943,
              0.00956220441,
              0.00224065477 },
            { { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 40060, 192000 },
              0.000815064605,
              0.00385545692,
              0.00962750878,
              0.00223810828 },
            { { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 40150, 192000 },
              0.000812743735,
              0.00378234091,
              0.00971650546,
              0.00224594767 },
        },
        1.0e-5, 1.0e-5);

    // From 40.006 kHz, a step whose phase the fold's bins read inside both folds' turned its worst bin, on the side of
    // a notch at 129 Hz, 1.6e-6 samples further than that earlier fold's, which the row holds it to, rounded up in the
    // ninth figure.
    const ResponseCase response { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 40006, 192000 };
    EXPECT_LE (fineFiguresOf (resampled (responseOf (response), response.fileRate, response.sessionRate),
                              response.fileRate, response.sessionRate)
                   .delay,
               0.0160196282)
        << whereOf (response.name, response.fileRate, response.sessionRate);
}

TEST (ResampleResponse, KeepsTheWideShapeOfALongRowWithTheFineStructureHeldAgainstTheResponseReadAtEachSamplesPlace)
{
    // Long very dark cabinets that start with a zero sample, from 39.99 and 40.16 kHz at 192 kHz: stored over the
    // whole row their folds kept the wide shape 4.2e-5 and 1.7e-5 dB worse than the fold before the top bands were
    // corrected (from 40.16 kHz with its late bands turned back, and 5e-5 of itself heavier above the Nyquist), where
    // steps of the ladder keep it better and their fine structure, read against the response with each sample at its
    // own place, no further from it than that fold's. Each row holds that fold's figures, as these figures measure
    // them, rounded up in their ninth figure: level, shapes and delay to what a figure counts as kept to, the energy
    // above the Nyquist and the fine structure as they are.
    constexpr double kept = 1.0e-5;
    struct Held
    {
        ResponseCase response;
        double levelDb, shapeDb, wideShapeDb, delay, aboveNyquist, fineDb, fineDelay;
    };

    for (const auto& [response, levelDb, shapeDb, wideShapeDb, delay, aboveNyquist, fineDb, fineDelay] :
         { Held { { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 39990, 192000 },
                  0.000816903589,
                  0.00390983114,
                  0.00953629695,
                  0.00224173099,
                  77.6138298,
                  0.0338797392,
                  0.0162909635 },
           Held { { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 40160, 192000 },
                  0.000812271902,
                  0.00377475760,
                  0.00972142314,
                  0.00224014410,
                  77.1690251,
                  0.0275830840,
                  0.0291430065 } })
    {
        const auto measured = resampled (responseOf (response), response.fileRate, response.sessionRate);
        const auto f = measure (measured, spectrumOf (measured.response, 0, spectrumSize), response.fileRate,
                                response.sessionRate);
        const auto fine = fineFiguresOf (measured, response.fileRate, response.sessionRate);
        const auto where = whereOf (response.name, response.fileRate, response.sessionRate);

        EXPECT_LT (f.heardDb, 1.0) << where;
        EXPECT_LE (std::abs (f.levelDb), levelDb + kept) << where;
        EXPECT_LE (f.shapeDb, shapeDb + kept) << where;
        EXPECT_LE (f.wideShapeDb, wideShapeDb + kept) << where;
        EXPECT_LE (f.delay, delay + kept) << where;
        EXPECT_LE (f.aboveNyquist, aboveNyquist) << where;
        EXPECT_LE (fine.magnitudeDb, fineDb) << where;
        EXPECT_LE (fine.delay, fineDelay) << where;
    }

    // From 39.986 and 40.013 kHz no step keeps all that. One that keeps its fine delay no further than the fold taken,
    // read so, which itself reads 1.6e-6 samples past the earlier fold from 39.986 kHz, and one that keeps it so only
    // against the row stepped to its places in floats, from 40.013 kHz, turned their worst bins, at 230 and 129 Hz,
    // past that fold's; each row holds that fold's fine delay, rounded up in its ninth figure.
    for (const auto& [fileRate, fineDelay] :
         { std::pair { 39986.0, 0.0140665421 }, std::pair { 40013.0, 0.0814107425 } })
    {
        const ResponseCase response { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, fileRate,
                                      192000 };
        EXPECT_LE (fineFiguresOf (resampled (responseOf (response), response.fileRate, response.sessionRate),
                                  response.fileRate, response.sessionRate)
                       .delay,
                   fineDelay)
            << whereOf (response.name, response.fileRate, response.sessionRate);
    }
}

/** What a long row's fold taken before held, on the fold's own bins and on bins four times finer: level, shapes,
    delay, and the energies above the Nyquist and above the highest heard band; and its fine magnitude (none where the
    row need not hold it) and fine delay. */
struct HeldByTheFoldBefore
{
    struct Reading
    {
        double levelDb, shapeDb, wideShapeDb, delay, aboveNyquist, aboveHeard;
    };

    ResponseCase response;
    Reading judged, finer;
    std::optional<double> fineDb;
    double fineDelay;
};

/** How much a fold may put above the highest heard band: what the fold before put there, or that or twice the band
    fold's. */
enum class AboveHeard
{
    asTheFoldBefore,
    orTwiceTheBandFold
};

/** The row's fold brings every heard band within the margin and keeps the figures of the fold taken before on both
    transforms: level, shapes and delay to what a figure counts as kept to, the energies above the Nyquist and above
    the highest heard band as they are, and its fine readings. */
void expectTheFiguresOfTheFoldBefore (const HeldByTheFoldBefore& row, AboveHeard aboveHeard)
{
    constexpr double kept = 1.0e-5;
    const auto& [response, judged, finer, fineDb, fineDelay] = row;
    const auto measured = resampled (responseOf (response), response.fileRate, response.sessionRate);
    const auto byBand = aboveHeard == AboveHeard::orTwiceTheBandFold
                            ? bandFolded (measured, response.fileRate, response.sessionRate)
                            : test::Signal {};
    const auto where = whereOf (response.name, response.fileRate, response.sessionRate);

    for (const auto& [size, held] : { std::pair { spectrumSize, judged }, std::pair { 4 * spectrumSize, finer } })
    {
        const auto on = [&measured, &response, size = size] (const test::Signal& y)
        { return measure (measured, spectrumOf (y, 0, size), response.fileRate, response.sessionRate); };
        const auto f = on (measured.response);
        const auto mostAboveHeard = aboveHeard == AboveHeard::asTheFoldBefore
                                        ? held.aboveHeard
                                        : std::max (held.aboveHeard, 2 * on (byBand).aboveHeard);

        EXPECT_LT (f.heardDb, 1.0) << where;
        EXPECT_LE (std::abs (f.levelDb), held.levelDb + kept) << where;
        EXPECT_LE (f.shapeDb, held.shapeDb + kept) << where;
        EXPECT_LE (f.wideShapeDb, held.wideShapeDb + kept) << where;
        EXPECT_LE (f.delay, held.delay + kept) << where;
        EXPECT_LE (f.aboveNyquist, held.aboveNyquist) << where << ", on " << size << " bins";
        EXPECT_LE (f.aboveHeard, mostAboveHeard) << where << ", on " << size << " bins";
    }

    const auto fine = fineFiguresOf (measured, response.fileRate, response.sessionRate);

    if (fineDb)
    {
        EXPECT_LE (fine.magnitudeDb, *fineDb) << where;
    }

    EXPECT_LE (fine.delay, fineDelay) << where;
}

TEST (ResampleResponse, PutsNoMoreAboveTheFilesNyquistThanBeforeOnFinerBinsWhereTheFoldsOwnBinsReadItLighter)
{
    // Long cabinets whose fold the ladder takes, or turns back, with the energy above the Nyquist held on the fold's
    // own bins, which hold the start of the row alone: read over more of it, that fold put 1.4e-4 (a very dark one that
    // starts with a zero sample, from 39.975 kHz at 176.4 kHz), 1.3e-5 (a tilted one so, from 32.332 kHz at 44.1 kHz)
    // and 7.7e-6 (a whole very dark one from 22.992 kHz at 48 kHz) of itself more there than the fold of an earlier
    // design. Each row holds that fold's figures, as these figures measure them on both transforms, rounded up in
    // their ninth figure: the energy above the Nyquist as it is, level, shapes and delay to what a figure counts as
    // kept to; and its fine delay, and its fine magnitude where the fold taken before kept that within it. Nor may a
    // fold put more above the highest heard band than the fold taken before (its figure held here) or twice the band
    // fold: the tilted row's fold puts sixteen times the band fold's there, and the ladder held on the finer bins
    // would put 1.6e-3 of it more, so that row keeps the fold taken before, and its energy above the Nyquist.
    for (const auto& row :
         { HeldByTheFoldBefore { { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 39975, 176400 },
                                 { 0.000834540658, 0.00356171149, 0.0117831521, 0.00309764532, 73.8996055, 91.8148168 },
                                 { 0.000834278148, 0.00356189048, 0.0117837431, 0.00311945602, 295.608896, 367.266952 },
                                 0.0350951039,
                                 0.0329172009 },
           HeldByTheFoldBefore { { "a long tilted cabinet", afterAZero<longTiltedCabinet>, 0, 32332, 44100 },
                                 { 0.00020597397, 0.00183790829, 0.0148586179, 0.00124731101, 259.110081, 7409.09330 },
                                 { 0.000206812458, 0.00183913773, 0.0148623577, 0.0012652234, 1036.34696, 29636.3896 },
                                 std::nullopt,
                                 0.027752611 },
           HeldByTheFoldBefore { { "a long very dark cabinet", longVeryDarkCabinet, 0, 22992, 48000 },
                                 { 0.00366185654, 0.0207693192, 0.0207693192, 0.00270755328, 2395.79153, 3446.31872 },
                                 { 0.00366215015, 0.0207696939, 0.0207696939, 0.00270119236, 9583.04104, 13785.2127 },
                                 std::nullopt,
                                 0.0356708506 } })
        expectTheFiguresOfTheFoldBefore (row, AboveHeard::orTwiceTheBandFold);
}

TEST (ResampleResponse, PutsNoMoreAboveTheFilesNyquistThanBeforeOverTheWholeOfALongRowItsFoldsBinsHoldTheStartOf)
{
    // Long very dark cabinets, one that starts with a zero sample from 40.015 kHz at 176.4 kHz and a whole one from
    // 22.875 kHz at 48 kHz: their folds bring every heard band within the margin, where the fold of an earlier design
    // missed one by 1.38 and 1.78 dB, but read over the whole row they put 9.9e-5 and 8e-6 of that fold's energy more
    // above the Nyquist, as the fold's own bins, which hold the row's start alone, do not see. Each row holds that
    // fold's figures, as these figures measure them on both transforms, rounded up in their ninth figure: the energy
    // above the Nyquist as it is, level, shapes and delay to what a figure counts as kept to, and its fine delay; and
    // the energy above the highest heard band and the fine magnitude of the fold taken before, which put more there.
    // One from 40.16 kHz, a millionth louder, came before 9.9e-6 samples later than that fold, and 1.02e-5 once taken
    // part of the way against the energy above the Nyquist.
    for (const auto& row :
         { HeldByTheFoldBefore { { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 40015, 176400 },
                                 { 0.000834281051, 0.00356437995, 0.0117632910, 0.00267314189, 73.9172893, 91.2921379 },
                                 { 0.000834254336, 0.00356431207, 0.0117641422, 0.00267328359, 295.679621, 365.176508 },
                                 0.0611425648,
                                 0.0363504061 },
           HeldByTheFoldBefore { { "a long very dark cabinet", longVeryDarkCabinet, 0, 22875, 48000 },
                                 { 0.00367296531, 0.0212466684, 0.0212466684, 0.00271304436, 2415.83439, 3072.54867 },
                                 { 0.00367326950, 0.0212472911, 0.0212472911, 0.00270741150, 9663.15020, 12290.1114 },
                                 0.658035505,
                                 0.0367103549 },
           HeldByTheFoldBefore {
               { "a long very dark cabinet", aMillionthLouder<afterAZero<longVeryDarkCabinet>>, 0, 40160, 176400 },
               { 0.000833104804, 0.00356265435, 0.0116809654, 0.00263033444, 74.0464430, 94.2364924 },
               { 0.000833128196, 0.00356263715, 0.0116819141, 0.00266521040, 296.217092, 376.953787 },
               0.0123527786,
               0.0210073738 } })
        expectTheFiguresOfTheFoldBefore (row, AboveHeard::asTheFoldBefore);
}

TEST (ResampleResponse, PutsNoMoreAboveTheFilesNyquistThanBeforeOverTheWholeOfALongRowWithoutRaisingItsFineMagnitude)
{
    // Long cabinets that start with a zero sample, a very dark one from 39.89 kHz at 176.4 kHz and tilted ones from
    // 32.343 kHz at 44.1 kHz and 32.51 kHz at 48 kHz: read over the whole row, their folds put 2e-6 to 3e-5 of the
    // energy of the fold of an earlier design more above the Nyquist, and every share of a step that takes that off
    // raised the fine magnitude, already past that fold's, by 1e-5 to 2.3e-4 dB; and a very dark one from 22.95 kHz at
    // 44.1 kHz, where every such step raised its largest sample; and a tilted one from 32.551 kHz at 48 kHz, 2.2e-5 of
    // that energy past that fold, where no whole step kept every figure (those against the energy above the Nyquist
    // kept the shape on the finer bins 9e-9 to 3.3e-8 dB worse than they may), though only a share of one is ever
    // taken. Each row holds that fold's figures, as these figures measure them on both transforms, rounded up in their
    // ninth figure: the energy above the Nyquist as it is, level, shapes and delay to what a figure counts as kept to;
    // and the energy above the highest heard band and the fine magnitude of the fold taken before, and the later of
    // the two folds' fine delays.
    for (const auto& row :
         { HeldByTheFoldBefore { { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 39890, 176400 },
                                 { 0.000834132697, 0.003561103, 0.0118148301, 0.00282333349, 73.8516363, 94.9827794 },
                                 { 0.000834295313, 0.00356091107, 0.0118158163, 0.00283601501, 295.375092, 379.937648 },
                                 0.0967332532,
                                 0.0708399784 },
           HeldByTheFoldBefore { { "a long tilted cabinet", afterAZero<longTiltedCabinet>, 0, 32343, 44100 },
                                 { 0.000205052263, 0.00182452628, 0.014854199, 0.00120962068, 258.872079, 20308.7971 },
                                 { 0.000206006189, 0.00182602145, 0.0148578456, 0.00122794736, 1035.58091, 81235.1525 },
                                 0.641953568,
                                 0.0308461109 },
           HeldByTheFoldBefore { { "a long tilted cabinet", afterAZero<longTiltedCabinet>, 0, 32510, 48000 },
                                 { 0.000186892707, 0.00188296478, 0.014258928, 0.00136715955, 288.091971, 12003.7092 },
                                 { 0.00018790069, 0.00188427846, 0.0142594623, 0.00137336036, 1152.27125, 48014.8282 },
                                 0.495380494,
                                 0.0303020952 },
           HeldByTheFoldBefore { { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 22950, 44100 },
                                 { 0.000180408768, 0.0143113292, 0.0143113292, 0.00159166611, 97.4316445, 730.964988 },
                                 { 0.000180482527, 0.0143108592, 0.0143108592, 0.00159177176, 389.74163, 2923.87042 },
                                 0.235077104,
                                 0.0164553537 },
           HeldByTheFoldBefore { { "a long tilted cabinet", afterAZero<longTiltedCabinet>, 0, 32551, 48000 },
                                 { 0.000186327517, 0.00182907774, 0.0142962028, 0.00137453841, 286.986498, 12004.0638 },
                                 { 0.000187123927, 0.00182888473, 0.0142970222, 0.00140811329, 1147.84925, 48016.2282 },
                                 0.491347351,
                                 0.0323196732 } })
        expectTheFiguresOfTheFoldBefore (row, AboveHeard::asTheFoldBefore);
}

TEST (ResampleResponse, KeepsTheWideShapeOfALongRowWhereOnlyHowTheStepsThatMendItRoundDecidesTheirPhase)
{
    // Long very dark cabinets that start with a zero sample, from 40.006 and 40.165 kHz at 192 kHz (the second with its
    // late bands turned back): steps of the ladder keep the wide shape better than the fold before the top bands were
    // corrected, but each one, stored, read its latest bin a few millionths of a sample later than that fold, or moved
    // its fine magnitude further, by how the samples it changes round; the folds kept the wide shape 4.5e-5 and 1.6e-5
    // dB worse than that fold's. Each row holds that fold's figures, as these figures measure them, rounded up in their
    // ninth figure: level, shapes and delay to what a figure counts as kept to, the energy above the Nyquist and the
    // fine structure as they are.
    constexpr double kept = 1.0e-5;
    struct Held
    {
        ResponseCase response;
        double levelDb, shapeDb, wideShapeDb, delay, aboveNyquist, fineDb, fineDelay;
    };

    for (const auto& [response, levelDb, shapeDb, wideShapeDb, delay, aboveNyquist, fineDb, fineDelay] :
         { Held { { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 40006, 192000 },
                  0.000816544984,
                  0.00389818033,
                  0.00955434187,
                  0.00223869906,
                  77.5643259,
                  0.0332595204,
                  0.0160196282 },
           Held { { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 40165, 192000 },
                  0.000812203314,
                  0.00377130468,
                  0.00972757357,
                  0.00224978380,
                  77.1497954,
                  0.0274131247,
                  0.0232590224 } })
    {
        const auto measured = resampled (responseOf (response), response.fileRate, response.sessionRate);
        const auto f = measure (measured, spectrumOf (measured.response, 0, spectrumSize), response.fileRate,
                                response.sessionRate);
        const auto fine = fineFiguresOf (measured, response.fileRate, response.sessionRate);
        const auto where = whereOf (response.name, response.fileRate, response.sessionRate);

        EXPECT_LT (f.heardDb, 1.0) << where;
        EXPECT_LE (std::abs (f.levelDb), levelDb + kept) << where;
        EXPECT_LE (f.shapeDb, shapeDb + kept) << where;
        EXPECT_LE (f.wideShapeDb, wideShapeDb + kept) << where;
        EXPECT_LE (f.delay, delay + kept) << where;
        EXPECT_LE (f.aboveNyquist, aboveNyquist) << where;
        EXPECT_LE (fine.magnitudeDb, fineDb) << where;
        EXPECT_LE (fine.delay, fineDelay) << where;
    }
}

TEST (ResampleResponse, KeepsTheWideShapeOfALongRowWhereTheStepsThatKeepItAsStoredPutAHairMoreAboveTheNyquist)
{
    // Long tilted cabinets that start with a zero sample, from 32.551 and 32.553 kHz at 192 kHz: stored over the whole
    // row their folds kept the wide shape 1.2e-5 and 1.1e-5 dB worse than the fold before the top bands were corrected,
    // where every step of the ladder that keeps it put a few millionths of that fold's energy more above the Nyquist on
    // the finer bins. Each row holds that fold's level and shapes, as these figures measure them, rounded up in their
    // ninth figure, to a tenth of what a figure counts as kept to, and its delay to what a figure counts as kept to.
    expectHeldFigures (
        {
            { { "a long tilted cabinet", afterAZero<longTiltedCabinet>, 0, 32551, 192000 },
              0.0000982639414,
              0.00125650830,
              0.0140440693,
              0.00333521712 },
            { { "a long tilted cabinet", afterAZero<longTiltedCabinet>, 0, 32553, 192000 },
              0.0000988567614,
              0.00126209050,
              0.0140433869,
              0.00367078209 },
        },
        1.0e-6, 1.0e-5);
}

TEST (ResampleResponse,
      KeepsTheWideShapeOfALongRowWhereItsFoldIsStoredPastTheFoldBeforeTheTopBandsByLessThanAFigureIsKeptTo)
{
    // Long tilted cabinets that start with a zero sample, from 32.56, 32.562 and 32.563 kHz at 192 kHz: stored on the
    // finer bins their folds kept the wide shape 8.1e-6, 7.7e-6 and 9.98e-6 dB worse than the fold before the top bands
    // were corrected, under what a figure counts as kept to, and as these figures measure it 1.0e-5 dB worse, so no
    // step was sought that keeps it. Each row holds that fold's level and shapes, as these figures measure them,
    // rounded up in their ninth figure, to a tenth of what a figure counts as kept to, and its delay to what a figure
    // counts as kept to.
    expectHeldFigures (
        {
            { { "a long tilted cabinet", afterAZero<longTiltedCabinet>, 0, 32560, 192000 },
              0.0000989046964,
              0.00126524996,
              0.0140501899,
              0.00330641536 },
            { { "a long tilted cabinet", afterAZero<longTiltedCabinet>, 0, 32562, 192000 },
              0.0000987879024,
              0.00126499966,
              0.0140537558,
              0.00324386145 },
            { { "a long tilted cabinet", afterAZero<longTiltedCabinet>, 0, 32563, 192000 },
              0.0000992489255,
              0.00126843593,
              0.0140528849,
              0.00363869191 },
        },
        1.0e-6, 1.0e-5);
}

TEST (ResampleResponse, KeepsTheWideShapeOfTheFoldBeforeTheTopBandsWereCorrectedWithTheFineStructureHeldOnALongRow)
{
    // A long very dark cabinet that starts with a zero sample, from 27.25 kHz at 48 kHz, longer than the fold's own
    // bins: every fold the search on its stored figures found moved the fine structure 0.06-0.16 dB further than the
    // fold it started from, and none of the way there kept the figures, so the fold kept the wide shape 1.0e-4 dB worse
    // than the fold before the top bands were corrected. The row holds that fold's level, shapes and delay, as these
    // figures measure them, rounded up in their ninth figure.
    expectHeldFigures ({
        { { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 27250, 48000 },
          0.000886285486,
          0.00803371636,
          0.0149546728,
          0.00154070378 },
    });
}

TEST (ResampleResponse, KeepsThePhaseOfTheFoldItSearchesFromWhereTheStoredFiguresAreSearchedWithTheFineStructureHeld)
{
    // Long very dark cabinets that start with a zero sample, from 31.08 kHz at 96 kHz and 34.3 kHz at 88.2 kHz: the
    // search on their stored figures with the fine structure held took folds that turned the phase 0.003 and 0.024
    // samples further than the fold it searched from, within what no one hears of it but past where the fold stood.
    // Each row is held to that fold's worst delay, rounded up in its fourth figure.
    const struct
    {
        ResponseCase response;
        double delay;
    } rows[] { { { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 31080, 96000 }, 0.01366 },
               { { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 34300, 88200 }, 0.01347 } };

    for (const auto& [response, delay] : rows)
    {
        const auto fine = fineFiguresOf (resampled (responseOf (response), response.fileRate, response.sessionRate),
                                         response.fileRate, response.sessionRate);
        EXPECT_LE (fine.delay, delay) << whereOf (response.name, response.fileRate, response.sessionRate);
    }
}

TEST (ResampleResponse,
      ComesNoLaterThanTheFoldItSearchesFromWhereTheStoredFiguresSearchedWithTheFineStructureHeldTurnTheLatestBand)
{
    // Long very dark cabinets that start with a zero sample, from 31.085 and 31.09 kHz at 96 kHz, longer than the
    // fold's own bins: the search on their stored figures with the fine structure held takes folds that turn their
    // band at 7.2 kHz from ahead of its time to behind it, and come 1.39e-3 and 1.35e-3 samples late where the fold
    // they are searched from comes 1.94e-3, with the wide shape 0.010 and 0.009 dB nearer. Each row holds the fold
    // taken to its level, shapes and delay, as these figures measure them, rounded up in their ninth figure.
    expectHeldFigures ({
        { { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 31085, 96000 },
          2.79083977e-05,
          0.0010705651,
          0.00417912488,
          0.00139077567 },
        { { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 31090, 96000 },
          2.62485125e-05,
          0.00106994618,
          0.00483429491,
          0.00134614633 },
    });
}

namespace
{
/** That the fold of a response keeps every heard band within 1 dB, and its level, shapes and delay no worse than
    `held` on the judge's bins and than `heldFiner` on four times as many. */
void expectHeldOnTheseBinsAndOnFinerOnes (const ResponseCase& response, const Figures& held, const Figures& heldFiner)
{
    const auto measured = resampled (responseOf (response), response.fileRate, response.sessionRate);

    for (const auto& [bins, bound] : { std::pair { spectrumSize, held }, std::pair { 4 * spectrumSize, heldFiner } })
    {
        const auto f =
            measure (measured, spectrumOf (measured.response, 0, bins), response.fileRate, response.sessionRate);
        const auto where =
            whereOf (response.name, response.fileRate, response.sessionRate) + " on " + std::to_string (bins) + " bins";

        EXPECT_LT (f.heardDb, 1.0) << where << ", worst band at " << std::lround (f.heardAtHz) << " Hz";
        EXPECT_LE (std::abs (f.levelDb), bound.levelDb) << where;
        EXPECT_LE (f.shapeDb, bound.shapeDb) << where;
        EXPECT_LE (f.wideShapeDb, bound.wideShapeDb) << where;
        EXPECT_LE (f.delay, bound.delay) << where;
    }
}
} // namespace

TEST (ResampleResponse, KeepsTheShapeOfTheFoldBeforeTheTopBandsWereCorrectedOnWholeEdgesOfALongRowWithItsFineStructure)
{
    // A long very dark cabinet that starts with a zero sample, from 38.5 kHz at 44.1 kHz, longer than the fold's own
    // bins: the search with every figure held took a fold whose shape to 8 kHz those bins read 7e-7 dB better than
    // the band fold's and its stored samples 1.9e-5 dB worse on bands that count their edges' bins whole, as these
    // figures count them; every fold on the way to one that mended it afterwards moved the fine structure further.
    // The row holds the fold before the top bands were corrected to its level, shapes and delay, rounded up in their
    // ninth figure, on these bins and on four times as many, and the fine structure of the fold it took (worst band,
    // worst delay) to what no one hears past it.
    const ResponseCase response { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 38500, 44100 };
    expectHeldOnTheseBinsAndOnFinerOnes (
        response,
        { .levelDb = 0.0012537750, .shapeDb = 0.0056402501, .wideShapeDb = 0.016999439, .delay = 0.00066377950 },
        { .levelDb = 0.0012536799, .shapeDb = 0.0056404746, .wideShapeDb = 0.016999238, .delay = 0.00066382541 });
    expectNoFurtherOffThanWhatNoOneHearsPast ({ { response, { 0.20878066, 0.035688214 } } });
}

TEST (ResampleResponse, TimesALongRowOnlyByFoldsThatKeepItsHeardBandsWithinADecibelOverAllOfIt)
{
    // A long very dark cabinet that starts with a zero sample, from 22.84 kHz at 48 kHz: the ladder's fold came
    // 8.7e-5 samples later than the band fold, and the ladder run again with the delay of its bands held brought it on
    // time with its band at 11.5 kHz 0.95 dB off on the fold's own bins, which hold the start of the row alone, and
    // 1.04 dB off over all of it. The row holds every heard band within 1 dB, and the level, shapes and delay of the
    // fold before the top bands were corrected, rounded up in their ninth figure, on these bins and on four times as
    // many.
    expectHeldOnTheseBinsAndOnFinerOnes (
        { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 22840, 48000 },
        { .levelDb = 0.000156967693, .shapeDb = 0.0128729885, .wideShapeDb = 0.0128729885, .delay = 0.00167270845 },
        { .levelDb = 0.000156976836, .shapeDb = 0.0128727735, .wideShapeDb = 0.0128727735, .delay = 0.00167273517 });
}

/** A long very dark cabinet that starts with a zero sample, every sample a billionth louder: what no one hears. */
test::Signal aHairLouderAfterAZero (double rate)
{
    auto ir = afterAZero<longVeryDarkCabinet> (rate);

    for (auto& x : ir)
        x *= 1 + 1e-9;

    return ir;
}

TEST (ResampleResponse, TakesNoFoldOfTheHeldRunThatMissesAHeardBandOfALongRowByADecibelOverAllOfIt)
{
    // The row above, a billionth louder: the ladder run again with the delay of its bands held comes on time, within
    // 0.95 dB over the whole row, as there, but the fold taken between the held run's and the first run's, 5.4e-4
    // samples earlier, missed a heard band by 1.09 dB over all of it, and the fold nearer the start's by 1.06.
    // It holds every heard band within 1 dB, and the same level, shapes and delay, on both bin counts.
    expectHeldOnTheseBinsAndOnFinerOnes (
        { "a long very dark cabinet a billionth louder", aHairLouderAfterAZero, 0, 22840, 48000 },
        { .levelDb = 0.000156967693, .shapeDb = 0.0128729885, .wideShapeDb = 0.0128729885, .delay = 0.00167270845 },
        { .levelDb = 0.000156976836, .shapeDb = 0.0128727735, .wideShapeDb = 0.0128727735, .delay = 0.00167273517 });
}

TEST (ResampleResponse, TakesAFoldOnTheWayToTheSearchedOneWhereThatMissesAHeardBandOfALongRowOnWholeEdges)
{
    // A long very dark cabinet that starts with a zero sample, from 22.846 kHz at 44.1 kHz: the held run's fold, a hair
    // past the first run's level as stored, was searched inside its figures to a fold that missed the band at 11.5 kHz
    // over the whole row by 0.995 dB counting the share of each edge's bin and by 1.07 dB counting it whole, as these
    // figures do; the first run's fold read 0.46 dB off in a twenty-fourth of an octave. The row holds every heard band
    // within 1 dB, the level, shapes and delay of the fold before the top bands were corrected, rounded up in their
    // ninth figure, on these bins and on four times as many, and its fine structure to what no one hears past that
    // one's.
    const ResponseCase response { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 22846, 44100 };
    expectHeldOnTheseBinsAndOnFinerOnes (
        response,
        { .levelDb = 0.000165205749, .shapeDb = 0.0141098727, .wideShapeDb = 0.0141098727, .delay = 0.00159426008 },
        { .levelDb = 0.000165220103, .shapeDb = 0.0141091527, .wideShapeDb = 0.0141091527, .delay = 0.00159435028 });
    expectNoFurtherOffThanWhatNoOneHearsPast ({ { response, { 0.0167249332, 0.0180120352 } } });
}

TEST (ResampleResponse, TurnsThePhaseOfALongRowNoFurtherWhereItsShapesAreSearchedAgainOnWholeEdges)
{
    // A long very dark cabinet that starts with a zero sample, from 22.1 kHz at 48 kHz, longer than the fold's own
    // bins: its fold, searched again with the shapes held on bands that count their edges' bins whole, came with the
    // phase turned 0.076 samples, where the fold it replaced turned it 0.045 and the fold before the top bands were
    // corrected 0.016. The row holds that last figure to what no one hears past it.
    const ResponseCase response { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 22100, 48000 };
    const auto fine = fineFiguresOf (resampled (responseOf (response), response.fileRate, response.sessionRate),
                                     response.fileRate, response.sessionRate);

    EXPECT_LE (fine.delay, 0.016361472 + 0.05) << whereOf (response.name, response.fileRate, response.sessionRate);
}

namespace
{
// With one zero sample in front, the band fold of a smooth, a steep, a very dark or a long tilted cabinet from
// 24.35 or 30.7 kHz puts far less above the file's Nyquist than that of the same cabinet without it, a 21st of it
// for the smooth one, and misses the top band by 3.3-4.3 dB. No correction aimed at the top bands' magnitude with
// the phase the fold has there brings them within the margin with no more above the Nyquist than that; a search
// over the corrected samples with every figure held does, with less there than the band fold. The first sample
// stays the band fold's, and no sample peaks higher. From 27.2-27.3 kHz the ladder does bring the top bands within
// the margin, but only on weights that cost another figure: the steep cabinet's level and shape (2.2e-3 dB worse
// at 44.1 kHz) or the very dark one's timing (1.4e-3 samples later); the search holds them too. The smooth one
// from 27.2 kHz at 48 kHz the ladder brings within it with every other figure kept, but a fifth heavier above the
// Nyquist than the band fold; the search takes that off too. The long tilted one from 27.2 kHz at 48 kHz cut to 300
// samples came 5.6e-3 samples later than the band fold, and no fold as light above the Nyquist as that keeps the
// timing: one no heavier there than the band fold does. The very dark one half a second long from 30.7 kHz at
// 48 kHz is longer there than the fold's own bins, and missed the top band by 3.8 dB as the band fold
// does; from 38.7 kHz at 44.1 kHz the ladder brought it within the margin, but 1.9e-3 samples later than the band
// fold and 8 % heavier above the Nyquist, and the search with each band held to the band fold's found nothing
// lighter on time: with each band free within the bounds it does, from 38.71 kHz only with the delay aimed half as
// far inside the band fold's, where aimed further its every fold within the margin came 3-12 % heavier there. A
// bare impulse or a few taps from 38.65-39 kHz at 48 kHz, or from 38.65 kHz at 44.1 kHz, peaks at the sample after
// the zero, which a correction moves: the ladder brings the top bands within the margin only on weights that raise
// that peak, and the search with a penalty stops short of its bounds, so both kept the band fold, 1.2-2.0 dB off
// at 18.2 kHz; the search with multipliers from the band fold comes to them. From 38.6 kHz at 44.1 kHz the ladder
// brought them to 0.99 dB, within the line but on weights that raised that peak 3e-4 of it over the band fold's;
// the same search takes them within the margin with the peak lower. A very dark cabinet from 38.6 kHz at 192 kHz
// the ladder brought within the margin with every figure kept on the fold's own bins, lighter above the Nyquist
// there than the band fold, but 4.5e-4 heavier on these: the fold's bins counted the one across the Nyquist whole,
// where the band fold is heaviest and the correction took most. A long very dark one from 40 kHz at 192 kHz the
// ladder brought within the margin lighter there than the band fold even with that bin counted by its share, but
// 3.2e-4 heavier on these: the correction holds that energy to first order only.
const ResponseCase startingWithAZeroSample[] {
    { "a smooth cabinet", afterAZero<smoothCabinet>, 0, 24350, 48000 },
    { "a steep cabinet", afterAZero<steepCabinet>, 0, 30700, 48000 },
    { "a very dark cabinet", afterAZero<veryDarkCabinet>, 0, 24350, 44100 },
    { "a long tilted cabinet", afterAZero<longTiltedCabinet>, 301, 30700, 48000 },
    { "a steep cabinet", afterAZero<steepCabinet>, 0, 27300, 44100 },
    { "a very dark cabinet", afterAZero<veryDarkCabinet>, 0, 27200, 48000 },
    { "a smooth cabinet", afterAZero<smoothCabinet>, 0, 27200, 48000 },
    { "a long tilted cabinet", afterAZero<longTiltedCabinet>, 301, 27200, 48000 },
    { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 30700, 48000 },
    { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 38700, 44100 },
    { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 38710, 44100 },
    { "an impulse", afterAZero<anImpulse>, 0, 38700, 48000 },
    { "a few taps", afterAZero<fewTaps>, 0, 38900, 48000 },
    { "an impulse", afterAZero<anImpulse>, 0, 39000, 48000 },
    { "an impulse", afterAZero<anImpulse>, 0, 38600, 44100 },
    { "a few taps", afterAZero<fewTaps>, 0, 38600, 44100 },
    { "a very dark cabinet", afterAZero<veryDarkCabinet>, 0, 38600, 192000 },
    { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 40000, 192000 }
};

// A few taps that start with a zero sample, from 30.7-31.1 kHz at 44.1 kHz, peak at the sample after the zero too:
// the band fold takes it down to 0.87 of the file's peak, and every fold that brings the top band, at 14.5 kHz, within
// the margin raises it by 0.3-1.5 %, so each was refused and the band fold stayed, 2.5-2.7 dB off there. The response
// itself comes to 0.96 there with nothing folded: a fold that peaks no higher than that keeps every other figure as
// well as the band fold, with less above the Nyquist.
const ResponseCase peakingAfterAZeroSample[] { { "a few taps", afterAZero<fewTaps>, 0, 30700, 44100 },
                                               { "a few taps", afterAZero<fewTaps>, 0, 30800, 44100 },
                                               { "a few taps", afterAZero<fewTaps>, 0, 30900, 44100 },
                                               { "a few taps", afterAZero<fewTaps>, 0, 31000, 44100 },
                                               { "a few taps", afterAZero<fewTaps>, 0, 31100, 44100 } };

double peakOf (const test::Signal& y)
{
    return std::abs (std::ranges::max (y, {}, [] (double x) { return std::abs (x); }));
}

/** That the fold of a response that starts with a zero sample keeps every figure as well as its band fold, its first
    sample too, puts no more above the file's Nyquist than the band fold and no more above the highest heard band than
    twice its, and peaks no higher than `mostPeak (band fold, reference)`. */
template <typename MostPeak>
void expectTheTopBandsWithinTheMargin (const ResponseCase& response, MostPeak mostPeak)
{
    constexpr double shapeResolutionDb = 5.0e-4, delayResolution = 1.0e-4, sampleResolution = 1.0e-6;
    const auto& [name, make, length, fileRate, sessionRate] = response;
    const auto measured = resampled (responseOf (response), fileRate, sessionRate);
    const auto band = bandFolded (measured, fileRate, sessionRate);
    const auto where = whereOf (name, fileRate, sessionRate);
    const Folds folds { measure (measured, spectrumOf (measured.response, 0, spectrumSize), fileRate, sessionRate),
                        measure (measured, spectrumOf (band, 0, spectrumSize), fileRate, sessionRate), where };

    expectAsWellAsTheBandFold (folds, shapeResolutionDb, delayResolution);
    EXPECT_LE (folds.fold.aboveNyquist, folds.band.aboveNyquist) << where;
    EXPECT_LE (folds.fold.aboveHeard, 2 * folds.band.aboveHeard) << where;
    EXPECT_NEAR (measured.response[0], band[0], sampleResolution) << where;
    EXPECT_LE (peakOf (measured.response), mostPeak (band, measured.reference) + sampleResolution) << where;
}

class ResampleResponseOfCabinetsThatStartWithAZeroSample : public testing::TestWithParam<int>
{};

class ResampleResponseThatPeaksAfterAZeroSample : public testing::TestWithParam<int>
{};
} // namespace

TEST_P (ResampleResponseOfCabinetsThatStartWithAZeroSample, KeepsTheTopBandsWithinTheMargin)
{
    expectTheTopBandsWithinTheMargin (startingWithAZeroSample[GetParam()],
                                      [] (const test::Signal& band, const test::Signal&) { return peakOf (band); });
}

INSTANTIATE_TEST_SUITE_P (EachRow, ResampleResponseOfCabinetsThatStartWithAZeroSample,
                          eachRowOf (startingWithAZeroSample));

TEST_P (ResampleResponseThatPeaksAfterAZeroSample, KeepsTheTopBandsWithinTheMarginAndNoSamplePastTheResponsesOwnPeak)
{
    expectTheTopBandsWithinTheMargin (peakingAfterAZeroSample[GetParam()],
                                      [] (const test::Signal&, const test::Signal& reference)
                                      { return peakOf (reference); });
}

INSTANTIATE_TEST_SUITE_P (EachRow, ResampleResponseThatPeaksAfterAZeroSample, eachRowOf (peakingAfterAZeroSample));

/** The energy of what the response whose transform is `y` misses of the reference in each heard band, in magnitude
    and phase alike, as a share of the reference's energy there. */
std::vector<double> missedInBands (const Measured& m, const Spectrum& y, double fileRate, double sessionRate)
{
    const auto b = spectrumOf (m.reference, m.origin, y.size());
    const double binHz = sessionRate / static_cast<double> (y.size());
    const double heardTop = std::min (20000.0, 0.95 * fileRate / 2);
    std::vector<double> missed;

    for (double hz = 80; hz * std::pow (2.0, -1.0 / 12) < heardTop; hz *= std::pow (2.0, 1.0 / 6))
    {
        const double upper = hz <= heardTop ? hz * std::pow (2.0, 1.0 / 12) : heardTop;
        double error = 0, referenceEnergy = 0;

        for (auto k = static_cast<std::size_t> (hz * std::pow (2.0, -1.0 / 12) / binHz);
             static_cast<double> (k) * binHz < upper; ++k)
        {
            error += std::norm (y[k] - b[k]);
            referenceEnergy += std::norm (b[k]);
        }

        missed.push_back (error / referenceEnergy);
    }

    return missed;
}

TEST (ResampleResponse, MissesTheTopBandsOfADarkCabinetThatStartsWithAZeroSampleNoFurtherThanTheBandFoldOrByATenth)
{
    // From 39 kHz at 48 kHz the file's Nyquist lies on the centre of a bin of the fold's own transform. Held to the
    // energy above it with that bin counted by its share, the ladder's fold came half as heavy there, every
    // sixth-octave band within the margin, but missed the response in its 16 and 18 kHz bands by 0.32 and 0.36 of
    // their energy, in magnitude and phase together, where the band fold misses them by under a tenth and by 0.28:
    // its twenty-fourth octaves there lay 4.7 dB apart, and a slot of it blended with the same cabinet from another
    // rate would comb there. The ladder's first fold, kept in its place, put 1.0e-3 more above the file's Nyquist than
    // the fold before the top bands were corrected, as these figures measure it (90.3229363, rounded up); a little of
    // the way towards the held fold puts less there than that, every band missed as before.
    constexpr double fileRate = 39000, sessionRate = 48000, missedShare = 0.1, earlierAbove = 90.3229363;
    const auto measured = resampled (
        responseOf ({ "a dark cabinet", afterAZero<darkCabinet>, 0, fileRate, sessionRate }), fileRate, sessionRate);
    const auto band = bandFolded (measured, fileRate, sessionRate);
    const auto spectrum = spectrumOf (measured.response, 0, spectrumSize);
    const auto ofFold = missedInBands (measured, spectrum, fileRate, sessionRate);
    const auto ofBand = missedInBands (measured, spectrumOf (band, 0, spectrumSize), fileRate, sessionRate);

    for (std::size_t k = 0; k < ofFold.size(); ++k)
        EXPECT_LE (ofFold[k], std::max (ofBand[k], missedShare)) << "band " << k;

    EXPECT_LE (measure (measured, spectrum, fileRate, sessionRate).aboveNyquist, earlierAbove);
}

TEST (ResampleResponse, PutsNoMoreAboveTheFilesNyquistThanBeforeTheCorrectionWhereTheFoldHeldByShareReadsHeavierFiner)
{
    // Cabinets that start with a zero sample, a dark and a smooth one from 37 kHz at 44.1 kHz and a few taps from 36
    // kHz at 88.2 kHz: the ladder's fold held by the share of the bin across the file's Nyquist keeps every figure,
    // that energy too on the fold's own bins, but the correction holds it to first order only, and these bins read it
    // 1.1e-6 to 2.7e-5 heavier there than the fold before the top bands were corrected. A little past it on the way
    // from the ladder's first fold, every figure kept, it reads lighter. Long very dark ones from 39.99 and 40.01 kHz
    // and from 22.05 and 22.06 kHz at 192 kHz, and a few taps from 32.803 kHz at 44.1 kHz, read 6.5e-6 to 6.1e-4
    // heavier so held, and lighter only further past it: a few steps of the way fixed in advance reached some of these
    // rows and not their neighbours. A long tilted cabinet from 32 kHz at 48 kHz and a few taps from 44.1 and
    // 44.11 kHz at 96 kHz so held, and every fold on that way, peak higher than the ladder's first fold by a millionth
    // of it or less; held to its peak exactly they were refused, and read 1.2e-6 to 9.3e-5 heavier there than the
    // earlier fold. From 32.01 kHz the fold so held peaks 1.3e-6 of itself past the ladder's first fold, at its third
    // sample, and every fold on the way with it: refused, the ladder's first fold read 2.7e-4 heavier there than the
    // earlier fold; held so again with that sample where the first fold has it, it reads lighter. Each row's figure is
    // what that earlier fold put above the Nyquist, as these figures measure it, rounded up in its ninth figure.
    const ResponseAndFigure cases[] {
        { { "a dark cabinet", afterAZero<darkCabinet>, 0, 37000, 44100 }, 93.2381800 },
        { { "a smooth cabinet", afterAZero<smoothCabinet>, 0, 37000, 44100 }, 1981.92336 },
        { { "a few taps", afterAZero<fewTaps>, 0, 36000, 88200 }, 5190.69969 },
        { { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 39990, 192000 }, 77.6138298 },
        { { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 40010, 192000 }, 77.5616450 },
        { { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 22050, 192000 }, 94.0964271 },
        { { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 22060, 192000 }, 93.9638168 },
        { { "a few taps", afterAZero<fewTaps>, 0, 32803, 44100 }, 4180.83510 },
        { { "a long tilted cabinet", afterAZero<longTiltedCabinet>, 0, 32000, 48000 }, 300.419257 },
        { { "a long tilted cabinet", afterAZero<longTiltedCabinet>, 0, 32010, 48000 }, 300.190778 },
        { { "a few taps", afterAZero<fewTaps>, 0, 44100, 96000 }, 5189.74901 },
        { { "a few taps", afterAZero<fewTaps>, 0, 44110, 96000 }, 5174.44602 },
    };

    for (const auto& [response, earlierAbove] : cases)
    {
        const auto measured = resampled (responseOf (response), response.fileRate, response.sessionRate);
        const auto f = measure (measured, spectrumOf (measured.response, 0, spectrumSize), response.fileRate,
                                response.sessionRate);
        const auto where = whereOf (response.name, response.fileRate, response.sessionRate);

        EXPECT_LT (f.heardDb, 1.0) << where;
        EXPECT_LE (f.aboveNyquist, earlierAbove) << where;
    }
}

TEST (ResampleResponse, ComesNoLaterThanTheFoldBeforeTheTopBandsWereCorrectedWhereOnlyFinerBinsHoldItsTiming)
{
    // Long very dark cabinets that start with a zero sample, from 192 and 191.99 kHz at 44.1 kHz, are longer than the
    // fold's own bins, which time its start alone: there the ladder's fold came no later than the band fold, and these
    // bins read it 1.2e-4 samples later than the fold before the top bands were corrected. A few taps from 175.767 kHz
    // at 48 kHz came 9.7e-6 samples later than the band fold on its own bins and 1e-5 later than that fold on these.
    // The long very dark one from 22.05 kHz at 96 kHz came 1.3e-7 samples later than the band fold on its own bins,
    // which no turn moves, and 1.8e-5 later than the fold before the top bands were corrected on these. Turned back to
    // the band fold as it is stored, each holds that fold's delay, and its level and shapes to what a figure counts as
    // kept to.
    constexpr double keptDb = 1.0e-5;
    expectHeldFigures (
        { { { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 192000, 44100 },
            0.0102500663,
            0.072579651,
            0.109946414,
            0.00696431415 },
          { { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 191990, 44100 },
            0.010250007,
            0.0725831026,
            0.109947798,
            0.00695349293 },
          { { "a few taps", fewTaps, 0, 175767, 48000 }, 0.0671785549, 0.061610623, 0.190043589, 0.014269017 },
          { { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 22050, 96000 },
            7.34331385e-05,
            0.0110615009,
            0.0110615009,
            0.00292064744 } },
        keptDb);
}

TEST (ResampleResponse, ComesNoLaterThanTheFoldBeforeTheTopBandsWereCorrectedAgainstTheResponseReadAtEachSamplesPlace)
{
    // A long very dark cabinet cut to 1,000 samples, from 24.25 kHz at 48 kHz, and one that starts with a zero sample,
    // from 30.51 kHz at 44.1 kHz, where stepping each new sample's place along in floats drifts: their folds came
    // 2.0e-5 and 1.5e-5 samples later than the fold before the top bands were corrected, at 7.2 and 1.28 kHz, against
    // the band-limited response read at each sample's own place. A long tilted cabinet that starts with a zero sample,
    // from 39 kHz at 48 kHz, came 9.2e-6 samples later than that fold here and 1.9e-5 on bins four times finer, at
    // 1.44 kHz, where bins eight times finer than the fold's own read it on time. A bare impulse that starts with a
    // zero sample, from 24.25 kHz at 44.1 kHz, came 8.6e-5 samples later than that fold at 1.28 kHz, every band early,
    // where every turn back raised its shape past that fold's; from 24.255 kHz it came 1.7e-5 later at 1 kHz, where
    // the fold's own bands, which read that fold's latest band, at 80 Hz, 1.4e-5 later than these, read it within.
    // Each holds that fold's delay, and its level and shapes to what a figure counts as kept to, rounded up in their
    // ninth figure.
    constexpr double keptDb = 1.0e-5;
    expectHeldFigures ({ { { "an impulse", afterAZero<anImpulse>, 0, 24250, 44100 },
                           0.00565930064,
                           0.0180286039,
                           0.0180286039,
                           0.00669577532 },
                         { { "an impulse", afterAZero<anImpulse>, 0, 24255, 44100 },
                           0.00565799808,
                           0.018028474,
                           0.018028474,
                           0.00674610831 },
                         { { "a long very dark cabinet", longVeryDarkCabinet, 1000, 24250, 48000 },
                           0.00350717267,
                           0.0215013895,
                           0.0215013895,
                           0.00285098430 },
                         { { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 30510, 44100 },
                           0.00128638270,
                           0.00662929073,
                           0.0168046047,
                           0.00139769655 },
                         { { "a long tilted cabinet", afterAZero<longTiltedCabinet>, 0, 39000, 48000 },
                           0.000305368847,
                           0.00354222290,
                           0.0172899413,
                           0.00143560627 } },
                       keptDb);
}

TEST (ResampleResponse, ComesNoLaterThanTheFoldBeforeTheTopBandsWereCorrectedWhereOnlyFinerBinsTimeTheTimedFoldLate)
{
    // A bare impulse that starts with a zero sample, from 111.77 and 138.78 kHz at 44.1 kHz, and a few taps so from
    // 111.77 kHz: the timing search brought the ladder's fold a millionth of a sample earlier than the band fold on
    // the fold's own bins, and the steps after it kept it so, 1.0e-5 to 1.2e-5 samples later than the fold before the
    // top bands were corrected on these. Each row holds that fold's delay, and its level and shapes to what a figure
    // counts as kept to, as these figures measure them, rounded up in their ninth figure.
    constexpr double keptDb = 1.0e-5;
    expectHeldFigures ({ { { "an impulse", afterAZero<anImpulse>, 0, 111770, 44100 },
                           0.136866226,
                           0.167102399,
                           0.334057818,
                           0.0488075331 },
                         { { "an impulse", afterAZero<anImpulse>, 0, 138780, 44100 },
                           0.138700607,
                           0.156059691,
                           0.341886455,
                           0.0465587833 },
                         { { "a few taps", afterAZero<fewTaps>, 0, 111770, 44100 },
                           0.1323461,
                           0.19124615,
                           0.483647652,
                           0.048050533 } },
                       keptDb);
}

TEST (ResampleResponse, ComesNoLaterThanTheFoldBeforeTheTopBandsWereCorrectedPartOfTheWayToAShortTimedFold)
{
    // Responses no longer than their correction. A tilted cabinet cut to 300 samples from 113.01 kHz at 44.1 kHz: its
    // ladder fold came 7.6e-6 samples later than the band fold on the fold's own bins and 1.2e-5 later than the fold
    // before the top bands were corrected on these; its timed fold, every other figure better, moves its fine
    // structure 1.2 dB further in a twenty-fourth of an octave and 0.64 samples in phase. A few taps so from 113.01 and
    // 108.13 kHz came 8e-5 and 2e-5 samples later on both, and every timed fold that keeps their other figures moves
    // the fine structure further than the fold taken. Each row holds the delay of the fold before the top bands were
    // corrected, its level and shapes to what a figure counts as kept to, rounded up in their ninth figure, and the
    // fine structure of the fold taken to within what no one hears.
    constexpr double inaudibleDb = 0.1, inaudibleDelay = 0.05;
    const struct
    {
        ResponseAndHeldFigures held;
        FineFigures ofTheFoldTaken;
    } rows[] { { { { "a tilted cabinet", tiltedCabinet, 300, 113010, 44100 },
                   0.00113881239,
                   0.0691891341,
                   0.0691891341,
                   0.163823063 },
                 { 0.23716246, 0.21071109 } },
               { { { "a few taps", fewTaps, 300, 113010, 44100 }, 0.140573915, 0.110408201, 0.469605511, 0.0447315074 },
                 { 0.52277944, 0.04490787 } },
               { { { "a few taps", fewTaps, 300, 108130, 44100 }, 0.14256091, 0.109221097, 0.452004542, 0.0458850334 },
                 { 0.49962744, 0.04593192 } } };

    for (const auto& [held, ofTheFoldTaken] : rows)
    {
        expectHeldFigures ({ held }, 1.0e-5);

        const auto& response = held.response;
        const auto fine = fineFiguresOf (resampled (responseOf (response), response.fileRate, response.sessionRate),
                                         response.fileRate, response.sessionRate);
        const auto where = whereOf (response.name, response.fileRate, response.sessionRate);
        EXPECT_LE (fine.magnitudeDb, ofTheFoldTaken.magnitudeDb + inaudibleDb) << where;
        EXPECT_LE (fine.delay, ofTheFoldTaken.delay + inaudibleDelay) << where;
    }
}

TEST (ResampleResponse, ComesNoLaterThanTheFoldBeforeTheTopBandsWereCorrectedWhereTheCorrectionTurnsEveryBandAlike)
{
    // The correction that brings the top bands of a few taps from 140 and 145 kHz at 44.1 kHz within the margin holds
    // the energy of every band below them and turns them all later alike, by 1.7e-4 samples, and every fold with their
    // timing held peaks far over it; a bare impulse from 145 kHz at 48 kHz that starts with a zero sample came so
    // 8.6e-5 samples later. The least correction that turns them back, every energy held, keeps every other figure.
    // Each row holds the level, shapes and delay of the fold before the top bands were corrected, as these figures
    // measure them, rounded up in their ninth figure, the delay to within what a figure counts as kept to.
    constexpr double keptDelay = 1.0e-5;
    expectHeldFigures (
        {
            { { "a few taps", fewTaps, 0, 140000, 44100 }, 0.120408305, 0.101008047, 0.420417446, 0.03627897 },
            { { "a few taps", fewTaps, 0, 145000, 44100 }, 0.115928537, 0.0978235564, 0.39773714, 0.0346051832 },
            { { "an impulse", afterAZero<anImpulse>, 0, 145000, 48000 },
              0.0903505448,
              0.106482408,
              0.213126092,
              0.0222827388 },
        },
        0, keptDelay);

    // Few taps from 160.9 kHz at 48 kHz that start with a zero sample have a turn aimed earlier than the band fold that
    // keeps every figure, where one turned to the band fold itself came a little later than the fold before the top
    // bands were corrected. From 94.7, 108.1 and 134.85 kHz they came 1.2e-4 to 1.7e-4 samples later than it: turning
    // their latest bands turned a band above them, free, later still, and from 108.1 kHz, with that band held too,
    // raised the peak sample. A bare impulse so from 176.4 kHz came 4.8e-5 samples later, its turn refused for
    // 3e-8 and 5e-7 dB of its stored level and shape; from 160 kHz, so turned to within the rounding of the store, it
    // kept its shape 1.04e-5 dB further from the response's than that fold, and turned a tolerance earlier it keeps it
    // outright. From 175.77 kHz, 4.8e-5 samples later, every turn kept its stored level and wide shape 1.3e-6 and
    // 1.7e-6 dB further off than the fold taken, each still within what a figure counts as kept to of that fold's.
    // Each comes no later than that fold, its level and shapes as it keeps them to what a figure counts as kept to.
    constexpr double keptDb = 1.0e-5;
    expectHeldFigures (
        {
            { { "a few taps", afterAZero<fewTaps>, 0, 160907, 48000 },
              0.0584322124,
              0.0791634137,
              0.165944242,
              0.0163286749 },
            { { "a few taps", afterAZero<fewTaps>, 0, 94710, 48000 },
              0.11010758,
              0.17519271,
              0.370281458,
              0.0341293019 },
            { { "a few taps", afterAZero<fewTaps>, 0, 108129, 48000 },
              0.0975655522,
              0.150295862,
              0.347276265,
              0.0294770096 },
            { { "a few taps", afterAZero<fewTaps>, 0, 134850, 48000 },
              0.0730313002,
              0.105083363,
              0.231565085,
              0.0211986441 },
            { { "an impulse", afterAZero<anImpulse>, 0, 176400, 48000 },
              0.0872943321,
              0.0975152669,
              0.206252499,
              0.0208771939 },
            { { "an impulse", afterAZero<anImpulse>, 0, 160000, 48000 },
              0.0892690528,
              0.102301109,
              0.210280526,
              0.0216634407 },
            { { "an impulse", afterAZero<anImpulse>, 0, 175770, 48000 },
              0.087377606,
              0.0976980809,
              0.206431642,
              0.0209091186 },
        },
        keptDb, 0);
}

TEST (ResampleResponse, KeepsThePhaseOfALongRowThatATurnBackWouldKeepOnlyWithinTheFoldBeforeTheTopBandsWereCorrected)
{
    // A long very dark cabinet from 23 kHz at 48 kHz: turned back on the start that the fold's bins hold, its stored
    // figures kept only within what a figure counts as kept to of the fold before the top bands were corrected, it
    // came 1e-5 samples earlier than that fold and its phase in a twenty-fourth of an octave 0.006 samples further
    // off. It keeps the phase of the fold before the top bands were corrected. From 22.985 kHz, where the ladder's
    // fold held by its share of the bin across the Nyquist comes in over the whole row, timed with every band held
    // its twenty-fourth-octave bands came 0.105 dB off, where the fold before the top bands were corrected keeps them
    // 0.033 dB off: it keeps that magnitude, and the held fold's phase. Each row keeps the fold's level, shapes and
    // delay to what a figure counts as kept to, and each bound is rounded up in its ninth figure.
    constexpr double unbounded = std::numeric_limits<double>::infinity();
    const struct
    {
        ResponseAndHeldFigures row;
        double fineDb, fineDelay;
    } rows[] { { { { "a long very dark cabinet", longVeryDarkCabinet, 0, 23000, 48000 },
                   0.00366105458,
                   0.0207390445,
                   0.0207390445,
                   0.00269457749 },
                 unbounded,
                 0.0352281262 },
               { { { "a long very dark cabinet", longVeryDarkCabinet, 0, 22985, 48000 },
                   0.00366116029,
                   0.0208002144,
                   0.0208002144,
                   0.00276796955 },
                 0.0330936006,
                 0.0371257430 } };

    for (const auto& [row, fineDb, fineDelay] : rows)
    {
        expectHeldFigures ({ row }, 1.0e-5, 1.0e-5);

        const auto& response = row.response;
        const auto fine = fineFiguresOf (resampled (responseOf (response), response.fileRate, response.sessionRate),
                                         response.fileRate, response.sessionRate);
        const auto where = whereOf (response.name, response.fileRate, response.sessionRate);
        EXPECT_LE (fine.magnitudeDb, fineDb) << where;
        EXPECT_LE (fine.delay, fineDelay) << where;
    }
}

TEST (ResampleResponse, ComesNoLaterThanTheFoldBeforeTheTopBandsWereCorrectedWhereItTurnsABandLateAsFarAsThatFoldsEarly)
{
    // A long very dark cabinet that starts with a zero sample, from 27.25 kHz at 44.1 kHz: its fold turned a band late
    // to within 1e-5 samples of the worst band of the fold before the top bands were corrected, which comes early,
    // and against the band-limited reference, 1.4e-5 samples apart in every band from the row the fold starts from,
    // it read 1.5e-5 samples later than that fold. The search with every figure held turned such a worst band over
    // by as much: from 27.245 kHz at 44.1 kHz its band at 6.45 kHz, 1.50e-3 samples early, came 1.49e-3 late, and
    // against that reference, 2.9e-4 samples apart, the fold read 5.9e-4 samples later than the band fold; from
    // 27.25 kHz at 48 kHz its wide shape read 1.0e-4 dB worse, and from 22.1 kHz at 48 kHz its level 1.3e-5 dB
    // further off and its delay 1.0e-5 samples later on the finer bins. Each row holds that fold's level, shapes
    // and delay to what a figure counts as kept to, rounded up in their ninth figure, on the judge's bins and on bins
    // four times finer.
    constexpr double keptDb = 1.0e-5, keptDelay = 1.0e-5;
    const struct
    {
        ResponseAndHeldFigures row;
        double finerDelay;
    } rows[] {
        { { { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 27250, 44100 },
            0.000940790417,
            0.00852648815,
            0.0151021454,
            0.00150257786 },
          0.00149798038 },
        { { { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 27245, 44100 },
            0.000939393868,
            0.00855498319,
            0.0150991131,
            0.00152548713 },
          0.00151954988 },
        { { { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 27250, 48000 },
            0.000886285486,
            0.00803371636,
            0.0149546728,
            0.00154070378 },
          0.00154084041 },
        { { { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 22100, 48000 },
            -7.51861437e-06,
            0.0136002127,
            0.0136002127,
            0.00183480887 },
          0.00183493482 },
    };

    for (const auto& [row, finerDelay] : rows)
    {
        expectHeldFigures ({ row }, keptDb, keptDelay);

        const auto& response = row.response;
        const auto measured = resampled (responseOf (response), response.fileRate, response.sessionRate);
        const auto finer = measure (measured, spectrumOf (measured.response, 0, 4 * spectrumSize), response.fileRate,
                                    response.sessionRate);
        EXPECT_LE (finer.delay, finerDelay + keptDelay)
            << whereOf (response.name, response.fileRate, response.sessionRate);
    }
}

TEST (ResampleResponse,
      ComesNoLaterThanTheFoldBeforeTheTopBandsWereCorrectedAtEachSamplesPlaceWhereATurnMovesItsOwnBins)
{
    // A long very dark cabinet that starts with a zero sample, from 38.639 kHz at 44.1 kHz: its fold came 3.9e-5
    // samples later than the fold before the top bands were corrected against the band-limited reference, where the
    // fold's own bins, against the row whose places the resampler steps along in floats, read it earlier. Every turn
    // that brought it back on time at each sample's own place came a hair later on the fold's own bins than the fold
    // itself, or moved another figure of it by a hair, though each stayed inside that fold's, and was refused. It
    // comes no later than that fold on the judge's bins and on bins four times finer, keeps its level and shapes no
    // worse and puts no more above the Nyquist. From 38.622 kHz, which came 2.1e-5 samples later and takes a minute
    // to fold, the fold's record holds it.
    const ResponseCase response { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 38639, 44100 };
    const auto measured = resampled (responseOf (response), response.fileRate, response.sessionRate);
    const auto folds = foldsOf (response.name, measured, response.fileRate, response.sessionRate);
    const auto finerOf = [&] (const test::Signal& y)
    { return measure (measured, spectrumOf (y, 0, 4 * spectrumSize), response.fileRate, response.sessionRate); };

    expectAsWellAsTheBandFold (folds, 0, 0);
    EXPECT_LE (folds.fold.aboveNyquist, folds.band.aboveNyquist) << folds.where;
    EXPECT_LE (finerOf (measured.response).delay,
               finerOf (bandFolded (measured, response.fileRate, response.sessionRate)).delay)
        << folds.where;
}

namespace
{
/** A response and the most its fold's fine figures may come to. */
struct ResponseAndFineFigures
{
    ResponseCase response;
    FineFigures most;
};

/** That the fold of each response keeps its fine figures within the most its row gives. */
void expectFineFiguresAtMost (std::initializer_list<ResponseAndFineFigures> rows)
{
    for (const auto& [response, most] : rows)
    {
        const auto fine = fineFiguresOf (resampled (responseOf (response), response.fileRate, response.sessionRate),
                                         response.fileRate, response.sessionRate);
        const auto where = whereOf (response.name, response.fileRate, response.sessionRate);
        EXPECT_LE (fine.magnitudeDb, most.magnitudeDb) << where;
        EXPECT_LE (fine.delay, most.delay) << where;
    }
}
} // namespace

TEST (ResampleResponse, KeepsTheFineStructureOfALongRowWhereTheHeldFoldBringsItBackWithinTheScatterOfStoring)
{
    // A long very dark cabinet that starts with a zero sample, from 22.847 kHz at 44.1 kHz: the fold that brings its
    // top bands within the margin came 0.46 dB off in a twenty-fourth of an octave, where the fold that holds the bins
    // the band fold fits read 0.017 dB with every heard band within the margin, and was refused for its level as
    // stored, 6.7e-8 dB past. The row holds every heard band within 1 dB, the level, shapes and delay of the fold
    // before the top bands were corrected to what a figure counts as kept to, on these bins and on four times as
    // many, its worst twenty-fourth of an octave to what no one hears past that fold's, and its worst delay to that
    // fold's, rounded up in its ninth figure: held to no later than the fold before as the fold's own bins read it
    // against the row it steps along in floats, the held fold came 9e-7 samples later.
    constexpr double kept = 1.0e-5, inaudibleDb = 0.1;
    const ResponseCase response { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 22847, 44100 };
    expectHeldOnTheseBinsAndOnFinerOnes (response,
                                         { .levelDb = 0.000166322191 + kept,
                                           .shapeDb = 0.0141039171 + kept,
                                           .wideShapeDb = 0.0141039171 + kept,
                                           .delay = 0.00159195761 + kept },
                                         { .levelDb = 0.000166304435 + kept,
                                           .shapeDb = 0.0141031868 + kept,
                                           .wideShapeDb = 0.0141031868 + kept,
                                           .delay = 0.00159204903 + kept });
    expectFineFiguresAtMost ({ { response, { 0.0167277898 + inaudibleDb, 0.0184959836 } } });
}

TEST (ResampleResponse,
      KeepsTheFineStructureOfAFoldThatTurnsItsWorstBandOverWhereHoldingThatBandOnItsSideTurnsThePhaseFurther)
{
    // Held on their side of their time, the bands of a fold come to the steps after the search with every figure held
    // with its phase kept, and those steps may turn it further than they turn the fold whose worst band came over to
    // the other side: a very dark cabinet that starts with a zero sample, from 24.3 kHz at 48 kHz, came out 0.0615
    // samples off in its phase against 0.0455, and a long very dark one from 22.1 kHz at 44.1 kHz 0.21 dB off in a
    // twenty-fourth of an octave against 0.10. Each row holds the fine structure of the fold that turns that band over,
    // rounded up in its ninth figure.
    expectFineFiguresAtMost (
        { { { "a very dark cabinet", afterAZero<veryDarkCabinet>, 0, 24300, 48000 }, { 0.49237669, 0.045428584 } },
          { { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 22100, 44100 },
            { 0.100077464, 0.0248787868 } } });
}

TEST (ResampleResponse,
      KeepsTheShapesOfTheFoldBeforeTheTopBandsWereCorrectedWhereTheFoldTakenKeepsThemOnlyAsWellAsItCounts)
{
    // A fold may keep the level and shapes of the band fold only to within what a figure counts as kept to, and a
    // transform finer than its bins may read them a little worse still: a long tilted cabinet cut to 1,000 samples
    // from 34.3 kHz at 48 kHz shaped 1.1e-5 dB worse to 16 kHz than the fold before the top bands were corrected, and
    // smooth cabinets that start with a zero sample from 27.25 kHz at 44.1 kHz cut to 300 samples and from 27.3 kHz
    // whole 1.4e-5 to 1.8e-5 dB worse to 8 and 16 kHz, their level 4.5e-6 to 4.9e-6 dB further off. Each row holds
    // that fold's level, shapes and delay, as these figures measure them.
    expectHeldFigures ({
        { { "a long tilted cabinet", longTiltedCabinet, 1000, 34300, 48000 },
          0.000709349258,
          0.0120385335,
          0.0198622001,
          0.00438828147 },
        { { "a smooth cabinet", afterAZero<smoothCabinet>, 301, 27250, 44100 },
          0.00027698018,
          0.0105813417,
          0.0132554709,
          0.0136551028 },
        { { "a smooth cabinet", afterAZero<smoothCabinet>, 0, 27300, 44100 },
          4.94101343e-05,
          0.010816013,
          0.013175554,
          0.0127516752 },
    });
}

TEST (ResampleResponse, KeepsTheShapesOfTheFoldBeforeTheTopBandsWereCorrectedWhereItsStoredSamplesOnWholeEdgesReadWorse)
{
    // A fold that the judge's bins read within a few millionths of a dB of the fold before the top bands were
    // corrected may, stored and read on bands that count the bins their edges cross whole, as these figures read it,
    // keep a shape worse by more than a figure counts as kept to: a long tilted cabinet cut to 300 samples from
    // 34.4 kHz at 48 kHz shaped 1.4e-5 dB worse to 16 kHz, and smooth cabinets cut to 1,000 samples from 38.5 and
    // 38.6 kHz at 48 kHz 1.1e-5 to 1.3e-5 dB worse to 8 kHz, their level 1.5e-6 to 1.7e-6 dB further off. Each row
    // holds that fold's level, shapes and delay.
    expectHeldFigures ({
        { { "a long tilted cabinet", longTiltedCabinet, 300, 34400, 48000 },
          0.000844165772,
          0.012751374,
          0.020066451,
          0.00869252883 },
        { { "a smooth cabinet", smoothCabinet, 1000, 38500, 48000 },
          0.00079739379,
          0.0139610367,
          0.0214933904,
          0.0172373347 },
        { { "a smooth cabinet", smoothCabinet, 1000, 38600, 48000 },
          0.000809657727,
          0.0140038738,
          0.0215437145,
          0.0177411272 },
    });
}

TEST (ResampleResponse,
      KeepsTheShapesOfTheFoldBeforeTheTopBandsWereCorrectedWhereItsStoredSamplesOnWholeEdgesReadFarWorse)
{
    // Read so, the fold may keep a shape worse by two to three times what a figure counts as kept to: a very dark
    // cabinet from 32.1 kHz at 88.2 kHz shaped 2.6e-5 dB worse to 8 kHz, steep cabinets and a few taps from 38-39 kHz
    // at 88.2 and 96 kHz, whole and cut to 300 samples, 2.1e-5 to 2.6e-5 dB worse. Each row holds that fold's level,
    // shapes and delay. The taps from 38 kHz at 96 kHz also hold a fold whose latest band turns to the other side of
    // its time to the delay: one 2.2e-5 samples earlier as the product reads it came 4.2e-5 samples later here. A
    // smooth cabinet from 28 kHz at 88.2 kHz, whose fold the product's own bins read within 5e-7 dB of that fold in
    // the level and both shapes, kept both shapes 1.9e-5 dB worse here.
    expectHeldFigures ({
        { { "a very dark cabinet", veryDarkCabinet, 0, 32100, 88200 },
          0.0025240036,
          0.0173521457,
          0.0232794771,
          0.0110088386 },
        { { "a steep cabinet", steepCabinet, 0, 38900, 88200 },
          0.00141333216,
          0.0126894963,
          0.0233179078,
          0.0118901486 },
        { { "a few taps", fewTaps, 0, 38000, 96000 }, 0.0082826659, 0.00638531089, 0.0118036952, 0.00565560723 },
        { { "a few taps", fewTaps, 300, 38400, 96000 }, 0.00808643498, 0.00623898985, 0.0115143556, 0.00533781331 },
        { { "a smooth cabinet", smoothCabinet, 0, 28000, 88200 },
          0.000810594789,
          0.0208395691,
          0.0208395691,
          0.0514912459 },
    });
}

TEST (ResampleResponse,
      KeepsTheShapesOfTheFoldBeforeTheTopBandsWereCorrectedWhereItsStoredSamplesOnWholeEdgesReadWorseStill)
{
    // Read so, the fold may keep a shape worse by more than three times what a figure counts as kept to: a few taps
    // from 38.1 kHz at 88.2 kHz and from 26.6 kHz at 48 kHz kept the wide shape 3.0e-5 to 3.2e-5 dB worse, steep and
    // very dark cabinets from 36.1 and 36.5 kHz at 88.2 kHz, a smooth one from 31.6 kHz at 96 kHz and a dark one from
    // 37.2 kHz at 44.1 kHz the shape to 8 kHz 3.1e-5 to 3.2e-5 dB worse. Each row holds that fold's level, shapes and
    // delay.
    expectHeldFigures ({
        { { "a few taps", fewTaps, 0, 38100, 88200 }, 0.00612232665, 0.00630345465, 0.0099456068, 0.00918306736 },
        { { "a few taps", fewTaps, 0, 26600, 48000 }, 0.00336911472, 0.00478773459, 0.0070778563, 0.00569311933 },
        { { "a steep cabinet", steepCabinet, 0, 36100, 88200 },
          0.00173863914,
          0.0155212331,
          0.0252922872,
          0.012884603 },
        { { "a very dark cabinet", veryDarkCabinet, 0, 36500, 88200 },
          0.0019982501,
          0.0148075603,
          0.0259476456,
          0.00943995035 },
        { { "a smooth cabinet", smoothCabinet, 0, 31600, 96000 },
          0.000936030859,
          0.0181018231,
          0.0238227031,
          0.0490361505 },
        { { "a dark cabinet", darkCabinet, 0, 37200, 44100 },
          0.000112212094,
          0.00351607907,
          0.0106293701,
          0.00748373347 },
    });
}

TEST (ResampleResponse,
      KeepsTheShapesOfTheFoldBeforeTheTopBandsWereCorrectedWhereTheFoldsOwnBinsReadTheFoldTakenPastItByHalfWhatItCounts)
{
    // A fold that the product's own bins read past the fold before the top bands were corrected by half as much as a
    // figure counts as kept to, or a little more, and that the search with every figure held does not take up from
    // itself, as the finer bins read it past by less than that, is searched from itself where its stored samples read
    // it past on bands that count the bins their edges cross whole: a few taps from 37.05 kHz at 96 kHz (its shape
    // 2.3e-5 dB worse than that fold's, the product's bins 5.1e-6 dB past), dark cabinets from 29.5 kHz at 44.1 kHz
    // and cut to 1,000 samples from 33.1 kHz at 48 kHz, a steep one from 30 kHz at 48 kHz and a long tilted one cut to
    // 1,000 samples from 31.7 kHz at 88.2 kHz kept a shape 1.6e-5 to 3.0e-5 dB worse. Each row holds that fold's
    // level, shapes and delay.
    expectHeldFigures ({
        { { "a few taps", fewTaps, 0, 37050, 96000 }, 0.00842287787, 0.00536122286, 0.0125387481, 0.00442425138 },
        { { "a dark cabinet", darkCabinet, 0, 29500, 44100 },
          0.000101714157,
          0.0030253633,
          0.00843880594,
          0.0135528199 },
        { { "a dark cabinet", darkCabinet, 1000, 33100, 48000 },
          0.000188420728,
          0.00344174055,
          0.0102249502,
          0.0136956358 },
        { { "a steep cabinet", steepCabinet, 0, 30000, 48000 },
          0.0021412583,
          0.0186322406,
          0.0222424452,
          0.0149643292 },
        { { "a long tilted cabinet", longTiltedCabinet, 1000, 31700, 88200 },
          0.000839318859,
          0.0143629738,
          0.0195612414,
          0.0093692835 },
    });
}

TEST (ResampleResponse, TimesAFoldSearchedFromItselfNoLaterOnFinerBinsThanTheFoldTakenWhereAnotherBandLiesNearItsLatest)
{
    // An impulse from 27.4 kHz at 192 kHz: the fold taken, searched from itself, came to one whose latest band, on the
    // product's finer bins as stored, turned from 160 Hz to its 80 Hz band, which came 1.5e-5 samples later there, to
    // 1.6e-4 under the fold taken's latest. Read against the response resampled on its own, on bins eight times finer
    // than these, the fold taken's 80 Hz band lies 4.5e-6 samples under its latest, and that fold came 2.5e-6 samples
    // later than the fold taken. It is held no later than the fold taken there.
    const ResponseCase response { "an impulse", anImpulse, 0, 27400, 192000 };
    const auto measured = resampled (responseOf (response), response.fileRate, response.sessionRate);
    const auto f = measure (measured, spectrumOf (measured.response, 0, 8 * spectrumSize), response.fileRate,
                            response.sessionRate);
    const auto where = whereOf (response.name, response.fileRate, response.sessionRate);

    EXPECT_LT (f.heardDb, 1.0) << where;
    EXPECT_LE (f.delay, 0.028410786) << where;
}

TEST (ResampleResponse, KeepsTheLevelOfAFoldSearchedFromItselfNoFurtherOutOnFinerBinsThanTheFoldTaken)
{
    // A dark cabinet cut to 300 samples from 29.53 kHz at 44.1 kHz, at a thousand times its level: the fold taken,
    // which the product's bins read past the fold before the top bands were corrected, was searched from itself to one
    // whose level, read against the response resampled on its own on bins eight times finer than these, lay 8e-8 dB
    // further out than the fold taken's (2.0e-7 dB where a band's edge bins count by share). It is held no further out.
    const ResponseCase response { "a dark cabinet", darkCabinet, 300, 29530, 44100 };
    auto ir = responseOf (response);

    for (auto& sample : ir)
        sample *= 1.0e3;

    const auto measured = resampled (ir, response.fileRate, response.sessionRate);
    const auto f = measure (measured, spectrumOf (measured.response, 0, 8 * spectrumSize), response.fileRate,
                            response.sessionRate);
    const auto where = whereOf (response.name, response.fileRate, response.sessionRate) + " at 1e3";

    EXPECT_LT (f.heardDb, 1.0) << where;
    EXPECT_LE (std::abs (f.levelDb), 1.38224883e-5) << where;
}

namespace
{
// Long tilted cabinets that start with a zero sample. From 30.5 kHz at 48 kHz, cut to 1,000 samples, the fold's own
// bins hold its lowest bands in three bins each and time the ladder's fold a little earlier than the band fold,
// where finer bins find it 1.0e-4 samples later, its level and shape a little worse. From 30.7 kHz, whole, the row
// is longer than the fold's own bins and the ladder's fold came 4.5e-3 samples later than the band fold at
// 44.1 kHz and 6.6e-3 at 48 kHz, its level and shape up to 2.0e-5 and 3.6e-5 dB worse, with 0.61 and 0.62 of the
// band fold's energy above the Nyquist. Searched with every figure held, each comes earlier than the band fold, its
// level and both shapes no worse, no sample peaking higher, and with no larger a share of that energy than the
// fold it replaces. Smooth cabinets from 38.85 and 38.9 kHz at 44.1 kHz the ladder brought within the margin
// 0.020 and 0.011 samples later than the band fold, with 1.15 and 1.14 of its energy above the Nyquist, where the
// fold that holds the timing too was refused for peaking over the later fold, if still under the band fold; from
// that fold the search with every figure held comes earlier than the band fold with 0.93 and 0.86 of that energy.
const ResponseAndFigure timedLaterOnFinerBins[] {
    { { "a long tilted cabinet", afterAZero<longTiltedCabinet>, 1001, 30500, 48000 }, 1 },
    { { "a long tilted cabinet", afterAZero<longTiltedCabinet>, 0, 30700, 44100 }, 0.61 },
    { { "a long tilted cabinet", afterAZero<longTiltedCabinet>, 0, 30700, 48000 }, 0.62 },
    { { "a smooth cabinet", afterAZero<smoothCabinet>, 0, 38850, 44100 }, 0.97 },
    { { "a smooth cabinet", afterAZero<smoothCabinet>, 0, 38900, 44100 }, 0.93 },
    { { "a smooth cabinet", afterAZero<smoothCabinet>, 0, 38910, 44100 }, 0.84 },
};

class ResampleResponseWhereFinerBinsFindItLater : public testing::TestWithParam<int>
{};
} // namespace

TEST_P (ResampleResponseWhereFinerBinsFindItLater, TimesACabinetThatStartsWithAZeroSampleNoLaterThanTheBandFold)
{
    const auto peakOf = [] (const test::Signal& y)
    { return std::abs (std::ranges::max (y, {}, [] (double x) { return std::abs (x); })); };
    const auto& [response, aboveShare] = timedLaterOnFinerBins[GetParam()];
    const auto measured = resampled (responseOf (response), response.fileRate, response.sessionRate);
    const auto band = bandFolded (measured, response.fileRate, response.sessionRate);
    const auto f =
        measure (measured, spectrumOf (measured.response, 0, spectrumSize), response.fileRate, response.sessionRate);
    const auto ofBand = measure (measured, spectrumOf (band, 0, spectrumSize), response.fileRate, response.sessionRate);
    const auto where = whereOf (response.name, response.fileRate, response.sessionRate) + ", "
                       + std::to_string (measured.response.size()) + " samples";

    EXPECT_GE (ofBand.heardDb, 1.0) << where;
    EXPECT_LT (f.heardDb, 1.0) << where;
    EXPECT_LE (f.delay, ofBand.delay) << where;
    EXPECT_LE (std::abs (f.levelDb), std::abs (ofBand.levelDb)) << where;
    EXPECT_LE (f.shapeDb, ofBand.shapeDb) << where;
    EXPECT_LE (f.wideShapeDb, ofBand.wideShapeDb) << where;
    EXPECT_LE (f.aboveNyquist, aboveShare * ofBand.aboveNyquist) << where;
    EXPECT_LE (peakOf (measured.response), peakOf (band)) << where;
}

INSTANTIATE_TEST_SUITE_P (EachRow, ResampleResponseWhereFinerBinsFindItLater, eachRowOf (timedLaterOnFinerBins));

namespace
{
// A power of two scales every sample of a response, of its fold and of the fold as stored exactly, so the fold of
// a response at any power of two is its fold at unit level, so scaled, to the last bit. 64 octaves away, a turn of
// the pressed fold's late bands of a fixed size was lost in the rounding of a loud fold and swamped a faint one, so
// that a tilted cabinet from 34.4 kHz at 48 kHz and a smooth one from 37.7 kHz at 176.4 kHz came 1.2e-5 and 1.4e-5
// samples later. Half and an eighth as loud, which the fold took at their own level, a few taps from 38.8 kHz at
// 88.2 kHz came to a first sample of 1.00707 where at unit level it is 1.00424, and twice as loud a steep cabinet
// from 38.7 kHz at 44.1 kHz to a level 5e-5 dB better; the others moved by 1e-7 to 1e-4 dB or samples. A smooth
// cabinet cut to 1,000 samples from 176.4 kHz at 44.1 kHz takes a fold part of the way between two timed folds, the
// one of a few that comes nearest the response in its fine structure.
const ResponseCase scaledByPowersOfTwo[] { { "a tilted cabinet", tiltedCabinet, 0, 34400, 48000 },
                                           { "a smooth cabinet", smoothCabinet, 0, 37700, 176400 },
                                           { "a few taps", fewTaps, 0, 38800, 88200 },
                                           { "a steep cabinet", steepCabinet, 0, 38700, 44100 },
                                           { "a smooth cabinet", smoothCabinet, 0, 39000, 44100 },
                                           { "a smooth cabinet", smoothCabinet, 1000, 176400, 44100 } };

class ResampleResponseAtAnyPowerOfTwo : public testing::TestWithParam<int>
{};
} // namespace

TEST_P (ResampleResponseAtAnyPowerOfTwo, FoldsAResponseAsAtUnitLevelScaled)
{
    constexpr std::array scales { 0x1p-64, 0x1p-3, 0x1p-1, 0x1p1, 0x1p64 };
    const auto& response = scaledByPowersOfTwo[GetParam()];
    // The response at its own level and at each scale, as rows of one file, each of which folds as it would alone.
    Rows<double> rows { responseOf (response) };

    for (const double scale : scales)
    {
        rows.push_back (rows.front());

        for (auto& sample : rows.back())
            sample *= scale;
    }

    const auto cutoff = static_cast<float> (std::min ({ 22050.0, response.fileRate / 2, response.sessionRate / 2 }));
    const auto folded = rowsOf (resampleResponse (channelsOf<float> (rows), static_cast<float> (response.sessionRate),
                                                  static_cast<float> (response.fileRate), cutoff));

    for (std::size_t row = 1; row < folded.size(); ++row)
    {
        auto expected = folded[0];

        for (auto& sample : expected)
            sample *= static_cast<float> (scales[row - 1]);

        EXPECT_EQ (folded[row], expected)
            << whereOf (response.name, response.fileRate, response.sessionRate) << " at " << scales[row - 1];
    }
}

INSTANTIATE_TEST_SUITE_P (EachRow, ResampleResponseAtAnyPowerOfTwo, eachRowOf (scaledByPowersOfTwo));

TEST (ResampleResponse, KeepsTheTopBandsOfACabinetThatStartsWithAZeroSampleWithinTheMarginFarFromUnitLevel)
{
    // A cabinet is the same cabinet at any level. One that starts with a zero sample is brought within the margin by
    // the search with every figure held, whose first step down the gradient is of a fixed size: 30 decades down
    // every step overshot, the search found nothing, and the smooth cabinet's fold put a fifth more above the file's
    // Nyquist than the band fold and the steep one shaped 1.7e-3 dB worse than it, where at unit level both keep every
    // figure and put less there. The figures are measured scaled back, against the band-limited reference at unit
    // level.
    const ResponseCase cases[] { { "a steep cabinet", afterAZero<steepCabinet>, 0, 27300, 44100 },
                                 { "a smooth cabinet", afterAZero<smoothCabinet>, 0, 27200, 48000 } };

    constexpr double shapeResolutionDb = 5.0e-4, delayResolution = 1.0e-4, sampleResolution = 1.0e-6;

    for (const auto& response : cases)
    {
        const auto& [name, make, length, fileRate, sessionRate] = response;
        const auto ir = responseOf (response);
        const auto atUnitLevel = resampled (ir, fileRate, sessionRate);
        const auto band = bandFolded (atUnitLevel, fileRate, sessionRate);
        const auto ofBand = measure (atUnitLevel, spectrumOf (band, 0, spectrumSize), fileRate, sessionRate);
        const auto cutoff = static_cast<float> (std::min ({ 22050.0, fileRate / 2, sessionRate / 2 }));

        for (const auto& [scale, level] : { std::pair { 1.0e-30, " at 1e-30" }, std::pair { 1.0e6, " at 1e6" } })
        {
            auto scaled = ir;

            for (auto& sample : scaled)
                sample *= scale;

            auto measured = atUnitLevel;
            measured.response =
                signalOf (resampleResponse (channelsOf<float> ({ scaled }), static_cast<float> (sessionRate),
                                            static_cast<float> (fileRate), cutoff));

            for (auto& sample : measured.response)
                sample /= scale;

            const auto where = whereOf (name, fileRate, sessionRate) + level;
            const Folds folds { measure (measured, spectrumOf (measured.response, 0, spectrumSize), fileRate,
                                         sessionRate),
                                ofBand, where };

            expectAsWellAsTheBandFold (folds, shapeResolutionDb, delayResolution);
            EXPECT_LE (folds.fold.aboveNyquist, folds.band.aboveNyquist) << where;
            EXPECT_NEAR (measured.response[0], band[0], sampleResolution) << where;
        }
    }
}

TEST (ResampleResponse, FoldsEachRowFarFromUnitLevelAsItsCopyNearUnitLevelScaledBack)
{
    // Each row of a file is scaled by its own peak: a row that peaks at 2, a 2^100th or 2^100 times the first, beside
    // it, folds to the first row's samples so scaled, to the last bit. The steep cabinet that starts with a zero sample
    // goes through the search with every figure held, whose first step is of a fixed size: folded at its own level,
    // each of these rows came to other samples.
    const ResponseCase response { "a steep cabinet", afterAZero<steepCabinet>, 0, 27300, 44100 };
    auto atUnitLevel = responseOf (response);
    const double peak = std::ranges::max (atUnitLevel, {}, [] (double x) { return std::abs (x); });

    for (auto& sample : atUnitLevel)
        sample /= std::abs (peak);

    constexpr std::array scales { 2.0, 0x1p-100, 0x1p100 };
    Rows<double> rows { atUnitLevel };

    for (const double scale : scales)
    {
        rows.push_back (atUnitLevel);

        for (auto& sample : rows.back())
            sample *= scale;
    }

    const auto cutoff = static_cast<float> (std::min ({ 22050.0, response.fileRate / 2, response.sessionRate / 2 }));
    const auto folded = rowsOf (resampleResponse (channelsOf<float> (rows), static_cast<float> (response.sessionRate),
                                                  static_cast<float> (response.fileRate), cutoff));

    for (std::size_t row = 1; row < folded.size(); ++row)
    {
        auto expected = folded[0];

        for (auto& sample : expected)
            sample *= static_cast<float> (scales[row - 1]);

        EXPECT_EQ (folded[row], expected)
            << whereOf (response.name, response.fileRate, response.sessionRate) << " at " << scales[row - 1];
    }
}

TEST (ResampleResponse, StoresAFoldNearTheLargestFloatAsItsCopyScaledBackOrRefusesOneBeyondIt)
{
    // Folded to a lower rate, a response's samples rise by the ratio of the rates: from 96 kHz at 44.1 kHz a steep
    // cabinet that peaks at 2^126 is stored as its copy near unit level, scaled back, to the last bit, but one that
    // peaks at 2^127, which a file holds, folds past the largest float, and is refused where some of its samples were
    // stored as infinities.
    const ResponseCase response { "a steep cabinet", steepCabinet, 300, 96000, 44100 };
    auto atUnitLevel = responseOf (response);
    const double peak = std::ranges::max (atUnitLevel, {}, [] (double x) { return std::abs (x); });

    for (auto& sample : atUnitLevel)
        sample /= std::abs (peak);

    const auto fold = [&] (double scale)
    {
        auto scaled = atUnitLevel;

        for (auto& sample : scaled)
            sample *= scale;

        return signalOf (resampleResponse (channelsOf<float> ({ scaled }), static_cast<float> (response.sessionRate),
                                           static_cast<float> (response.fileRate), 22050.0f));
    };

    auto expected = fold (1);

    for (auto& sample : expected)
        sample = static_cast<float> (sample) * 0x1p126f;

    EXPECT_EQ (fold (0x1p126), expected);
    EXPECT_THROW (fold (0x1p127), int);
}

namespace
{
// A few taps from 38.5 kHz at 44.1 kHz, a dark cabinet from 38.7 kHz at 44.1 kHz, a smooth one from 38.6 kHz and
// a very dark one from 39 kHz at 48 kHz were folded within the margin with every figure of the band fold kept,
// but 0.1 to 5.5 % more above the file's Nyquist than the fold before the top bands were corrected. The head of
// each fold searched on the exact forms of its figures, with every figure held on the judge's bins and on finer
// ones as stored, edges whole and by share, keeps the level, both shapes and the delay of the fold it replaces, as
// this list holds them, and puts less there than the earlier fold did, each row's figure. A very dark cabinet from
// 38.9 kHz at 48 kHz still put 1.7 % more there when the search stopped at its twelfth step, on its way; cut to
// 300 samples, the one from 39 kHz comes in 36 steps to a head whose stored samples bins finer still read past the
// fold taken at the top heard band, where an earlier head of the same search reads within it. The long very dark
// and tilted cabinets from 38.9 kHz at 48 kHz and the very dark one from 31 kHz at 44.1 kHz, longer than the
// judge's transform, were not searched at all, 0.4 to 7.8 % over; the finer transform holds them whole, and the
// two from 38.9 kHz come under the earlier fold only past the twelfth step. A long very dark cabinet from 22.05 kHz at
// 44.1 kHz that starts with a zero sample, whose fold taken reads its level at none, had no room to search at all
// and kept 8.6 % more there than the earlier fold. A very dark cabinet from 38.45 kHz at 44.1 kHz, its top heard band
// a hair past the aim, kept 21 % more there: every head the search came to read that band further out than the fold
// taken on bins finer still, which the search did not hold, and was refused.
const ResponseAndFigure headSearchedOnItsForms[] {
    { { "a few taps", fewTaps, 0, 38500, 44100 }, 8485.92 },
    { { "a dark cabinet", darkCabinet, 0, 38700, 44100 }, 558.11 },
    { { "a smooth cabinet", smoothCabinet, 0, 38600, 48000 }, 29788.53 },
    { { "a very dark cabinet", veryDarkCabinet, 0, 39000, 48000 }, 331.65 },
    { { "a very dark cabinet", veryDarkCabinet, 0, 38900, 48000 }, 336.87 },
    { { "a very dark cabinet", veryDarkCabinet, 300, 39000, 48000 }, 331.68 },
    { { "a long very dark cabinet", longVeryDarkCabinet, 0, 38900, 48000 }, 536.36 },
    { { "a long tilted cabinet", longTiltedCabinet, 0, 38900, 48000 }, 1919.22 },
    { { "a long very dark cabinet", longVeryDarkCabinet, 0, 31000, 44100 }, 1053.96 },
    { { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 22050, 44100 }, 101.48 },
    { { "a very dark cabinet", veryDarkCabinet, 0, 38450, 44100 }, 197.418 }
};
const ResponseAndHeldFigures headSearchedOnItsFormsHeld[] {
    { headSearchedOnItsForms[0].response, 0.00301378994, 0.00184076848, 0.00584325818, 0.00286001861 },
    { headSearchedOnItsForms[1].response, 7.41686070e-05, 0.00182122795, 0.00930788001, 0.00579707956 },
    { headSearchedOnItsForms[2].response, 0.000833674832, 0.0138756424, 0.021584784, 0.0169112533 },
    { headSearchedOnItsForms[3].response, 0.00144794689, 0.0112940675, 0.0210193386, 0.0048523592 },
    { headSearchedOnItsForms[6].response, 0.00147277985, 0.0114121681, 0.0209925791, 0.00161343676 },
    { headSearchedOnItsForms[7].response, 0.000400920128, 0.00643360205, 0.0207897926, 0.00218522964 },
    { headSearchedOnItsForms[8].response, 0.00239141294, 0.0176766906, 0.0210120723, 0.00219736546 }
};

// Searched after the first sample, a smooth cabinet from 38.5 kHz and a long very dark one from 38.8 kHz at 48 kHz,
// and a few taps from 38.6 kHz at 44.1 kHz and from 38.8 kHz at 88.2 kHz, still put 0.3 to 2.4 % more there than
// that earlier fold; with the first sample in the head, never brought up, and the fine structure inside the heard
// bands held, they put less, each row's first figure, and keep the fine structure no worse than the fold searched
// after the first sample alone (1.457 dB and 0.238 samples, 0.489 and 0.0105, 1.292 and 0.209, 0.392 and 0.093),
// or within what no one hears past the band fold's, a tenth of a dB and a twentieth of a sample. That worst lies at
// 15.3 kHz; below 12 kHz, where the cabinets have their content, each keeps that fold's own figures, its third
// (worst band, worst delay), by the little the search lets each band and bin move: held only on the worst over the
// whole range, the search moved the error there, a few taps from 38.6 kHz reading 0.9 dB and 0.14 samples.
struct WithTheFirst
{
    ResponseCase response;
    double earlierAbove;
    FineFigures fine, inTheBand;
};
const WithTheFirst headSearchedWithTheFirst[] {
    { { "a smooth cabinet", smoothCabinet, 0, 38500, 48000 }, 30235.61, { 1.45701, 0.23792 }, { 0.73239, 0.10043 } },
    { { "a long very dark cabinet", longVeryDarkCabinet, 0, 38800, 48000 },
      545.50,
      { 0.4886, 0.0105 },
      { 0.42031, 0.010460 } },
    { { "a few taps", fewTaps, 0, 38600, 44100 }, 8327.89, { 1.2923, 0.2095 }, { 0.38889, 0.037353 } },
    { { "a few taps", fewTaps, 0, 38800, 88200 }, 38456.27, { 0.39201, 0.09317 }, { 0.17403, 0.028436 } }
};

class ResampleResponseWhereASearchOverTheHeadOnItsFormsCan : public testing::TestWithParam<int>
{};
class ResampleResponseWhereASearchOverTheHeadOnItsFormsLightensIt : public testing::TestWithParam<int>
{};
class ResampleResponseWhereASearchOverTheHeadWithTheFirstSampleCan : public testing::TestWithParam<int>
{};
} // namespace

TEST_P (ResampleResponseWhereASearchOverTheHeadOnItsFormsCan, PutsNoMoreAboveTheFilesNyquistThanBeforeTheCorrection)
{
    const auto& [response, earlierAbove] = headSearchedOnItsForms[GetParam()];
    expectAsWellAsTheBandFoldAndNoMoreAboveThan (response, earlierAbove);
}

INSTANTIATE_TEST_SUITE_P (EachRow, ResampleResponseWhereASearchOverTheHeadOnItsFormsCan,
                          eachRowOf (headSearchedOnItsForms));

TEST_P (ResampleResponseWhereASearchOverTheHeadOnItsFormsLightensIt,
        KeepsTheLevelBothShapesAndTheDelayOfTheFoldItReplaces)
{
    expectHeldFigures ({ headSearchedOnItsFormsHeld[GetParam()] });
}

INSTANTIATE_TEST_SUITE_P (EachRow, ResampleResponseWhereASearchOverTheHeadOnItsFormsLightensIt,
                          eachRowOf (headSearchedOnItsFormsHeld));

TEST_P (ResampleResponseWhereASearchOverTheHeadWithTheFirstSampleCan,
        PutsNoMoreAboveTheFilesNyquistThanBeforeTheCorrection)
{
    const auto& [response, earlierAbove, most, inTheBand] = headSearchedWithTheFirst[GetParam()];
    expectAsWellAsTheBandFoldAndNoMoreAboveThan (response, earlierAbove);
}

TEST_P (ResampleResponseWhereASearchOverTheHeadWithTheFirstSampleCan,
        KeepsTheFineStructureOfTheFoldSearchedAfterTheFirstSample)
{
    constexpr double inaudibleDb = 0.1, inaudibleDelay = 0.05;
    constexpr double inTheBandHz = 12000, inTheBandOfFileRate = 0.3, heldDb = 0.02, heldDelay = 0.005;
    const auto& [response, earlierAbove, most, inTheBand] = headSearchedWithTheFirst[GetParam()];

    const auto measured = resampled (responseOf (response), response.fileRate, response.sessionRate);
    auto band = measured;
    band.response = bandFolded (measured, response.fileRate, response.sessionRate);
    const auto fine = fineFiguresOf (measured, response.fileRate, response.sessionRate),
               ofBand = fineFiguresOf (band, response.fileRate, response.sessionRate);
    const auto where = whereOf (response.name, response.fileRate, response.sessionRate);
    EXPECT_LE (fine.magnitudeDb, std::max (most.magnitudeDb, ofBand.magnitudeDb + inaudibleDb)) << where;
    EXPECT_LE (fine.delay, std::max (most.delay, ofBand.delay + inaudibleDelay)) << where;
    const auto below =
        fineFiguresOf (measured, response.fileRate, response.sessionRate, inTheBandHz, inTheBandOfFileRate);
    EXPECT_LE (below.magnitudeDb, inTheBand.magnitudeDb + heldDb) << where;
    EXPECT_LE (below.delay, inTheBand.delay + heldDelay) << where;
}

INSTANTIATE_TEST_SUITE_P (EachRow, ResampleResponseWhereASearchOverTheHeadWithTheFirstSampleCan,
                          eachRowOf (headSearchedWithTheFirst));

// A few taps from 27.5 kHz at 44.1 kHz and a long very dark cabinet from 38.7 kHz at 44.1 kHz, whose every head above,
// each band and bin held around its own and each timed band on its side, still put 1.9 and 13.2 % more above the
// file's Nyquist than the fold before the top bands were corrected, put less there, each row's first figure, with each
// band held no further out than the worst of the fold it starts from and each timed band free to cross its time, and
// keep the fine structure no worse than the fold searched after the first sample alone, each row's second (worst
// band, worst delay). The long very dark one, whose head with the first sample in it and each band held around its own
// came only to 1.08 times that earlier fold's energy there, kept the fold searched after the first sample alone: that
// lighter head read its worst band 4e-4 dB further out. A bare impulse from 27.5 kHz at 44.1 and 48 kHz, whose heads
// so held put less there than the fold it was searched from but read 1.14 dB up to the top of what is heard against
// that fold's 1.03, and were refused, kept that fold, 1.6 and 0.8 % heavier there than the fold before the top bands
// were corrected and 0.65 dB out in fine structure: held up to the top of what is heard in the search itself, they
// take a head under both. A few taps from 38.7 and 38.8 kHz at 48 kHz, whose heads turned the phase up there past the
// fold they were held to, an impulse from 38.45 kHz at 44.1 kHz, whose heads turned bins whose phase lay on its bound,
// and one from 34.3 kHz at 48 kHz, searched from a fold that lay past that bound, kept folds 7.9, 3.8, 0.7 and 1.4 %
// heavier there than the fold before the top bands were corrected; each now puts less there, its fine structure no
// worse than that kept fold's. The impulse from 38.45 kHz reads its worst band 2e-4 dB further out here than on the
// fold's own reference, which holds it: it is held within what no one hears of it.
struct EitherSideRow
{
    ResponseCase response;
    double earlierAbove;
    FineFigures most;
};
const EitherSideRow headSearchedEitherSide[] {
    { { "a few taps", fewTaps, 0, 27500, 44100 }, 26300.17, { 0.50649, 0.070158 } },
    { { "a long very dark cabinet", longVeryDarkCabinet, 0, 38700, 44100 }, 295.24, { 0.56945, 0.0597 } },
    { { "an impulse", anImpulse, 0, 27500, 44100 }, 22327.9, { 0.6537, 0.06904 } },
    { { "an impulse", anImpulse, 0, 27500, 48000 }, 25549.0, { 0.6424, 0.07417 } },
    { { "a few taps", fewTaps, 0, 38700, 48000 }, 13369.0, { 0.4042, 0.05061 } },
    { { "a few taps", fewTaps, 0, 38800, 48000 }, 13220.2, { 0.4149, 0.04152 } },
    { { "an impulse", anImpulse, 0, 38450, 44100 }, 6647.6, { 0.9790 + 0.1, 0.08101 } },
    { { "an impulse", anImpulse, 0, 34300, 48000 }, 16518.6, { 1.1174, 0.2039 } }
};

class ResampleResponseWhereASearchOverTheHeadWithEachTimedBandFreeCan : public testing::TestWithParam<int>
{};

TEST_P (ResampleResponseWhereASearchOverTheHeadWithEachTimedBandFreeCan,
        PutsNoMoreAboveTheFilesNyquistThanBeforeTheCorrectionAndKeepsTheFineStructure)
{
    constexpr double shapeResolutionDb = 5.0e-4, delayResolution = 1.0e-4;
    const auto& [response, earlierAbove, most] = headSearchedEitherSide[GetParam()];
    const auto& [name, make, length, fileRate, sessionRate] = response;
    const auto measured = resampled (responseOf (response), fileRate, sessionRate);
    const Folds folds { measure (measured, spectrumOf (measured.response, 0, spectrumSize), fileRate, sessionRate),
                        measure (measured, spectrumOf (bandFolded (measured, fileRate, sessionRate), 0, spectrumSize),
                                 fileRate, sessionRate),
                        whereOf (name, fileRate, sessionRate) };
    const auto fine = fineFiguresOf (measured, fileRate, sessionRate);

    expectAsWellAsTheBandFold (folds, shapeResolutionDb, delayResolution);
    EXPECT_LE (folds.fold.aboveNyquist, earlierAbove) << folds.where;
    EXPECT_LE (folds.fold.aboveHeard, 2 * folds.band.aboveHeard) << folds.where;
    EXPECT_LE (fine.magnitudeDb, most.magnitudeDb) << folds.where;
    EXPECT_LE (fine.delay, most.delay) << folds.where;
}

INSTANTIATE_TEST_SUITE_P (EachRow, ResampleResponseWhereASearchOverTheHeadWithEachTimedBandFreeCan,
                          eachRowOf (headSearchedEitherSide));

// A bare impulse from 30.6 kHz at 44.1 and 48 kHz and from 30.51 kHz at 44.1 kHz, and a few taps from 30.51 kHz at
// 44.1 kHz, whose every head above, each timed band held on the side of its time the fold it starts from has it, still
// put 0.7 to 1.5 % more above the file's Nyquist than the fold before the top bands were corrected: the search after
// the first sample brought most of their timed bands onto their time and stopped there (the impulse from 30.6 kHz at
// 44.1 kHz at 0.975 of the energy it started from, its delay 2.2e-4 samples against a bound of 1.5e-3), and the head
// with the first sample in it found no step from that fold. With each timed band free to cross its time within its
// bound, and the head with the first sample searched from there, each puts less there than that earlier fold, each
// row's figure, every other figure no worse than the band fold's. A bare impulse from 38.45 and 38.451 kHz at 48 kHz,
// whose crossing head came to 1.023 times that earlier fold's energy there and the head with the first sample from it
// to 1.0027 at best, and whose fold was left at 1.024, puts less there once the head with the first sample and each
// timed band free is searched from the crossing head, held to the figures of the fold the crossing head came from. A
// bare impulse from 38.6 and 38.61 kHz at 48 kHz, whose searches of the head with the first sample held some timed
// bands within a millionth of a sample of their time and, aimed inside both sides by more than that, found no first
// step (the fold left at 1.012 times that earlier fold's energy there), puts less there with each band aimed no further
// inside than leaves it room between its limits.
const ResponseAndFigure headSearchedCrossingTheirTimes[] { { { "an impulse", anImpulse, 0, 30600, 44100 }, 17832.99 },
                                                           { { "an impulse", anImpulse, 0, 30600, 48000 }, 21438.48 },
                                                           { { "an impulse", anImpulse, 0, 30510, 44100 }, 17959.63 },
                                                           { { "a few taps", fewTaps, 0, 30510, 44100 }, 21565.21 },
                                                           { { "an impulse", anImpulse, 0, 38450, 48000 }, 11047.21 },
                                                           { { "an impulse", anImpulse, 0, 38451, 48000 }, 11046.95 },
                                                           { { "an impulse", anImpulse, 0, 38600, 48000 }, 10851.97 },
                                                           { { "an impulse", anImpulse, 0, 38610, 48000 }, 10837.68 } };

class ResampleResponseWhereAHeadWhoseBandsCrossTheirTimesCan : public testing::TestWithParam<int>
{};

TEST_P (ResampleResponseWhereAHeadWhoseBandsCrossTheirTimesCan, PutsNoMoreAboveTheFilesNyquistThanBeforeTheCorrection)
{
    const auto& [response, earlierAbove] = headSearchedCrossingTheirTimes[GetParam()];
    expectAsWellAsTheBandFoldAndNoMoreAboveThan (response, earlierAbove);
}

INSTANTIATE_TEST_SUITE_P (EachRow, ResampleResponseWhereAHeadWhoseBandsCrossTheirTimesCan,
                          eachRowOf (headSearchedCrossingTheirTimes));

TEST (ResampleResponse, PutsNoMoreAboveTheFilesNyquistThanTheSearchWithEachTimedBandFreeWhereTheHeadComesJustUnder)
{
    // A bare impulse from 30.6 kHz at 48 kHz, whose head with the first sample comes to 0.996 of the energy above the
    // file's Nyquist of the fold before the top bands were corrected, was taken at that head once its search found a
    // first step; while it found none, the search with each timed band free ran from the fold taken and put 21,241.10
    // there. Held to that, every other figure no worse than the band fold's.
    expectAsWellAsTheBandFoldAndNoMoreAboveThan ({ "an impulse", anImpulse, 0, 30600, 48000 }, 21241.10);
}

TEST (ResampleResponse, KeepsTheFineStructureOfTheHeadItReplacesWhereEachTimedBandIsFree)
{
    // With each timed band free and the fine structure held only within what no one hears past the fold it was
    // searched from, a long very dark cabinet from 38.7 kHz at 48 kHz, whose head after the first sample holds each
    // bin's phase within 0.0124 samples of the reference's, came to 0.041, past the fold before the top bands were
    // corrected (0.0178); held no worse than that head below 0.8 of the file's Nyquist alone, a few taps from 38.8 kHz
    // at 44.1 kHz came to 0.42 dB on twenty-fourth-octave bands, where that earlier fold keeps 0.007 and the fold
    // taken without the search 0.03. Each is held to that earlier fold's, the magnitude within what no one hears.
    constexpr double inaudibleDb = 0.1;
    expectFineFiguresAtMost (
        { { { "a long very dark cabinet", longVeryDarkCabinet, 0, 38700, 48000 }, { 0.5339, 0.0178 } },
          { { "a few taps", fewTaps, 0, 38800, 44100 }, { 0.00696 + inaudibleDb, 0.0186 } } });
}

TEST (ResampleResponse, PutsNoMoreAboveTheFilesNyquistThanBeforeTheCorrectionWhereTheHeldFoldBringsBackTheFine)
{
    // A few taps from 38.8 kHz at 44.1 kHz end the first run on a head 0.42 dB off on twenty-fourth-octave bands; the
    // held fold taken against the head it replaced brought them back to 0.03 dB but kept 1.046 times the energy above
    // the file's Nyquist of the fold before the top bands were corrected. Searched over its head with the first sample
    // and the fine structure held, it puts less there than that earlier fold, every other figure no worse than the
    // band fold's, its fine structure still held to that earlier fold's, the magnitude within what no one hears.
    constexpr double inaudibleDb = 0.1;
    const ResponseCase fewTapsBetween { "a few taps", fewTaps, 0, 38800, 44100 };
    expectAsWellAsTheBandFoldAndNoMoreAboveThan (fewTapsBetween, 8018.957);
    expectFineFiguresAtMost ({ { fewTapsBetween, { 0.00696 + inaudibleDb, 0.0186 } } });
}

TEST (ResampleResponse, KeepsTheFineStructureOfTheFoldItSearchesFromWhereOnlyFinerBinsHoldALongRow)
{
    // Searched for its stored figures with nothing holding its fine structure, a long tilted cabinet from 27.5 and
    // 24.57 kHz at 48 kHz came 0.27 and 0.24 dB further off on twenty-fourth-octave bands than the fold it was
    // searched from, and one that starts with a zero sample, from 30.6 kHz at 96 kHz, 0.76 dB and 0.075 samples; from
    // 34.3 kHz at 48 kHz, with its fine structure held there, the search over the head after it left it 0.25 dB
    // further off than it leaves the fold without the search. A long very dark one that starts with a zero sample,
    // from 34.27 kHz at 44.1 kHz, which the search ran for where the finer bins alone read its wide shape past the
    // band fold's, came 0.69 dB further off: the first run's fold so searched gained what the held run's fold, 0.69 dB
    // nearer, then missed. Each is held to the fold without the search (worst band, worst delay) and what no one hears
    // past it.
    expectNoFurtherOffThanWhatNoOneHearsPast (
        { { { "a long tilted cabinet", longTiltedCabinet, 0, 27500, 48000 }, { 0.05468, 0.07324 } },
          { { "a long tilted cabinet", longTiltedCabinet, 0, 24570, 48000 }, { 0.07649, 0.02151 } },
          { { "a long tilted cabinet", afterAZero<longTiltedCabinet>, 0, 30600, 96000 }, { 0.8759, 0.05240 } },
          { { "a long tilted cabinet", longTiltedCabinet, 0, 34300, 48000 }, { 1.8246, 0.05031 } },
          { { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 34270, 44100 }, { 0.8902, 0.02803 } } });
}

TEST (ResampleResponse, FoldsTheSameResponseToTheSameSamplesEveryTime)
{
    // The search over a fold's head grows each step's programme by the constraints its step crosses; a few taps from
    // 38.9 kHz at 44.1 kHz come to a step that crosses one after the programme's last solve, whose multipliers were
    // read past the solve's own, so that the same response came to another fold the second time.
    const auto ir = fewTaps (38900);
    const auto once = resampled (ir, 38900, 44100).response;

    for (int time = 0; time < 2; ++time)
        EXPECT_TRUE (resampled (ir, 38900, 44100).response == once) << "folded again, time " << time;
}

TEST (ResampleResponse, ComesNoLaterThanTheFoldItReplacesWhereTheSearchOverTheHeadLightensIt)
{
    // Held by the bound of the latest band alone, the search over the head pressed a few taps' low bands onto it: from
    // 38.69 kHz at 44.1 kHz they came 2.9e-4 samples later on this list's reference than the fold the search replaced
    // (0.003605 against 0.003313), where the product's own reference read them earlier. Each band held no later than
    // it lay in that fold, or than the bound less twice as far as the two references may read a band apart, the fold
    // keeps the level, both shapes and the delay of the fold it replaces, as this list holds them.
    expectHeldFigures (
        { { { "a few taps", fewTaps, 0, 38690, 44100 }, 0.0029128022, 0.00136454786, 0.00578068896, 0.00356251737 } });
}

TEST (ResampleResponse, KeepsAHeardBandPastTheLineNoFurtherOutOnFinerBinsWhereTheSearchOverTheHeadLightensIt)
{
    // Very dark and steep cabinets from 39.03 and 39.05 kHz at 44.1 kHz have their band at 18.2 kHz 0.955 dB out.
    // The search over the head held it no further out than the fold it replaces, on its own bins and on finer ones,
    // yet measured on bins eight times finer than these it came up to 1.9e-6 dB further out. Each row's heard band
    // there is no further out than that fold's, each row's figure.
    constexpr std::size_t finerSize = 8 * spectrumSize;
    const ResponseAndFigure cases[] { { { "a very dark cabinet", veryDarkCabinet, 0, 39030, 44100 }, 0.954750444 },
                                      { { "a very dark cabinet", veryDarkCabinet, 0, 39050, 44100 }, 0.954960757 },
                                      { { "a steep cabinet", steepCabinet, 0, 39050, 44100 }, 0.9549101 } };

    for (const auto& [c, heardDb] : cases)
    {
        const auto measured = resampled (responseOf (c), c.fileRate, c.sessionRate);
        const auto f = measure (measured, spectrumOf (measured.response, 0, finerSize), c.fileRate, c.sessionRate);
        EXPECT_LE (f.heardDb, heardDb) << c.name << " from " << c.fileRate;
    }
}

TEST (ResampleResponse, KeepsTheTimingAndTheShapeToSixteenKilohertzOfTheFoldItReplacesWhereItSearchesTheHeldFold)
{
    // Where the fold pressed with the fitted bins held keeps a figure a hair past the fold pressed freely, the search
    // from it held its delay inside that fold's latest band alone, and its shape to 16 kHz to the band fold's where no
    // fold kept the first one's. A steep cabinet cut to 1,000 samples from 38 kHz at 176.4 kHz, its band at 200 Hz
    // nearly as late as the latest at 80 Hz, came 3.8e-5 samples later on bins eight times finer than these, read
    // against this reference; a few taps from 28.74 kHz at 44.1 kHz 1.5e-4 dB worse in shape to 16 kHz. Each row keeps
    // the figure of the fold pressed freely, to what a figure counts as kept to.
    constexpr double kept = 1.0e-5;
    constexpr std::size_t finerSize = 8 * spectrumSize;
    const ResponseAndFigure timed[] { { { "a steep cabinet", steepCabinet, 1000, 38000, 176400 }, 0.0278825 },
                                      { { "a steep cabinet", steepCabinet, 1000, 37990, 176400 }, 0.0279509 },
                                      { { "a steep cabinet", steepCabinet, 0, 38000, 176400 }, 0.0279281 } };
    const ResponseAndFigure shaped[] { { { "a few taps", fewTaps, 0, 28741, 44100 }, 0.0050542 } };

    for (const auto& [c, delay] : timed)
    {
        const auto measured = resampled (responseOf (c), c.fileRate, c.sessionRate);
        const auto f = measure (measured, spectrumOf (measured.response, 0, finerSize), c.fileRate, c.sessionRate);
        EXPECT_LE (f.delay, delay + kept) << whereOf (c.name, c.fileRate, c.sessionRate) << " cut to " << c.length;
    }

    for (const auto& [c, wideShapeDb] : shaped)
    {
        const auto measured = resampled (responseOf (c), c.fileRate, c.sessionRate);
        const auto f = measure (measured, spectrumOf (measured.response, 0, spectrumSize), c.fileRate, c.sessionRate);
        EXPECT_LE (f.wideShapeDb, wideShapeDb + kept)
            << whereOf (c.name, c.fileRate, c.sessionRate) << " cut to " << c.length;
    }
}

TEST (ResampleResponse, KeepsTheFineStructureOfShortResponsesWhoseHeardBandsTheSearchOverEverySampleBringsInside)
{
    // Cut to 300 samples, a very dark cabinet from 152-192 kHz at 48 kHz and a few taps from 129-140 kHz at 44.1 kHz
    // miss their top heard bands by 11-16 dB until the search over every sample brings each within 1 dB. Held on
    // sixth-octave bands alone, that search left their twenty-fourth-octave bands 1.1-2 dB off the reference's at
    // 14-16 kHz, errors that cancel within each band, and their phase 0.08-0.19 samples off where the band fold's is
    // 0.012-0.04. Each row keeps every heard band within 1 dB, its bands of a twenty-fourth of an octave within a tenth
    // of a decibel past the band fold's, which no one hears, and its phase where it has content within its row's bound,
    // 0.05-0.07 samples past the band fold's for the very dark cabinets and 0.1 for the few taps: as near as every
    // other figure held leaves them.
    constexpr double inaudibleDb = 0.1;
    struct Row
    {
        ResponseCase response;
        double delay;
    };
    const Row rows[] { { { "a very dark cabinet", longVeryDarkCabinet, 300, 192000, 48000 }, 0.065 },
                       { { "a very dark cabinet", longVeryDarkCabinet, 300, 176400, 48000 }, 0.07 },
                       { { "a very dark cabinet", longVeryDarkCabinet, 300, 152000, 48000 }, 0.08 },
                       { { "a few taps", fewTaps, 300, 129023, 44100 }, 0.14 },
                       { { "a few taps", fewTaps, 300, 140000, 44100 }, 0.135 } };

    for (const auto& [response, delay] : rows)
    {
        const auto measured = resampled (responseOf (response), response.fileRate, response.sessionRate);
        const auto f = measure (measured, spectrumOf (measured.response, 0, spectrumSize), response.fileRate,
                                response.sessionRate);
        const auto fine = fineFiguresOf (measured, response.fileRate, response.sessionRate);
        const Measured band { bandFolded (measured, response.fileRate, response.sessionRate), measured.reference,
                              measured.origin };
        const auto bandFine = fineFiguresOf (band, response.fileRate, response.sessionRate);
        const auto where = whereOf (response.name, response.fileRate, response.sessionRate);

        EXPECT_LT (f.heardDb, 1.0) << where;
        EXPECT_LE (fine.magnitudeDb, bandFine.magnitudeDb + inaudibleDb) << where;
        EXPECT_LE (fine.delay, delay) << where;
    }
}

namespace
{
// Holding sixth-octave figures alone, the searches over the corrected samples took energy off above the Nyquist
// with errors that cancel within each sixth-octave band: cabinets that start with a zero sample read up to 0.74 dB
// off in a twenty-fourth-octave band, a very dark one from 22.05 kHz at 44.1 kHz, and up to 0.19 samples off in
// phase where the response has content, an impulse from 38.7 kHz at 48 kHz. A slot of such a fold blended with the
// same cabinet from another file rate combs there. Each row's fine structure is held to the band fold's and what no
// one hears past it, a tenth of a dB and a twentieth of a sample.
// Where the search found no fold with the fine structure held, it took the one it found free: a smooth cabinet
// from 38.99-39 kHz at 44.1 kHz, a steep one from 38.8 kHz at 48 kHz and a long very dark one cut to 300 samples
// from 38.8 kHz at 48 kHz read 4.1, 2.5 and 1.1 dB off and their phase 1.9, 1.3 and 1.5 samples off; the search
// over the head so took a long tilted cabinet from 38.8 kHz at 44.1 kHz 2.5 dB and 0.5 samples off. Their folds
// before those searches already lie 0.35-0.45 dB off in magnitude, so those rows hold it to half a dB.
struct FineStructureRow
{
    ResponseCase response;
    double pastDb;
};
constexpr double unheardDb = 0.1, unheardDelay = 0.05, beforeTheSearchDb = 0.5;
const FineStructureRow lightenedByTheSearchesOverTheCorrectedSamples[] {
    { { "a very dark cabinet", afterAZero<veryDarkCabinet>, 0, 22050, 44100 }, unheardDb },
    { { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 22050, 48000 }, unheardDb },
    { { "a smooth cabinet", afterAZero<smoothCabinet>, 0, 38900, 44100 }, unheardDb },
    { { "an impulse", afterAZero<anImpulse>, 0, 38700, 48000 }, unheardDb },
    { { "a smooth cabinet", smoothCabinet, 0, 39000, 44100 }, beforeTheSearchDb },
    { { "a smooth cabinet", smoothCabinet, 0, 38990, 44100 }, beforeTheSearchDb },
    { { "a steep cabinet", steepCabinet, 0, 38800, 48000 }, beforeTheSearchDb },
    { { "a long very dark cabinet", longVeryDarkCabinet, 300, 38800, 48000 }, beforeTheSearchDb },
    { { "a long tilted cabinet", longTiltedCabinet, 0, 38800, 44100 }, beforeTheSearchDb }
};

class ResampleResponseWhereTheSearchesOverTheCorrectedSamplesLightenTheFold : public testing::TestWithParam<int>
{};
} // namespace

TEST_P (ResampleResponseWhereTheSearchesOverTheCorrectedSamplesLightenTheFold, KeepsTheFineStructureInsideTheHeardBands)
{
    const auto& [c, pastDb] = lightenedByTheSearchesOverTheCorrectedSamples[GetParam()];
    const auto measured = resampled (responseOf (c), c.fileRate, c.sessionRate);
    auto band = measured;
    band.response = bandFolded (measured, c.fileRate, c.sessionRate);
    const auto f = fineFiguresOf (measured, c.fileRate, c.sessionRate),
               ofBand = fineFiguresOf (band, c.fileRate, c.sessionRate);
    const auto where = whereOf (c.name, c.fileRate, c.sessionRate) + " cut to " + std::to_string (c.length);
    EXPECT_LE (f.magnitudeDb, ofBand.magnitudeDb + pastDb) << where;
    EXPECT_LE (f.delay, ofBand.delay + unheardDelay) << where;
}

INSTANTIATE_TEST_SUITE_P (EachRow, ResampleResponseWhereTheSearchesOverTheCorrectedSamplesLightenTheFold,
                          eachRowOf (lightenedByTheSearchesOverTheCorrectedSamples));

namespace
{
// The top bands are pressed down on their energy, each on its own weight, and their lower part, up to 16 kHz or
// 80 % of the file's Nyquist, is heard and is where the band fold still fits the response: pressed on a band's
// energy alone, its bins there went where they cancel one another inside the band, every sixth-octave band within
// 1 dB. A tilted cabinet from 29 kHz at 48 kHz read 3.0 dB off in the twenty-fourth of an octave and 2.1 samples
// off in phase there; a steep cabinet from 32 kHz at 88.2 kHz 3.6 dB; dark cabinets from 25.17 kHz at 44.1 kHz
// and from 24.09 kHz at 48 kHz 4.1 and 3.8 dB, at 0.78 of the file's Nyquist, and 0.6 and 2.7 samples; a smooth
// one from 37 kHz at 44.1 kHz 4.0 dB; a few taps from 23 kHz at 48 kHz 5.1 dB. Held so, a few taps from 44.1 kHz
// at 48 kHz and a steep cabinet from 44.1 kHz at 96 kHz kept a shape a ten-millionth of a dB past the fold pressed
// freely, as stored, and that fold stayed: 2.8 dB and 0.3 samples, 1.3 dB. Where no fold held so kept the fine
// structure, the freely pressed fold stayed too, though the fold it would replace kept it: cabinets that start
// with a zero sample, a dark one from 38.6 kHz at 96 kHz 3.8 dB off, a bright one from 25 kHz at 48 kHz 1.6 dB and
// a sample off in phase, a few taps from 27 kHz at 88.2 kHz 2.2 dB and half a sample, from 37 kHz at 176.4 kHz
// 0.6 samples. A smooth cabinet that starts with a zero sample, from 22.05 and 22.06 kHz at 96 kHz, kept the fold
// before its held run, 0.19 samples off in phase at 8.8 kHz, where a fold the ladder refused on its way to one
// that was refused too marked that run as parted from the first. Where the held run's fold came back to the band
// fold's fine figures and as stored missed the first run's or the band fold's level, shapes or delay by less than a
// figure counts as kept to, the first run's fold stayed: a dark cabinet cut to 300 samples from 27.25 kHz at
// 44.1 kHz 5.2 dB and 2.2 samples off, one that starts with a zero sample from 24.25 kHz at 44.1 kHz 3.9 dB and
// 2.4 samples and from 30.51 kHz at 192 kHz 4.5 dB and 2.2 samples, a very dark one from 40 kHz at 48 kHz 3.2 dB,
// a smooth one that starts with a zero sample from 47.03 kHz at 48 kHz 1.3 dB and 0.34 samples. Where the held run
// had refused a pressed fold and its fold kept a figure past the first run's, though no worse than the band fold's,
// the first run's stayed too: cabinets that start with a zero sample, a bright one from 27.25 kHz at 48 kHz 3.7 dB and
// 2.4 samples off, a few taps from 23 kHz at 48 kHz 1.3 dB. Each row keeps the band fold's fine figures within what no
// one hears, a tenth of a dB and a twentieth of a sample, every heard band within 1 dB.
const ResponseCase pressedInTheLowerPartOfTheTopBands[] {
    { "a tilted cabinet", tiltedCabinet, 0, 29000, 48000 },
    { "a steep cabinet", steepCabinet, 0, 32000, 88200 },
    { "a smooth cabinet", smoothCabinet, 0, 37000, 44100 },
    { "a dark cabinet", darkCabinet, 0, 25170, 44100 },
    { "a dark cabinet", darkCabinet, 0, 24090, 48000 },
    { "a few taps", fewTaps, 0, 23046, 48000 },
    { "a few taps", fewTaps, 0, 44100, 48000 },
    { "a few taps", fewTaps, 0, 44110, 48000 },
    { "a steep cabinet", steepCabinet, 0, 44100, 96000 },
    { "a steep cabinet", steepCabinet, 0, 44110, 96000 },
    { "a dark cabinet", afterAZero<darkCabinet>, 0, 38600, 96000 },
    { "a dark cabinet", afterAZero<darkCabinet>, 0, 38610, 96000 },
    { "a bright cabinet", afterAZero<startingAtItsPeak>, 0, 25000, 48000 },
    { "a bright cabinet", afterAZero<startingAtItsPeak>, 0, 25010, 48000 },
    { "a few taps", afterAZero<fewTaps>, 0, 27000, 88200 },
    { "a few taps", afterAZero<fewTaps>, 0, 27010, 88200 },
    { "a few taps", afterAZero<fewTaps>, 0, 37000, 176400 },
    { "a smooth cabinet", afterAZero<smoothCabinet>, 0, 22050, 96000 },
    { "a smooth cabinet", afterAZero<smoothCabinet>, 0, 22060, 96000 },
    { "a dark cabinet", darkCabinet, 300, 27250, 44100 },
    { "a dark cabinet", afterAZero<darkCabinet>, 0, 24250, 44100 },
    { "a dark cabinet", afterAZero<darkCabinet>, 0, 30510, 192000 },
    { "a very dark cabinet", veryDarkCabinet, 0, 40000, 48000 },
    { "a smooth cabinet", afterAZero<smoothCabinet>, 0, 47030, 48000 },
    { "a bright cabinet", afterAZero<startingAtItsPeak>, 0, 27250, 48000 },
    { "a few taps", afterAZero<fewTaps>, 0, 23000, 48000 }
};

class ResampleResponseWhereTheTopBandsArePressed : public testing::TestWithParam<int>
{};
} // namespace

TEST_P (ResampleResponseWhereTheTopBandsArePressed, KeepsTheFineStructureOfTheBandFoldInTheLowerPartOfThem)
{
    constexpr double inaudibleDb = 0.1, inaudibleDelay = 0.05;
    const auto& row = pressedInTheLowerPartOfTheTopBands[GetParam()];
    const auto measured = resampled (responseOf (row), row.fileRate, row.sessionRate);
    const auto band = bandFolded (measured, row.fileRate, row.sessionRate);
    const auto f = measure (measured, spectrumOf (measured.response, 0, spectrumSize), row.fileRate, row.sessionRate);
    const auto fine = fineFiguresOf (measured, row.fileRate, row.sessionRate);
    const auto ofBand = fineFiguresOf ({ band, measured.reference, measured.origin }, row.fileRate, row.sessionRate);
    const auto where = whereOf (row.name, row.fileRate, row.sessionRate) + " cut to " + std::to_string (row.length);

    EXPECT_LT (f.heardDb, 1.0) << where;
    EXPECT_LE (fine.magnitudeDb, ofBand.magnitudeDb + inaudibleDb) << where;
    EXPECT_LE (fine.delay, ofBand.delay + inaudibleDelay) << where;
}

INSTANTIATE_TEST_SUITE_P (EachRow, ResampleResponseWhereTheTopBandsArePressed,
                          eachRowOf (pressedInTheLowerPartOfTheTopBands));

namespace
{
/** The rate pairs the fold is judged at, and those where a run of new samples from a whole number of source samples is
    longest, with their neighbours. */
std::vector<std::pair<double, double>> judgedRatePairs()
{
    std::vector<std::pair<double, double>> pairs { { 31080, 96000 }, { 31082, 96000 }, { 31085, 96000 },
                                                   { 31087, 96000 }, { 31090, 96000 }, { 27245, 44100 },
                                                   { 27255, 48000 } };

    for (const auto& family : { usualRatePairs(), ratePairsBetweenTheUsualRates(), sweptRatePairs() })
        pairs.insert (pairs.end(), family.begin(), family.end());

    return pairs;
}
} // namespace

TEST (BandLimitedReference, ReadsEveryNewSampleAtItsOwnTimeAlongTheWholeOfALongResponseAtEveryJudgedRatePair)
{
    // A 2 kHz tone as long as the longest cabinets and more. Over each stretch of 1,024 new samples clear of its ends,
    // the tone's phase against the new samples' own times says how far off in time the copy lies there.
    constexpr double hz = 2000, seconds = 0.6;
    constexpr std::ptrdiff_t stretch = 1024;

    for (const auto& [fileRate, sessionRate] : judgedRatePairs())
    {
        test::Signal tone (static_cast<std::size_t> (seconds * fileRate));

        for (std::size_t k = 0; k < tone.size(); ++k)
            tone[k] = std::sin (twoPi * hz * static_cast<double> (k) / fileRate);

        const auto copy = bandLimited (tone, fileRate, sessionRate);
        const double w = twoPi * hz / sessionRate;
        const auto clear = static_cast<std::ptrdiff_t> (std::ceil (300 * sessionRate / fileRate));
        const auto end = static_cast<std::ptrdiff_t> (copy.samples.size() - copy.origin) - clear;
        double off = 0;

        for (std::ptrdiff_t first = clear; first + stretch <= end; first += stretch)
        {
            // The least-squares a sin (w n) + b cos (w n): the tone at its own time has b = 0.
            double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;

            for (std::ptrdiff_t n = first; n < first + stretch; ++n)
            {
                const double s = std::sin (w * static_cast<double> (n)), c = std::cos (w * static_cast<double> (n));
                const double y = copy.samples[copy.origin + static_cast<std::size_t> (n)];
                ss += s * s;
                sc += s * c;
                cc += c * c;
                ys += y * s;
                yc += y * c;
            }

            const double det = ss * cc - sc * sc;
            const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
            off = std::max (off, std::abs (std::atan2 (b, a) / w));
        }

        EXPECT_LT (off, 1.0e-6) << fileRate << " -> " << sessionRate;
    }
}

TEST (BandLimitedReference, IsTheResamplersOwnStreamFromItsFirstSampleToItsLastWhereTheStreamStepsExactly)
{
    // Where a step of the stream is a short binary fraction of a source sample, it lands on each new sample's own place
    // to the bit, and the copy must be the stream run on the same response behind zeros: the same kernel and cutoff,
    // the same new sample at time zero, the ringing ahead of it kept whole and none of the samples after it dropped.
    const std::pair<double, double> exactPairs[] { { 22050, 44100 }, { 44100, 88200 }, { 48000, 192000 },
                                                   { 39000, 48000 }, { 88200, 44100 }, { 192000, 48000 } };

    for (const auto& [fileRate, sessionRate] : exactPairs)
    {
        const auto ir = fewTaps (fileRate);
        const auto copy = bandLimited (ir, fileRate, sessionRate);
        const auto where = std::to_string (fileRate) + " -> " + std::to_string (sessionRate);

        // Zeros ahead of the stream's source, as many as put a new sample on the response's first.
        const auto file = std::lround (fileRate), session = std::lround (sessionRate);
        const auto step = file / std::gcd (file, session);
        const auto zeros = step * ((400 + step - 1) / step);
        test::Signal padded (static_cast<std::size_t> (zeros));
        padded.insert (padded.end(), ir.begin(), ir.end());
        const auto stream = signalOf (resampleArray (
            channelsOf<float> ({ padded }), static_cast<float> (sessionRate), static_cast<float> (fileRate), 1.0f,
            std::min ({ 22050.0f, static_cast<float> (fileRate) / 2, static_cast<float> (sessionRate) / 2 })));
        const auto origin = static_cast<std::size_t> (zeros * session / file);
        ASSERT_GT (origin, copy.origin) << where;

        EXPECT_EQ (copy.samples.size() - copy.origin, stream.size() - origin) << where;
        EXPECT_TRUE (std::equal (copy.samples.begin(), copy.samples.end(),
                                 stream.begin() + static_cast<std::ptrdiff_t> (origin - copy.origin), stream.end()))
            << where;
        EXPECT_TRUE (std::all_of (stream.begin(), stream.begin() + static_cast<std::ptrdiff_t> (origin - copy.origin),
                                  [] (double sample) { return sample == 0.0; }))
            << where;
        EXPECT_NE (copy.samples[copy.origin - 1], 0.0) << where;
    }
}

TEST (ResampleResponse, ComesNoLaterThanTheBandFoldOverTheWholeOfALongRowThatTheLadderTurnsLateBeyondItsStart)
{
    // A long very dark cabinet that starts with a zero sample, from 39.244 kHz at 176.4 kHz and from 39.1 kHz at
    // 192 kHz: the ladder turned its bands from 2 to 7.2 kHz late over the whole row, 1.5e-3 and 2.4e-3 samples past
    // the band fold, where the fold's own bins, which hold the row's start alone, read it early; the timing search
    // judged its timed folds there and kept the ladder's. Each fold comes no later than the band fold over the whole
    // row, keeps every other figure, puts no more above the file's Nyquist and turns the phase of no bin further off.
    // From 39.124 and 39.144 kHz at 176.4 kHz the folds the steps after the timing came to on time were refused for
    // their stored shapes a hair past both folds', the first also for its phase in a bin 3.4e-6 samples past the band
    // fold's, and the ladder's stayed 2.5e-3 samples late; a share of the way back keeps both on time.
    constexpr double shapeResolutionDb = 5.0e-4, delayResolution = 1.0e-5;

    for (const ResponseCase response :
         { ResponseCase { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 39244, 176400 },
           ResponseCase { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 39100, 192000 },
           ResponseCase { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 39124, 176400 },
           ResponseCase { "a long very dark cabinet", afterAZero<longVeryDarkCabinet>, 0, 39144, 176400 } })
    {
        const auto measured = resampled (responseOf (response), response.fileRate, response.sessionRate);
        const auto folds = foldsOf (response.name, measured, response.fileRate, response.sessionRate);
        const Measured banded { bandFolded (measured, response.fileRate, response.sessionRate), measured.reference,
                                measured.origin };
        const auto fine = fineFiguresOf (measured, response.fileRate, response.sessionRate);
        const auto bandFine = fineFiguresOf (banded, response.fileRate, response.sessionRate);

        expectAsWellAsTheBandFold (folds, shapeResolutionDb, delayResolution);
        EXPECT_LE (folds.fold.aboveNyquist, folds.band.aboveNyquist) << folds.where;
        EXPECT_LE (fine.delay, bandFine.delay) << folds.where;
    }
}
