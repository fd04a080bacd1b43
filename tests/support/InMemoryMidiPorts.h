#pragma once

#include "MidiPortSystem.h"
#include "TimedMidiSender.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

/** A MidiPortSystem that stands in for the operating system's ports in tests.

    The test plugs, unplugs and reorders ports by name (names are the test's to keep unique), may make
    opens of a name fail, feeds bytes to inputs from any thread, and reads back everything sent to each
    output with its due time. Like a real system, an open port whose device is unplugged goes dead: it
    delivers and records nothing more, even if a port of the same name is plugged again later.

    Each open output sends through a TimedMidiSender of its own, as the program's real outputs do: one
    thread per output, timed messages in due order, sends at once next in line, nothing dropped, and what
    is still timed when the output is deleted is recorded apart. By default its sender does not wait for due
    times: each timed message goes out as soon as those before it are out, so that a test planning minutes of
    transfer sees it all at once, and the injected clock (a ManualClock that stands still, or the real one)
    only stamps the messages sent at once. The record keeps each timed message's planned due time.

    The whole system is one client of the operating system, as JUCE's ports on Linux are one ALSA client:
    every output encodes each message through the client's one buffer, which has no lock of its own, so
    that two sends into the client at once, to any outputs, would be a data race that ThreadSanitizer
    reports, besides being counted. The outputs hand over through the system's handOverToClient; an output
    held up waits before it, so that it holds up only itself.

    An input delivers under a lock of its own, which stop() and deletion also take, as the program's inputs
    do; so a receiver that stops an input while holding a lock its callback wants deadlocks here too. Like
    JUCE's, every input of the system is read by one delivery thread: it starts when the first input starts
    and is told to exit when the last started one stops, ending deliveryThreadExitMs later (the longest JUCE
    takes); an input started meanwhile does not restart it, and nothing is delivered until every input has
    stopped and one starts after the thread ended.

    Every method may be called from any thread. Ports opened from this object must be deleted before it. */
class InMemoryMidiPorts : public MidiPortSystem
{
public:
    struct SentMessage
    {
        juce::MidiMessage message;
        double dueMs = 0.0; // timed: start + samplePosition * 1000 / rate; at once: the clock's time when handed over
        bool timed = false; // queued with sendBlockOfMessages, not sent at once
    };

    /** Without a clock, messages sent at once are recorded as due at 0. With atDueTimes the outputs' senders
        wait for each due time on the clock, as the program's real outputs do (for benchmarks of the path). */
    explicit InMemoryMidiPorts (const MillisecondClock* clock = nullptr,
                                TimedMidiSender::Timing timing = TimedMidiSender::Timing::inDueOrder);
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

    /** While held, an output of that name is stuck in the send of its next message, as a slow device holds
        up its port, until released, deleted or sendersWatchdogMs have passed; what is sent to it meanwhile
        waits in its queue. */
    void setOutputHeld (const juce::String& name, bool held);

    //==============================================================================
    /** Delivers one message to every open, started input of that plugged port, on the calling thread.
        Returns how many inputs received it. */
    int feed (const juce::String& inputName, const juce::MidiMessage& message);
    int feed (const juce::String& inputName, std::initializer_list<uint8_t> bytes);

    /** Everything sent to the port of that name while it was plugged, in the order sent, across opens.
        Waits first (at most sendersWatchdogMs) until the senders of the open outputs of that name have sent
        all they had queued. */
    std::vector<SentMessage> getSent (const juce::String& outputName) const;

    /** Waits (at most sendersWatchdogMs) until the open outputs of that name have sent all they had queued. */
    void waitUntilSent (const juce::String& outputName) const { waitForSenders (&outputName); }

    /** Forgets what was sent, once every open output has sent all it had queued. */
    void clearSent();

    /** The timed messages outputs of that name still had queued when they were deleted, in due order. */
    std::vector<SentMessage> getUnsentAtClose (const juce::String& outputName) const;

    /** Sends into this system, to any output, that began while another one was under way. */
    int getNumOverlappingSends() const;

    /** How long the delivery thread goes on after the last started input stopped: JUCE's poll period. */
    static constexpr int deliveryThreadExitMs = 100;

    static constexpr int sendersWatchdogMs = 30000;

    /** Called on the output's sender thread for every message recorded, after it was recorded, with no lock
        of this object held. It must not wait for that output's sender (getSent, clearSent). Set it before
        ports are used. */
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

    void handOver (OpenOutput& output, const TimedMidiSender::Item& item);
    void countStartedInput (bool started);
    void forget (const OpenInput& input);
    void forget (const OpenOutput& output, const std::vector<SentMessage>& unsent);
    void waitForSenders (const juce::String* outputName) const;
    void waitWhileHeld (const OpenOutput& output);

    const MillisecondClock& clock;
    const TimedMidiSender::Timing senderTiming;
    mutable std::mutex lock;
    juce::StringArray inputs, outputs;
    juce::StringArray refused, held;
    std::condition_variable released;
    std::vector<std::shared_ptr<OpenInput>> openInputs;
    std::vector<OpenOutput*> openOutputs;
    std::map<juce::String, std::vector<SentMessage>> sent, unsentAtClose;
    int overlappingSends = 0;
    std::map<juce::String, int> inputOpens, outputOpens;

    // The client's: every hand-over into it.
    std::vector<uint8_t> clientEncoder; // written with no lock of its own, as an operating system's is
    std::atomic<int> sendsIntoClient{ 0 };

    // The delivery thread of every input, under lock.
    enum class DeliveryThread
    {
        ended,
        running,
        exiting
    };
    DeliveryThread deliveryThreadNow(); // a thread told to exit has ended once its time is up
    DeliveryThread deliveryThread = DeliveryThread::ended;
    std::chrono::steady_clock::time_point deliveryThreadEnds;
    int startedInputs = 0;
};
