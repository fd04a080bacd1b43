/*
 * Ring buffer of bytes between one producer and one consumer. write copies its bytes in up to two
 * pieces around the end of the buffer and then publishes the new write position. read and
 * readBlocks measure what is used and pass it to take, which copies it out and publishes the new
 * read position. Each side loads its own position relaxed and the other side's with acquire, and
 * stores its own with release, so the bytes are copied before the other thread can see them.
 */
#include "ByteFifo.h"

#include <algorithm>
#include <cstring>

// Capacity is at least 1 and the buffer starts zeroed; with capacity 1 no write of one byte or
// more ever fits.
ByteFifo::ByteFifo (int32_t size) :
    capacity (std::max<int32_t> (size, 1)), buffer (new uint8_t[(size_t) std::max<int32_t> (size, 1)]())
{
}

ByteFifo::~ByteFifo() = default;

int32_t ByteFifo::usedBetween (int32_t readIndex, int32_t writeIndex) const noexcept
{
    const int32_t diff = writeIndex - readIndex;
    // With capacity 8, read at 6 and write at 2 give 2 - 6 + 8 = 4 bytes used.
    return diff >= 0 ? diff : diff + capacity;
}

int32_t ByteFifo::getNumUsed() const noexcept
{
    return usedBetween (readPos.load (std::memory_order_acquire), writePos.load (std::memory_order_acquire));
}

bool ByteFifo::write (const uint8_t* data, int32_t count) noexcept
{
    if (count < 0)
        return false;
    if (count == 0)
        return true;

    const int32_t w = writePos.load (std::memory_order_relaxed);
    const int32_t r = readPos.load (std::memory_order_acquire);
    const int32_t freeSpace = capacity - usedBetween (r, w) - 1;
    if (freeSpace < count)
        return false;

    // With capacity 8, write at 6 and count 4, 2 bytes go at the end, 2 at the start, and the
    // position becomes 2.
    const int32_t first = std::min (count, capacity - w);
    std::memcpy (buffer.get() + w, data, (size_t) first);
    if (count > first)
        std::memcpy (buffer.get(), data + first, (size_t) (count - first));

    int32_t next = w + count;
    if (next >= capacity)
        next -= capacity;
    writePos.store (next, std::memory_order_release);
    return true;
}

void ByteFifo::take (uint8_t* dest, int32_t count) noexcept
{
    const int32_t r = readPos.load (std::memory_order_relaxed);
    const int32_t first = std::min (count, capacity - r);
    std::memcpy (dest, buffer.get() + r, (size_t) first);
    if (count > first)
        std::memcpy (dest + first, buffer.get(), (size_t) (count - first));

    int32_t next = r + count;
    if (next >= capacity)
        next -= capacity;
    readPos.store (next, std::memory_order_release);
}

int32_t ByteFifo::readBlocks (uint8_t* dest, int32_t blockSize) noexcept
{
    if (blockSize < 1)
        return 0;

    const int32_t used = getNumUsed();
    // With 10 bytes used and a block size of 4, 8 bytes are taken and 2 stay for a later call.
    const int32_t whole = std::min (used - used % blockSize, getNumUsed());
    if (whole <= 0)
        return 0;

    take (dest, whole);
    return whole;
}

int32_t ByteFifo::read (uint8_t* dest, int32_t count) noexcept
{
    if (count <= 0)
        return 0;

    const int32_t n = std::min (count, getNumUsed());
    if (n > 0)
        take (dest, n);
    return n;
}
