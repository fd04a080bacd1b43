#pragma once

#include "MidiPortSystem.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class MillisecondClock;

/** A MidiPortSystem that stands in for the operating system's ports in tests.

    The test plugs, unplugs and reorders ports by name (names are the test's to keep unique), may make
    opens of a name fail, feeds bytes to inputs from any thread, and reads back everything sent to each
    output with its due time. Like a real system, an open port whose device is unplugged goes dead: it
    delivers and records nothing more, even if a port of the same name is plugged again later.

    An input delivers under a lock of its own, which stop() and deletion also take, as JUCE's inputs do;
    so a receiver that stops an input while holding a lock its callback wants deadlocks here too.

    Every method may be called from any thread. Ports opened from this object must be deleted before it. */
class InMemoryMidiPorts : public MidiPortSystem
{
public:
    struct SentMessage
    {
        juce::MidiMessage message;
        double dueMs = 0.0;         // timed: start + samplePosition * 1000 / rate; at once: the clock's time
        bool timed = false;         // queued with sendBlockOfMessages, not sent at once
        bool senderRunning = false; // the output's background sender had been started when it was queued
    };

    /** Without a clock, messages sent at once are recorded as due at 0. */
    explicit InMemoryMidiPorts (const MillisecondClock* clock = nullptr);
    ~InMemoryMidiPorts() override;

    //==============================================================================
    /** The ports, in system order: setInputs/setOutputs make the list exactly these names, keeping the
        ports that stay (open ones stay open), plugging the new ones and unplugging the rest. */
    void setInputs (const juce::StringArray& names);
    void setOutputs (const juce::StringArray& names);
    void plugInput (const juce::String& name) { setInputs (withAdded (getInputNames(), name)); }
    void plugOutput (const juce::String& name) { setOutputs (withAdded (getOutputNames(), name)); }
    void unplugInput (const juce::String& name) { setInputs (withRemoved (getInputNames(), name)); }
    void unplugOutput (const juce::String& name) { setOutputs (withRemoved (getOutputNames(), name)); }

    /** Later opens of ports of that name, in either direction, fail while refused. */
    void setOpenRefused (const juce::String& name, bool refused);

    //==============================================================================
    /** Delivers one message to every open, started input of that plugged port, on the calling thread.
        Returns how many inputs received it. */
    int feed (const juce::String& inputName, const juce::MidiMessage& message);
    int feed (const juce::String& inputName, std::initializer_list<uint8_t> bytes);

    /** Everything sent to the port of that name while it was plugged, in the order sent, across opens. */
    std::vector<SentMessage> getSent (const juce::String& outputName) const;
    void clearSent();

    /** Called on the sending thread for every message recorded, after it was recorded, with no lock of
        this object held; the sender may still hold its own locks, so it must not call back into the sender.
        Set it before ports are used. */
    std::function<void (const juce::String& outputName, const SentMessage&)> onMessageSent;

    /** Ports of that name open now, and opened ever, in one direction. */
    int getNumOpen (bool isInput, const juce::String& name) const;
    int getNumOpened (bool isInput, const juce::String& name) const;

    //==============================================================================
    juce::StringArray getInputNames() override;
    juce::StringArray getOutputNames() override;
    std::unique_ptr<MidiInputPort> openInput (const juce::String& name, MidiInputPortCallback& callback) override;
    std::unique_ptr<MidiOutputPort> openOutput (const juce::String& name) override;

private:
    struct OpenInput;
    struct OpenOutput;
    class Input;
    class Output;

    static juce::StringArray withAdded (juce::StringArray names, const juce::String& name);
    static juce::StringArray withRemoved (juce::StringArray names, const juce::String& name);

    void record (OpenOutput& output, std::vector<SentMessage>& messages);
    void forget (const OpenInput& input);
    void forget (const OpenOutput& output);
    double now() const;

    const MillisecondClock* clock;
    mutable std::mutex lock;
    juce::StringArray inputs, outputs;
    juce::StringArray refused;
    std::vector<std::shared_ptr<OpenInput>> openInputs;
    std::vector<OpenOutput*> openOutputs;
    std::map<juce::String, std::vector<SentMessage>> sent;
    std::map<juce::String, int> inputOpens, outputOpens;
};
