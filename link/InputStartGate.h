#pragma once

#include <chrono>
#include <mutex>

class MidiInputPort;

/** Starts and stops the inputs of one port system so that an input started just after the last one stopped
    still receives. JUCE reads every input of the process on one thread, which it starts when the first
    input starts and tells to exit when the last one stops; the thread ends only at its next poll, up to
    100 ms later, and an input started before then never delivers, with nothing to say so. Every start and
    stop of the system's inputs goes through its gate. Any thread; a start may wait, so the message thread
    calls it with no lock held. */
class InputStartGate
{
public:
    /** JUCE's poll period and a margin for its thread to wind up. */
    static constexpr int settleMs = 150;

    /** Starts the port. When no input of the system is started and the last one stopped less than settleMs
        ago, waits first for the rest of that time. */
    void start (MidiInputPort& port);

    /** Stops the port, which waits for a delivery under way. */
    void stop (MidiInputPort& port);

private:
    using Clock = std::chrono::steady_clock;

    std::mutex lock;
    int started = 0;
    Clock::time_point lastStopped{}; // when the number started last fell to 0
};
