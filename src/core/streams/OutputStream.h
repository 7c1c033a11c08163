#pragma once

#include "core/memory/MemoryBlock.h"
#include "core/memory/RefObj.h"
#include "core/text/String.h"

#include <bit>
#include <cstddef>
#include <cstdint>

namespace basekit
{
class File;
class InputStream;

/** A sink of bytes. Numbers are little-endian unless their name says otherwise. Every write returns whether it
    succeeded. One thread at a time. */
class OutputStream : public RefCountObject
{
public:
    static constexpr int compressedSignBit = 0x80;

    virtual void flush() = 0;
    virtual bool setPosition (std::int64_t position) = 0;
    virtual std::int64_t getPosition() = 0;
    virtual bool write (const void* data, std::size_t size) = 0;

    bool writeByte (char value) { return write (&value, 1); }
    bool writeBool (bool value) { return writeByte (value ? 1 : 0); }
    bool writeShort (std::int16_t value) { return writeInteger (value, 2, std::endian::little); }
    bool writeShortBigEndian (std::int16_t value) { return writeInteger (value, 2, std::endian::big); }
    bool writeInt (std::int32_t value) { return writeInteger (value, 4, std::endian::little); }
    bool writeIntBigEndian (std::int32_t value) { return writeInteger (value, 4, std::endian::big); }
    bool writeInt64 (std::int64_t value) { return writeInteger (value, 8, std::endian::little); }
    bool writeInt64BigEndian (std::int64_t value) { return writeInteger (value, 8, std::endian::big); }
    bool writeFloat (float value) { return writeInt (std::bit_cast<std::int32_t> (value)); }
    bool writeFloatBigEndian (float value) { return writeIntBigEndian (std::bit_cast<std::int32_t> (value)); }
    bool writeDouble (double value) { return writeInt64 (std::bit_cast<std::int64_t> (value)); }
    bool writeDoubleBigEndian (double value) { return writeInt64BigEndian (std::bit_cast<std::int64_t> (value)); }

    bool writeRepeatedByte (std::uint8_t value, std::size_t count);

    /** One byte with the number of magnitude bytes (0 to 4) and `compressedSignBit`, then those bytes. */
    bool writeCompressedInt (std::int32_t value);

    /** UTF-8 and a NUL. */
    bool writeString (const String& text) { return write (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1); }

    /** Writes each lone "\n" as "\r\n". Only UTF-16, which is little-endian, can have a byte-order mark. */
    bool writeText (const String& text, bool asUTF16, bool writeByteOrderMark);

    /** A negative limit means everything. Stops at a failed write, and returns the number of bytes written. */
    std::int64_t writeFromInputStream (InputStream& source, std::int64_t maxBytes);

    /** These write the bytes alone, without a length or a terminator. */
    OutputStream& operator<< (const String& text) { return writeBytes (text.view()); }
    OutputStream& operator<< (const char* text) { return writeBytes (text); }
    OutputStream& operator<< (const MemoryBlock& block) { return writeBytes (block.view()); }
    OutputStream& operator<< (InputStream& source);
    OutputStream& operator<< (const File& file);

private:
    bool writeInteger (std::int64_t value, int numBytes, std::endian order);
    OutputStream& writeBytes (std::string_view bytes);
};
} // namespace basekit
