#pragma once

#include "core/Exception.h"
#include "core/containers/ChainedHashMap.h"
#include "core/memory/ByteArray.h"
#include "core/memory/MArray.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <typeinfo>
#include <vector>

namespace dsp1d
{
template <typename T>
class ABuffer;

/** Typed values under text keys: the form of all saved state, presets and clipboard slots.

    A value is held already encoded, as a record that names its type, so a container can be copied, loaded and saved
    without knowing the types in it. Copies share their records. docs/state-format.md gives the bytes of the image and
    the types that can be stored.

    A missing key or an unregistered type throws `miniwl::MErrorCode::notFound`. A damaged image, a value of another
   type and a file that can't be read or written throw the integer `miniwl::malformedData`. Not thread-safe.
*/
class DumpObj
{
public:
    class DumpedHelper;
    class DumpedHelperManager;

    struct Entry
    {
        juce::String typeName;

        /** The type name again, the sum of the value's bytes, and those bytes. Never null. */
        std::shared_ptr<const miniwl::ByteArray> record;
    };

    struct ImageEntry
    {
        juce::String key, typeName;
        int offset = 0, size = 0; ///< Of the record, within the data block.
    };

    /** The table of contents of an image. */
    struct ParsedImage
    {
        juce::String name;
        miniwl::MArray<ImageEntry> entries;
        int dataPosition = 0;
    };

    DumpObj() = default;
    explicit DumpObj (const juce::File& file) { loadFromFile (file); }
    DumpObj (const void* image, int numBytes) { loadFromBinary ({ image, numBytes }); }

    // Values.

    /** Inserts or replaces. If it throws, nothing has changed. */
    template <typename T>
    void set (const juce::String& key, const T& value)
    {
        entries.set (key, encodeValue (typeid (T), &value));
    }

    void setBool (const juce::String& key, bool value) { set (key, value); }
    void setDouble (const juce::String& key, double value) { set (key, value); }
    void setString (const juce::String& key, const juce::String& value) { set (key, value); }
    void setByteArray (const juce::String& key, const miniwl::ByteArray& value) { set (key, value); }
    void setFloatBuffer (const juce::String& key, const ABuffer<float>& value);
    void setDumpObj (const juce::String& key, const DumpObj& value) { set (key, value); }

    /** Arrays of strings, buffers, containers and property sets are appended to what `value` holds. */
    template <typename T>
    void get (const juce::String& key, T& value) const
    {
        if (!decodeValue (typeid (T), *getEntry (key).record, &value))
            throw miniwl::malformedData;
    }

    template <typename T>
    T get (const juce::String& key) const
    {
        T value {};
        get (key, value);
        return value;
    }

    DumpObj getObject (const juce::String& key) const { return get<DumpObj> (key); }

    /** Reads a byte array that holds exactly `count` doubles. If it throws, `destination` is untouched. */
    void readDoubleArray (const juce::String& key, double* destination, int count) const;

    /** Whether the key is there with an intact record of this type. */
    template <typename T>
    bool has (const juce::String& key) const
    {
        const auto* entry = entries.find (key);
        return entry != nullptr && storedTypeMatches (typeid (T), *entry->record);
    }

    bool hasDumpObj (const juce::String& key) const { return has<DumpObj> (key); }
    bool containsKey (const juce::String& key) const noexcept { return entries.contains (key); }

    /** Returns whether the key was there. */
    bool remove (const juce::String& key) noexcept { return entries.remove (key); }
    const Entry& getEntry (const juce::String& key) const { return entries.at (key); }

    /** In the order of the image: ascending code points, whatever order the keys came in. */
    miniwl::MArray<juce::String> getKeys() const;

    /** Written into the image, but not restored from it. */
    const juce::String& getName() const noexcept { return name; }
    void setName (const juce::String& newName) { name = newName; }

    // The image. A load that throws leaves the container as it was, and a save that throws leaves the old file.

    miniwl::ByteArray toBinary() const;
    juce::MemoryBlock toMemoryBlock() const;
    juce::String toBase64() const { return toBinary().toBase64(); }
    void saveToFile (const juce::File& file) const { toBinary().saveToFile (file); }
    void appendImageTo (miniwl::ByteArray& out) const;

    void loadFromBinary (const miniwl::ByteArray& image) { buildFromImage (image, parseImage (image)); }
    void loadFromBase64 (const juce::String& text);
    void loadFromFile (const juce::File& file);

    static ParsedImage parseImage (const miniwl::ByteArray& image);
    void buildFromImage (const miniwl::ByteArray& image, const ParsedImage& parsed);

    // The process-wide registry of types. Any thread.

    using HelperFactory = std::function<std::unique_ptr<DumpedHelper>()>;

    /** A later registration of the type replaces an earlier one. */
    static void registerType (const std::type_info& type, const juce::String& typeName, const HelperFactory& factory);
    static juce::String getTypeName (const std::type_info& type);

    static Entry encodeValue (const std::type_info& type, const void* value);

    /** False if the record is of another type, fails its sum or does not fit the type. */
    static bool decodeValue (const std::type_info& type, const miniwl::ByteArray& record, void* target);
    static bool storedTypeMatches (const std::type_info& type, const miniwl::ByteArray& record);

private:
    static constexpr const char* defaultName = "Unnamed";

    using Table = miniwl::ChainedHashMap<juce::String, Entry>;

    /** The entries in the order of the image. */
    std::vector<const Table::Entry*> inImageOrder() const;

    juce::String name { defaultName };
    Table entries;
};
} // namespace dsp1d
