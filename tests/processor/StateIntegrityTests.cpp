/*
 * Loads damaged copies of one good state and checks what is left of it. The fixture prepares an
 * old state, kept live in the processor, and a new one as a tree of records; walkers and small
 * factories then change one spot of that tree, and each result is stored with the warning lines
 * and the record paths it may cost. Tests load such a state over the old settings and into a new
 * instance, as a preset, or through the A/B swap, and compare the saves record by record and byte
 * by byte. The warning lines must be taken after each load, because the processor keeps them until
 * then. The long lists of cases are split into shares by index.
 */
#include "framework/StateRecords.h"
#include "processor/ProcessorFixture.h"

#include <cmath>
#include <functional>
#include <sstream>

// A damaged part of a state costs that part and no more: it takes its default, and nothing of the settings before the
// load remains. Each damaged state is made from a good one that differs from the live settings in every part, so that
// whatever of those settings stayed would show in the next save. Only an image that cannot be parsed is refused whole.

namespace
{
using namespace test;
using dsp1d::DumpObj;
using test::Record;

// A stream prints six significant digits by default: 1.0 + 1e-5 reads 1.00001, but 1.0 + 1e-7
// reads just 1. The text goes into the names of cases and not into the states, so the lost digits
// change no test.
std::string textOf (double number)
{
    std::ostringstream text;
    text << number;
    return text.str();
}

/** Changes an object of the tree in place and says true, or leaves it and says false. */
using Damage = std::function<bool (DumpObj&)>;

/** Offers every object of the tree, depth first in image order, until one is damaged, and writes it back up. */
bool damageTree (DumpObj& object, const Damage& damage)
{
    // The object itself is offered before its children, so where an outer and an inner object both
    // fit, the outer one is taken first.
    if (damage (object))
        return true;

    for (const auto& key : object.getKeys())
    {
        if (object.hasDumpObj (key))
        {
            auto child = object.getObject (key);

            // The change was made to the local `child`, so it has to be stored again at this
            // level, and then at each level above as the recursion returns. Returning at once also
            // means that the loop over the keys does not go on after the object has changed.
            if (damageTree (child, damage))
                return object.setDumpObj (key, child), true;
        }
        else if (object.has<miniwl::MArray<DumpObj>> (key))
        {
            auto children = object.get<miniwl::MArray<DumpObj>> (key);

            // Members of an array are visited in their order, and the whole array is stored again
            // when one of them changed.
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
    // The root has index 0. The count goes up at each object offered, and `act` runs only where it
    // equals `index`. If `act` returns false there, the walk carries on to the end and changes
    // nothing, which is how truncations() merely reads an object.
    int visited = 0;
    damageTree (tree, [&] (DumpObj& object) { return visited++ == index && act (object); });
}

/** The keys without which an object of its kind loses a part. */
juce::StringArray requiredKeysOf (const DumpObj& object, bool isTopLevel)
{
    // Only the root is asked for its letter. The object under "BackState" holds an "ABIsA" too,
    // but it is judged by the lists below like the other nested objects.
    if (isTopLevel)
        return { "ABIsA" };

    // The first key of a list identifies the kind, and the first list that fits wins. The object
    // must still be whole when it is asked, since a cut one may already lack that key. An object
    // that fits no list needs nothing and so is not cut.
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

/** The `n`th object, counted from 0, that `pick` accepts. */
Damage nth (int n, std::function<bool (const DumpObj&)> pick, std::function<void (DumpObj&)> change)
{
    // `mutable`, because the closure counts its own copy of `n` down. That makes the result good
    // for one walk: when it has struck, `n` is -1, and a second walk would strike the first match
    // instead of the nth. Build a new one for each walk.
    return [=] (DumpObj& object) mutable
    {
        // Objects that `pick` refuses leave the count alone, as `||` stops before the decrement.
        // With n = 2, the first match sees 2, the second sees 1, and the third sees 0 and is
        // changed.
        if (!pick (object) || n-- > 0)
            return false;

        change (object);
        return true;
    };
}

/** The cabinets' list of members, the room and eight slots, without its last. */
Damage groupOneMemberShort()
{
    return nth (
        0,
        [] (const DumpObj& o) {
            // The room and eight slots make nine members, so a list longer than eight is the
            // group's. Lists of eight or fewer inside the single modules are passed over.
            return o.has<miniwl::MArray<DumpObj>> ("all_modules")
                   && o.get<miniwl::MArray<DumpObj>> ("all_modules").size() > 8;
        },
        [] (DumpObj& group)
        {
            auto members = group.get<miniwl::MArray<DumpObj>> ("all_modules");
            miniwl::MArray<DumpObj> shorter;
            for (int i = 0; i < members.size() - 1; ++i)
                shorter.add (members[i]);
            // The shorter list is a proper list in itself: the record still parses, and only the
            // number of members tells that one is gone.
            group.set ("all_modules", shorter);
        });
}

/** A spectrum of the matcher without its last bin. */
void cutOneBin (DumpObj& spectrum)
{
    // Only this record gets shorter; the other entries of the spectrum stay as they were, so the
    // object remains readable and merely has the wrong size.
    const auto db = spectrum.get<dsp1d::ABuffer<float>> ("mSpecDB");
    spectrum.setFloatBuffer ("mSpecDB", dsp1d::ABuffer<float> (db.slice (0, db.length() - 1)));
}

// An object with an empty "mRawData" does not count. That is what makes the number given to nth()
// a count of loaded slots: with IRs in slots 1, 2, 6, 7 and 8, number 2 is slot 6.
bool isLoadedIR (const DumpObj& object)
{
    return object.has<dsp1d::ABuffer<float>> ("mRawData") && !object.get<dsp1d::ABuffer<float>> ("mRawData").isEmpty();
}

// Finds the room's own record. An outer object that stores "Room" along with "X" comes earlier in
// the walk and has to be refused, or the damage would land on the group instead of its member.
bool isRoomModule (const DumpObj& object)
{
    if (!object.hasDumpObj ("Params"))
        return false;

    const auto params = object.getObject ("Params");
    return params.containsKey ("Room") && !params.containsKey ("X");
}

/** Every record of the tree that is not a container, under its path of keys (and places in arrays of containers). */
std::map<std::string, miniwl::ByteArray> leavesOf (const DumpObj& object, const std::string& path = {})
{
    // The map is sorted by path, so two trees with the same records in another order give equal
    // maps. Tests that care about the order compare the images as well.
    std::map<std::string, miniwl::ByteArray> leaves;

    for (const auto& key : object.getKeys())
    {
        const auto at = path + "/" + key.toStdString();

        // A container adds the leaves below it but no entry of its own, so one that is empty
        // leaves no trace in the map.
        if (object.hasDumpObj (key))
            leaves.merge (leavesOf (object.getObject (key), at));
        else if (object.has<miniwl::MArray<DumpObj>> (key))
            for (int i = 0; const auto& member : object.get<miniwl::MArray<DumpObj>> (key))
                leaves.merge (leavesOf (member, at + "[" + std::to_string (i++) + "]"));
        else
            leaves[at] = *object.getEntry (key).record;
    }

    return leaves;
}

/** The paths of the records that a kind of damage may change. */
using Part = std::function<bool (const std::string& path)>;

// A plain prefix test: "/eq-match" would also take "/eq-match-ctrl". Callers that mean only the
// matcher therefore go on to "/eq-match/additional_info" or end with a slash.
Part under (std::string prefix)
{
    return [=] (const std::string& path) { return path.starts_with (prefix); };
}

// Accepts the key at each level of the live slot, the flat entry as well as those in the modules.
// The slash in front makes it match whole keys only: "Gain" does not take "/Master Gain". The
// other slot is left out, because damage to the live one must not touch it.
Part named (std::string key)
{
    return [=] (const std::string& path) { return path.ends_with ("/" + key) && !path.starts_with ("/BackState"); };
}

/** A slot's IR: the group's members are the room and then the slots, and a slot's first member is its loader. */
std::string irPathOfSlot (int slot)
{
    // Slots count from 0 here, and the room takes place 0 of the list, so slot 5 is found in
    // all_modules[6].
    return "/cabinets/additional_info/all_modules[" + std::to_string (slot + 1)
           + "]/additional_info/all_modules[0]/additional_info/mIRs";
}

Part irOfSlot (int slot)
{
    return under (irPathOfSlot (slot));
}

// Covers the loaded IRs of the live slot in one go, for damage that leaves no way to tell which
// member belongs to which slot.
const Part anyIR = [] (const std::string& path)
{ return path.find ("/mIRs/") != std::string::npos && !path.starts_with ("/BackState"); };

// One case of damage: the state to load, the exact warning lines in their order, and the paths
// that are allowed to differ from the good state afterwards. That a path is allowed to differ does
// not mean that it must.
struct DamageKind
{
    // More than a label for messages: the preset test skips cases by this text, namely "no ABIsA"
    // and those that begin with "the other slot". Renaming a case can change whether it runs
    // there.
    std::string name;
    DumpObj state;
    std::vector<std::string> lostParts;
    Part damagedPart;
};

// Holds the two states that the tests play against each other. After construction the processor is
// back on the old settings, `newState` is the good tree to damage, and no warning lines are
// pending. The two parameter lists tell which flat entries belong to the cabinets and which to the
// matcher.
class StateIntegrity : public ProcessorFixture
{
protected:
    StateIntegrity()
    {
        processor.prepareToPlay (rate, 128);
        // The old state and the new one give band 13 different types, so a default that follows
        // the type reveals which of the two it followed.
        setChoice ("EQ Band13 Type", "Allpass H");
        controller.loadCabinetIr (1, writeIR ("old.wav", { decayingNoise (600, 1) }));
        matchNoises();
        set ("Master Gain", -2.0);
        for (const auto* name : { "Room", "Cab IR5 Pan", "EQMatch Depth", "EQ Band3 Gain" })
            set (name, 0.8);
        chooseReference ("Old");
        processor.pushHistory();
        // Taken before anything below changes the settings; loads in the tests start from this
        // image.
        oldImage = stateOf (processor);

        // Every part of the new state differs: parameters, IRs in several slots, spectra, the A/B slots.
        controller.loadCabinetIr (0, writeIR ("a.wav", { decayingNoise (500, 2) }));
        // The index counts from 0, the warnings from 1. Together with old.wav, which stays at
        // index 1, the new state has IRs at 0, 1, 5, 6 and 7, named slots 1, 2, 6, 7 and 8.
        controller.loadCabinetIr (5, writeIR ("b.wav", { decayingNoise (700, 3), decayingNoise (700, 4) }, 44100.0));
        controller.loadCabinetIr (6, writeIR ("c.wav", { decayingNoise (800, 5) }, 96000.0));
        controller.loadCabinetIr (7, writeIR ("d.wav", { decayingNoise (400, 6) }));
        processor.getEqMatcher().setTargetFromAudio (floatRows ({ noise (16384, 9) }), (float) rate);
        // The same four parameters stood at 0.8 in the old state. A value of 0.8 that turns up
        // after a load is therefore a leftover.
        for (const auto* name : { "Room", "Cab IR5 Pan", "EQMatch Depth", "EQ Band3 Gain" })
            set (name, 0.3);
        set ("Master Gain", 3.0);
        setChoice ("EQ Band13 Type", "VT Atten");
        chooseReference ("New");
        // From here on the other slot is fixed with 0.3 for these parameters, a.wav in slot 1 and
        // the first source spectrum. The changes that follow reach the live slot only.
        processor.copyToOtherSlot();

        // The live slot then differs from the other one in every kind of part.
        set ("Nonlinear", 0.7);
        for (const auto* name : { "Room", "Cab IR5 Pan", "EQMatch Depth" })
            set (name, 0.6);
        controller.loadCabinetIr (0, writeIR ("e.wav", { decayingNoise (450, 7) }));
        processor.getEqMatcher().setSourceFromAudio (floatRows ({ noise (16384, 10) }), (float) rate);
        const auto newImage = stateOf (processor);
        // The tree is parsed from a real save, so the cases start from what the processor writes
        // and not from a layout built by hand.
        newState.loadFromBinary ({ newImage.getData(), (int) newImage.getSize() });

        restore (processor, oldImage);
        // Saved again after the restore instead of reusing `oldImage`, so later comparisons are
        // with what a restored processor writes. The lines of this load are then thrown away, or
        // the first test would find them mixed with its own.
        before = stateOf (processor);
        processor.takeLostParts();
    }

    /** The kinds of damage that outside testing found, each with the lines of its warning and the part it costs. */
    std::vector<DamageKind> damagedKinds() const
    {
        // In the live settings: the other slot holds IRs and spectra too, and a preset does not read it.
        const auto damaged = [this] (const Damage& damage)
        {
            // The other slot is taken out during the walk, since nth() would otherwise count its
            // IRs and spectra along with the live ones. It goes back in undamaged afterwards.
            auto state = without (newState, "BackState");
            // Fails if the predicate found no object. Otherwise a good state would be listed under
            // the name of a damage.
            EXPECT_TRUE (damageTree (state, damage));
            state.setDumpObj ("BackState", newState.getObject ("BackState"));
            return state;
        };
        const auto withRecord = [this] (const juce::String& key, const miniwl::ByteArray& record)
        {
            // recordsOf() lists the entries of the root, so only a flat key can be replaced here.
            // The new record brings its own type name, which allows a container to be swapped for
            // text.
            auto records = recordsOf (newState);
            for (auto& each : records)
                if (each.key == key)
                    each.bytes = record;
            return objectOf (records);
        };
        // The matcher has two such objects: number 0 is the source's, number 1 the target's, as
        // the path "mTargetAudioRecorder" in the cases with number 1 shows.
        const auto isSpectrum = [] (const DumpObj& o) { return o.containsKey ("mSpecDB"); };
        const auto spectra = "EQ Match: the captured spectra could not be read";

        std::vector<DamageKind> kinds;
        // Slots 1, 2, 6, 7 and 8 hold IRs.
        kinds.push_back ({ "a NaN sample in slot 6's IR",
                           damaged (nth (2, isLoadedIR,
                                         [] (DumpObj& ir)
                                         {
                                             // The buffer is changed in a local and then stored
                                             // again, so the record keeps its size and type and
                                             // only one sample is bad.
                                             auto samples = ir.get<dsp1d::ABuffer<float>> ("mRawData");
                                             samples[0][3] = NAN;
                                             ir.setFloatBuffer ("mRawData", samples);
                                         })),
                           { "Slot 6: the IR could not be read" },
                           irOfSlot (5) });
        kinds.push_back ({ "slot 7's IR without its rate",
                           damaged (nth (3, isLoadedIR, [] (DumpObj& ir) { ir = without (ir, "mRawFs"); })),
                           { "Slot 7: the IR could not be read" },
                           irOfSlot (6) });
        kinds.push_back ({ "slot 1's IR at a rate of 0",
                           damaged (nth (0, isLoadedIR, [] (DumpObj& ir) { ir.setDouble ("mRawFs", 0.0); })),
                           { "Slot 1: the IR could not be read" },
                           irOfSlot (0) });
        // One member too few costs the IRs of the whole list and not just the last slot's, so each
        // IR path of the live slot may change. The parameters of the cabinets must still come
        // through.
        kinds.push_back ({ "a list of modules one short",
                           damaged (groupOneMemberShort()),
                           { "Cabinets: the IRs could not be read" },
                           anyIR });
        // Damage on one side may cost both: the part allowed to change is the matcher's whole
        // "additional_info", and there is one line for the two spectra.
        kinds.push_back ({ "the matcher's spectrum one bin short",
                           damaged (nth (0, isSpectrum, cutOneBin)),
                           { spectra },
                           under ("/eq-match/additional_info") });
        kinds.push_back ({ "the matcher's rate at 0",
                           damaged (nth (1, isSpectrum, [] (DumpObj& spectrum) { spectrum.set ("mFS", 0.0f); })),
                           { spectra },
                           under ("/eq-match/additional_info") });
        kinds.push_back (
            { "eq-match-ctrl that is not JSON",
              withRecord ("eq-match-ctrl", recordOf ("APropertySet", miniwl::ByteArray (juce::String ("{ not json")))),
              { "EQ Match: the reference and preset choices could not be read" },
              under ("/eq-match-ctrl") });
        // Objects with "ABIsA" are refused, which leaves the flat entry at the root intact and
        // puts the text into the module's own parameters. The line is expected even so: the good
        // flat entry does not stand in for the module's.
        kinds.push_back (
            { "a matcher's parameter stored as text",
              damaged (nth (
                  0, [] (const DumpObj& o) { return o.containsKey ("EQMatch Depth") && !o.containsKey ("ABIsA"); },
                  [] (DumpObj& values) { values.setString ("EQMatch Depth", "0.3"); })),
              { "EQ Match: the setting EQMatch Depth could not be read" },
              named ("EQMatch Depth") });
        kinds.push_back ({ "an EQ band's gain stored as text",
                           withRecord ("EQ Band3 Gain", recordOf ("MString", miniwl::ByteArray (juce::String ("0.3")))),
                           { "Settings: the setting EQ Band3 Gain could not be read" },
                           named ("EQ Band3 Gain") });
        kinds.push_back ({ "the cabinets as text",
                           withRecord ("cabinets", recordOf ("MString", miniwl::ByteArray (juce::String ("8 slots")))),
                           { "Cabinets: nothing of them could be read" },
                           [this] (const std::string& path) {
                               // Dropping the leading slash turns the path of a flat entry into a
                               // parameter name. The flat copies of the cabinets' parameters may
                               // change along with the record itself, while any other flat entry
                               // must stay.
                               return !path.starts_with ("/BackState")
                                      && (path.starts_with ("/cabinets") || isCabinetParam (path.substr (1)));
                           } });
        kinds.push_back ({ "no ABIsA",
                           without (newState, "ABIsA"),
                           { "A/B: which slot was active could not be read, and A is active" },
                           named ("ABIsA") });
        kinds.push_back (
            { "the other slot without its letter",
              withRecord ("BackState",
                          recordOf ("DumpObj", without (newState.getObject ("BackState"), "ABIsA").toBinary())),
              { "A/B: the other slot could not be read, and is now a copy of this one" },
              under ("/BackState") });

        // A missing record takes its default and is named; a missing parameter (a state of another build may lack
        // one) takes its default unnamed.
        const auto isMatcherRecord = [this] (const std::string& path)
        {
            // The slash after "eq-match" matters: without it the choices in "eq-match-ctrl" would
            // be allowed to change too, although they are a record of their own that has to
            // survive.
            return !path.starts_with ("/BackState")
                   && (path.starts_with ("/eq-match/") || isParamOf (matcherParams, path.substr (1)));
        };
        kinds.push_back ({ "no eq-match",
                           without (newState, "eq-match"),
                           { "EQ Match: nothing of it could be read" },
                           isMatcherRecord });
        kinds.push_back ({ "no cabinets",
                           without (newState, "cabinets"),
                           { "Cabinets: nothing of them could be read" },
                           [this] (const std::string& path)
                           {
                               return !path.starts_with ("/BackState")
                                      && (path.starts_with ("/cabinets") || isParamOf (cabinetParams, path.substr (1)));
                           } });
        // Choices that parse but are not of the shape that a save gives.
        for (const auto& [what, json] : std::initializer_list<std::pair<const char*, const char*>> {
                 { "empty", "{}" },
                 { "without the matched state's list",
                   R"({ "target_preset": { "preset_file": "a", "preset_change_status": false },
                        "source_preset": { "preset_file": "b", "preset_change_status": false } })" },
                 { "with a number for a file",
                   R"({ "target_preset": { "preset_file": 7, "preset_change_status": false },
                        "source_preset": { "preset_file": "b", "preset_change_status": false },
                        "delta_preset": { "preset_file": "c", "preset_change_status": false } })" },
                 { "with text for a flag",
                   R"({ "target_preset": { "preset_file": "a", "preset_change_status": "yes" },
                        "source_preset": { "preset_file": "b", "preset_change_status": false },
                        "delta_preset": { "preset_file": "c", "preset_change_status": false } })" } })
            kinds.push_back (
                { std::string ("eq-match-ctrl ") + what,
                  withRecord ("eq-match-ctrl", recordOf ("APropertySet", miniwl::ByteArray (juce::String (json)))),
                  { "EQ Match: the reference and preset choices could not be read" },
                  under ("/eq-match-ctrl") });
        kinds.push_back ({ "no eq-match-ctrl",
                           without (newState, "eq-match-ctrl"),
                           { "EQ Match: the reference and preset choices could not be read" },
                           under ("/eq-match-ctrl") });
        kinds.push_back ({ "no Master Gain", without (newState, "Master Gain"), {}, named ("Master Gain") });
        for (const auto* param : { "EQMatch Depth", "Cab IR5 Pan" })
        {
            // From every module's "Params", though the flat entry stays.
            const auto holds = [=] (const DumpObj& o) { return o.containsKey (param) && !o.containsKey ("ABIsA"); };
            auto state = without (newState, "BackState");
            // Each call strips the key from one object, and a new nth() is built each time. The
            // loop ends by itself because an object without the key is no longer accepted.
            while (damageTree (state, nth (0, holds, [=] (DumpObj& values) { values = without (values, param); })))
                continue;
            state.setDumpObj ("BackState", newState.getObject ("BackState"));
            kinds.push_back ({ "no " + std::string (param) + " in the modules", state, {}, named (param) });
        }
        kinds.push_back ({ "the other slot as text",
                           withRecord ("BackState", recordOf ("MString", miniwl::ByteArray (juce::String ("B")))),
                           { "A/B: the other slot could not be read, and is now a copy of this one" },
                           under ("/BackState") });

        // An IR's rate out of bounds, or samples that do not match their count, cost the slot's IR.
        for (const double badRate : { (double) INFINITY, (double) NAN, 1e12, -44100.0, 999.0 })
            kinds.push_back ({ "slot 1's IR at a rate of " + std::to_string (badRate),
                               damaged (nth (0, isLoadedIR, [=] (DumpObj& ir) { ir.setDouble ("mRawFs", badRate); })),
                               { "Slot 1: the IR could not be read" },
                               irOfSlot (0) });
        kinds.push_back ({ "slot 2's IR with a sample more in its count than in its data",
                           damaged (nth (1, isLoadedIR,
                                         [] (DumpObj& ir)
                                         {
                                             const auto samples = ir.get<dsp1d::ABuffer<float>> ("mRawData");
                                             miniwl::ByteArray bytes;
                                             // The buffer's record is written by hand: the number
                                             // of rows, the length, then the samples row by row.
                                             // Only the length is one too high. The record's own
                                             // size still fits its bytes, so the image as a whole
                                             // parses and the mismatch lies inside this one
                                             // record.
                                             bytes.appendValue (samples.rows());
                                             bytes.appendValue (samples.length() + 1);
                                             for (int row = 0; row < samples.rows(); ++row)
                                                 bytes.append (samples[row], samples.length() * (int) sizeof (float));
                                             auto records = recordsOf (ir);
                                             // Replaced in place, so the entries keep their order
                                             // and the record its type name.
                                             for (auto& each : records)
                                                 if (each.key == "mRawData")
                                                     each.bytes = recordOf (each.typeName, bytes);
                                             ir = objectOf (records);
                                         })),
                           { "Slot 2: the IR could not be read" },
                           irOfSlot (1) });

        // A ".cwav" may hold any number of channels, and no samples is no IR: both are good states.
        kinds.push_back ({ "slot 8's IR of three channels",
                           damaged (nth (4, isLoadedIR,
                                         [] (DumpObj& ir)
                                         {
                                             const auto samples = ir.get<dsp1d::ABuffer<float>> ("mRawData");
                                             dsp1d::ABuffer<float> three (3, samples.length());
                                             // The rows are the first one at one, two and three
                                             // thirds of its level, so they differ from each other
                                             // and a mixed-up or dropped row shows.
                                             for (int row = 0; row < 3; ++row)
                                                 for (int i = 0; i < samples.length(); ++i)
                                                     three[row][i] = samples[0][i] * (float) (row + 1) / 3.0f;
                                             ir.setFloatBuffer ("mRawData", three);
                                         })),
                           {},
                           irOfSlot (7) });
        // For these good states the slot's IR paths are exempt only because the IR itself was
        // replaced on purpose. What is checked is that no line appears, that both loads agree and
        // that the rest is kept.
        kinds.push_back (
            { "slot 8's IR without samples",
              damaged (
                  nth (4, isLoadedIR, [] (DumpObj& ir) { ir.setFloatBuffer ("mRawData", dsp1d::ABuffer<float>()); })),
              {},
              irOfSlot (7) });

        // Parameters that a module and the group around it both store come through from the group.
        kinds.push_back ({ "room parameters stored as another type",
                           damaged (nth (0, isRoomModule, [] (DumpObj& room) { room.setString ("Params", "0.5"); })),
                           {},
                           nothing });

        for (auto& kind : numbersOutOfBounds())
            kinds.push_back (std::move (kind));

        return kinds;
    }

    // Accepts no path, so a case that uses it has to bring back each record of the good state.
    static constexpr auto nothing = [] (const std::string&) { return false; };

    /** Numbers of every kind that parse but that no build writes, each beside ones just inside their bounds. */
    std::vector<DamageKind> numbersOutOfBounds() const
    {
        // Writes to the root of a copy, which is the flat entry of the live slot; the other slot
        // keeps its good value.
        const auto withNumber = [this] (const juce::String& key, double number)
        {
            auto state = newState;
            state.setDouble (key, number);
            return state;
        };
        const auto damaged = [this] (DumpObj state, const Damage& damage)
        {
            // The state comes in by value, and its other slot is held aside so that the walk
            // counts objects of the live slot only.
            const auto back = state.getObject ("BackState");
            state = without (state, "BackState");
            EXPECT_TRUE (damageTree (state, damage));
            state.setDumpObj ("BackState", back);
            return state;
        };
        const auto isSpectrum = [] (const DumpObj& o) { return o.containsKey ("mSpecDB"); };
        const auto atRate = [] (float fs) { return [=] (DumpObj& spectrum) { spectrum.set ("mFS", fs); }; };
        const auto withSample = [] (float sample)
        {
            return [=] (DumpObj& ir)
            {
                auto samples = ir.get<dsp1d::ABuffer<float>> ("mRawData");
                samples[0][3] = sample;
                ir.setFloatBuffer ("mRawData", samples);
            };
        };
        const auto setting = [] (const char* where, const char* param)
        { return std::string (where) + ": the setting " + param + " could not be read"; };
        // Normalised values run from 0 to 1 with a little slack for rounding. 1.00001 and -0.00001
        // are already lost and named, while 1.0000001 and -0.0000001 load without a line. The
        // limit lies somewhere between these two margins.
        const double inf = INFINITY, justOutside = 1e-5, justInside = 1e-7;
        const std::vector<double> outside { NAN, inf, -inf, 1e300, -1e300, 1.5, -7.0, 1.0 + justOutside, -justOutside };

        std::vector<DamageKind> kinds;

        // A continuous parameter, a choice and a switch, stored flat.
        for (const auto* param : { "EQ Band3 Gain", "EQ Band13 Type", "Nonlinear Enable" })
        {
            for (const double number : outside)
                kinds.push_back ({ std::string (param) + " at " + textOf (number),
                                   withNumber (param, number),
                                   { setting ("Settings", param) },
                                   named (param) });

            // These load silently, but the value may be saved differently from the one in the good
            // state, so its path is still exempt.
            for (const double number : { 1.0 + justInside, -justInside })
                kinds.push_back (
                    { std::string (param) + " at " + textOf (number), withNumber (param, number), {}, named (param) });
        }

        // A default that follows another parameter follows the one that was loaded, not the one before.
        kinds.push_back ({ "EQ Band13 Slope not a number",
                           withNumber ("EQ Band13 Slope", NAN),
                           { setting ("Settings", "EQ Band13 Slope") },
                           named ("EQ Band13 Slope") });

        // Parameters that are restored from the modules, damaged at every level that stores them.
        for (const auto& [param, where] : { std::pair { "EQMatch Depth", "EQ Match" }, { "Cab IR5 Pan", "Cabinets" } })
        {
            for (const double number : { (double) NAN, 1e300, -7.0 })
            {
                const auto holdsSound = [param] (const DumpObj& o)
                {
                    // The range test is also what ends the loop below: an object that has been
                    // given NaN, 1e300 or -7 no longer passes. A comparison with NaN is false, so
                    // NaN needs no test of its own.
                    return !o.containsKey ("ABIsA") && o.has<double> (param) && o.get<double> (param) >= 0.0
                           && o.get<double> (param) <= 1.0;
                };
                auto state = newState;
                while (damageTree (state,
                                   nth (0, holdsSound, [=] (DumpObj& values) { values.setDouble (param, number); })))
                    continue;
                // The loop has gone through the other slot as well, so its good copy is put back
                // and the loss is confined to the live one.
                state.setDumpObj ("BackState", newState.getObject ("BackState"));
                kinds.push_back ({ std::string (param) + " in the modules at " + textOf (number),
                                   state,
                                   { setting (where, param) },
                                   named (param) });
            }
        }

        // The matcher's rate: only a session's rate is one that a spectrum was measured at.
        for (const float fs : { 0.0f, 1.0f, 499.0f, 7999.0f, 768001.0f, 1e30f, NAN, (float) INFINITY, 1e-30f })
            kinds.push_back ({ "the matcher's rate at " + textOf (fs),
                               damaged (newState, nth (1, isSpectrum, atRate (fs))),
                               { "EQ Match: the captured spectra could not be read" },
                               under ("/eq-match/additional_info") });

        // Both ends belong to the allowed range: 8000 and 768000 load, whereas 7999 and 768001
        // above are lost. Only the rate's own record may differ, so the spectra themselves have to
        // survive.
        for (const float fs : { 8000.0f, 768000.0f })
            kinds.push_back ({ "the matcher's rate at " + textOf (fs),
                               damaged (newState, nth (1, isSpectrum, atRate (fs))),
                               {},
                               under ("/eq-match/additional_info/mTargetAudioRecorder/mFS") });

        // Negative values count as damage here, although the key speaks of dB: the record is held
        // to be a list of magnitudes.
        for (const float magnitude : { (float) NAN, -1.0f, 1e21f })
            kinds.push_back ({ "a magnitude of " + textOf (magnitude) + " in the matcher's spectrum",
                               damaged (newState, nth (0, isSpectrum,
                                                       [=] (DumpObj& spectrum)
                                                       {
                                                           auto bins = spectrum.get<dsp1d::ABuffer<float>> ("mSpecDB");
                                                           bins[0][100] = magnitude;
                                                           spectrum.setFloatBuffer ("mSpecDB", bins);
                                                       })),
                               { "EQ Match: the captured spectra could not be read" },
                               under ("/eq-match/additional_info") });

        // Samples that no real response holds, beside the loudest that one might.
        for (const float sample : { 3e38f, 1e20f, -10001.0f, 10001.0f })
            kinds.push_back ({ "a sample of " + textOf (sample) + " in slot 1's IR",
                               damaged (newState, nth (0, isLoadedIR, withSample (sample))),
                               { "Slot 1: the IR could not be read" },
                               irOfSlot (0) });

        // The limit itself is allowed: 10000 loads without a line, 10001 and -10001 cost the IR.
        kinds.push_back ({ "a sample of 10000 in slot 1's IR",
                           damaged (newState, nth (0, isLoadedIR, withSample (10000.0f))),
                           {},
                           irOfSlot (0) });

        // The two ends of the range load. Just outside them, 999 and 1000001 do not.
        for (const double fs : { 1000.0, 1e6 })
            kinds.push_back (
                { "slot 1's IR at a rate of " + textOf (fs),
                  damaged (newState, nth (0, isLoadedIR, [=] (DumpObj& ir) { ir.setDouble ("mRawFs", fs); })),
                  {},
                  irOfSlot (0) });

        // The name is spelled out because textOf() would print 1000001 as 1e+06, the same as the
        // good rate above.
        kinds.push_back (
            { "slot 1's IR at a rate of 1000001",
              damaged (newState, nth (0, isLoadedIR, [] (DumpObj& ir) { ir.setDouble ("mRawFs", 1000001.0); })),
              { "Slot 1: the IR could not be read" },
              irOfSlot (0) });

        for (auto& kind : inTheOtherSlot())
            kinds.push_back (std::move (kind));
        return kinds;
    }

    /** The same damage in the other slot, which swapping would apply: it costs that part there, and no more. */
    std::vector<DamageKind> inTheOtherSlot() const
    {
        const auto inOtherSlot = [this] (const Damage& damage)
        {
            // The walk starts at the other slot's own object, so counts and predicates apply to it
            // as if it were a root. The live slot is never visited.
            auto back = newState.getObject ("BackState"), state = newState;
            EXPECT_TRUE (damageTree (back, damage));
            state.setDumpObj ("BackState", back);
            return state;
        };
        const auto isBack = [] (const DumpObj& o) { return o.containsKey ("ABIsA"); };
        const auto isSpectrum = [] (const DumpObj& o) { return o.containsKey ("mSpecDB"); };
        // Builds the same text as for the live slot with the place put in front, for example "Slot
        // 1 in the other A/B slot: the IR could not be read".
        const auto inBack = [] (const std::string& where, const std::string& what)
        { return where + " in the other A/B slot: " + what; };
        const auto spectra = inBack ("EQ Match", "the captured spectra could not be read");
        const auto setting = [&] (const std::string& where, const std::string& param)
        { return inBack (where, "the setting " + param + " could not be read"); };
        const auto inSpectrum = [] (int bin, float value)
        {
            return [=] (DumpObj& spectrum)
            {
                auto db = spectrum.get<dsp1d::ABuffer<float>> ("mSpecDB");
                db[0][bin] = value;
                spectrum.setFloatBuffer ("mSpecDB", db);
            };
        };
        const auto withSample = [] (float sample)
        {
            return [=] (DumpObj& ir)
            {
                auto samples = ir.get<dsp1d::ABuffer<float>> ("mRawData");
                samples[0][3] = sample;
                ir.setFloatBuffer ("mRawData", samples);
            };
        };
        const auto withRecord = [] (const juce::String& key, const juce::String& typeName, const juce::String& text)
        {
            // Returns a change for nth(), unlike the helper of the same name in damagedKinds(),
            // which returns a finished state.
            return [=] (DumpObj& back)
            {
                auto records = recordsOf (back);
                for (auto& each : records)
                    if (each.key == key)
                        each.bytes = recordOf (typeName, miniwl::ByteArray (text));
                back = objectOf (records);
            };
        };

        std::vector<DamageKind> kinds;

        // A continuous parameter, a choice, a stepped value and a switch, beside values just inside their bounds.
        const double inf = INFINITY;
        for (const auto* param : { "Master Gain", "EQ Band13 Type", "EQ Band13 Slope", "Nonlinear Enable" })
        {
            // The slot's own object is the first one that the walk offers, and it holds "ABIsA",
            // so number 0 is always the flat entry and not a module's.
            const auto withNumber = [=] (double number)
            { return inOtherSlot (nth (0, isBack, [=] (DumpObj& back) { back.setDouble (param, number); })); };

            for (const double number : { (double) NAN, inf, -inf, 1e300, -1e300, -7.0, 1.0 + 1e-5, -1e-5 })
                kinds.push_back ({ "the other slot with " + std::string (param) + " at " + textOf (number),
                                   withNumber (number),
                                   { setting ("Settings", param) },
                                   under ("/BackState/" + std::string (param)) });

            for (const double number : { 1.0 + 1e-7, -1e-7 })
                kinds.push_back ({ "the other slot with " + std::string (param) + " at " + textOf (number),
                                   withNumber (number),
                                   {},
                                   under ("/BackState/" + std::string (param)) });
        }

        kinds.push_back ({ "the other slot with the matcher's spectrum one bin short",
                           inOtherSlot (nth (0, isSpectrum, cutOneBin)),
                           { spectra },
                           under ("/BackState/eq-match/additional_info") });

        for (const float fs : { 0.0f, 1.0f, 499.0f, 7999.0f, 768001.0f, 1e30f, NAN, (float) INFINITY })
            kinds.push_back ({ "the other slot with the matcher's rate at " + textOf (fs),
                               inOtherSlot (nth (1, isSpectrum, [=] (DumpObj& spectrum) { spectrum.set ("mFS", fs); })),
                               { spectra },
                               under ("/BackState/eq-match/additional_info") });

        // As in the live slot, a rate at either end is good, and nothing but the target's rate may
        // change.
        for (const float fs : { 8000.0f, 768000.0f })
            kinds.push_back ({ "the other slot with the matcher's rate at " + textOf (fs),
                               inOtherSlot (nth (1, isSpectrum, [=] (DumpObj& spectrum) { spectrum.set ("mFS", fs); })),
                               {},
                               under ("/BackState/eq-match/additional_info/mTargetAudioRecorder/mFS") });

        for (const float magnitude : { (float) NAN, (float) INFINITY, -1.0f, 1e21f })
            kinds.push_back ({ "the other slot with a magnitude of " + textOf (magnitude) + " in a spectrum",
                               inOtherSlot (nth (0, isSpectrum, inSpectrum (100, magnitude))),
                               { spectra },
                               under ("/BackState/eq-match/additional_info") });

        for (const float sample : { (float) NAN, 3e38f, 1e20f, -10001.0f, 10001.0f })
            kinds.push_back ({ "the other slot with a sample of " + textOf (sample) + " in slot 1's IR",
                               inOtherSlot (nth (0, isLoadedIR, withSample (sample))),
                               { inBack ("Slot 1", "the IR could not be read") },
                               under ("/BackState" + irPathOfSlot (0)) });

        kinds.push_back ({ "the other slot with a sample of 10000 in slot 1's IR",
                           inOtherSlot (nth (0, isLoadedIR, withSample (10000.0f))),
                           {},
                           under ("/BackState" + irPathOfSlot (0)) });

        // Parameters of a module's record, and the records themselves.
        for (const double number : { (double) NAN, 1e300, -7.0 })
            kinds.push_back (
                { "the other slot with EQMatch Depth in the matcher at " + textOf (number),
                  inOtherSlot (nth (
                      0, [] (const DumpObj& o) { return o.containsKey ("EQMatch Depth") && !o.containsKey ("ABIsA"); },
                      [=] (DumpObj& values) { values.setDouble ("EQMatch Depth", number); })),
                  { setting ("EQ Match", "EQMatch Depth") },
                  under ("/BackState/eq-match/Params/EQMatch Depth") });

        {
            // At every level that stores it, which takes its default; one level that reads is enough.
            const auto holdsPan = [] (const DumpObj& o) {
                // NaN fails the comparison and 2.0 exceeds it, so an object that has been changed
                // is not found again and the loop below ends.
                return !o.containsKey ("ABIsA") && o.has<double> ("Cab IR5 Pan")
                       && o.get<double> ("Cab IR5 Pan") <= 1.0;
            };
            auto back = newState.getObject ("BackState"), state = newState;
            auto once = back;
            // Strikes a single time, and as outer objects come first, it hits the group and leaves
            // the slot's own record readable.
            damageTree (once, nth (0, holdsPan, [] (DumpObj& values) { values.setDouble ("Cab IR5 Pan", NAN); }));
            while (
                damageTree (back, nth (0, holdsPan, [] (DumpObj& values) { values.setDouble ("Cab IR5 Pan", 2.0); })))
                continue;
            // Only copies inside the cabinets are exempt. The flat "/BackState/Cab IR5 Pan" must
            // come back as it was.
            const Part pans = [] (const std::string& path)
            { return path.starts_with ("/BackState/cabinets/") && path.ends_with ("/Cab IR5 Pan"); };
            state.setDumpObj ("BackState", back);
            kinds.push_back ({ "the other slot with Cab IR5 Pan at 2 in every module",
                               state,
                               { setting ("Cabinets", "Cab IR5 Pan") },
                               pans });
            // The case before has already copied `state`, so it can be given the other variant
            // here without affecting that one.
            state.setDumpObj ("BackState", once);
            kinds.push_back ({ "the other slot with Cab IR5 Pan not a number in the group alone", state, {}, pans });
        }

        kinds.push_back (
            { "the other slot with the room's parameters stored as another type",
              inOtherSlot (nth (0, isRoomModule, [] (DumpObj& room) { room.setString ("Params", "0.5"); })),
              {},
              under ("/BackState/cabinets/additional_info/all_modules[0]/Params") });
        // Two rows change the record's type to text, and the third keeps its proper type but
        // carries content that does not parse. Both ways must lead to the same kind of line as a
        // missing record.
        const struct
        {
            const char *key, *typeName, *text, *where, *what;
        } records[] { { "cabinets", "MString", "8 slots", "Cabinets", "nothing of them could be read" },
                      { "eq-match", "MString", "on", "EQ Match", "nothing of it could be read" },
                      { "eq-match-ctrl", "APropertySet", "{ not json", "EQ Match",
                        "the reference and preset choices could not be read" } };

        // Takes the key itself or anything below it. A bare prefix would let the case for
        // "eq-match" excuse a loss of "eq-match-ctrl" as well. The test for equality is needed for
        // a record that is a leaf and has nothing below it.
        for (const auto& [key, typeName, text, where, what] : records)
            kinds.push_back ({ "the other slot with " + std::string (key) + " as " + typeName + " " + text,
                               inOtherSlot (nth (0, isBack, withRecord (key, typeName, text))),
                               { inBack (where, what) },
                               [at = "/BackState/" + std::string (key)] (const std::string& path)
                               { return path == at || path.starts_with (at + "/"); } });
        for (const auto& [key, where, what] :
             { std::tuple { "cabinets", "Cabinets", "nothing of them could be read" },
               { "eq-match", "EQ Match", "nothing of it could be read" },
               { "eq-match-ctrl", "EQ Match", "the reference and preset choices could not be read" } })
            kinds.push_back ({ "the other slot without " + std::string (key),
                               inOtherSlot (nth (0, isBack, [key] (DumpObj& back) { back = without (back, key); })),
                               { inBack (where, what) },
                               [at = "/BackState/" + std::string (key)] (const std::string& path)
                               { return path == at || path.starts_with (at + "/"); } });
        kinds.push_back ({ "the other slot with a list of modules one short",
                           inOtherSlot (groupOneMemberShort()),
                           { inBack ("Cabinets", "the IRs could not be read") },
                           under ("/BackState/cabinets/additional_info") });

        // Each slot names its own losses, the live one first.
        {
            // First the other slot is damaged, then the live one with the other taken out, and
            // then the damaged other slot is put back from `state`. Taking it from `newState` at
            // that point would undo the first damage.
            auto state = inOtherSlot (nth (1, isSpectrum, [] (DumpObj& spectrum) { spectrum.set ("mFS", 1.0f); }));
            auto live = without (state, "BackState");
            damageTree (live, nth (0, isLoadedIR, withSample (NAN)));
            live.setDumpObj ("BackState", state.getObject ("BackState"));
            kinds.push_back ({ "the other slot's matcher rate and slot 1's IR",
                               live,
                               { "Slot 1: the IR could not be read", spectra },
                               [] (const std::string& path) {
                                   return path.starts_with (irPathOfSlot (0))
                                          || path.starts_with ("/BackState/eq-match/additional_info");
                               } });
        }
        return kinds;
    }

    // Selects the path that a preset of this name would have. No file is written for it here; the
    // state only needs two choices that differ.
    void chooseReference (const juce::String& name)
    {
        auto& list = processor.getEqMatchPresets().referenceController (eqmatchui::Side::target);
        list.setCurrentPreset (list.getPresetPath (name), false);
    }

    // Finds the choice by its label, so the tests do not depend on the numbering of the types. A
    // failed ASSERT leaves this helper only, and the caller carries on with the old choice.
    void setChoice (const juce::String& name, const juce::String& label)
    {
        const auto& params = processor.getParams();
        const auto found = std::ranges::find (params, name, [] (const auto& param) { return param->getName(); });
        ASSERT_NE (found, params.end()) << name;
        const int index = (*found)->getInfo()->getLabels().indexOf (label);
        ASSERT_GE (index, 0) << label;
        (*found)->setIndex (index);
    }

    // Expects a bare name. Callers cut the leading slash from a path first, so "/Cab IR5 Pan"
    // becomes "Cab IR5 Pan", and a deeper path simply matches no parameter.
    static bool isParamOf (const dsp1d::ParamList& params, const std::string& name)
    {
        return std::ranges::any_of (params, [&] (const auto& param) { return param->getName() == name.c_str(); });
    }

    bool isCabinetParam (const std::string& name) const { return isParamOf (cabinetParams, name); }

    /** The lines of the warning that the last load left, which are then forgotten. */
    std::vector<std::string> lostParts()
    {
        std::vector<std::string> lines;
        for (const auto& line : processor.takeLostParts())
            lines.push_back (line.toStdString());
        return lines;
    }

    /** Loads the state as a host does over the old settings, and then into a new instance; returns both saves. */
    std::pair<juce::MemoryBlock, juce::MemoryBlock> loadOverOldAndFresh (const DumpObj& state)
    {
        // Goes back to the old settings before each case, so that a case does not inherit what the
        // last one left. The lines of this load are dropped; those of the damaged state stay
        // pending in `processor`, and the caller reads them with lostParts().
        restore (processor, oldImage);
        processor.takeLostParts();
        restore (processor, state.toMemoryBlock());

        // An instance that has not seen the old settings. Whatever differs between the two saves
        // must have come from them, and this is how a leftover is found without knowing the
        // defaults.
        MvlProcessor fresh;
        fresh.prepareToPlay (rate, 128);
        restore (fresh, state.toMemoryBlock());
        return { stateOf (processor), stateOf (fresh) };
    }

    /** Every object of the tree cut after each of its entries where that loses one that a part needs. */
    std::vector<DumpObj> truncations() const
    {
        int numObjects = 0;
        auto walked = newState;
        // Refuses each object, so the walk runs through the whole tree, the other slot included,
        // and only counts.
        damageTree (walked, [&] (DumpObj&) { return ++numObjects, false; });

        std::vector<DumpObj> cut;

        for (int index = 0; index < numObjects; ++index)
        {
            auto counted = newState;
            std::vector<Record> records;
            juce::StringArray required;
            // A reading pass: the lambda returns false, so nothing is changed. The needed keys are
            // worked out now, while the object is still whole and its kind can be recognised.
            atIndex (counted, index,
                     [&] (DumpObj& object)
                     {
                         records = recordsOf (object);
                         required = requiredKeysOf (object, index == 0);
                         return false;
                     });

            // Keeps the first `kept` records, from none up to all but one. For entries P, mIRs, Q,
            // keeping 0 or 1 loses "mIRs" and gives a cut each, while keeping 2 loses nothing that
            // is needed and is skipped.
            for (int kept = 0; kept < (int) records.size(); ++kept)
            {
                const std::vector<Record> first (records.begin(), records.begin() + kept);
                const bool losesOne = std::ranges::any_of (
                    required, [&] (const juce::String& key)
                    { return std::ranges::none_of (first, [&] (const Record& r) { return r.key == key; }); });
                if (!losesOne)
                    continue;

                auto state = newState;
                // The index still points to the same object because `state` is a new copy of the
                // same tree. Returning true makes the walk store the shortened object at each
                // level above.
                atIndex (state, index, [&] (DumpObj& object) { return object = objectOf (first), true; });
                cut.push_back (std::move (state));
            }
        }

        return cut;
    }

    // Initialised before the constructor's body runs. Some of the path predicates capture the
    // fixture to read these lists, so a DamageKind must not outlive the fixture that made it.
    const dsp1d::ParamList cabinetParams = processor.getIrGroup().getStateParams();
    const dsp1d::ParamList matcherParams = processor.getEqMatcher().getStateParams();
    juce::MemoryBlock oldImage, before;
    DumpObj newState;
};

DumpObj stateIn (const juce::MemoryBlock& image)
{
    return DumpObj (image.getData(), (int) image.getSize());
}

using Leaves = std::map<std::string, miniwl::ByteArray>;

/** The paths of the records that are not the same in both. */
std::vector<std::string> differingRecords (const Leaves& left, const Leaves& right)
{
    // Two passes, because neither map alone knows all paths: the first finds records that changed
    // or are absent on the right, the second those that only the right has. A changed record is
    // listed once.
    std::vector<std::string> paths;
    for (const auto& [path, record] : left)
        if (!right.contains (path) || right.at (path) != record)
            paths.push_back (path);
    for (const auto& [path, record] : right)
        if (!left.contains (path))
            paths.push_back (path);
    return paths;
}

std::vector<std::string> differingRecords (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    return differingRecords (leavesOf (stateIn (a)), leavesOf (stateIn (b)));
}

/** The kinds of damage and the cuts are many and each costs a few loads, so they are played in shares, each a test
    of its own: share n takes every case whose index leaves n over when divided by the number of shares.
*/
class StateInShares : public StateIntegrity, public testing::WithParamInterface<int>
{
public:
    // The suite at the end of the tests is instantiated with this number, so changing it here
    // changes the split and the number of tests together.
    static constexpr int shares = 8;

    // Share 3 of 8, for instance, takes the cases 3, 11, 19 and so on.
    bool isMine (std::size_t index) const { return static_cast<int> (index % shares) == GetParam(); }
};

// Each case is loaded twice, over the old settings and into a new instance. Equal saves show that
// the damaged part took its default and not an old value; comparison with the good state shows
// that the rest was kept. Neither check needs to know what the defaults are.
TEST_P (StateInShares, EachKindOfDamageCostsItsPartAloneWhichTakesItsDefaultAndIsNamed)
{
    const auto good = leavesOf (newState);
    const auto kinds = damagedKinds();
    // With more cases than shares, each share has at least one to run and cannot pass by doing
    // nothing.
    ASSERT_GT (kinds.size(), (std::size_t) shares);

    for (std::size_t index = 0; index < kinds.size(); ++index)
    {
        if (!isMine (index))
            continue;

        const auto& [kind, state, lostParts, damagedPart] = kinds[index];
        const auto [overOld, fresh] = loadOverOldAndFresh (state);
        // Comes before the comparison of the images because it prints the paths that differ. The
        // byte comparison then adds what the maps do not show, such as the order of the entries.
        EXPECT_THAT (differingRecords (overOld, fresh), testing::IsEmpty()) << kind;
        EXPECT_EQ (overOld, fresh) << kind;
        // `this->` is needed, as the binding of the same name hides the method. The lines must
        // match in number, text and order, so an unexpected line fails the case as much as a
        // missing one.
        EXPECT_THAT (this->lostParts(), testing::ElementsAreArray (lostParts)) << kind;

        const auto loaded = leavesOf (stateIn (overOld));
        std::vector<std::string> lost;

        // Walks the good state's paths, so this finds what is gone or changed outside the damaged
        // part.
        for (const auto& [path, record] : good)
            if (!damagedPart (path) && (!loaded.contains (path) || loaded.at (path) != record))
                lost.push_back (path);

        EXPECT_THAT (lost, testing::IsEmpty()) << kind;
    }

    // A good state still loads whole, and lists nothing.
    if (!isMine (0))
        return;

    // Runs in share 0 alone, since it does not depend on the cases and would only be repeated in
    // the others.
    const auto [overOld, fresh] = loadOverOldAndFresh (newState);
    EXPECT_EQ (leavesOf (stateIn (overOld)), good);
    EXPECT_EQ (overOld, fresh);
    EXPECT_THAT (lostParts(), testing::IsEmpty());
}

/** The settings of the slot that plays, without the other slot and the letter. */
Leaves liveSlotOf (const juce::MemoryBlock& image)
{
    // The letter is left out because the two sides of the comparison have different ones after a
    // swap. What remains is the sound of one slot, wherever it was stored.
    return leavesOf (without (without (stateIn (image), "BackState"), "ABIsA"));
}

// Puts the same damaged slot into a state in two ways: as the live slot, and as the other slot
// that is then swapped in. Both have to end with the same settings, so the checks and defaults for
// the other slot cannot drift away from those for the live one.
TEST_F (StateIntegrity, TheOtherSlotSwappedInAfterADamagedLoadPlaysAsTheSameDamageLoadedLive)
{
    const auto withSample = [] (float sample)
    {
        return [=] (DumpObj& ir)
        {
            auto samples = ir.get<dsp1d::ABuffer<float>> ("mRawData");
            samples[0][3] = sample;
            ir.setFloatBuffer ("mRawData", samples);
        };
    };
    // `live` keeps its letter, so the root of the damaged slot is the first match and the change
    // hits a flat entry.
    const auto isSlot = [] (const DumpObj& o) { return o.containsKey ("ABIsA"); };
    const auto isSpectrum = [] (const DumpObj& o) { return o.containsKey ("mSpecDB"); };
    const auto isMatcherParams = [] (const DumpObj& o)
    { return o.containsKey ("EQMatch Depth") && !o.containsKey ("ABIsA"); };

    std::vector<std::pair<std::string, Damage>> damages {
        { "a sample of 3e38 in slot 2's IR", nth (1, isLoadedIR, withSample (3e38f)) },
        { "the matcher's rate at 1", nth (1, isSpectrum, [] (DumpObj& spectrum) { spectrum.set ("mFS", 1.0f); }) },
        { "EQMatch Depth at 1e300 in the matcher",
          nth (0, isMatcherParams, [] (DumpObj& values) { values.setDouble ("EQMatch Depth", 1e300); }) },
        { "the room's parameters as text",
          nth (0, isRoomModule, [] (DumpObj& room) { room.setString ("Params", "0.5"); }) },
        { "the cabinets as text", nth (0, isSlot, [] (DumpObj& slot) { slot.setString ("cabinets", "8 slots"); }) },
        { "the matcher as text", nth (0, isSlot, [] (DumpObj& slot) { slot.setString ("eq-match", "on"); }) },
    };
    const auto atNumber = [&] (const char* param, double number)
    { return nth (0, isSlot, [=] (DumpObj& slot) { slot.setDouble (param, number); }); };
    // 1.0 + 1e-7 lies inside the slack and counts as good. It is here because both ways must also
    // agree on what they make of such a value.
    for (const auto* param : { "Master Gain", "EQ Band13 Type", "EQ Band13 Slope", "Nonlinear Enable" })
        for (const double number : { (double) NAN, (double) INFINITY, -1e300, 1.0 + 1e-5, 1.0 + 1e-7 })
            damages.push_back ({ std::string (param) + " at " + textOf (number), atNumber (param, number) });
    damages.push_back ({ "the matcher's spectrum one bin short", nth (0, isSpectrum, cutOneBin) });
    damages.push_back (
        { "slot 1's IR at a rate of 0", nth (0, isLoadedIR, [] (DumpObj& ir) { ir.setDouble ("mRawFs", 0.0); }) });

    // Without its "BackState" the live slot has the form of an other slot, so it can be stored as
    // either.
    const auto live = without (newState, "BackState");
    const bool liveIsA = newState.get<bool> ("ABIsA");

    for (const auto& [name, damage] : damages)
    {
        auto damagedSlot = live;
        ASSERT_TRUE (damageTree (damagedSlot, damage)) << name;

        // Each over the old session, whose settings differ, so that a default that follows another setting shows.
        auto loadedLive = damagedSlot;
        loadedLive.setDumpObj ("BackState", newState.getObject ("BackState"));
        restore (processor, oldImage);
        restore (processor, loadedLive.toMemoryBlock());
        const auto expected = liveSlotOf (stateOf (processor));

        auto asOtherSlot = newState;
        // The letter is turned round, because the damaged slot now sits opposite the live one: if
        // the live slot is A, this one has to say B.
        damagedSlot.setBool ("ABIsA", !liveIsA);
        asOtherSlot.setDumpObj ("BackState", damagedSlot);
        // Back to the old settings once more, so both ways start from the same session. Otherwise
        // the second load would run over the result of the first.
        restore (processor, oldImage);
        restore (processor, asOtherSlot.toMemoryBlock());
        // Only the swap brings the damaged slot into play; until then it is merely stored.
        processor.swapAB();
        const auto swapped = liveSlotOf (stateOf (processor));

        EXPECT_THAT (differingRecords (swapped, expected), testing::IsEmpty()) << name;
    }
}

TEST_P (StateInShares, AStateCutShortAtAnyRecordAPartNeedsLoadsAsItWouldIntoANewInstance)
{
    const auto cut = truncations();
    // Guards against a walk or a list of keys that no longer finds anything to cut, which would
    // let the test pass without a case.
    ASSERT_GT (cut.size(), 100u);

    // A new instance's settings, loaded back, stand in for a new instance for each of the many cuts.
    MvlProcessor fresh;
    fresh.prepareToPlay (rate, 128);
    const auto freshImage = stateOf (fresh);
    std::vector<int> differing;

    for (int i = 0; i < (int) cut.size(); ++i)
    {
        if (!isMine ((std::size_t) i))
            continue;

        restore (processor, oldImage);
        restore (processor, cut[(size_t) i].toMemoryBlock());
        // Resets the shared instance before each cut, so the outcome of one cut does not reach the
        // next.
        restore (fresh, freshImage);
        restore (fresh, cut[(size_t) i].toMemoryBlock());

        if (stateOf (processor) != stateOf (fresh))
            differing.push_back (i);
    }

    // The failure lists the indices of the cuts. truncations() builds them in a fixed order from
    // the same state, so an index leads back to its object and its number of records.
    EXPECT_THAT (differing, testing::IsEmpty()) << "of " << cut.size();
    RecordProperty ("truncations", (int) cut.size());
}

TEST_F (StateIntegrity, AnImageThatCannotBeParsedLeavesThePluginExactlyAsItWas)
{
    // Moves the live settings away from the old image and adds a step to the history, so the
    // checks below cover settings of their own and an undo step that a refused load must not
    // discard.
    set ("Master Gain", 1.0);
    processor.pushHistory();
    before = stateOf (processor);

    const auto image = newState.toBinary();
    // Turns one bit over in the middle byte and leaves the length alone, so the image looks
    // complete but its content is no longer what was written.
    auto wrongSum = image;
    wrongSum.data()[image.size() / 2] ^= 0x10;

    // The last record claims a byte more than the image holds.
    const auto overrun = imageOf (recordsOf (newState), 1);
    // Besides the wrong sum and the overrun, an image without its last byte and one of only four
    // bytes are tried.
    const std::vector<miniwl::ByteArray> refused { wrongSum, overrun,
                                                   miniwl::ByteArray (image.data(), image.size() - 1),
                                                   miniwl::ByteArray ("LQVX", 4) };

    for (const auto& bytes : refused)
    {
        processor.setStateInformation (bytes.data(), bytes.size());
        // Compared byte by byte after each image, not just at the end, and no lines may be left: a
        // refused image is not reported as lost parts. All four are tried on the same instance,
        // one after the other.
        EXPECT_EQ (stateOf (processor), before);
        EXPECT_THAT (lostParts(), testing::IsEmpty());
        EXPECT_TRUE (processor.canUndo());
    }
}

TEST_P (StateInShares, APresetLosesOnlyItsDamagedPartAndUndoAndRedoGoOnWorking)
{
    // Gives the old settings a place in the history, to which the undo after each preset has to
    // return.
    processor.pushHistory();
    const auto file = data.file ("presets/damaged.mvl");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    const auto kinds = damagedKinds();
    ASSERT_GT (kinds.size(), (std::size_t) shares);

    for (std::size_t index = 0; index < kinds.size(); ++index)
    {
        const auto& [kind, state, lostParts, damagedPart] = kinds[index];

        if (!isMine (index) || kind == "no ABIsA" || kind.starts_with ("the other slot"))
            continue; // A preset reads neither the letter nor the other slot.

        // The file is written without the other slot, but its letter stays in.
        without (state, "BackState").saveToFile (file);
        ASSERT_TRUE (processor.loadPresetFile (file, true)) << kind;
        EXPECT_THAT (this->lostParts(), testing::ElementsAreArray (lostParts)) << kind;
        const auto loaded = stateOf (processor);

        // Undo must bring back the old settings exactly, and with them the parts that the damaged
        // preset had replaced by defaults.
        EXPECT_TRUE (processor.undo()) << kind;
        EXPECT_THAT (differingRecords (stateOf (processor), before), testing::IsEmpty()) << kind;
        EXPECT_EQ (stateOf (processor), before) << kind;
        EXPECT_TRUE (processor.redo()) << kind;
        // Redo returns to what the preset gave after the repair, defaults included, and not to the
        // damaged content of the file.
        EXPECT_EQ (stateOf (processor), loaded) << kind;
        // Leaves the old settings live for the next case, which again expects its undo to end at
        // `before`.
        EXPECT_TRUE (processor.undo()) << kind;
    }
}

// Range() leaves out its end, so the shares run from 0 to 7 and each index of a case belongs to
// exactly one of them.
INSTANTIATE_TEST_SUITE_P (Shares, StateInShares, testing::Range (0, StateInShares::shares));
} // namespace

namespace
{
TEST_F (StateIntegrity, ASessionSavedAgainWithNothingChangedGivesTheSameBytes)
{
    // The first save only sets the reference. What must be stable is the next round: loading that
    // save and saving again may not change a byte.
    restore (processor, newState.toMemoryBlock());
    const auto saved = stateOf (processor);
    restore (processor, saved);
    EXPECT_EQ (stateOf (processor), saved);

    // Older builds listed the entries in another order, which loads all the same.
    auto records = recordsOf (stateIn (saved));
    // Turns round the entries of the root only; those inside the nested records keep their order.
    // The expected result is the usual image, so the order of a save does not depend on the order
    // of what was loaded.
    std::ranges::reverse (records);
    const auto reordered = imageOf (records);
    processor.setStateInformation (reordered.data(), reordered.size());
    EXPECT_EQ (stateOf (processor), saved);
}
} // namespace
