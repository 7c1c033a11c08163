#include "processor/ProcessorFixture.h"

#include <cmath>
#include <functional>

// A state that fails to read anywhere must leave the plug-in exactly as it was. Each damaged state is made from a good
// one that differs from the live settings in every part, so that whatever of it were applied would show in the next
// save.

namespace
{
using namespace test;
using dsp1d::DumpObj;

struct Record
{
    juce::String key, typeName;
    miniwl::ByteArray bytes;
};

std::vector<Record> recordsOf (const DumpObj& object)
{
    std::vector<Record> records;

    for (const auto& key : object.getKeys())
    {
        const auto& entry = object.getEntry (key);
        records.push_back ({ key, entry.typeName, *entry.record });
    }

    return records;
}

/** The image written by hand from the format's description: records with any type name, sums that fit. */
DumpObj objectOf (const std::vector<Record>& records)
{
    miniwl::ByteArray payload, data;
    payload.appendValue<std::int32_t> (100);
    payload.appendCString ("Unnamed");
    payload.append ("KEYS", 4);
    payload.appendValue ((std::int32_t) records.size());

    for (const auto& record : records)
    {
        payload.appendCString (record.key);
        payload.appendCString (record.typeName);
        payload.appendValue ((std::int32_t) data.size());
        payload.appendValue ((std::int32_t) record.bytes.size());
        payload.append ("NEXT", 4);
        data.append (record.bytes);
    }

    payload.append ("DATA", 4);
    payload.append (data);
    miniwl::ByteArray image ("LQVS", 4);
    image.appendValue ((std::int32_t) payload.byteSum());
    image.append (payload);

    DumpObj object;
    object.loadFromBinary (image);
    return object;
}

miniwl::ByteArray recordOf (const juce::String& typeName, const miniwl::ByteArray& value)
{
    miniwl::ByteArray record;
    record.appendCString (typeName);
    record.appendValue ((std::int32_t) value.byteSum());
    record.append (value);
    return record;
}

DumpObj without (const DumpObj& object, const juce::String& key)
{
    auto records = recordsOf (object);
    std::erase_if (records, [&] (const Record& record) { return record.key == key; });
    return objectOf (records);
}

/** Changes an object of the tree in place and says true, or leaves it and says false. */
using Damage = std::function<bool (DumpObj&)>;

/** Offers every object of the tree, depth first in image order, until one is damaged, and writes it back up. */
bool damageTree (DumpObj& object, const Damage& damage)
{
    if (damage (object))
        return true;

    for (const auto& key : object.getKeys())
    {
        if (object.hasDumpObj (key))
        {
            auto child = object.getObject (key);

            if (damageTree (child, damage))
                return object.setDumpObj (key, child), true;
        }
        else if (object.has<miniwl::MArray<DumpObj>> (key))
        {
            auto children = object.get<miniwl::MArray<DumpObj>> (key);

            for (auto& child : children)
                if (damageTree (child, damage))
                    return object.set (key, children), true;
        }
    }

    return false;
}

/** Offers `act` only the object at `index`, in the order of the walk. */
void atIndex (DumpObj& tree, int index, const Damage& act)
{
    int visited = 0;
    damageTree (tree, [&] (DumpObj& object) { return visited++ == index && act (object); });
}

/** The `n`th object, counted from 0, that `pick` accepts. */
Damage nth (int n, std::function<bool (const DumpObj&)> pick, std::function<void (DumpObj&)> change)
{
    return [=] (DumpObj& object) mutable
    {
        if (!pick (object) || n-- > 0)
            return false;

        change (object);
        return true;
    };
}

bool isLoadedIR (const DumpObj& object)
{
    return object.has<dsp1d::ABuffer<float>> ("mRawData") && !object.get<dsp1d::ABuffer<float>> ("mRawData").isEmpty();
}

bool isRoomModule (const DumpObj& object)
{
    if (!object.hasDumpObj ("Params"))
        return false;

    const auto params = object.getObject ("Params");
    return params.containsKey ("Room") && !params.containsKey ("X");
}

/** The keys without which an object of its kind does not load. */
juce::StringArray requiredKeysOf (const DumpObj& object, bool isTopLevel)
{
    if (isTopLevel)
        return { "ABIsA" };

    for (const juce::StringArray& kind :
         { juce::StringArray { "mFile", "mRawData", "mRawFs", "mFileMD5", "mFileSize" },
           juce::StringArray { "mSpecDB", "mASyncSPecDB", "mFS" },
           juce::StringArray { "mSrcAudioRecorder", "mSrcHasRecordedSomething", "mTargetAudioRecorder",
                               "mTargetHasRecordedSomething" },
           juce::StringArray { "mIRs" }, juce::StringArray { "all_modules" }, juce::StringArray { "additional_info" } })
        if (object.containsKey (kind[0]))
            return kind;

    return {};
}

class StateIntegrity : public ProcessorFixture
{
protected:
    StateIntegrity()
    {
        processor.prepareToPlay (rate, 128);
        controller.loadCabinetIr (1, writeIR ("old.wav", { decayingNoise (600, 1) }));
        matchNoises();
        set ("Master Gain", -2.0);
        processor.pushHistory();
        oldImage = stateOf (processor);

        // Every part of the new state differs: parameters, IRs in several slots, spectra, the A/B slots.
        controller.loadCabinetIr (0, writeIR ("a.wav", { decayingNoise (500, 2) }));
        controller.loadCabinetIr (5, writeIR ("b.wav", { decayingNoise (700, 3), decayingNoise (700, 4) }, 44100.0));
        controller.loadCabinetIr (6, writeIR ("c.wav", { decayingNoise (800, 5) }, 96000.0));
        controller.loadCabinetIr (7, writeIR ("d.wav", { decayingNoise (400, 6) }));
        processor.getEqMatcher().setTargetFromAudio (floatRows ({ noise (16384, 9) }), (float) rate);
        for (const auto* name : { "Room", "Cab IR5 Pan", "EQMatch Depth", "EQ Band3 Gain" })
            set (name, 0.3);
        set ("Master Gain", 3.0);
        processor.copyToOtherSlot();
        set ("Nonlinear", 0.7);
        const auto newImage = stateOf (processor);
        newState.loadFromBinary ({ newImage.getData(), (int) newImage.getSize() });

        restore (processor, oldImage);
        before = stateOf (processor);
    }

    /** The kinds of damage that outside testing found half applied. */
    std::vector<std::pair<std::string, DumpObj>> damagedKinds() const
    {
        // In the live settings: the other slot holds IRs and spectra too, and a preset does not read it.
        const auto damaged = [this] (const Damage& damage)
        {
            auto state = without (newState, "BackState");
            EXPECT_TRUE (damageTree (state, damage));
            state.setDumpObj ("BackState", newState.getObject ("BackState"));
            return state;
        };

        std::vector<std::pair<std::string, DumpObj>> kinds;
        kinds.emplace_back ("a NaN sample in slot 6's IR",
                            damaged (nth (2, isLoadedIR,
                                          [] (DumpObj& ir)
                                          {
                                              auto samples = ir.get<dsp1d::ABuffer<float>> ("mRawData");
                                              samples[0][3] = NAN;
                                              ir.setFloatBuffer ("mRawData", samples);
                                          })));
        kinds.emplace_back ("all_modules with 8 members",
                            damaged (nth (
                                0,
                                [] (const DumpObj& o) {
                                    return o.has<miniwl::MArray<DumpObj>> ("all_modules")
                                           && o.get<miniwl::MArray<DumpObj>> ("all_modules").size() > 8;
                                },
                                [] (DumpObj& group)
                                {
                                    auto members = group.get<miniwl::MArray<DumpObj>> ("all_modules");
                                    miniwl::MArray<DumpObj> eight;
                                    for (int i = 0; i < 8; ++i)
                                        eight.add (members[i]);
                                    group.set ("all_modules", eight);
                                })));
        kinds.emplace_back ("no mRawFs in slot 5",
                            damaged (nth (1, isLoadedIR, [] (DumpObj& ir) { ir = without (ir, "mRawFs"); })));
        kinds.emplace_back ("room parameters stored as another type",
                            damaged (nth (0, isRoomModule, [] (DumpObj& room) { room.setString ("Params", "0.5"); })));
        kinds.emplace_back ("the matcher's mFS at 0", damaged (nth (
                                                          1, [] (const DumpObj& o) { return o.containsKey ("mFS"); },
                                                          [] (DumpObj& spectrum) { spectrum.set ("mFS", 0.0f); })));
        kinds.emplace_back (
            "a spectrum of another length",
            damaged (nth (
                0, [] (const DumpObj& o) { return o.containsKey ("mSpecDB"); },
                [] (DumpObj& spectrum) { spectrum.setFloatBuffer ("mSpecDB", dsp1d::ABuffer<float> (1, 2000)); })));

        auto records = recordsOf (newState);
        for (auto& record : records)
            if (record.key == "eq-match-ctrl")
                record.bytes = recordOf ("APropertySet", miniwl::ByteArray (juce::String ("{ not json")));
        kinds.emplace_back ("eq-match-ctrl that is not JSON", objectOf (records));
        kinds.emplace_back ("no ABIsA", without (newState, "ABIsA"));
        return kinds;
    }

    /** Every object of the tree cut after each of its entries where that loses one that it needs, and every array of
        members cut short. */
    std::vector<DumpObj> truncations() const
    {
        int numObjects = 0;
        auto walked = newState;
        damageTree (walked, [&] (DumpObj&) { return ++numObjects, false; });

        std::vector<DumpObj> cut;

        for (int index = 0; index < numObjects; ++index)
        {
            auto counted = newState;
            std::vector<Record> records;
            juce::StringArray required;
            atIndex (counted, index,
                     [&] (DumpObj& object)
                     {
                         records = recordsOf (object);
                         required = requiredKeysOf (object, index == 0);
                         return false;
                     });

            for (int kept = 0; kept < (int) records.size(); ++kept)
            {
                const std::vector<Record> first (records.begin(), records.begin() + kept);
                const bool losesOne = std::ranges::any_of (
                    required, [&] (const juce::String& key)
                    { return std::ranges::none_of (first, [&] (const Record& r) { return r.key == key; }); });
                if (!losesOne)
                    continue;

                auto state = newState;
                atIndex (state, index, [&] (DumpObj& object) { return object = objectOf (first), true; });
                cut.push_back (std::move (state));
            }
        }

        return cut;
    }

    /** Loads the state as a host does, and says whether anything changed. */
    bool changesAnything (const DumpObj& state)
    {
        restore (processor, state.toMemoryBlock());

        if (stateOf (processor) == before)
            return false;

        restore (processor, oldImage);
        return true;
    }

    juce::MemoryBlock oldImage, before;
    DumpObj newState;
};

TEST_F (StateIntegrity, EachKindOfDamageLeavesThePluginAsItWasAndAGoodStateThenAppliesWhole)
{
    std::vector<std::string> changed;

    for (const auto& [kind, state] : damagedKinds())
        if (changesAnything (state))
            changed.push_back (kind);

    EXPECT_THAT (changed, testing::IsEmpty());
    EXPECT_EQ (stateOf (processor), before);
    EXPECT_FALSE (processor.canUndo());

    MvlProcessor reference;
    reference.prepareToPlay (rate, 128);
    const auto image = newState.toMemoryBlock();
    restore (reference, image);
    restore (processor, image);
    EXPECT_EQ (stateOf (processor), stateOf (reference));
    EXPECT_NE (stateOf (processor), before);
}

TEST_F (StateIntegrity, APresetThatFailsToApplyIsRefusedAndChangesNothing)
{
    processor.pushHistory();
    const auto file = data.file ("presets/damaged.mvl");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());

    for (const auto& [kind, state] : damagedKinds())
    {
        if (kind == "no ABIsA")
            continue; // A preset never reads the A/B letter.

        state.saveToFile (file);
        EXPECT_FALSE (processor.loadPresetFile (file, true)) << kind;
        EXPECT_EQ (stateOf (processor), before) << kind;
        EXPECT_TRUE (processor.undo()) << kind;
        EXPECT_FALSE (processor.canUndo()) << kind;
        EXPECT_TRUE (processor.redo()) << kind;
    }
}

TEST_F (StateIntegrity, AStateCutShortAtAnyRecordItNeedsChangesNothing)
{
    const auto cut = truncations();
    ASSERT_GT (cut.size(), 100u);
    int numChanged = 0;

    for (const auto& state : cut)
        numChanged += changesAnything (state) ? 1 : 0;

    EXPECT_EQ (numChanged, 0) << "of " << cut.size();
    RecordProperty ("truncations", (int) cut.size());
}
} // namespace
