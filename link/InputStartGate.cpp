#include "InputStartGate.h"

#include "MidiPortSystem.h"

#include <thread>

void InputStartGate::start (MidiInputPort& port)
{
    Clock::time_point until{};
    {
        const std::lock_guard<std::mutex> guard (lock);
        if (started++ == 0)
            until = lastStopped + std::chrono::milliseconds (settleMs);
    }

    // Waited for outside the lock, so that a stop on another thread is not held up meanwhile.
    std::this_thread::sleep_until (until);
    port.start();
}

void InputStartGate::stop (MidiInputPort& port)
{
    port.stop();

    const std::lock_guard<std::mutex> guard (lock);
    if (started > 0 && --started == 0)
        lastStopped = Clock::now();
}
