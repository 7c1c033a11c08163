// The VST3 plug-in against a careless host of our own: every call reaches the component as the host makes it, and
// each case runs in a process of its own. After each, the instance must still play as a fresh one does.

#include "host/Vst3Host.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstunits.h>
#include <pluginterfaces/vst/vstspeaker.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <string_view>
#include <thread>

using namespace test;
using namespace Steinberg;

namespace
{
// Noise of ±0.3 through the default cabinet stays far below this; a buffer overrun does not.
constexpr double loudest = 4.0;

/** Sets the instance up lawfully again, and checks that it then plays as a fresh instance does, once the glides that
    a fresh instance starts with have ended. */
void expectPlaysAsAFreshInstance (Vst3Host& host)
{
    // At 48 kHz the skipped part is 24 * 512 = 12288 frames, or 256 ms; the last 8 * 512 = 4096
    // frames are compared. The announced size is the same 512 that is played, so the check itself
    // breaks no rule of the host's side.
    constexpr int blocks = 32, settledBlocks = 24, frames = 512;
    // A test may leave the instance active or inactive, at another rate or with a refused set-up
    // behind it, so the lawful order is walked in full: off, set up, on. A fatal failure here
    // returns from this helper alone, and the calling test goes on to its next statement.
    host.component().setActive (false);
    ASSERT_EQ (host.setUp (48000.0, frames), kResultTrue);
    host.component().setActive (true);

    // The second instance is the reference, and both play the same number of blocks of the same
    // length. Equal sizes are asserted first because the loop below indexes both by the length of
    // one.
    Vst3Host fresh;
    const auto heard = host.playNoise (blocks, frames), expected = fresh.playNoise (blocks, frames);
    ASSERT_EQ (heard.size(), expected.size());
    double worst = 0.0, peak = 0.0;
    for (std::size_t i = settledBlocks * frames; i < heard.size(); ++i)
    {
        worst = std::max (worst, std::abs (heard[i] - expected[i]));
        peak = std::max (peak, std::abs (expected[i]));
    }
    // Two silent outputs would agree perfectly, so the reference has to be heard before the small
    // difference means anything.
    EXPECT_GT (peak, 1e-3);
    EXPECT_LE (worst, 1e-6);
}

// One pairing of the block size given at set-up with the length of the blocks then played.
struct LongBlock
{
    int announced, frames;
};

// Gives 3 * 4 = 12 pairs. Three of the lengths lie one frame past a power of two (513, 4097,
// 8193), where an off-by-one in a buffer's size would show. Not each pair breaks the announcement:
// 513 and 4097 frames fit within 8192, and serve as lawful neighbours of the others.
std::vector<LongBlock> longBlocks()
{
    std::vector<LongBlock> cases;
    for (const int announced : { 64, 512, 8192 })
        for (const int frames : { 513, 4097, 8193, 65536 })
            cases.push_back ({ announced, frames });
    return cases;
}

class Vst3LongBlocks : public testing::TestWithParam<LongBlock>
{};
} // namespace

// A case's name is built from both numbers, as "513FramesWith64Announced" for { 64, 513 }.
// googletest needs these names to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P (, Vst3LongBlocks, testing::ValuesIn (longBlocks()),
                          [] (const auto& info) {
                              return std::to_string (info.param.frames) + "FramesWith"
                                     + std::to_string (info.param.announced) + "Announced";
                          });

TEST_P (Vst3LongBlocks, APlayedBlockLongerThanAnnouncedStaysWithinItsBuffers)
{
    Vst3Host host (48000.0, GetParam().announced);
    // The call is repeated so that the second and third long blocks meet whatever state the first
    // one left.
    for (int i = 0; i < 3; ++i)
    {
        Vst3Host::Block block (GetParam().frames);
        EXPECT_EQ (host.play (block), kResultTrue);
        EXPECT_LT (block.outputPeak(), loudest);
    }
    expectPlaysAsAFreshInstance (host);
}

TEST (Vst3CarelessHost, ACallOfFewerFramesThanNoneIsRefusedAndTouchesNothing)
{
    Vst3Host host;
    // The lowest int is listed because it has no positive counterpart: code that negates the count
    // to make it usable would overflow on it.
    for (const int frames : { -1, -512, std::numeric_limits<int>::min() })
    {
        Vst3Host::Block block (512);
        // The buffers are real ones for 512 frames and only the count is falsified, so a write
        // into them despite the refusal is caught by the comparison below instead of landing
        // outside.
        block.data.numSamples = frames;
        EXPECT_NE (host.play (block), kResultTrue);
        // A newly made block shows what the output held before the call, so equality here means
        // that channel 0 was left alone.
        EXPECT_EQ (block.output (0), Vst3Host::Block (512).output (0));
    }
    expectPlaysAsAFreshInstance (host);
}

namespace
{
class Vst3AnnouncedSizes : public testing::TestWithParam<int>
{};
} // namespace

// The first three sizes are below one frame and the other two are far more than could sensibly be
// allocated up front, so the two groups expect different answers from the set-up.
INSTANTIATE_TEST_SUITE_P (, Vst3AnnouncedSizes,
                          testing::Values (0, -1, std::numeric_limits<int>::min(), 1 << 30,
                                           std::numeric_limits<int>::max()));

TEST_P (Vst3AnnouncedSizes, ABlockSizeOutsideWhatCanBePreparedNeverReachesThePlugIn)
{
    Vst3Host host;
    host.component().setActive (false);
    // Sizes below 1 are refused, while 1 << 30 and the largest int are accepted. Accepting is not
    // a promise to allocate that much: the blocks played next have to work in both groups, on the
    // earlier set-up where this one was refused.
    EXPECT_EQ (host.setUp (48000.0, GetParam()), GetParam() < 1 ? kResultFalse : kResultTrue);
    host.component().setActive (true);
    for (const int frames : { 64, 512, 8192 })
    {
        Vst3Host::Block block (frames);
        EXPECT_EQ (host.play (block), kResultTrue);
        EXPECT_LT (block.outputPeak(), loudest);
    }
    expectPlaysAsAFreshInstance (host);
}

namespace
{
class Vst3RefusedRates : public testing::TestWithParam<double>
{};
} // namespace

// NaN compares false with every number, so a test of the form "below the lowest or above the
// highest" lets it through; it needs a case of its own beside the infinities.
INSTANTIATE_TEST_SUITE_P (, Vst3RefusedRates,
                          testing::Values (0.0, -1.0, std::nan (""), std::numeric_limits<double>::infinity(), 1e9, 1e-3,
                                           7999.0, 768001.0));

TEST_P (Vst3RefusedRates, ARateThatCannotBePlayedIsRefusedAndTheLastGoodSetUpPlaysOn)
{
    Vst3Host host;
    // The instance has already played when the bad rate arrives, and is not deactivated around the
    // call, so what is tested is that a refusal leaves a running set-up untouched.
    host.playNoise (4, 512);
    EXPECT_EQ (host.setUp (GetParam(), 512), kResultFalse);

    const auto heard = host.playNoise (8, 512);
    // A refusal that had torn down the old set-up would leave silence; one sample above 1e-4 is
    // enough to tell the two apart.
    EXPECT_TRUE (std::ranges::any_of (heard, [] (double x) { return std::abs (x) > 1e-4; }));
    expectPlaysAsAFreshInstance (host);
}

namespace
{
// The values are used as numbers: missingArrays() counts from 0 up to the last one, and
// missingNames is indexed by them. A new kind of damage has to go in at the same place in both
// lists, and the loop's bound must still name the last value.
enum class Missing
{
    inputBuses,
    outputBuses,
    allBuses,
    mainInputChannels,
    sideChainChannels,
    outputChannels,
    oneInputChannel,
    oneOutputChannel,
    inputChannelsBelowNone,
    outputChannelsBelowNone
};

struct MissingArray
{
    Missing missing;
    int frames;
};

// In the order of Missing, one name for each value; a shifted entry would label cases with another
// case's damage.
constexpr const char* missingNames[] = { "InputBuses",
                                         "OutputBuses",
                                         "AllBuses",
                                         "MainInput",
                                         "SideChain",
                                         "Output",
                                         "OneInput",
                                         "OneOutput",
                                         "InputChannelsBelowNone",
                                         "OutputChannelsBelowNone" };

// Ten kinds of damage times three lengths make 30 cases. Zero frames is the call with which a host
// passes on changes without sound, and 4097 adds a long block to the damage.
std::vector<MissingArray> missingArrays()
{
    std::vector<MissingArray> cases;
    for (int missing = 0; missing <= (int) Missing::outputChannelsBelowNone; ++missing)
        for (const int frames : { 0, 512, 4097 })
            cases.push_back ({ (Missing) missing, frames });
    return cases;
}

class Vst3MissingArrays : public testing::TestWithParam<MissingArray>
{};
} // namespace

INSTANTIATE_TEST_SUITE_P (, Vst3MissingArrays, testing::ValuesIn (missingArrays()),
                          [] (const auto& info)
                          {
                              return std::string (missingNames[(int) info.param.missing]) + "In"
                                     + std::to_string (info.param.frames) + "Frames";
                          });

TEST_P (Vst3MissingArrays, ABlockWithAMissingArrayPlaysNothingFromIt)
{
    Vst3Host host;
    for (int i = 0; i < 3; ++i)
    {
        // The block is made anew in each round, since the switch below damages its bus data and
        // the next round must start from whole arrays.
        Vst3Host::Block block (GetParam().frames);
        auto& data = block.data;
        // The buses lie in one row: 0 is the main input, 1 the side chain and 2 the output. The
        // cases take away, in turn, the pointers to the buses, a bus's table of channels, a single
        // channel in such a table, or a sensible channel count.
        switch (GetParam().missing)
        {
            case Missing::inputBuses: data.inputs = nullptr; break;
            case Missing::outputBuses: data.outputs = nullptr; break;
            case Missing::allBuses: data.inputs = data.outputs = nullptr; break;
            case Missing::mainInputChannels: block.buses[0].channelBuffers32 = nullptr; break;
            case Missing::sideChainChannels: block.buses[1].channelBuffers32 = nullptr; break;
            case Missing::outputChannels: block.buses[2].channelBuffers32 = nullptr; break;
            case Missing::oneInputChannel: block.buses[0].channelBuffers32[1] = nullptr; break;
            case Missing::oneOutputChannel: block.buses[2].channelBuffers32[0] = nullptr; break;
            case Missing::inputChannelsBelowNone: block.buses[0].numChannels = -1; break;
            case Missing::outputChannelsBelowNone: block.buses[2].numChannels = -1; break;
        }
        // The result is left unchecked, because the test asks only that the call returns and that
        // what it wrote stays bounded.
        host.play (block);
        // The peak can be read only where the output bus and its channel table are still there to
        // be read.
        if (data.outputs != nullptr && block.buses[2].channelBuffers32 != nullptr)
        {
            EXPECT_LT (block.outputPeak(), loudest);
        }
    }
    expectPlaysAsAFreshInstance (host);
}

TEST (Vst3CarelessHost, OnlyAnArrangementOfTheBusesItHasAndHoldsIsAccepted)
{
    Vst3Host host;
    host.component().setActive (false);
    auto stereo = Vst::SpeakerArr::kStereo;
    // Five entries each, more than any count in the table asks for, so that the cases with 5
    // inputs and 3 outputs hand over arrays that really hold that many.
    std::array<Vst::SpeakerArrangement, 5> inputs {}, outputs {};
    inputs.fill (stereo);
    outputs.fill (stereo);

    struct Case
    {
        Vst::SpeakerArrangement* inputs;
        int32 numIns;
        Vst::SpeakerArrangement* outputs;
        int32 numOuts;
        tresult expected;
    };
    // The null cases carry the lawful counts of 2 and 1, so that the pointer alone is the reason
    // to refuse. The only accepted case comes last, and so the instance goes into the closing
    // check with a lawful arrangement as the latest one.
    const Case cases[] = {
        { nullptr, 2, nullptr, 1, kResultFalse },
        { inputs.data(), 2, nullptr, 1, kResultFalse },
        { nullptr, 2, outputs.data(), 1, kResultFalse },
        { inputs.data(), 5, outputs.data(), 3, kResultFalse },
        { inputs.data(), 0, outputs.data(), 0, kResultFalse },
        { inputs.data(), -1, outputs.data(), -1, kResultFalse },
        { inputs.data(), 2, outputs.data(), 1, kResultTrue },
    };
    for (const auto& c : cases)
        EXPECT_EQ (host.processor().setBusArrangements (c.inputs, c.numIns, c.outputs, c.numOuts), c.expected)
            << c.numIns << " " << c.numOuts;

    host.component().setActive (true);
    expectPlaysAsAFreshInstance (host);
}

namespace
{
/** Streams made from a saved state, each damaged in its own way. */
std::vector<HostStream> damagedStates (const std::vector<char>& saved, HostStream::Kind kind)
{
    // An endless stream has no length at which to cut it; the test makes its one such stream
    // itself.
    if (kind == HostStream::Kind::endless)
        return {};

    std::vector<HostStream> streams;
    // Each length is tried near both ends, and each 97th in between, to keep the count down. For a
    // state of 1000 bytes the lengths are 0 to 256 one by one, then 353, 450, 547, 644, 741 and
    // 838, then one by one up to 999. The loop stops short of the full size, so no stream here is
    // a whole state. For the kind that fails, all bytes are passed along and the length tells
    // where it is to fail.
    for (std::size_t length = 0; length < saved.size(); length += length < 256 || saved.size() - length < 256 ? 1 : 97)
        streams.emplace_back (kind == HostStream::Kind::whole ? std::vector<char> (
                                  saved.begin(), saved.begin() + static_cast<std::ptrdiff_t> (length))
                                                              : saved,
                              kind, length);
    return streams;
}

// Indexed by the numeric value of the stream's kind, so the order has to follow that of
// HostStream::Kind.
constexpr const char* streamNames[] = { "CutShort", "FailingPartWay", "NeverEnding" };

class Vst3DamagedStates : public testing::TestWithParam<HostStream::Kind>
{};
} // namespace

INSTANTIATE_TEST_SUITE_P (, Vst3DamagedStates,
                          testing::Values (HostStream::Kind::whole, HostStream::Kind::failsAfter,
                                           HostStream::Kind::endless),
                          [] (const auto& info) { return streamNames[(int) info.param]; });

TEST_P (Vst3DamagedStates, AStateThatDoesNotArriveWholeIsRefusedAndTheSessionPlaysOn)
{
    Vst3Host host;
    const auto saved = host.state();
    // Makes sure that there is a state worth cutting; an empty one would yield no damaged streams
    // and the count below would be zero for nothing.
    ASSERT_GT (saved.size(), 200u);

    int accepted = 0;
    // Anything but kResultFalse counts as accepted, so an error code of another sort would fail
    // the test too. Loading goes on in the same instance from stream to stream, without a reset in
    // between.
    for (auto& stream : damagedStates (saved, GetParam()))
        accepted += host.component().setState (&stream) != kResultFalse;
    EXPECT_EQ (accepted, 0);

    if (GetParam() == HostStream::Kind::endless)
    {
        HostStream endless ({}, HostStream::Kind::endless);
        EXPECT_EQ (host.component().setState (&endless), kResultFalse);
    }

    // The refusals must not come from being too strict: the same state in a trickling stream and
    // in a plain one is accepted, and the state read back is the saved one byte for byte.
    HostStream trickling (saved, HostStream::Kind::trickling);
    EXPECT_EQ (host.component().setState (&trickling), kResultTrue);
    HostStream whole (saved);
    EXPECT_EQ (host.component().setState (&whole), kResultTrue);
    EXPECT_EQ (host.state(), saved);
    EXPECT_EQ (host.component().setState (nullptr), kInvalidArgument);
    expectPlaysAsAFreshInstance (host);
}

TEST (Vst3CarelessHost, ABlockInAnotherSampleSizeThanSetUpIsRefused)
{
    Vst3Host host;
    host.component().setActive (false);
    ASSERT_EQ (host.setUp (48000.0, 512, Vst::kSample64), kResultTrue);
    host.component().setActive (true);
    // The explicit int32 gives the list a single type, since kSample32 is an enumerator. 7 and -1
    // name no sample size at all.
    for (const int32 size : { int32 { Vst::kSample32 }, int32 { 7 }, int32 { -1 } })
    {
        // For the 32-bit case the buffers match the label and only the set-up disagrees. For 7 and
        // -1 the buffers are 64-bit, as set up, and the label alone is wrong.
        Vst3Host::Block block (512, size == Vst::kSample32 ? Vst::kSample32 : Vst::kSample64);
        block.data.symbolicSampleSize = size;
        EXPECT_NE (host.play (block), kResultTrue);
        // The output has to be 512 zeros, so a refused block gives the host silence and no
        // leftovers.
        EXPECT_EQ (block.output (0), std::vector<double> (512));
    }

    // A block in the size that was set up must still play after the three refusals.
    Vst3Host::Block lawful (512, Vst::kSample64);
    EXPECT_EQ (host.play (lawful), kResultTrue);
    EXPECT_LT (lawful.outputPeak(), loudest);
    expectPlaysAsAFreshInstance (host);
}

namespace
{
// What a host may send that is no value of a parameter.
constexpr double notFinite[] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity() };
} // namespace

TEST (Vst3CarelessHost, AParameterValueThatIsNotAFiniteNumberLeavesTheParameterAsItWas)
{
    Vst3Host host;
    auto& controller = host.controller();
    const auto count = controller.getParameterCount();
    // Keeps the loops below from passing because the controller lists few parameters or none.
    ASSERT_GT (count, 300);
    for (const double value : notFinite)
        for (int32 index = 0; index < count; ++index)
        {
            Vst::ParameterInfo info {};
            controller.getParameterInfo (index, info);
            const auto before = controller.getParamNormalized (info.id);
            controller.setParamNormalized (info.id, value);
            // NaN is unequal even to itself, so a NaN that had been stored would fail this
            // comparison as surely as an infinity.
            EXPECT_EQ (controller.getParamNormalized (info.id), before) << value << " " << index;
        }
    expectPlaysAsAFreshInstance (host);
}

namespace
{
/** One call that reads past a table or through a pointer to nothing, and its name. */
struct Misuse
{
    // Used unchanged as the test's name, so letters and digits only.
    const char* name;
    // A plain function pointer, which the lambdas in the table convert to because they capture
    // nothing; whatever they need they take from the host.
    tresult (*call) (Vst3Host&);
};

/** One of the object's interfaces, which the object itself keeps alive. */
template <typename Interface>
Interface& interfaceOf (FUnknown& object)
{
    // A successful query adds a reference for the caller. It is given back at once, so the
    // returned reference is valid only as long as something else, here the host, holds the object.
    Interface* found = nullptr;
    if (object.queryInterface (Interface::iid, reinterpret_cast<void**> (&found)) != kResultOk)
        throw std::runtime_error ("an interface is missing");
    found->release();
    return *found;
}

Vst::IUnitInfo& unitsOf (FUnknown& object)
{
    return interfaceOf<Vst::IUnitInfo> (object);
}

Vst::IConnectionPoint& connectionOf (FUnknown& object)
{
    return interfaceOf<Vst::IConnectionPoint> (object);
}

/** A message as a careless host makes one, with no list of attributes. */
class MessageWithoutAttributes final : public Vst::IMessage
{
public:
    // Keeps the pointer and not a copy of the text, so the text must outlive the message; the
    // table below passes string literals.
    explicit MessageWithoutAttributes (FIDString messageId) : id (messageId) {}

    tresult PLUGIN_API queryInterface (const TUID, void** object) override
    {
        *object = nullptr;
        return kNoInterface;
    }
    // The message lives on the caller's stack, so the counting is a formality: no release may ever
    // delete it, and both calls report 1.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    FIDString PLUGIN_API getMessageID() override { return id; }
    void PLUGIN_API setMessageID (FIDString) override {}
    Vst::IAttributeList* PLUGIN_API getAttributes() override { return nullptr; }

private:
    FIDString id;
};

// Finds a real list, so that the cases with a null name are turned away for the null pointer and
// not for an unknown list. Throwing ends the test with a clear reason if there is none.
Vst::ProgramListID programList (Vst3Host& host)
{
    Vst::ProgramListInfo info {};
    if (unitsOf (host.controller()).getProgramListInfo (0, info) != kResultOk)
        throw std::runtime_error ("no program list");
    return info.id;
}

const Misuse misuses[] = {
    { "ParameterInfoBelowNone",
      [] (Vst3Host& host)
      {
          Vst::ParameterInfo info {};
          return host.controller().getParameterInfo (-1, info);
      } },
    { "ParameterInfoPastTheLast",
      [] (Vst3Host& host)
      {
          Vst::ParameterInfo info {};
          // Valid indices run from 0 to the count less one, so the count itself is the first one
          // past the table.
          return host.controller().getParameterInfo (host.controller().getParameterCount(), info);
      } },
    { "ValueAsTextIntoNothing", [] (Vst3Host& host)
      { return host.controller().getParamStringByValue (host.parameterId (u"Room"), 0.5, nullptr); } },
    { "ValueFromNoText",
      [] (Vst3Host& host)
      {
          // The parameter and the receiving value are both lawful; the missing text is the only
          // thing wrong with the call.
          Vst::ParamValue value = 0.5;
          return host.controller().getParamValueByString (host.parameterId (u"Room"), nullptr, value);
      } },
    { "ProgramNameIntoNothing",
      [] (Vst3Host& host) { return unitsOf (host.controller()).getProgramName (programList (host), 0, nullptr); } },
    { "ComponentProgramNameIntoNothing",
      [] (Vst3Host& host) { return unitsOf (host.component()).getProgramName (programList (host), 0, nullptr); } },
    { "MessageWithoutAttributesToTheController",
      [] (Vst3Host& host)
      {
          MessageWithoutAttributes text ("TextMessage");
          return connectionOf (host.controller()).notify (&text);
      } },
    { "MessageWithoutAttributesToTheComponentWhileDisconnected",
      [] (Vst3Host& host)
      {
          auto &component = connectionOf (host.component()), &controller = connectionOf (host.controller());
          // With its partner gone, the component has nobody to hand the message on to and must
          // deal with it itself. The result is kept in a variable so that the two halves are
          // joined again before returning, as the closing check needs a complete instance.
          component.disconnect (&controller);
          MessageWithoutAttributes message ("any");
          const auto result = component.notify (&message);
          component.connect (&controller);
          return result;
      } },
};

class Vst3Misuse : public testing::TestWithParam<Misuse>
{};
} // namespace

INSTANTIATE_TEST_SUITE_P (, Vst3Misuse, testing::ValuesIn (misuses),
                          [] (const auto& info) { return std::string (info.param.name); });

// JUCE's controller reads its tables at any index that a host asks for, and writes texts wherever it is told; it
// would throw out of the call, or write through a null pointer. Both halves read a message's attributes through
// whatever the message gives.
TEST_P (Vst3Misuse, IsRefusedAndTheInstancePlaysOn)
{
    Vst3Host host;
    // One answer is expected for the whole table: a refusal as a bad argument, and not a throw or
    // a crash.
    EXPECT_EQ (GetParam().call (host), kInvalidArgument);
    expectPlaysAsAFreshInstance (host);
}

namespace
{
/** Hands the change to the plug-in in a call of the given frames, with or without its bus arrays. */
void change (Vst3Host& host, Vst::ParamID id, double value, int frames, bool withArrays)
{
    // The block holds only a pointer to the changes, so both are locals that live until the call
    // has returned.
    HostParameterChanges changes;
    changes.add (id, value);
    Vst3Host::Block block (frames);
    block.data.inputParameterChanges = &changes;
    // Only the pointers to the buses go; the frame count stays, so 512 frames without arrays is a
    // call that asks for sound and gives nowhere to put it.
    if (!withArrays)
        block.data.inputs = block.data.outputs = nullptr;
    host.play (block);
}

/** The first output channel, once the glides of a fresh instance and of a change have ended. */
std::vector<double> settledOutput (Vst3Host& host)
{
    const auto heard = host.playNoise (32, 512);
    // The last 4096 of 16384 samples, the same stretch that expectPlaysAsAFreshInstance compares.
    return { heard.end() - 8 * 512, heard.end() };
}

// Compares as far as the shorter of the two reaches, and gives 0 if either is empty.
double largestDifference (const std::vector<double>& a, const std::vector<double>& b)
{
    double worst = 0.0;
    for (std::size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        worst = std::max (worst, std::abs (a[i] - b[i]));
    return worst;
}

struct FlushCase
{
    int frames;
    bool withArrays;

    // googletest finds this by argument-dependent lookup and prints a case with it when a test
    // fails, as "0 without" for { 0, false }.
    friend void PrintTo (const FlushCase& c, std::ostream* out)
    {
        *out << c.frames << (c.withArrays ? " with" : " without");
    }
};

class Vst3ParameterFlush : public testing::TestWithParam<FlushCase>
{};
} // namespace

// The fourth pairing, 512 frames with arrays, is missing because it is the lawful call that the
// test uses as its reference.
INSTANTIATE_TEST_SUITE_P (, Vst3ParameterFlush,
                          testing::Values (FlushCase { 0, true }, FlushCase { 0, false }, FlushCase { 512, false }),
                          [] (const auto& info) {
                              return std::to_string (info.param.frames) + "Frames"
                                     + (info.param.withArrays ? "WithBuses" : "WithoutBusArrays");
                          });

// Both instances hear the same change, one in a lawful block and one in the call under test.
TEST_P (Vst3ParameterFlush, AChangeInACallThatPlaysNothingStillArrives)
{
    Vst3Host host, lawful;
    const auto gain = host.parameterId (u"Master Gain");
    change (host, gain, 0.25, GetParam().frames, GetParam().withArrays);
    change (lawful, gain, 0.25, 512, true);

    // The third instance shows that the change can be heard at all. Without it, a gain that did
    // nothing, or a change lost in both of the others, would pass the first comparison.
    Vst3Host untouched;
    const auto heard = settledOutput (host);
    EXPECT_LE (largestDifference (heard, settledOutput (lawful)), 1e-6);
    EXPECT_GT (largestDifference (heard, settledOutput (untouched)), 1e-3);
}

// The controller and the processor agree: neither a change in a block nor one through the controller moves it.
TEST (Vst3CarelessHost, AParameterChangeThatIsNotAFiniteNumberKeepsTheValueThatPlays)
{
    Vst3Host expected;
    const auto gain = expected.parameterId (u"Master Gain");
    change (expected, gain, 0.25, 512, true);
    const auto wanted = settledOutput (expected);
    for (const double value : notFinite)
    {
        Vst3Host host;
        // The value is first set in both halves, in a block for the processor and by a direct call
        // for the controller, so that each has 0.25 to lose. The bad value then comes by three
        // ways: in a block with sound, in a call of no frames and through the controller.
        change (host, gain, 0.25, 512, true);
        host.controller().setParamNormalized (gain, 0.25);
        change (host, gain, value, 512, true);
        change (host, gain, value, 0, true);
        host.controller().setParamNormalized (gain, value);
        EXPECT_LE (largestDifference (settledOutput (host), wanted), 1e-6) << value;
        // Exact equality is fair here, as 0.25 has an exact binary form in float and double alike.
        EXPECT_EQ (host.controller().getParamNormalized (gain), 0.25) << value;
    }
}

TEST (Vst3CarelessHost, ASetUpWhileActiveTakesEffectAsIfMadeWhileInactive)
{
    for (const double rate : { 96000.0, 44100.0 })
    {
        Vst3Host host;
        host.playNoise (4, 512);
        // No setActive (false) comes first, which is the point of the test; the instance it is
        // measured against gets the rate when it is made.
        ASSERT_EQ (host.setUp (rate, 512), kResultTrue);

        Vst3Host expected (rate, 512);
        EXPECT_LE (largestDifference (settledOutput (host), settledOutput (expected)), 1e-6) << rate;
    }
}

namespace
{
class Vst3CarelessHostThreads : public testing::TestWithParam<int>
{};
} // namespace

INSTANTIATE_TEST_SUITE_P (, Vst3CarelessHostThreads, testing::Values (1, 2, 4));

// Each changing thread makes its call while the audio thread is inside a process call, as counted by a flag that
// the audio thread raises around the call; the test goes on until enough calls have overlapped one.
TEST_P (Vst3CarelessHostThreads, SetUpCallsFromOtherThreadsNeverMeetAProcessCall)
{
    // The test ends on a count of overlaps, not of calls or seconds, so a slow or busy machine
    // takes longer but tests as much.
    constexpr int overlapsWanted = 400;
    Vst3Host host;
    std::atomic<bool> inProcess = false, done = false;
    std::atomic<int> overlaps = 0;
    std::atomic<double> worstPeak = 0.0;
    // Holds the audio thread and all changers until the last has started, hence the one added to
    // the parameter.
    std::barrier start (GetParam() + 1);

    std::jthread audio (
        [&]
        {
            start.arrive_and_wait();
            while (!done)
            {
                // The block is allocated before the flag goes up and measured after it comes down,
                // so the flag covers the process call and little else.
                Vst3Host::Block block (512);
                inProcess = true;
                host.play (block);
                inProcess = false;
                // Loading and storing in two steps loses nothing, since this thread alone writes
                // the peak; the main thread reads it after the join.
                worstPeak = std::max (worstPeak.load(), block.outputPeak());
            }
        });

    std::vector<std::jthread> changers;
    for (int thread = 0; thread < GetParam(); ++thread)
        changers.emplace_back (
            [&, thread]
            {
                start.arrive_and_wait();
                constexpr double rates[] = { 44100.0, 48000.0, 96000.0 };
                constexpr int sizes[] = { 64, 512, 4096, 512 };
                for (int call = 0; overlaps < overlapsWanted; ++call)
                {
                    // The second condition lets a thread out once the others have reached the
                    // goal. A thread already past the outer check still makes one more call, so
                    // the total may end a little above 400, and the test asks for at least that
                    // many.
                    while (!inProcess && overlaps < overlapsWanted)
                        std::this_thread::yield();

                    overlaps += 1;
                    // Adding the thread's number staggers the kinds of call: on call 0, thread 0
                    // sets up at 44100 with 64 frames while thread 1 activates. Thread 0 then
                    // activates on call 1, sets up at 96000 with 4096 frames on call 2, and
                    // deactivates on call 3.
                    if ((call + thread) % 2 == 0)
                        host.setUp (rates[call % 3], sizes[call % 4]);
                    else
                        host.component().setActive (call % 4 < 2);
                }
            });

    // Destroying the threads joins them. The audio thread must outlive them, because they wait for
    // its flag, so it is told to end only afterwards.
    changers.clear();
    done = true;
    audio.join();
    EXPECT_GE (overlaps.load(), overlapsWanted);
    EXPECT_LT (worstPeak.load(), loudest);
    expectPlaysAsAFreshInstance (host);
}

namespace
{
class Vst3CarelessHostFuzz : public testing::TestWithParam<int>
{};
} // namespace

// The parameter counts all threads, the audio thread among them, so there are 1, 2 or 3 callers.
INSTANTIATE_TEST_SUITE_P (, Vst3CarelessHostFuzz, testing::Values (2, 3, 4));

// One thread plays blocks of odd lengths, some with a missing array, while the others make set-up and state calls at
// random, each counted when it is made while a block is being played.
TEST_P (Vst3CarelessHostFuzz, RandomCallsFromSeveralThreadsLeaveAnInstanceThatPlaysAsAFreshOne)
{
    constexpr int overlapsWanted = 200;
    Vst3Host host;
    // Taken before any thread starts, so that the callers share an unchanging copy of a good
    // state.
    const auto saved = host.state();
    std::atomic<bool> inProcess = false, done = false;
    std::atomic<int> overlaps = 0;
    std::atomic<double> worstPeak = 0.0;
    std::barrier start (GetParam());

    std::jthread audio (
        [&]
        {
            start.arrive_and_wait();
            constexpr int frames[] = { 0, 1, 7, 64, 513, 4097, 8193 };
            // Lengths repeat every 7 calls and missing inputs every 5, so each length comes up
            // without inputs in the course of 35 calls. The side chain goes missing on the fifth
            // length, 513; on call 18 both are missing at once.
            for (unsigned call = 0; !done; ++call)
            {
                Vst3Host::Block block (frames[call % std::size (frames)]);
                if (call % 5 == 3)
                    block.data.inputs = nullptr;
                if (call % 7 == 4)
                    block.buses[1].channelBuffers32 = nullptr;
                inProcess = true;
                host.play (block);
                inProcess = false;
                if (block.data.outputs != nullptr && block.buses[2].channelBuffers32 != nullptr)
                    worstPeak = std::max (worstPeak.load(), block.outputPeak());
            }
        });

    std::vector<std::jthread> callers;
    for (int thread = 1; thread < GetParam(); ++thread)
        callers.emplace_back (
            [&, thread]
            {
                // Seeded with the thread's number, each caller draws the same series of numbers in
                // every run; only the interleaving of the threads differs.
                std::minstd_rand random (static_cast<unsigned> (thread));
                start.arrive_and_wait();
                // Lawful and impossible values are mixed, so that a refused set-up may fall
                // between two accepted ones while blocks play.
                constexpr double rates[] = { 44100.0, 48000.0, 96000.0, 0.0, -1.0, 1e9 };
                constexpr int sizes[] = { 64, 512, 8192, 0, -1, 1 << 30 };
                auto stereo = Vst::SpeakerArr::kStereo;
                std::array<Vst::SpeakerArrangement, 3> arrangements { stereo, stereo, stereo };
                while (overlaps < overlapsWanted)
                {
                    while (!inProcess && overlaps < overlapsWanted)
                        std::this_thread::yield();

                    overlaps += 1;
                    switch (random() % 6)
                    {
                        case 0: host.component().setActive (random() % 2); break;
                        case 1:
                            host.setUp (rates[random() % std::size (rates)], sizes[random() % std::size (sizes)]);
                            break;
                        case 2:
                            // The cast comes before the subtraction, so that a draw of 0 gives -1
                            // and does not wrap round as unsigned. Inputs run from -1 to 2 and
                            // outputs from -1 to 1, within the three entries of the array.
                            host.processor().setBusArrangements (arrangements.data(), (int32) (random() % 4) - 1,
                                                                 arrangements.data(), (int32) (random() % 3) - 1);
                            break;
                        case 3: host.processor().setProcessing (random() % 2); break;
                        case 4:
                        {
                            // The length drawn is below the full size, so this state is cut short
                            // each time, and may be empty; the default case loads it whole.
                            HostStream stream (
                                { saved.begin(), saved.begin() + (std::ptrdiff_t) (random() % saved.size()) });
                            host.component().setState (&stream);
                            break;
                        }
                        default:
                        {
                            HostStream stream (saved);
                            host.component().setState (&stream);
                        }
                    }
                }
            });

    callers.clear();
    done = true;
    audio.join();
    EXPECT_GE (overlaps.load(), overlapsWanted);
    EXPECT_LT (worstPeak.load(), loudest);
    auto stereo = Vst::SpeakerArr::kStereo;
    std::array<Vst::SpeakerArrangement, 2> lawful { stereo, stereo };
    // The random calls may have left processing off and an arrangement call as the last word on
    // the buses, and the closing check restores neither: it sees only to activation, rate and
    // block size. Both are put right here, the buses while inactive.
    host.component().setActive (false);
    EXPECT_EQ (host.processor().setBusArrangements (lawful.data(), 2, lawful.data(), 1), kResultTrue);
    host.processor().setProcessing (true);
    expectPlaysAsAFreshInstance (host);
}
