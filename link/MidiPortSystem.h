#pragma once

#include "InputStartGate.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <mutex>

class MidiInputPort;

/** Receives what an open input port delivers. Called on the port's own thread, never while the port is
    stopped: stop() waits for a delivery that is under way, so a callback must not wait for anything that
    the thread calling stop() may be holding. */
class MidiInputPortCallback
{
public:
    virtual ~MidiInputPortCallback() = default;
    virtual void handleIncomingMidiMessage (MidiInputPort& source, const juce::MidiMessage& message) = 0;
};

/** An open MIDI input. Delivers nothing until started; deleting it stops it first. The program starts and
    stops it through its system's InputStartGate.

    On Linux JUCE reads every input of the process on one thread and joins SysEx with one joiner for all of
    them, while the kernel hands on a hardware port's SysEx in pieces of at most 256 bytes: a note or a
    controller from another input between two pieces makes JUCE drop the SysEx being joined and the rest of
    its bytes, before any code of ours sees them. */
class MidiInputPort
{
public:
    virtual ~MidiInputPort() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
};

/** An open MIDI output. Every message goes out whole on the output's own sender thread, timed ones at their
    due times and sends at once next in line, so the sends may be called from any thread. Deleting the
    output stops its sender once what was sent at once is out: timed messages still queued are not sent.

    The sender drops nothing, but the operating system may: on Linux JUCE ignores what a send returns, and
    the kernel drops a SysEx message that does not fit in a hardware port's buffer (about 4 KiB), so a
    send rate faster than the device takes loses messages that nothing reports. */
class MidiOutputPort
{
public:
    virtual ~MidiOutputPort() = default;

    /** Sends every message of the buffer, in buffer order, before any timed message still queued. */
    virtual void sendBlockOfMessagesNow (const juce::MidiBuffer& buffer) = 0;

    /** Queues every message of the buffer, due at startMs + samplePosition * 1000 / samplesPerSecond on the
        millisecond counter. A message that comes up late is never dropped: it goes out late, and the timed
        messages after it keep their spacing from it (the operating system may still drop it, as above). */
    virtual void sendBlockOfMessages (const juce::MidiBuffer& buffer, double startMs, double samplesPerSecond) = 0;

    /** Any thread: true while a timed message is still queued or being handed to the port. */
    virtual bool hasTimedMessagesGoingOut() = 0;
};

/** The operating system's MIDI ports as the program sees them: names in system order, made unique, and
    ports opened by those names. The connection reaches ports only through this, so tests can put an
    in-memory port system in its place. Listing and opening are called on the message thread. Ports opened
    from a system must be deleted before it. */
class MidiPortSystem
{
public:
    virtual ~MidiPortSystem() = default;

    virtual juce::StringArray getInputNames() = 0;
    virtual juce::StringArray getOutputNames() = 0;

    /** The port of that name as listed now, opened but not started; nullptr when there is no such port
        or the system refuses to open it. The callback must outlive the port. */
    virtual std::unique_ptr<MidiInputPort> openInput (const juce::String& name, MidiInputPortCallback& callback) = 0;
    virtual std::unique_ptr<MidiOutputPort> openOutput (const juce::String& name) = 0;

    /** The system's real ports, through JUCE. */
    static MidiPortSystem& getDefault();

    /** Every start and stop of this system's inputs goes through it. */
    InputStartGate& getInputStartGate() noexcept { return inputStartGate; }

    /** Runs an output's hand-over of one message into the operating system's MIDI client, one at a time
        across every output of this system: on Linux all of JUCE's ports are one ALSA client, which copies
        each SysEx message into one buffer of its own with no lock. Any thread; the outputs' senders call it. */
    template <typename HandOver> void handOverToClient (HandOver&& handOver)
    {
        const std::lock_guard<std::mutex> guard (clientLock);
        handOver();
    }

    /** Two ports may carry the same name; later ones become "Name (2)", "Name (3)" and so on, so that a
        name picks one port. The order is kept. */
    static juce::StringArray makeNamesUnique (const juce::StringArray& names);

private:
    InputStartGate inputStartGate;
    std::mutex clientLock;
};
