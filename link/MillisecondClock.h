#pragma once

#include <cstdint>

/** The millisecond counter that paced sending plans with, injected so that tests can hold time still and
    move it by hand. Its time base is that of juce::Time::getMillisecondCounter, by which the outputs'
    senders keep due times. */
class MillisecondClock
{
public:
    virtual ~MillisecondClock() = default;
    virtual uint32_t getMillisecondCounter() const = 0;

    /** juce::Time::getMillisecondCounter. */
    static MillisecondClock& getDefault();
};
