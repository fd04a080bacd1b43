/*
 * An in-memory MIDI port system for tests: each opened port is an Input or Output wrapper around a
 * state record that the system also lists under its one mutex. Every output owns a TimedMidiSender
 * whose thread calls deliver(), which waits while the output is held and then records the message
 * through handOver() into the shared client buffer and the per-name sent log. Inputs report start
 * and stop to countStartedInput(), which drives a simulated delivery-thread state that feed()
 * checks before delivering. Deleting a port removes its record through forget(); an output first
 * stops its sender and logs what was still queued.
 */
#include "InMemoryMidiPorts.h"

#include "MillisecondClock.h"

#include <algorithm>
#include <atomic>

namespace
{
// Stands in when no clock is given, so messages sent at once are stamped as due at 0.
class StoppedClock : public MillisecondClock
{
public:
    uint32_t getMillisecondCounter() const override { return 0; }
};

const MillisecondClock& clockOrZero (const MillisecondClock* clock)
{
    // A function-local static, so the reference kept in clock stays valid for the life of every
    // system.
    static const StoppedClock zero;
    return clock != nullptr ? *clock : zero;
}
} // namespace

// Shared between the Input and the system's openInputs, so feed() can hold the record after
// leaving the system lock even if the Input is deleted meanwhile. The Input's destructor clears
// started under deliveryLock first, so such a late feed sees it stopped and never uses port.
struct InMemoryMidiPorts::OpenInput
{
    OpenInput (const juce::String& n, MidiInputPortCallback& c) : name (n), callback (c) {}

    const juce::String name;
    MidiInputPortCallback& callback;
    MidiInputPort* port = nullptr;
    std::mutex deliveryLock; // held while delivering, and by start, stop and deletion
    bool started = false;    // guarded by deliveryLock
    // Set under the system lock by setInputs() and never cleared, so plugging the name again does
    // not revive this port; feed() reads it without that lock.
    std::atomic<bool> dead{ false };
};

struct InMemoryMidiPorts::OpenOutput
{
    explicit OpenOutput (const juce::String& n) : name (n) {}

    const juce::String name;
    std::atomic<bool> dead{ false };
    std::shared_ptr<TimedMidiSender> sender; // shared with waits for it, which may outlast the output
};

class InMemoryMidiPorts::Input : public MidiInputPort
{
public:
    Input (InMemoryMidiPorts& s, std::shared_ptr<OpenInput> st) : system (s), state (std::move (st))
    {
        // Lets feed() hand the callback the port it arrived on.
        state->port = this;
    }

    ~Input() override
    {
        // Stopping first keeps the started-input count balanced, and taking deliveryLock waits out
        // any delivery under way before the record is forgotten.
        setStarted (false);
        system.forget (*state);
    }

    void start() override { setStarted (true); }
    void stop() override { setStarted (false); }

private:
    // Only real transitions are counted: start, start, stop moves the count 1, 1, 0. The system
    // lock is taken inside deliveryLock here, while feed() never holds both at once, so the two
    // locks cannot be taken in opposite orders.
    void setStarted (bool shouldRun)
    {
        const std::lock_guard<std::mutex> guard (state->deliveryLock);
        if (state->started != shouldRun)
            system.countStartedInput (shouldRun);
        state->started = shouldRun;
    }

    InMemoryMidiPorts& system;
    std::shared_ptr<OpenInput> state;
};

class InMemoryMidiPorts::Output : public MidiOutputPort
{
public:
    Output (InMemoryMidiPorts& s, std::unique_ptr<OpenOutput> st) : system (s), state (std::move (st))
    {
        // The sink captures this and runs on the sender's thread, which is why the destructor
        // stops the sender before the Output goes. The sender is shared so that waitForSenders()
        // can keep it alive while waiting.
        state->sender = std::make_shared<TimedMidiSender> (
            "InMemoryMidiSender", [this] (const TimedMidiSender::Item& item) { deliver (item); }, system.clock,
            system.senderTiming);
    }

    ~Output() override
    {
        std::vector<SentMessage> unsent;
        // stop() hands back the timed items still queued; they are kept, with their planned due
        // times, in unsentAtClose.
        for (auto& item : state->sender->stop())
            unsent.push_back ({ item.message, item.dueMs, item.timed });
        system.forget (*state, unsent);
    }

    void sendBlockOfMessagesNow (const juce::MidiBuffer& buffer) override { state->sender->sendNow (buffer); }

    void sendBlockOfMessages (const juce::MidiBuffer& buffer, double startMs, double samplesPerSecond) override
    {
        state->sender->sendAt (buffer, startMs, samplesPerSecond);
    }

    bool hasTimedMessagesGoingOut() override { return state->sender->hasTimedMessagesGoingOut(); }

private:
    void deliver (const TimedMidiSender::Item& item)
    {
        // Waiting before the hand-over, not inside it, means a held output stalls only its own
        // sender thread while other outputs keep reaching the client.
        system.waitWhileHeld (*state);
        system.handOver (*state, item);
    }

    InMemoryMidiPorts& system;
    std::unique_ptr<OpenOutput> state;
};

//==============================================================================
InMemoryMidiPorts::InMemoryMidiPorts (const MillisecondClock* c, TimedMidiSender::Timing timing) :
    clock (clockOrZero (c)), senderTiming (timing)
{
}

InMemoryMidiPorts::~InMemoryMidiPorts()
{
    // Inputs and outputs keep a reference to this system, so every port must be gone first.
    jassert (openInputs.empty() && openOutputs.empty());
}

juce::StringArray InMemoryMidiPorts::withAdded (juce::StringArray names, const juce::String& name)
{
    // No duplicate check: plugging a name that is already listed lists it twice.
    names.add (name);
    return names;
}

juce::StringArray InMemoryMidiPorts::withRemoved (juce::StringArray names, const juce::String& name)
{
    names.removeString (name);
    return names;
}

void InMemoryMidiPorts::setInputs (const juce::StringArray& names)
{
    // Open ports whose name drops out of the list go dead; those of kept names are left as they
    // are.
    const std::lock_guard<std::mutex> guard (lock);
    for (auto& input : openInputs)
        if (! names.contains (input->name))
            input->dead = true;
    inputs = names;
}

void InMemoryMidiPorts::setOutputs (const juce::StringArray& names)
{
    const std::lock_guard<std::mutex> guard (lock);
    for (auto* output : openOutputs)
        if (! names.contains (output->name))
            output->dead = true;
    outputs = names;
}

void InMemoryMidiPorts::setOpenRefused (const juce::String& name, bool refuse)
{
    const std::lock_guard<std::mutex> guard (lock);
    if (refuse)
        refused.addIfNotAlreadyThere (name);
    else
        refused.removeString (name);
}

void InMemoryMidiPorts::setOutputHeld (const juce::String& name, bool hold)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        if (hold)
            held.addIfNotAlreadyThere (name);
        else
            held.removeString (name);
    }
    // Notified after the lock is released; waiters also poll every millisecond.
    released.notify_all();
}

void InMemoryMidiPorts::waitWhileHeld (const OpenOutput& output)
{
    // Deleting the output stops its sender, which no notification reports: looked at every millisecond.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (sendersWatchdogMs);
    std::unique_lock<std::mutex> guard (lock);
    // Exits when the hold is released, when the output is being deleted (its sender is stopping)
    // or when the watchdog passes, whichever comes first.
    while (held.contains (output.name) && ! output.sender->isStopping() && std::chrono::steady_clock::now() < deadline)
        released.wait_for (guard, std::chrono::milliseconds (1));
}

//==============================================================================
int InMemoryMidiPorts::feed (const juce::String& inputName, const juce::MidiMessage& message)
{
    // Targets are gathered under the system lock but called outside it, each under its own
    // deliveryLock, so no callback runs while the system lock is held.
    std::vector<std::shared_ptr<OpenInput>> targets;
    {
        const std::lock_guard<std::mutex> guard (lock);
        // Nothing is delivered for an unplugged name, or while the delivery thread is exiting or
        // ended.
        if (! inputs.contains (inputName) || deliveryThreadNow() != DeliveryThread::running)
            return 0;
        for (auto& input : openInputs)
            if (input->name == inputName)
                targets.push_back (input);
    }

    int delivered = 0;
    for (auto& input : targets)
    {
        const std::lock_guard<std::mutex> guard (input->deliveryLock);
        // Checked under deliveryLock, so a concurrent stop() or deletion either completes before
        // this check or waits until the callback returns.
        if (input->started && ! input->dead)
        {
            input->callback.handleIncomingMidiMessage (*input->port, message);
            ++delivered;
        }
    }
    return delivered;
}

int InMemoryMidiPorts::feed (const juce::String& inputName, std::initializer_list<uint8_t> bytes)
{
    return feed (inputName, juce::MidiMessage (bytes.begin(), (int) bytes.size()));
}

std::vector<InMemoryMidiPorts::SentMessage> InMemoryMidiPorts::getSent (const juce::String& outputName) const
{
    // Waits only for open outputs of this name; records from outputs already closed stay in the
    // log.
    waitForSenders (&outputName);
    const std::lock_guard<std::mutex> guard (lock);
    const auto found = sent.find (outputName);
    return found != sent.end() ? found->second : std::vector<SentMessage>();
}

void InMemoryMidiPorts::clearSent()
{
    // Waits for every open output, so that no message in flight lands after the clear.
    waitForSenders (nullptr);
    const std::lock_guard<std::mutex> guard (lock);
    sent.clear();
}

std::vector<InMemoryMidiPorts::SentMessage> InMemoryMidiPorts::getUnsentAtClose (const juce::String& outputName) const
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto found = unsentAtClose.find (outputName);
    return found != unsentAtClose.end() ? found->second : std::vector<SentMessage>();
}

int InMemoryMidiPorts::getNumOverlappingSends() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return overlappingSends;
}

void InMemoryMidiPorts::waitForSenders (const juce::String* outputName) const
{
    // Waited for outside the lock, which their sinks take.
    std::vector<std::shared_ptr<TimedMidiSender>> senders;
    {
        // Copies of the shared pointers keep each sender alive even if its output is deleted
        // during the wait.
        const std::lock_guard<std::mutex> guard (lock);
        for (auto* output : openOutputs)
            if (outputName == nullptr || output->name == *outputName)
                senders.push_back (output->sender);
    }
    for (auto& sender : senders)
        sender->waitUntilIdle (sendersWatchdogMs);
}

int InMemoryMidiPorts::getNumOpen (bool isInput, const juce::String& name) const
{
    const std::lock_guard<std::mutex> guard (lock);
    if (isInput)
        return (int) std::count_if (openInputs.begin(), openInputs.end(), [&] (auto& i) { return i->name == name; });
    return (int) std::count_if (openOutputs.begin(), openOutputs.end(), [&] (auto* o) { return o->name == name; });
}

int InMemoryMidiPorts::getNumOpened (bool isInput, const juce::String& name) const
{
    const std::lock_guard<std::mutex> guard (lock);
    // Counts of opens ever made; closing a port never lowers them.
    const auto& counts = isInput ? inputOpens : outputOpens;
    const auto found = counts.find (name);
    return found != counts.end() ? found->second : 0;
}

//==============================================================================
juce::StringArray InMemoryMidiPorts::getInputNames()
{
    const std::lock_guard<std::mutex> guard (lock);
    return inputs;
}

juce::StringArray InMemoryMidiPorts::getOutputNames()
{
    const std::lock_guard<std::mutex> guard (lock);
    return outputs;
}

std::unique_ptr<MidiInputPort> InMemoryMidiPorts::openInput (const juce::String& name, MidiInputPortCallback& callback)
{
    const std::lock_guard<std::mutex> guard (lock);
    // A refused name fails in both directions, even when it is plugged.
    if (! inputs.contains (name) || refused.contains (name))
        return nullptr;

    auto state = std::make_shared<OpenInput> (name, callback);
    openInputs.push_back (state);
    ++inputOpens[name];
    return std::make_unique<Input> (*this, std::move (state));
}

std::unique_ptr<MidiOutputPort> InMemoryMidiPorts::openOutput (const juce::String& name)
{
    const std::lock_guard<std::mutex> guard (lock);
    if (! outputs.contains (name) || refused.contains (name))
        return nullptr;

    auto state = std::make_unique<OpenOutput> (name);
    // The list holds a raw pointer; the Output owns the record and removes the pointer through
    // forget() before the record is freed.
    openOutputs.push_back (state.get());
    ++outputOpens[name];
    return std::make_unique<Output> (*this, std::move (state));
}

//==============================================================================
void InMemoryMidiPorts::handOver (OpenOutput& output, const TimedMidiSender::Item& item)
{
    SentMessage message;
    bool recorded = false;
    handOverToClient (
        [&]
        {
            // fetch_add returns the previous count, so with two sends at once the first sees 0 and
            // the second sees 1, and only the second is counted.
            const bool overlapping = sendsIntoClient.fetch_add (1) > 0;

            const auto* raw = item.message.getRawData();
            // The encoder is written without its own lock, as an operating system's client buffer
            // is; the recorded message is built from that buffer.
            clientEncoder.assign (raw, raw + item.message.getRawDataSize());
            message = { juce::MidiMessage (clientEncoder.data(), (int) clientEncoder.size()), item.dueMs, item.timed };

            {
                const std::lock_guard<std::mutex> guard (lock);
                overlappingSends += overlapping ? 1 : 0;
                // A dead output records nothing, but an overlap is still counted.
                recorded = ! output.dead;
                if (recorded)
                    sent[output.name].push_back (message);
            }
            sendsIntoClient.fetch_sub (1);
        });

    // Runs only for recorded messages, after the client step and with no lock held.
    if (recorded && onMessageSent)
        onMessageSent (output.name, message);
}

// For example, with two inputs started the count is 2 and the state is running. When both stop,
// the count reaches 0 and the state turns exiting, due to end 100 ms later. An input that starts
// within those 100 ms raises the count to 1 but leaves the state exiting, so it later ends and
// feed() delivers nothing until the count returns to 0 and another start follows.
void InMemoryMidiPorts::countStartedInput (bool started)
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto thread = deliveryThreadNow();
    if (started)
    {
        // Like JUCE's startThread, a start while the thread is still ending does nothing.
        if (startedInputs++ == 0 && thread == DeliveryThread::ended)
            deliveryThread = DeliveryThread::running;
    }
    else if (--startedInputs == 0 && thread == DeliveryThread::running)
    {
        deliveryThread = DeliveryThread::exiting;
        deliveryThreadEnds = std::chrono::steady_clock::now() + std::chrono::milliseconds (deliveryThreadExitMs);
    }
}

InMemoryMidiPorts::DeliveryThread InMemoryMidiPorts::deliveryThreadNow()
{
    // The move from exiting to ended happens lazily whenever the state is read; every caller holds
    // the system lock.
    if (deliveryThread == DeliveryThread::exiting && std::chrono::steady_clock::now() >= deliveryThreadEnds)
        deliveryThread = DeliveryThread::ended;
    return deliveryThread;
}

void InMemoryMidiPorts::forget (const OpenInput& input)
{
    const std::lock_guard<std::mutex> guard (lock);
    // Removed by identity, not by name, since several open inputs may share a name.
    openInputs.erase (
        std::remove_if (openInputs.begin(), openInputs.end(), [&] (auto& i) { return i.get() == &input; }),
        openInputs.end());
}

void InMemoryMidiPorts::forget (const OpenOutput& output, const std::vector<SentMessage>& unsent)
{
    const std::lock_guard<std::mutex> guard (lock);
    openOutputs.erase (std::remove (openOutputs.begin(), openOutputs.end(), &output), openOutputs.end());
    // Appended per name, so the log collects across every close of outputs with that name.
    auto& log = unsentAtClose[output.name];
    log.insert (log.end(), unsent.begin(), unsent.end());
}
