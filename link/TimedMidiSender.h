#pragma once

#include "MillisecondClock.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

/** The one sender of an output port: a queue of messages ordered by due time and one thread that hands
    each message whole to the sink, so that no two threads ever write to the port. (The senders of two ports
    run side by side: a port's sink hands over through MidiPortSystem::handOverToClient.)

    A timed message goes out at its due time on the clock. One that comes up late (the sink was held up,
    or the thread woke late) is never dropped: it goes out at once, and every timed message still queued
    shifts by its lateness, so that the ones after it keep their planned spacing from it. Lateness up to
    lateToleranceMs is the clock's and the scheduler's granularity and shifts nothing, so that it cannot
    pile up over a long transfer. The shift ends once the timed queue has run empty. A message sent at
    once goes next in line: after the message being sent, before any timed one.

    Any thread may queue; the sink is called on the sender's thread only, with no lock of the sender held. */
class TimedMidiSender
{
public:
    struct Item
    {
        juce::MidiMessage message;
        double dueMs = 0.0; // timed: as planned; sent at once: the clock's time when it was handed over
        bool timed = false;
    };

    using Sink = std::function<void (const Item&)>;

    enum class Timing
    {
        atDueTimes, // waits for each timed message's due time on the clock
        inDueOrder  // sends each timed message as soon as those before it are out, in due order
    };

    /** Lateness that shifts nothing. */
    static constexpr int64_t lateToleranceMs = 2;

    /** Starts the thread. The sink and the clock must outlive the sender (or its stop()). */
    TimedMidiSender (const juce::String& threadName, Sink sink, const MillisecondClock& clock,
                     Timing timing = Timing::atDueTimes);

    /** Stops the thread as stop() does. */
    ~TimedMidiSender();

    /** Queues every message of the buffer, in buffer order, next in line. */
    void sendNow (const juce::MidiBuffer& buffer);

    /** Queues every message of the buffer, due at startMs + samplePosition * 1000 / samplesPerSecond on the
        clock. startMs is a reading of the clock (so it may have wrapped), and a due time lies less than
        2^31 ms from the clock's time when it is queued. Cheap when due times come in order. */
    void sendAt (const juce::MidiBuffer& buffer, double startMs, double samplesPerSecond);

    /** Stops the thread once the message being sent and those queued to be sent at once are out (their
        callers took them for sent). Returns the timed messages still queued, in due order: they are not sent.
        Later sends are dropped; calling it again returns nothing. */
    std::vector<Item> stop();

    /** True once stop() has begun. */
    bool isStopping();

    /** True while a timed message is queued or being handed to the sink: what was planned has not all gone
        out yet. Sends at once do not count. */
    bool hasTimedMessagesGoingOut();

    /** Waits until nothing is queued or being sent, or the stop; false after timeoutMs. */
    bool waitUntilIdle (int timeoutMs);

private:
    struct Timed
    {
        int64_t due; // unwrapped milliseconds on the clock
        Item item;
    };

    class Thread;

    void run();
    int64_t unwrappedNow(); // under lock
    bool isIdle() const { return atOnce.empty() && timed.empty() && ! sending; }

    const Sink sink;
    const MillisecondClock& clock;
    const Timing timing;

    std::mutex lock;
    std::condition_variable wake, idle;
    std::deque<Item> atOnce;
    std::deque<Timed> timed; // ordered by due; equal due times in the order queued
    int64_t shiftMs = 0;
    uint32_t lastTick = 0;
    int64_t elapsed = 0; // lastTick unwrapped
    bool sending = false;
    bool sendingTimed = false; // the message being sent is a timed one
    bool stopping = false;

    std::unique_ptr<Thread> thread;

    JUCE_DECLARE_NON_COPYABLE (TimedMidiSender)
};
