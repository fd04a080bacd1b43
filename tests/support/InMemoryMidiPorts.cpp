#include "InMemoryMidiPorts.h"

#include "MillisecondClock.h"

#include <algorithm>
#include <atomic>

struct InMemoryMidiPorts::OpenInput
{
    OpenInput (const juce::String& n, MidiInputPortCallback& c) : name (n), callback (c) {}

    const juce::String name;
    MidiInputPortCallback& callback;
    MidiInputPort* port = nullptr;
    std::mutex deliveryLock; // held while delivering, and by start, stop and deletion
    bool started = false;    // guarded by deliveryLock
    std::atomic<bool> dead{ false };
};

struct InMemoryMidiPorts::OpenOutput
{
    explicit OpenOutput (const juce::String& n) : name (n) {}

    const juce::String name;
    std::atomic<bool> dead{ false };
    std::atomic<bool> senderRunning{ false };
};

class InMemoryMidiPorts::Input : public MidiInputPort
{
public:
    Input (InMemoryMidiPorts& s, std::shared_ptr<OpenInput> st) : system (s), state (std::move (st))
    {
        state->port = this;
    }

    ~Input() override
    {
        setStarted (false);
        system.forget (*state);
    }

    void start() override { setStarted (true); }
    void stop() override { setStarted (false); }

private:
    void setStarted (bool shouldRun)
    {
        const std::lock_guard<std::mutex> guard (state->deliveryLock);
        state->started = shouldRun;
    }

    InMemoryMidiPorts& system;
    std::shared_ptr<OpenInput> state;
};

class InMemoryMidiPorts::Output : public MidiOutputPort
{
public:
    Output (InMemoryMidiPorts& s, std::unique_ptr<OpenOutput> st) : system (s), state (std::move (st)) {}
    ~Output() override { system.forget (*state); }

    void sendBlockOfMessagesNow (const juce::MidiBuffer& buffer) override
    {
        std::vector<SentMessage> messages;
        for (const auto metadata : buffer)
            messages.push_back ({ metadata.getMessage(), system.now(), false, state->senderRunning });
        system.record (*state, messages);
    }

    void startBackgroundThread() override { state->senderRunning = true; }

    void sendBlockOfMessages (const juce::MidiBuffer& buffer, double startMs, double samplesPerSecond) override
    {
        std::vector<SentMessage> messages;
        for (const auto metadata : buffer)
            messages.push_back ({ metadata.getMessage(), startMs + metadata.samplePosition * 1000.0 / samplesPerSecond,
                                  true, state->senderRunning });
        system.record (*state, messages);
    }

private:
    InMemoryMidiPorts& system;
    std::unique_ptr<OpenOutput> state;
};

//==============================================================================
InMemoryMidiPorts::InMemoryMidiPorts (const MillisecondClock* c) : clock (c) {}

InMemoryMidiPorts::~InMemoryMidiPorts()
{
    jassert (openInputs.empty() && openOutputs.empty());
}

juce::StringArray InMemoryMidiPorts::withAdded (juce::StringArray names, const juce::String& name)
{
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

//==============================================================================
int InMemoryMidiPorts::feed (const juce::String& inputName, const juce::MidiMessage& message)
{
    std::vector<std::shared_ptr<OpenInput>> targets;
    {
        const std::lock_guard<std::mutex> guard (lock);
        if (! inputs.contains (inputName))
            return 0;
        for (auto& input : openInputs)
            if (input->name == inputName)
                targets.push_back (input);
    }

    int delivered = 0;
    for (auto& input : targets)
    {
        const std::lock_guard<std::mutex> guard (input->deliveryLock);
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
    const std::lock_guard<std::mutex> guard (lock);
    const auto found = sent.find (outputName);
    return found != sent.end() ? found->second : std::vector<SentMessage>();
}

void InMemoryMidiPorts::clearSent()
{
    const std::lock_guard<std::mutex> guard (lock);
    sent.clear();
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
    openOutputs.push_back (state.get());
    ++outputOpens[name];
    return std::make_unique<Output> (*this, std::move (state));
}

//==============================================================================
void InMemoryMidiPorts::record (OpenOutput& output, std::vector<SentMessage>& messages)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        if (output.dead)
            return;
        auto& log = sent[output.name];
        log.insert (log.end(), messages.begin(), messages.end());
    }

    if (onMessageSent)
        for (const auto& message : messages)
            onMessageSent (output.name, message);
}

void InMemoryMidiPorts::forget (const OpenInput& input)
{
    const std::lock_guard<std::mutex> guard (lock);
    openInputs.erase (
        std::remove_if (openInputs.begin(), openInputs.end(), [&] (auto& i) { return i.get() == &input; }),
        openInputs.end());
}

void InMemoryMidiPorts::forget (const OpenOutput& output)
{
    const std::lock_guard<std::mutex> guard (lock);
    openOutputs.erase (std::remove (openOutputs.begin(), openOutputs.end(), &output), openOutputs.end());
}

double InMemoryMidiPorts::now() const
{
    return clock != nullptr ? (double) clock->getMillisecondCounter() : 0.0;
}
