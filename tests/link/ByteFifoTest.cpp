/*
 * Tests ByteFifo, a byte ring that holds one byte less than its size. Writes are all-or-nothing
 * and return false when the bytes do not fit. read takes up to the asked count, and readBlocks
 * takes only whole multiples of a block size. The tests cover wrap-around order, empty and
 * negative sizes, and a run with a producer thread and a consumer thread.
 */
#include "ByteFifo.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <thread>
#include <vector>

TEST (ByteFifo, KeepsOneByteFree)
{
    // A 1024-byte ring holds at most 1023 bytes, so one more byte is refused.
    ByteFifo fifo (1024);
    std::vector<uint8_t> data (1023, 7);
    EXPECT_TRUE (fifo.write (data.data(), 1023));
    const uint8_t one = 1;
    EXPECT_FALSE (fifo.write (&one, 1));
    EXPECT_EQ (fifo.getNumUsed(), 1023);
}

TEST (ByteFifo, RefusedWriteStoresNothingUntilSpaceIsFreed)
{
    ByteFifo fifo (8);
    const uint8_t first[4] = { 1, 2, 3, 4 };
    const uint8_t second[4] = { 5, 6, 7, 8 };
    // An 8-byte ring holds 7, so 3 bytes are free after the first write. Reading one byte frees a
    // fourth, and the refused 4 bytes then fit, leaving 7 to read back in order.
    ASSERT_TRUE (fifo.write (first, 4)); // 3 bytes free now
    EXPECT_FALSE (fifo.write (second, 4));
    EXPECT_EQ (fifo.getNumUsed(), 4);

    uint8_t out[8]{};
    EXPECT_EQ (fifo.read (out, 1), 1);
    EXPECT_EQ (out[0], 1);
    EXPECT_TRUE (fifo.write (second, 4));
    EXPECT_EQ (fifo.read (out, 8), 7);
    const uint8_t expected[7] = { 2, 3, 4, 5, 6, 7, 8 };
    EXPECT_TRUE (std::equal (expected, expected + 7, out));
}

TEST (ByteFifo, WrapAroundKeepsOrder)
{
    // A 10-byte ring holds 9. After 6 of 7 are read, the 8 new bytes wrap past the end and fill
    // the ring exactly. A block size of 1 takes every byte.
    ByteFifo fifo (10);
    uint8_t out[16]{};
    const uint8_t a[7] = { 1, 2, 3, 4, 5, 6, 7 };
    ASSERT_TRUE (fifo.write (a, 7));
    ASSERT_EQ (fifo.read (out, 6), 6);
    const uint8_t b[8] = { 10, 11, 12, 13, 14, 15, 16, 17 }; // runs past the end of the ring
    ASSERT_TRUE (fifo.write (b, 8));
    ASSERT_EQ (fifo.readBlocks (out, 1), 9);
    const uint8_t expected[9] = { 7, 10, 11, 12, 13, 14, 15, 16, 17 };
    EXPECT_TRUE (std::equal (expected, expected + 9, out));
    EXPECT_FALSE (fifo.hasData());
}

TEST (ByteFifo, ReadBlocksTakesWholeBlocksOnly)
{
    ByteFifo fifo (64);
    uint8_t data[10];
    std::iota (data, data + 10, 0);
    uint8_t out[64]{};

    // Three bytes make no block of 4. Ten bytes make two blocks, so readBlocks returns 8 and
    // leaves 2.
    ASSERT_TRUE (fifo.write (data, 3));
    EXPECT_EQ (fifo.readBlocks (out, 4), 0);
    ASSERT_TRUE (fifo.write (data + 3, 7));
    EXPECT_EQ (fifo.readBlocks (out, 4), 8);
    EXPECT_EQ (fifo.getNumUsed(), 2);
    EXPECT_EQ (out[7], 7);
    EXPECT_EQ (fifo.readBlocks (out, 1), 2);
    EXPECT_EQ (out[0], 8);
    EXPECT_EQ (out[1], 9);
}

TEST (ByteFifo, EmptyQueueAndBadArguments)
{
    ByteFifo fifo (16);
    uint8_t out[16]{};
    EXPECT_FALSE (fifo.hasData());
    EXPECT_EQ (fifo.readBlocks (out, 4), 0);
    // A zero-length write succeeds and stores nothing; a negative length is refused. Zero or
    // negative block sizes and negative read counts take nothing and leave the 4 bytes queued.
    EXPECT_TRUE (fifo.write (out, 0));
    EXPECT_FALSE (fifo.write (out, -1));

    const uint8_t data[4] = { 1, 2, 3, 4 };
    ASSERT_TRUE (fifo.write (data, 4));
    EXPECT_EQ (fifo.readBlocks (out, 0), 0);
    EXPECT_EQ (fifo.readBlocks (out, -4), 0);
    EXPECT_EQ (fifo.read (out, -1), 0);
    EXPECT_EQ (fifo.getNumUsed(), 4);
}

TEST (ByteFifo, TwoThreadsPassWholeChunksInOrder)
{
    // The producer writes chunks whose first byte is their length; the consumer checks that every chunk
    // arrives whole, in order, with the expected running counter in its body.
    ByteFifo fifo (257);
    constexpr int numChunks = 20000;

    std::thread producer (
        [&fifo]
        {
            std::mt19937 rng (42);
            uint8_t chunk[64];
            uint8_t counter = 0;
            for (int i = 0; i < numChunks; ++i)
            {
                const int len = 2 + (int) (rng() % 62);
                chunk[0] = (uint8_t) len;
                for (int j = 1; j < len; ++j)
                    chunk[j] = counter++;
                while (! fifo.write (chunk, len))
                    std::this_thread::yield();
            }
        });

    std::vector<uint8_t> received;
    received.reserve (numChunks * 64);
    uint8_t out[256];
    std::mt19937 rng (7);
    size_t parsed = 0;
    int chunksSeen = 0;
    uint8_t expectedCounter = 0;
    bool ok = true;
    while (chunksSeen < numChunks && ok)
    {
        // Random read sizes split chunks across reads. The parse loop below takes a chunk only
        // once all of its length-prefixed bytes have arrived. Both sides count in uint8_t, so the
        // running counter wraps at 256 identically.
        const int n = fifo.read (out, 1 + (int) (rng() % 255));
        received.insert (received.end(), out, out + n);
        while (parsed < received.size() && parsed + received[parsed] <= received.size())
        {
            const int len = received[parsed];
            for (int j = 1; j < len; ++j)
                ok = ok && received[parsed + (size_t) j] == expectedCounter++;
            parsed += (size_t) len;
            ++chunksSeen;
        }
        if (n == 0)
            std::this_thread::yield();
    }
    producer.join();
    EXPECT_TRUE (ok);
    EXPECT_EQ (chunksSeen, numChunks);
    EXPECT_FALSE (fifo.hasData());
}
