#pragma once

#include <juce_events/juce_events.h>

#include <chrono>
#include <thread>

/** Polls a condition that another thread makes true, for at most timeoutMs; with the message loop running
    meanwhile when timers (the processor's tick) must go on. */
template <typename Predicate>
bool eventually (Predicate&& predicate, bool runMessageLoop = false, uint32_t timeoutMs = 30000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + timeoutMs;
    while (! predicate())
    {
        if ((int32_t) (deadline - juce::Time::getMillisecondCounter()) < 0)
            return false;
        if (runMessageLoop)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        else
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    return true;
}
