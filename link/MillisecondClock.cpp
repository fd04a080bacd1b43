/*
 * Serves the process-wide millisecond clock, reading juce::Time::getMillisecondCounter through one
 * function-local static instance.
 */
#include "MillisecondClock.h"

#include <juce_core/juce_core.h>

namespace
{
class SystemMillisecondClock : public MillisecondClock
{
public:
    uint32_t getMillisecondCounter() const override { return juce::Time::getMillisecondCounter(); }
};
} // namespace

MillisecondClock& MillisecondClock::getDefault()
{
    static SystemMillisecondClock clock;
    return clock;
}
