/*
 * Stresses TestConnection's input path: four threads feed self-checking SysEx messages through
 * in-memory MIDI ports while the main thread keeps plugging, unplugging, reordering, reselecting
 * and refreshing ports. A worker body on the connection's thread drains the Duvra and DAW input
 * queues, reassembles messages from the byte streams and records each sequence number per feeder.
 * Feeders record what the ports report as delivered. The test then requires every feeder's
 * received sequence to equal its delivered one exactly, and no port to be left open once the
 * connection is gone.
 */
#include "support/InMemoryMidiPorts.h"
#include "support/TestConnection.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

namespace
{
constexpr int numFeeders = 4;
const char* const portNames[numFeeders] = { "Duvra-6 A", "Duvra-6 B", "Keys 1", "Keys 2" };
// The longest message makeMessage builds, header and F7 included; its byte buffer is sized to
// this.
constexpr int maxMessageLength = 60;

/** F0 7D feeder seq(3 bytes) payload... F7, every payload byte derived from seq, so that a torn or
    interleaved message cannot pass for a whole one. */
juce::MidiMessage makeMessage (int feeder, int seq, int length)
{
    uint8_t bytes[maxMessageLength];
    bytes[0] = 0xF0;
    bytes[1] = 0x7D;
    bytes[2] = (uint8_t) feeder;
    // The sequence is split into three 7-bit bytes, so it must stay below 2^21, the feeders'
    // limit: seq 20000 gives 1, 28, 32, since 1·16384 + 28·128 + 32 = 20000.
    bytes[3] = (uint8_t) ((seq >> 14) & 0x7F);
    bytes[4] = (uint8_t) ((seq >> 7) & 0x7F);
    bytes[5] = (uint8_t) (seq & 0x7F);
    for (int i = 6; i < length - 1; ++i)
        bytes[i] = (uint8_t) ((seq + i) & 0x7F);
    bytes[length - 1] = 0xF7;
    return juce::MidiMessage (bytes, length);
}

/** The worker's side: parses each queue's byte stream back into messages and checks every one. */
struct Receiver
{
    std::vector<int> received[numFeeders];
    // Bytes read from each queue that do not yet end in F7, kept for the next drain; index 0 is
    // the Duvra queue, 1 the DAW queue.
    std::vector<uint8_t> pending[2];
    // Read by the main thread while the worker adds to it.
    std::atomic<int> count{ 0 };
    std::atomic<bool> failed{ false };
    juce::String failure;

    void fail (const juce::String& why)
    {
        // Only the first failure's text is kept, even if several checks fail.
        if (! failed.exchange (true))
            failure = why;
    }

    void drain (ByteFifo& fifo, int queue)
    {
        // One read takes at most a full input queue's worth of bytes.
        std::vector<uint8_t> buffer ((size_t) MIDIConnection::inputQueueSize);
        const int n = fifo.read (buffer.data(), (int) buffer.size());
        auto& bytes = pending[queue];
        bytes.insert (bytes.end(), buffer.begin(), buffer.begin() + n);

        size_t start = 0;
        for (;;)
        {
            const auto end = std::find (bytes.begin() + (long) start, bytes.end(), (uint8_t) 0xF7);
            if (end == bytes.end())
                break;
            // Each complete message runs from start through its F7; the erase below drops those
            // and keeps any partial tail.
            check (bytes.data() + start, (int) (end - bytes.begin() - (long) start) + 1, queue);
            start = (size_t) (end - bytes.begin()) + 1;
        }
        bytes.erase (bytes.begin(), bytes.begin() + (long) start);
    }

    void check (const uint8_t* m, int length, int queue)
    {
        // Seven bytes is the shortest message: six header bytes and F7, with no payload.
        if (length < 7 || m[0] != 0xF0 || m[1] != 0x7D || m[2] >= numFeeders)
            return fail ("malformed message of " + juce::String (length) + " bytes");

        const int feeder = m[2];
        const int seq = (m[3] << 14) | (m[4] << 7) | m[5];
        for (int i = 6; i < length - 1; ++i)
            if (m[i] != (uint8_t) ((seq + i) & 0x7F))
                return fail ("torn message");

        // Feeders 0 and 1 are synthesizer ports, 2 and 3 DAW ports.
        if ((feeder < 2) != (queue == 0))
            return fail ("message in the wrong queue");

        received[feeder].push_back (seq);
        ++count;
    }
};
} // namespace

TEST (MIDIConnectionStress, InputsFedFromSeveralThreadsWhileListsChangeLoseAndTearNothing)
{
    InMemoryMidiPorts ports;
    juce::StringArray names (portNames, numFeeders);
    ports.setInputs (names);
    ports.setOutputs (names);

    Receiver receiver;
    std::vector<int> delivered[numFeeders];
    std::atomic<int> deliveredCount[numFeeders]{};
    std::atomic<bool> stopFeeding{ false };
    {
        TestConnection connection (ports);
        MIDIDeviceListBox dawIn ("DAW in", connection, true, false);
        MIDIDeviceListBox dawOut ("DAW out", connection, false, false);
        // The DAW boxes are handed to the connection so refreshes also update them, and taken back
        // before they are destroyed.
        connection.setDawListBoxes (&dawIn, &dawOut);
        connection.refreshAllDeviceLists();

        // The worker drains both queues, then waits up to 100 ms before the next pass.
        connection.body = [&receiver] (TestConnection& self)
        {
            while (! self.threadShouldExit())
            {
                receiver.drain (self.duvraInFifo, 0);
                receiver.drain (self.dawInFifo, 1);
                self.wait (100);
            }
        };
        connection.startThread();

        std::vector<std::thread> feeders;
        for (int f = 0; f < numFeeders; ++f)
        {
            feeders.emplace_back (
                [&, f]
                {
                    // Seeded per feeder, so message lengths repeat from run to run.
                    std::mt19937 rng ((unsigned) f);
                    const auto& fifo = f < 2 ? connection.duvraInFifo : connection.dawInFifo;
                    for (int seq = 0; ! stopFeeding && seq < (1 << 21); ++seq)
                    {
                        // Stay well clear of a full queue: a drop there is by design, not a loss.
                        while (fifo.getNumUsed() > MIDIConnection::inputQueueSize / 2 && ! stopFeeding)
                            std::this_thread::yield();
                        // Lengths run from 7 to 60, up to maxMessageLength.
                        const int length = 7 + (int) (rng() % (maxMessageLength - 6));
                        // Only messages for which feed returns more than zero are recorded as
                        // delivered, and the receiver must see exactly those.
                        if (ports.feed (portNames[f], makeMessage (f, seq, length)) > 0)
                        {
                            delivered[f].push_back (seq);
                            ++deliveredCount[f];
                        }
                    }
                });
        }

        // The message thread meanwhile plugs, unplugs, reorders, refreshes and opens and closes by hand,
        // until every feeder has had plenty of messages through.
        auto everyFeederBusy = [&]
        {
            for (auto& n : deliveredCount)
                if (n < 3000)
                    return false;
            return true;
        };
        const auto deadline = juce::Time::getMillisecondCounter() + 60000;
        std::mt19937 rng (99);
        // At least 2000 steps, then on until each feeder has 3000 deliveries, but never past the
        // one-minute deadline.
        for (int step = 0; (step < 2000 || ! everyFeederBusy()) && juce::Time::getMillisecondCounter() < deadline;
             ++step)
        {
            std::this_thread::yield();
            auto shuffled = names;
            switch (rng() % 5)
            {
                case 0:
                    ports.unplugInput (names[(int) (rng() % numFeeders)]);
                    break;
                case 1:
                    // A Fisher–Yates shuffle of the port order.
                    for (int i = shuffled.size(); --i > 0;)
                        shuffled.strings.swap (i, (int) (rng() % (unsigned) (i + 1)));
                    ports.setInputs (shuffled);
                    break;
                case 2:
                    connection.setAutoConnect ((rng() & 1) != 0);
                    break;
                default:
                {
                    const bool isDuvra = (rng() & 1) != 0;
                    juce::SparseSet<int> rows;
                    // Each of the first two rows is selected with probability 3/4.
                    for (int row = 0; row < 2; ++row)
                        if ((rng() & 3) != 0)
                            rows.addRange ({ row, row + 1 });
                    connection.getListBox (true, isDuvra)->setSelectedRows (rows, juce::sendNotification);
                    break;
                }
            }
            connection.refreshAllDeviceLists();
            // Every seventh step restores all four inputs, so unplugged ports come back.
            if (step % 7 == 0)
                ports.setInputs (names);
        }

        stopFeeding = true;
        for (auto& t : feeders)
            t.join();

        int total = 0;
        for (auto& d : delivered)
            total += (int) d.size();
        // Waits up to about 20 seconds, 1 ms at a time, for the worker to receive every delivered
        // message.
        for (int waited = 0; receiver.count < total && ! receiver.failed && waited < 20000; ++waited)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        connection.stopThread (10000);
        // Clears the DAW boxes from the connection, since they go out of scope before it does.
        connection.setDawListBoxes (nullptr, nullptr);
    }

    ASSERT_FALSE (receiver.failed) << receiver.failure;
    for (int f = 0; f < numFeeders; ++f)
    {
        EXPECT_GT (delivered[f].size(), 0u) << f;
        // Equal vectors mean each feeder's messages arrived once each and in send order.
        EXPECT_EQ (receiver.received[f], delivered[f]) << f;
    }
    // After the connection is destroyed, no port is left open.
    for (const auto* name : portNames)
        EXPECT_EQ (ports.getNumOpen (true, name), 0);
}
