/*
 * Connects the port-system interface to JUCE's MIDI devices. Names shown to the user are made
 * unique, and each open lists the devices again and maps the chosen name back to an identifier by
 * its position in that listing. Input ports pass incoming messages to their callback only while
 * started, under a lock that stop waits on. Output ports queue messages on a TimedMidiSender,
 * whose thread hands each one to the port system to send. On Linux with ALSA, alsa-lib's errors
 * are printed through a filter that drops repeats.
 */
#include "JuceMidiPortSystem.h"

#include "MillisecondClock.h"
#include "TimedMidiSender.h"

#include <juce_audio_devices/juce_audio_devices.h>

#if JUCE_LINUX && JUCE_ALSA
#include <alsa/asoundlib.h>
#include <cstdarg>
#include <cstdio>
#endif

namespace
{
#if JUCE_LINUX && JUCE_ALSA
// Never destroyed: alsa-lib may still report something while the program's statics are being torn down.
RepeatedMessageFilter& alsaMessages()
{
    static auto* filter = new RepeatedMessageFilter();
    return *filter;
}

// Formats the message the way alsa-lib's own handler does, and prints it only the first time.
void printAlsaErrorOnce (const char* file, int line, const char* function, int err, const char* format, ...)
{
    // vsnprintf cuts off text past 511 bytes.
    char text[512];
    va_list args;
    va_start (args, format);
    std::vsnprintf (text, sizeof (text), format, args);
    va_end (args);

    // A null file or function name prints as empty.
    std::string message = "ALSA lib " + std::string (file != nullptr ? file : "") + ":" + std::to_string (line) + ":(" +
                          (function != nullptr ? function : "") + ") " + text;
    // A nonzero error code adds alsa-lib's text for it.
    if (err != 0)
        message += std::string (": ") + snd_strerror (err);

    if (alsaMessages().letThrough (message))
        std::fprintf (stderr, "%s\n", message.c_str());
}
#endif

// Gives one unique name per device, in listing order, so a name's index is the device's index.
juce::StringArray namesOf (const juce::Array<juce::MidiDeviceInfo>& devices)
{
    juce::StringArray names;
    for (const auto& device : devices)
        names.add (device.name);
    return MidiPortSystem::makeNamesUnique (names);
}

/** The identifier of the port listed under that unique name, or an empty string. */
juce::String identifierOf (const juce::Array<juce::MidiDeviceInfo>& devices, const juce::String& name)
{
    // A name absent from this fresh listing gives an empty identifier.
    const auto index = namesOf (devices).indexOf (name);
    return index >= 0 ? devices.getReference (index).identifier : juce::String();
}

class JuceInputPort : public MidiInputPort, private juce::MidiInputCallback
{
public:
    explicit JuceInputPort (MidiInputPortCallback& c) : callback (c) {}
    ~JuceInputPort() override { device.reset(); } // stops it before the callback target goes

    bool open (const juce::String& identifier)
    {
        device = juce::MidiInput::openDevice (identifier, this);
        return device != nullptr;
    }

    void start() override
    {
        // Delivery is turned on before the device starts, so the first messages it delivers are
        // not dropped.
        setDelivering (true);
        device->start();
    }

    // JUCE's stop only clears a flag that its thread may have passed already: the lock makes it wait for
    // that delivery, as the callback's owner relies on.
    void stop() override
    {
        device->stop();
        setDelivering (false);
    }

private:
    void setDelivering (bool shouldDeliver)
    {
        const std::lock_guard<std::mutex> guard (deliveryLock);
        delivering = shouldDeliver;
    }

    // Runs on JUCE's input thread; the lock makes a stop wait until a delivery under way has
    // returned, and after stop nothing reaches the callback.
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override
    {
        const std::lock_guard<std::mutex> guard (deliveryLock);
        if (delivering)
            callback.handleIncomingMidiMessage (*this, message);
    }

    MidiInputPortCallback& callback;
    std::mutex deliveryLock;
    bool delivering = false; // guarded by deliveryLock
    std::unique_ptr<juce::MidiInput> device;
};

class JuceOutputPort : public MidiOutputPort
{
public:
    JuceOutputPort (MidiPortSystem& ports, std::unique_ptr<juce::MidiOutput> d) :
        system (ports), device (std::move (d)),
        sender (
            "DuvraMIDISender", [this] (const TimedMidiSender::Item& item) { handOver (item.message); },
            MillisecondClock::getDefault())
    {
    }

    ~JuceOutputPort() override
    {
        // Messages still queued are not sent; they are only counted in the log.
        const auto unsent = sender.stop();
        if (! unsent.empty())
            juce::Logger::writeToLog ("MIDI output \"" + device->getName() + "\" closed with " +
                                      juce::String ((int) unsent.size()) + " messages still queued: not sent");
    }

    void sendBlockOfMessagesNow (const juce::MidiBuffer& buffer) override { sender.sendNow (buffer); }

    void sendBlockOfMessages (const juce::MidiBuffer& buffer, double startMs, double samplesPerSecond) override
    {
        sender.sendAt (buffer, startMs, samplesPerSecond);
    }

    bool hasTimedMessagesGoingOut() override { return sender.hasTimedMessagesGoingOut(); }

private:
    void handOver (const juce::MidiMessage& message)
    {
        // Called on the sender's thread for each message at its time; the send itself is passed to
        // the port system's handOverToClient.
        system.handOverToClient ([&] { device->sendMessageNow (message); });
    }

    MidiPortSystem& system;
    std::unique_ptr<juce::MidiOutput> device;
    TimedMidiSender sender; // after the device: stopped before the device goes
};
} // namespace

JuceMidiPortSystem::JuceMidiPortSystem()
{
#if JUCE_LINUX && JUCE_ALSA
    snd_lib_error_set_handler (&printAlsaErrorOnce);
#endif
}

juce::StringArray JuceMidiPortSystem::getInputNames()
{
    return namesOf (juce::MidiInput::getAvailableDevices());
}

juce::StringArray JuceMidiPortSystem::getOutputNames()
{
    return namesOf (juce::MidiOutput::getAvailableDevices());
}

// Returns nullptr both for a name that is not listed and for a device that fails to open.
std::unique_ptr<MidiInputPort> JuceMidiPortSystem::openInput (const juce::String& name, MidiInputPortCallback& callback)
{
    const auto identifier = identifierOf (juce::MidiInput::getAvailableDevices(), name);
    if (identifier.isEmpty())
        return nullptr;

    auto port = std::make_unique<JuceInputPort> (callback);
    if (! port->open (identifier))
        return nullptr;
    return port;
}

std::unique_ptr<MidiOutputPort> JuceMidiPortSystem::openOutput (const juce::String& name)
{
    const auto identifier = identifierOf (juce::MidiOutput::getAvailableDevices(), name);
    if (identifier.isEmpty())
        return nullptr;

    auto device = juce::MidiOutput::openDevice (identifier);
    if (device == nullptr)
        return nullptr;
    return std::make_unique<JuceOutputPort> (*this, std::move (device));
}

// A function-local static, made on the first call; its constructor installs the ALSA handler at
// that point.
MidiPortSystem& MidiPortSystem::getDefault()
{
    static JuceMidiPortSystem system;
    return system;
}

juce::StringArray MidiPortSystem::makeNamesUnique (const juce::StringArray& names)
{
    juce::StringArray unique;
    for (const auto& name : names)
    {
        auto candidate = name;
        // Each name takes the first free suffix and also avoids names still to come: A, A, A (2)
        // become A, A (3), A (2), since the second A skips A (2), which the list holds.
        for (int n = 2; unique.contains (candidate, false) || (candidate != name && names.contains (candidate, false));
             ++n)
            candidate = name + " (" + juce::String (n) + ")";
        unique.add (candidate);
    }
    return unique;
}

//==============================================================================
bool RepeatedMessageFilter::letThrough (const std::string& text)
{
    // Once maxRemembered texts are stored, every new text passes, and so do its repeats.
    const std::lock_guard<std::mutex> lock (mutex);
    if (seen.count (text) > 0)
        return false;
    if (seen.size() < maxRemembered)
        seen.insert (text);
    return true;
}
