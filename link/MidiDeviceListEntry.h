#pragma once

#include "MidiPortSystem.h"

/** One row of a device list: a port's name and, while it is open, the port. Shared between the list and
    whoever looks at the row. The list's lock guards input and output; name never changes. Members are
    declared so that the output goes first, then the input, when an entry is destroyed. */
class MidiDeviceListEntry : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<MidiDeviceListEntry>;

    explicit MidiDeviceListEntry (const juce::String& portName) : name (portName) {}
    ~MidiDeviceListEntry() override = default;

    const juce::String name;
    std::unique_ptr<MidiInputPort> input;   // input lists only
    std::unique_ptr<MidiOutputPort> output; // output lists only

    bool isOpen() const noexcept { return input != nullptr || output != nullptr; }

private:
    JUCE_DECLARE_NON_COPYABLE (MidiDeviceListEntry)
};
