#pragma once

#include "core/memory/MemoryBlock.h"
#include "core/memory/RefObj.h"
#include "core/text/String.h"

#include <bit>
#include <cstdint>

namespace basekit
{
/** A source of bytes. Numbers are little-endian unless their name says otherwise; one that is cut short reads as 0.
    One thread at a time. */
class InputStream : public RefCountObject
{
public:
    /** -1 when unknown. */
    virtual std::int64_t getTotalLength() = 0;
    virtual bool isExhausted() = 0;

    /** Returns the number of bytes delivered, which may be fewer than asked for. 0 means the end. */
    virtual int read (void* destination, int maxBytes) = 0;

    virtual std::int64_t getPosition() = 0;
    virtual bool setPosition (std::int64_t position) = 0;

    std::int8_t readByte() { return static_cast<std::int8_t> (readInteger (1, std::endian::little)); }
    bool readBool() { return readByte() != 0; }
    std::int16_t readShort() { return static_cast<std::int16_t> (readInteger (2, std::endian::little)); }
    std::int16_t readShortBigEndian() { return static_cast<std::int16_t> (readInteger (2, std::endian::big)); }
    std::int32_t readInt() { return static_cast<std::int32_t> (readInteger (4, std::endian::little)); }
    std::int32_t readIntBigEndian() { return static_cast<std::int32_t> (readInteger (4, std::endian::big)); }
    std::int64_t readInt64() { return static_cast<std::int64_t> (readInteger (8, std::endian::little)); }
    std::int64_t readInt64BigEndian() { return static_cast<std::int64_t> (readInteger (8, std::endian::big)); }
    float readFloat() { return std::bit_cast<float> (readInt()); }
    float readFloatBigEndian() { return std::bit_cast<float> (readIntBigEndian()); }
    double readDouble() { return std::bit_cast<double> (readInt64()); }
    double readDoubleBigEndian() { return std::bit_cast<double> (readInt64BigEndian()); }

    /** See OutputStream::writeCompressedInt(). A malformed one reads as 0. */
    std::int32_t readCompressedInt();

    /** UTF-8 up to "\n", "\r\n", "\r" or a NUL, which is consumed. */
    String readNextLine();

    /** UTF-8 up to a NUL, which is consumed. */
    String readString();

    /** See String::createStringFromData(). */
    String readEntireStreamAsString();

    /** Appends to the block; a negative limit means everything. Returns the number of bytes appended. */
    std::int64_t readIntoMemoryBlock (MemoryBlock& block, std::int64_t maxBytes = -1);

    void skipNextBytes (std::int64_t count);

private:
    std::uint64_t readInteger (int numBytes, std::endian order);
};
} // namespace basekit
