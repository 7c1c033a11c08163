/*
 * Checks the heap functions, the array and byte containers, and the reference counted and weak
 * pointers by what can be seen from outside: contents, capacity, allocations and deletions. Many
 * cases pass a container a part of itself, a range outside it or an object that dies early, since
 * those are where storage is moved or released too soon. Exact capacities are part of what is
 * tested, so a change to a growth rule has to be made here as well.
 */
#include "core/containers/Array.h"
#include "core/memory/ByteArray.h"
#include "core/memory/FixedCapacityArray.h"
#include "core/memory/MArray.h"
#include "core/memory/MemoryBlock.h"
#include "core/memory/RefObj.h"
#include "core/memory/WeakMaster.h"
#include "support/AllocationGuard.h"

#include <gmock/gmock.h>

#include <set>

using namespace miniwl;
using namespace testing;

namespace
{
// Collects the different capacities seen after each add; the set sorts them, so a shrink on the
// way would not stand out.
template <typename Container>
std::set<int> capacitiesWhileAdding (int count)
{
    Container array;
    std::set<int> capacities;
    for (int i = 0; i < count; ++i)
    {
        array.add (i);
        capacities.insert (array.capacity());
    }
    return capacities;
}

struct Counted : RefObj
{
    explicit Counted (int& counter) : deletions (counter) {}
    ~Counted() override { ++deletions; }
    // Refers to a counter outside the object, which can still be read after the object is deleted.
    int& deletions;
};

struct Observed : WeakMaster<Observed>
{};

auto throwsMalformed()
{
    return Throws<int> (Eq (3));
}
} // namespace

TEST (Heap, AlignedBlocksAreAlignedZeroedAndWritableToTheEnd)
{
    for (const std::size_t alignment : { 1, 16, 32, 64, 4096 })
    {
        auto* block = static_cast<char*> (alignedCalloc (100, alignment));
        EXPECT_EQ (reinterpret_cast<std::uintptr_t> (block) % alignment, 0u);
        EXPECT_EQ (std::count (block, block + 100, 0), 100);
        // Takes the pointer by reference and sets it to null after freeing the block.
        alignedFreeSlot (block);
        EXPECT_EQ (block, nullptr);
    }
    EXPECT_EQ (heapMalloc (0), nullptr);
    EXPECT_EQ (alignedMalloc (0, 64), nullptr);
    // Adding room for the alignment to this size would wrap round to a small number, and a block
    // far too short would be returned.
    EXPECT_THROW (alignedMalloc (SIZE_MAX - 8, 64), std::bad_alloc);
}

TEST (MArray, GrowsByItsRule)
{
    // An empty array takes just what is needed. After that the needed size is rounded up to an
    // even number and increased by half: the 7th element gives 8 and so 12, the 13th gives 14 and
    // so 21.
    EXPECT_THAT (capacitiesWhileAdding<MArray<int>> (33), ElementsAre (1, 3, 6, 12, 21, 33));

    MArray<int> array;
    array.insertMultiple (0, 3, 7);
    EXPECT_EQ (array.capacity(), 3);
    array.insert (1, 2, std::array { 1, 2 }.data());
    EXPECT_EQ (array.capacity(), 9);
    EXPECT_THAT (array, ElementsAre (7, 1, 2, 7, 7));
}

TEST (MArray, EditsWithinItsCapacityLeaveTheHeapAlone)
{
    MArray<int> array { 5, 6, 5, 9 };
    array.setCapacity (8);
    {
        const test::AllocationGuard guard;
        // Removes by value, and only the first match: 5, 6, 5, 9 becomes 6, 5, 9. A value that is
        // not there, such as 42, changes nothing.
        array.remove (5);
        array.remove (42);
        array.resize (2);
        // Growing without a fill value adds a zero, and the next call adds an 8.
        array.resize (3);
        array.resize (4, 8);
        array.insert (0, 1);
        EXPECT_EQ (guard.count(), 0);
    }
    EXPECT_THAT (array, ElementsAre (1, 6, 5, 0, 8));
    // A copy gets room for its 5 elements, not the capacity of 8 it was copied from.
    EXPECT_EQ (MArray (array).capacity(), 5);
}

TEST (MArray, HoldsElementsThatCannotBeMovedBitwiseEvenFromItself)
{
    MArray<std::string> array { "a" };
    // The array is full, so adding moves it to new storage while the argument still refers to the
    // old one.
    array.add (array[0]);
    array[1] = "b";
    // The source is the array's own a and b, which the insertion shifts while they are being
    // copied.
    array.insert (1, 2, array.data());
    EXPECT_THAT (array, ElementsAre ("a", "a", "b", "b"));
}

TEST (Array, GrowsInEightsAndShrinksWhenMostlyEmpty)
{
    EXPECT_THAT (capacitiesWhileAdding<basekit::Array<int>> (60), ElementsAre (8, 16, 32, 56, 88));

    basekit::Array<int> array;
    for (int i = 0; i < 32; ++i)
        array.add (i);
    while (array.size() > 3)
        array.remove (0);
    EXPECT_THAT (array, ElementsAre (29, 30, 31));
    EXPECT_EQ (array.capacity(), 8);
}

TEST (FixedCapacityArray, RefusesMoreThanItHolds)
{
    FixedCapacityArray<int, 2> small { 1, 2 };
    const FixedCapacityArray<int, 4> large { 1, 2, 3 };
    EXPECT_THAT ([&] { small.add (3); }, ThrowsMessage<Exception> (StrEq ("max capacity reached!")));
    // Three elements do not fit in two. The failed assignment leaves the array empty, with neither
    // its old elements nor part of the new ones.
    EXPECT_THROW (small.assignFrom (large), Exception);
    EXPECT_EQ (small.size(), 0);
}

TEST (ByteArray, DoublesAndFreesItsStorage)
{
    ByteArray bytes ("\xff\x01\x02", 3);
    EXPECT_EQ (bytes.capacity(), 6);
    // Doubling the 3 bytes to 6 just fits. The next append needs 12 and doubles that to 24.
    bytes.append (bytes);
    bytes.append (bytes);
    EXPECT_EQ (bytes.capacity(), 24);
    // Bytes count as unsigned: 255 + 1 + 2 is 258, held four times.
    EXPECT_EQ (bytes.byteSum(), 4 * 258);

    // The source lies inside the array's own storage, which is kept, so the bytes have to be moved
    // within it.
    bytes.assign (bytes.data() + 1, 2);
    EXPECT_EQ (bytes, ByteArray ("\x01\x02", 2));
    EXPECT_EQ (bytes.capacity(), 24);
    bytes = ByteArray();
    EXPECT_EQ (bytes.data(), nullptr);
}

TEST (ByteArray, RangesOutsideItThrowAndLeaveTheReaderInPlace)
{
    const ByteArray bytes ("ab\0cd", 5);
    EXPECT_EQ (bytes.toString(), "ab");
    EXPECT_EQ (bytes.subArray (3), ByteArray ("cd", 2));
    // In turn: a negative start, a start behind the 5 bytes, an end at 6, a length whose sum with
    // the start overflows an int, and a negative length.
    for (const auto& range : { std::pair { -1, 1 }, { 6, -1 }, { 3, 3 }, { 1, INT_MAX }, { 0, -2 } })
        EXPECT_THAT ([&] { bytes.subArray (range.first, range.second); }, throwsMalformed());

    ByteArrayReader reader (bytes);
    // Reading the string also consumes its null, which leaves the reader at cd. No null follows
    // there, so the next call throws, and the failed reads must not move it.
    EXPECT_EQ (reader.readCString(), "ab");
    EXPECT_THAT ([&] { reader.readCString(); }, throwsMalformed());
    EXPECT_THAT ([&] { reader.read (3); }, throwsMalformed());
    EXPECT_THAT ([&] { reader.read (-1); }, throwsMalformed());
    EXPECT_EQ (reader.readRemaining(), ByteArray ("cd", 2));
    EXPECT_TRUE (reader.read (0).isEmpty());
}

TEST (ByteArray, Base64ReadsBackButDistrustsTheLengthPrefix)
{
    ByteArray original, copy;
    // Lengths 1 to 7 meet every remainder of the division by 3 that Base64 works in, and the bytes
    // include 0 and values above 127.
    for (char byte = -3; byte < 4; ++byte)
    {
        original.appendValue (byte);
        copy.assignFromBase64 (original.toBase64());
        EXPECT_EQ (copy, original);
    }

    // The prefix is the decoded length. 4294967297 is 2^32 + 1 and would pass for 1 in 32 bits,
    // and four characters hold 3 bytes, not 4.
    for (const auto* text :
         { "1500000000.A", "4294967297.AAAA", "99999999999999999999.A", "-1.AAAA", "4.AAAA", "AAAA" })
    {
        // Starts from a filled array, so that being empty afterwards shows that the bad text
        // cleared it.
        copy = original;
        copy.assignFromBase64 (text);
        EXPECT_TRUE (copy.isEmpty()) << text;
    }
}

TEST (MemoryBlock, CutsPositionsToItsSize)
{
    basekit::MemoryBlock block ("abcdef", 6);
    // Position 100 is cut to the end, giving abcdefXY. Then the block's own first byte goes in at
    // 2, giving abacdefXY, while its storage may move.
    block.insert ("XY", 2, 100);
    block.insert (block.getData(), 1, 2);
    block.removeSection (0, 2);
    EXPECT_EQ (block.toString(), "acdefXY");
    block.removeSection (5, 10);
    EXPECT_EQ (block.view(), "acdef");
    block.removeSection (0, 5);
    EXPECT_EQ (block.getData(), nullptr);
}

TEST (RefPtr, TheLastHolderDeletesOnce)
{
    int deletions = 0;
    auto first = makeRef<Counted> (deletions);
    MArray<RefPtr<RefObj>> holders { first, first };
    MArray<Counted*> raw { first.get(), nullptr };
    // Makes a fourth reference that no RefPtr owns; it is the one that raw gives back below.
    first->incRef();

    first = *&first;
    first.reset();
    holders.clear();
    EXPECT_EQ (deletions, 0);
    // Releases what the raw pointers stand for and passes over the null one.
    raw.releaseRefElements();
    EXPECT_EQ (deletions, 1);
}

TEST (WeakPtr, ReadsNullOnceItsOwnMasterIsGone)
{
    auto dying = std::make_unique<Observed>();
    Observed survivor;
    const Observed::WeakPtr pointer (dying.get()), copy (pointer);
    Observed::WeakPtr rebound (dying.get());
    rebound = &survivor;
    // A pointer that dies before its master must take only itself off the master's list.
    std::make_unique<Observed::WeakPtr> (dying.get()).reset();

    EXPECT_EQ (copy.get(), dying.get());
    dying.reset();
    EXPECT_FALSE (pointer);
    EXPECT_FALSE (copy);
    EXPECT_EQ (rebound.get(), &survivor);
}

TEST (WeakMaster, LeavesItsHoldersEvenOneThatDroppedIt)
{
    Observed::Holder holder, emptied;
    auto cleared = std::make_unique<Observed::Holder>();
    Observed survivor;
    {
        Observed dying;
        // The holder is attached twice, and both entries have to go when dying ends.
        for (auto* list : { &holder, &emptied, cleared.get(), &holder })
            dying.attachHolder (*list);
        survivor.attachHolder (holder);

        // Clears the list without telling the master, which must then cope with not finding itself
        // there.
        emptied.clear();
        // This holder is destroyed before dying is, so the two have to be separated first.
        Observed::clearHolder (*cleared);
        cleared.reset();
    }
    EXPECT_THAT (holder, ElementsAre (&survivor));
}
