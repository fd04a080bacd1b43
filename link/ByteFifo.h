#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

/** A fixed-size single-producer, single-consumer ring of bytes for handing MIDI data between threads
    without blocking. One byte is always kept free so that equal positions mean empty; a write is stored
    whole or not at all, so the consumer never sees part of a message. Several producers must serialise
    their writes with a lock of their own. */
class ByteFifo
{
public:
    explicit ByteFifo (int32_t capacity);
    ~ByteFifo();

    ByteFifo (const ByteFifo&) = delete;
    ByteFifo& operator= (const ByteFifo&) = delete;

    /** Producer side. Stores all count bytes, or nothing when they do not fit (or count is negative). */
    bool write (const uint8_t* data, int32_t count) noexcept;

    /** Consumer side. Takes the largest whole number of blockSize-byte blocks available; dest must hold
        capacity - 1 bytes. Returns the number of bytes taken (0 for a block size below 1). */
    int32_t readBlocks (uint8_t* dest, int32_t blockSize) noexcept;

    /** Consumer side. Takes min (count, used) bytes and returns how many were taken. */
    int32_t read (uint8_t* dest, int32_t count) noexcept;

    bool hasData() const noexcept { return getNumUsed() > 0; }
    int32_t getNumUsed() const noexcept;
    int32_t getCapacity() const noexcept { return capacity; }

private:
    int32_t usedBetween (int32_t readIndex, int32_t writeIndex) const noexcept;
    void take (uint8_t* dest, int32_t count) noexcept;

    const int32_t capacity;
    std::atomic<int32_t> readPos{ 0 };
    std::atomic<int32_t> writePos{ 0 };
    std::unique_ptr<uint8_t[]> buffer;
};
