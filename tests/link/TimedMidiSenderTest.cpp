#include "TimedMidiSender.h"
#include "support/Eventually.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

// The sender keeps time by a ManualClock here: each step sets the clock and waits for what must have gone
// out by then, and the sink stamps each message with the clock's time as it got it.

namespace
{
constexpr uint32_t watchdogMs = 10000;

/** A message that carries its number as a controller value. */
juce::MidiMessage numbered (int n)
{
    return juce::MidiMessage::controllerEvent (1, 7, n);
}

/** Messages n at the sample positions given (milliseconds at a rate of 1000). */
juce::MidiBuffer block (std::initializer_list<std::pair<int, int>> numbersAndPositions)
{
    juce::MidiBuffer buffer;
    for (const auto& [n, position] : numbersAndPositions)
        buffer.addEvent (numbered (n), position);
    return buffer;
}

struct Sent
{
    int number;
    double dueMs;
    bool timed;
    uint32_t sentAtMs;
};

/** Records what the sender gives it; `during` runs inside the send, as a port held up would. */
struct RecordingSink
{
    explicit RecordingSink (ManualClock& c) : clock (c) {}

    void operator() (const TimedMidiSender::Item& item)
    {
        const auto at = clock.getMillisecondCounter();
        const int number = item.message.getControllerValue();
        if (during)
            during (number);
        const std::lock_guard<std::mutex> guard (lock);
        sent.push_back ({ number, item.dueMs, item.timed, at });
    }

    std::vector<Sent> get()
    {
        const std::lock_guard<std::mutex> guard (lock);
        return sent;
    }

    bool reaches (size_t count)
    {
        return eventually ([&] { return get().size() >= count; }, false, watchdogMs);
    }

    std::vector<int> numbers()
    {
        std::vector<int> result;
        for (const auto& s : get())
            result.push_back (s.number);
        return result;
    }

    std::vector<uint32_t> sentAt()
    {
        std::vector<uint32_t> result;
        for (const auto& s : get())
            result.push_back (s.sentAtMs);
        return result;
    }

    ManualClock& clock;
    std::function<void (int)> during;
    std::mutex lock;
    std::vector<Sent> sent;
};

/** Holds the sender inside a send until opened. */
struct Gate
{
    void wait()
    {
        std::unique_lock<std::mutex> guard (lock);
        entered = true;
        opened.notify_all();
        opened.wait_for (guard, std::chrono::milliseconds (watchdogMs), [&] { return open; });
    }
    void release()
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            open = true;
        }
        opened.notify_all();
    }

    /** Waits until the sender is held. */
    bool isHolding()
    {
        std::unique_lock<std::mutex> guard (lock);
        return opened.wait_for (guard, std::chrono::milliseconds (watchdogMs), [&] { return entered; });
    }

    std::mutex lock;
    std::condition_variable opened;
    bool open = false, entered = false;
};

struct SenderRig
{
    explicit SenderRig (uint32_t startMs = 1000) : clock (startMs) {}

    ManualClock clock;
    RecordingSink sink{ clock };
    TimedMidiSender sender{ "TestSender", [this] (const TimedMidiSender::Item& item) { sink (item); }, clock };
};
} // namespace

//==============================================================================
TEST (TimedMidiSender, TimedMessagesGoOutAtTheirDueTimesInDueOrder)
{
    SenderRig rig;
    rig.sender.sendAt (block ({ { 1, 10 }, { 3, 30 } }), 1000.0, 1000.0);
    rig.sender.sendAt (block ({ { 2, 20 }, { 4, 20 } }), 1000.0, 1000.0); // planned later, due between

    for (const auto& [ms, count] : { std::pair<uint32_t, size_t>{ 1010, 1 }, { 1020, 3 }, { 1030, 4 } })
    {
        rig.clock.set (ms);
        ASSERT_TRUE (rig.sink.reaches (count)) << ms;
    }

    EXPECT_EQ (rig.sink.numbers(), (std::vector<int>{ 1, 2, 4, 3 })); // equal due times in the order queued
    EXPECT_EQ (rig.sink.sentAt(), (std::vector<uint32_t>{ 1010, 1020, 1020, 1030 }));
    for (const auto& s : rig.sink.get())
    {
        EXPECT_TRUE (s.timed);
        EXPECT_EQ (s.dueMs, s.number == 4 ? 1020.0 : 1000.0 + 10.0 * s.number);
    }
    EXPECT_TRUE (rig.sender.waitUntilIdle ((int) watchdogMs));
}

TEST (TimedMidiSender, DueTimesAcrossTheCountersWrapKeepTheirOrder)
{
    // Planned 16 ms before the wrap, the first is due 16 ms after it; the second, planned after the wrap, is
    // due later still though its due time is the smaller number.
    SenderRig rig (0xFFFFFFF0u);
    rig.sender.sendAt (block ({ { 1, 0x20 } }), (double) 0xFFFFFFF0u, 1000.0);
    rig.clock.set (5);
    rig.sender.sendAt (block ({ { 2, 0x20 } }), 5.0, 1000.0);

    rig.clock.set (0x10);
    ASSERT_TRUE (rig.sink.reaches (1));
    rig.clock.set (0x25);
    ASSERT_TRUE (rig.sink.reaches (2));

    EXPECT_EQ (rig.sink.numbers(), (std::vector<int>{ 1, 2 }));
    EXPECT_EQ (rig.sink.sentAt(), (std::vector<uint32_t>{ 0x10, 0x25 }));
}

TEST (TimedMidiSender, AMessageHeldUpPast200MsIsNotDroppedAndTheRestKeepTheirSpacing)
{
    SenderRig rig;
    // The port takes 250 ms over the first message.
    rig.sink.during = [&] (int number)
    {
        if (number == 0)
            rig.clock.advance (250);
    };
    rig.sender.sendAt (block ({ { 0, 10 }, { 1, 20 }, { 2, 30 }, { 3, 40 }, { 4, 50 } }), 1000.0, 1000.0);

    // Message 1, due at 1020, goes out as soon as the port is free at 1260; the rest follow 10 ms apart.
    for (const auto& [ms, count] : { std::pair<uint32_t, size_t>{ 1010, 2 }, { 1270, 3 }, { 1280, 4 }, { 1290, 5 } })
    {
        rig.clock.set (ms);
        ASSERT_TRUE (rig.sink.reaches (count)) << ms;
    }
    EXPECT_EQ (rig.sink.numbers(), (std::vector<int>{ 0, 1, 2, 3, 4 }));
    EXPECT_EQ (rig.sink.sentAt(), (std::vector<uint32_t>{ 1010, 1260, 1270, 1280, 1290 }));
    const auto sent = rig.sink.get();
    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ (sent[i].dueMs, 1010.0 + 10.0 * (double) i); // the record keeps the plan

    // The shift went with the queue: a message queued now is due at its own time.
    rig.clock.set (1300);
    rig.sender.sendAt (block ({ { 5, 10 } }), 1300.0, 1000.0);
    rig.clock.set (1310);
    ASSERT_TRUE (rig.sink.reaches (6));

    // Lateness within the tolerance shifts nothing.
    rig.sender.sendAt (block ({ { 6, 20 }, { 7, 30 } }), 1300.0, 1000.0);
    rig.clock.set (1320 + (uint32_t) TimedMidiSender::lateToleranceMs);
    ASSERT_TRUE (rig.sink.reaches (7));
    rig.clock.set (1330);
    ASSERT_TRUE (rig.sink.reaches (8));
    EXPECT_EQ (rig.sink.sentAt().back(), 1330u);
}

TEST (TimedMidiSender, SendsAtOnceGoNextInLine)
{
    SenderRig rig;
    Gate gate;
    rig.sink.during = [&] (int number)
    {
        if (number == 1)
            gate.wait();
    };

    rig.sender.sendAt (block ({ { 1, 0 }, { 2, 0 }, { 3, 0 } }), 1000.0, 1000.0); // all due now
    ASSERT_TRUE (gate.isHolding());                                               // message 1 under way
    rig.clock.set (1001);
    rig.sender.sendNow (block ({ { 10, 0 }, { 11, 1 } }));
    gate.release();

    ASSERT_TRUE (rig.sink.reaches (5));
    EXPECT_EQ (rig.sink.numbers(), (std::vector<int>{ 1, 10, 11, 2, 3 }));
    const auto sent = rig.sink.get();
    EXPECT_FALSE (sent[1].timed);
    EXPECT_EQ (sent[1].dueMs, 1001.0); // the clock's time when handed over
    EXPECT_TRUE (sent[3].timed);
}

TEST (TimedMidiSender, StopSendsWhatWasSentAtOnceAndReturnsTheTimedMessagesStillQueued)
{
    SenderRig rig;
    Gate gate;
    rig.sink.during = [&] (int number)
    {
        if (number == 1)
            gate.wait();
    };

    rig.sender.sendNow (block ({ { 1, 0 } }));
    ASSERT_TRUE (gate.isHolding());
    rig.sender.sendNow (block ({ { 2, 0 } }));
    rig.sender.sendAt (block ({ { 3, 1000 } }), 1000.0, 1000.0);
    rig.sender.sendAt (block ({ { 4, 500 } }), 1000.0, 1000.0);

    std::vector<TimedMidiSender::Item> unsent;
    std::thread stopper ([&] { unsent = rig.sender.stop(); });
    ASSERT_TRUE (rig.sender.waitUntilIdle ((int) watchdogMs)); // returns once the stop has begun
    gate.release();
    stopper.join();

    EXPECT_EQ (rig.sink.numbers(), (std::vector<int>{ 1, 2 }));
    ASSERT_EQ (unsent.size(), 2u);
    EXPECT_EQ (unsent[0].message.getControllerValue(), 4); // in due order
    EXPECT_EQ (unsent[1].message.getControllerValue(), 3);
    EXPECT_TRUE (unsent[0].timed && unsent[1].timed);

    // Stopped for good: later sends go nowhere and a second stop has nothing to give.
    rig.sender.sendNow (block ({ { 5, 0 } }));
    rig.sender.sendAt (block ({ { 6, 0 } }), 1000.0, 1000.0);
    EXPECT_TRUE (rig.sender.stop().empty());
    EXPECT_EQ (rig.sink.numbers(), (std::vector<int>{ 1, 2 }));
}

TEST (TimedMidiSender, TimedMessagesAreGoingOutUntilTheLastOfThemHasBeenHandedOver)
{
    SenderRig rig;
    Gate sendAtOnceHeld, lastTimedHeld;
    rig.sink.during = [&] (int number)
    {
        if (number == 1)
            sendAtOnceHeld.wait();
        if (number == 3)
            lastTimedHeld.wait();
    };
    EXPECT_FALSE (rig.sender.hasTimedMessagesGoingOut());

    // A send at once under way is no transfer.
    rig.sender.sendNow (block ({ { 1, 0 } }));
    ASSERT_TRUE (sendAtOnceHeld.isHolding());
    EXPECT_FALSE (rig.sender.hasTimedMessagesGoingOut());

    rig.sender.sendAt (block ({ { 2, 10 }, { 3, 20 } }), 1000.0, 1000.0);
    EXPECT_TRUE (rig.sender.hasTimedMessagesGoingOut());
    sendAtOnceHeld.release();
    ASSERT_TRUE (rig.sink.reaches (1));
    EXPECT_TRUE (rig.sender.hasTimedMessagesGoingOut()) << "both still queued";

    rig.clock.set (1010);
    ASSERT_TRUE (rig.sink.reaches (2));
    EXPECT_TRUE (rig.sender.hasTimedMessagesGoingOut()) << "one still queued";

    rig.clock.set (1020);
    ASSERT_TRUE (lastTimedHeld.isHolding());
    EXPECT_TRUE (rig.sender.hasTimedMessagesGoingOut()) << "the last being handed over";
    lastTimedHeld.release();
    ASSERT_TRUE (rig.sender.waitUntilIdle ((int) watchdogMs));
    EXPECT_FALSE (rig.sender.hasTimedMessagesGoingOut());

    // What a stop leaves unsent goes out no more.
    rig.sender.sendAt (block ({ { 4, 10 } }), 1020.0, 1000.0);
    EXPECT_TRUE (rig.sender.hasTimedMessagesGoingOut());
    rig.sender.stop();
    EXPECT_FALSE (rig.sender.hasTimedMessagesGoingOut());
}
