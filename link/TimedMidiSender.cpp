/*
 * Queues MIDI messages from any thread and hands them, one at a time, to the sink on a single
 * high-priority thread. sendNow and sendAt fill two queues under one mutex and signal the wake
 * variable. run takes every send-at-once item before any timed one, waits for each timed item's
 * due time plus the running lateness shift, and calls the sink with the lock released. stop() lets
 * the thread drain the send-at-once queue, joins it, and then returns the timed items that were
 * never sent.
 */
#include "TimedMidiSender.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace
{
// A wait for a due time is cut into pieces of at most this, so that a clock that jumps (a test's) is noticed.
constexpr int64_t longestWaitMs = 50;
} // namespace

class TimedMidiSender::Thread : public juce::Thread
{
public:
    // The thread only runs the sender's loop, so all of its state stays in TimedMidiSender under
    // its own lock.
    Thread (const juce::String& name, TimedMidiSender& s) : juce::Thread (name), sender (s) {}
    void run() override { sender.run(); }

private:
    TimedMidiSender& sender;
};

TimedMidiSender::TimedMidiSender (const juce::String& threadName, Sink s, const MillisecondClock& c, Timing t) :
    sink (std::move (s)), clock (c), timing (t), lastTick (c.getMillisecondCounter()), elapsed (lastTick)
{
    // The thread is created last, after every member it reads has been set up.
    thread = std::make_unique<Thread> (threadName, *this);
    thread->startThread (juce::Thread::Priority::high);
}

TimedMidiSender::~TimedMidiSender()
{
    stop();
}

int64_t TimedMidiSender::unwrappedNow()
{
    const auto tick = clock.getMillisecondCounter();
    // Unsigned subtraction survives the counter's wrap: for example, lastTick 0xFFFFFFF0 and tick
    // 0x10 give 32 ms added to elapsed.
    elapsed += (uint32_t) (tick - lastTick);
    lastTick = tick;
    return elapsed;
}

void TimedMidiSender::sendNow (const juce::MidiBuffer& buffer)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        if (stopping)
            return;
        // This is a raw clock reading, not the unwrapped one, so dueMs stays on the clock's own
        // scale.
        const auto now = (double) clock.getMillisecondCounter();
        for (const auto metadata : buffer)
            atOnce.push_back ({ metadata.getMessage(), now, false });
    }
    wake.notify_one();
}

void TimedMidiSender::sendAt (const juce::MidiBuffer& buffer, double startMs, double samplesPerSecond)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        if (stopping)
            return;

        const auto now = unwrappedNow();
        for (const auto metadata : buffer)
        {
            // For example, startMs 1000 with samplePosition 44100 at 44100 Hz gives a dueMs of
            // 2000.
            const auto dueMs = startMs + metadata.samplePosition * 1000.0 / samplesPerSecond;
            // Compared with the clock's reading as elapsed time, so that the counter's wrap does no harm.
            const auto dueTick = (uint32_t) (uint64_t) std::llround (dueMs);
            // The int32 cast turns a due tick behind lastTick into a negative offset, which is why
            // due times must lie within 2^31 ms of now.
            Timed entry{ now + (int32_t) (dueTick - lastTick), { metadata.getMessage(), dueMs, true } };

            if (timed.empty() || timed.back().due <= entry.due)
                timed.push_back (std::move (entry));
            else
                timed.insert (std::upper_bound (timed.begin(), timed.end(), entry.due,
                                                [] (int64_t due, const Timed& t) { return due < t.due; }),
                              std::move (entry));
        }
    }
    wake.notify_one();
}

std::vector<TimedMidiSender::Item> TimedMidiSender::stop()
{
    std::vector<Item> unsent;
    {
        const std::lock_guard<std::mutex> guard (lock);
        if (stopping)
            return unsent;
        stopping = true;
    }
    wake.notify_one();
    idle.notify_all();
    // A timeout of -1 waits without limit; run only breaks on stopping once atOnce is empty.
    thread->stopThread (-1); // the loop ends once the sends at once are out

    const std::lock_guard<std::mutex> guard (lock);
    for (auto& entry : timed)
        unsent.push_back (std::move (entry.item));
    timed.clear();
    idle.notify_all();
    return unsent;
}

bool TimedMidiSender::isStopping()
{
    const std::lock_guard<std::mutex> guard (lock);
    return stopping;
}

bool TimedMidiSender::hasTimedMessagesGoingOut()
{
    const std::lock_guard<std::mutex> guard (lock);
    return ! timed.empty() || sendingTimed;
}

bool TimedMidiSender::waitUntilIdle (int timeoutMs)
{
    std::unique_lock<std::mutex> guard (lock);
    return idle.wait_for (guard, std::chrono::milliseconds (timeoutMs), [this] { return stopping || isIdle(); });
}

void TimedMidiSender::run()
{
    std::unique_lock<std::mutex> guard (lock);
    for (;;)
    {
        Item item;
        // Sends at once come first, and they still go out after stop() has begun.
        if (! atOnce.empty())
        {
            item = std::move (atOnce.front());
            atOnce.pop_front();
        }
        else if (stopping)
        {
            break;
        }
        else if (! timed.empty())
        {
            if (timing == Timing::atDueTimes)
            {
                const auto now = unwrappedNow();
                // For example, if the front item is due at 100 and now is 110, shiftMs grows by
                // 10, so the next item, due at 120, waits until 130.
                const auto due = timed.front().due + shiftMs;
                if (now < due)
                {
                    // The wait is capped at 50 ms, so a jump of the clock is noticed soon; a new
                    // sendNow also wakes the thread early.
                    wake.wait_for (guard, std::chrono::milliseconds (std::min (due - now, longestWaitMs)));
                    continue;
                }
                if (now - due > lateToleranceMs)
                    shiftMs += now - due;
            }
            item = std::move (timed.front().item);
            timed.pop_front();
            if (timed.empty())
                shiftMs = 0;
        }
        else
        {
            // Waiters in waitUntilIdle are told before the thread sleeps, since isIdle now holds.
            idle.notify_all();
            wake.wait (guard);
            continue;
        }

        // These flags keep isIdle and hasTimedMessagesGoingOut false while the sink runs without
        // the lock.
        sending = true;
        sendingTimed = item.timed;
        guard.unlock();
        sink (item);
        guard.lock();
        sending = false;
        sendingTimed = false;
    }
    idle.notify_all();
}
