#pragma once

#include "InMemoryMidiPorts.h"
#include "SimulatedDuvraMemory.h"
#include "SynthSysExReader.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

/** A Duvra-6 attached to in-memory MIDI ports, for tests. It reads what the program sends to its output
    port, answers requests from its own memory with replies framed as the synthesizer frames them (fed to
    the program's input port on the simulator's own thread, paced like USB-MIDI unless told otherwise),
    takes in NRPNs, program changes, patches, banks, setup data, bulk writes and firmware, records all it
    received, and can be told to answer wrongly or not at all.

    Messages are queued by the port hook and handled on the simulator's thread: the hook runs on the
    output's sender thread, and feeding an input takes the program's locks.

    Create it before the program opens its ports: it hooks InMemoryMidiPorts::onMessageSent, keeping any
    hook set before. After it is deleted, what is still sent is passed to that earlier hook only.
    Every method may be called from any thread. */
class SimulatedDuvra
{
public:
    using Bytes = std::vector<uint8_t>;
    using Received = ReceivedMessage;

    static constexpr const char* defaultPortName = "Duvra-6 MIDI 1";
    static constexpr double usbMidiBytesPerSecond = 1.0e6;

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    // A sanitizer build's worker is many times slower than the program's and cannot keep up with a long
    // reply at USB speed; there replies come at a quarter of it, so that its tests are about the link.
    static constexpr double defaultFeedRate = usbMidiBytesPerSecond / 4;
#else
    static constexpr double defaultFeedRate = usbMidiBytesPerSecond;
#endif
    static constexpr double asFastAsPossible = 0.0;
    static constexpr uint32_t defaultFirmwareVersion = SimulatedDuvraMemory::defaultFirmwareVersion;
    static constexpr int anyReply = -1;
    static constexpr int defaultTimeoutMs = 30000;
    static constexpr int omni = 0;

    /** Ways to get a reply wrong; each is taken by one reply. */
    enum class ReplyFault
    {
        badChecksum,         // the lowest bit of the checksum flipped
        wrongLength,         // the data one byte short (its checksum then 0, as for any length not a multiple of 4)
        truncated,           // only the first half of the messages, so no 'I' (nothing of a one-message reply)
        foreignManufacturer, // every message carries the manufacturer ID 7D 00 00
        loneOnlyPacket,      // the whole reply in one message marked 'J'
        silence,             // no reply at all
        unplugMidTransfer    // the first half of the messages, then both ports vanish from the system
    };

    /** A reply as sent. */
    struct Reply
    {
        uint8_t request = 0; // the request it answers; 0 for a transfer sent with sendTransfer
        uint8_t command = 0;
        std::optional<ReplyFault> fault;
        int messageCount = 0;      // messages of the reply as built
        int messagesFed = 0;       // offered to the program's input port
        int messagesDelivered = 0; // of those, the ones that reached an open, started input
    };

    /** inputPortName: the program's input, where replies go; outputPortName: the program's output, where
        the simulator listens. Both are plugged into the system at once. */
    explicit SimulatedDuvra (InMemoryMidiPorts& ports, const juce::String& inputPortName = defaultPortName,
                             const juce::String& outputPortName = defaultPortName);
    ~SimulatedDuvra();

    //==============================================================================
    /** Plugs or unplugs both ports. Unplugging kills the program's open ports of those names and drops a
        half-read transfer. */
    void plug();
    void unplug();
    bool isPlugged() const
    {
        return plugged.load();
    }

    /** Bytes per second at which reply messages are fed, in bursts of at most a millisecond's worth;
        asFastAsPossible feeds them back to back. By default defaultFeedRate. */
    void setFeedRate (double bytesPerSecond);

    /** The channel it listens on, 1..16: channel messages of other channels, and SysEx whose channel byte
        is not that channel's, are recorded as rejected and not taken or answered. By default omni: all. */
    void setMidiChannel (int channel);

    /** Answers screenshot requests with command 43 (run-length coded, the default) or 40 (raw). */
    void setScreenshotCompressed (bool compressed);

    /** The next reply of that command (or any reply) goes wrong this way. Faults are taken in order. */
    void injectFault (ReplyFault fault, int replyCommand = anyReply);

    /** While silent, everything is received and applied but nothing is answered. */
    void setSilent (bool shouldBeSilent);

    /** The cable is pulled once that many more SysEx messages from the program have been read: both ports
        are unplugged, and what the program had queued behind those messages is lost with it. */
    void unplugAfterReceiving (int sysExMessages);

    //==============================================================================
    /** Waits until everything sent so far has been handled and its replies fed. */
    bool waitUntilIdle (int timeoutMs = defaultTimeoutMs);

    /** Waits until the predicate holds for the received messages. It runs under the simulator's lock:
        it must not call the simulator. */
    bool waitFor (const std::function<bool (const std::vector<Received>&)>& predicate,
                  int timeoutMs = defaultTimeoutMs);

    /** Waits until at least count messages of that kind were received. */
    bool waitForReceived (Received::Kind kind, size_t count = 1, int timeoutMs = defaultTimeoutMs);

    /** Waits until at least count requests of that command were answered: their replies fed, spoilt or
        left out as the faults said. */
    bool waitForAnswered (SysExCommand request, size_t count = 1, int timeoutMs = defaultTimeoutMs);

    std::vector<Received> getReceived() const;
    std::vector<Received> getReceived (Received::Kind kind) const;
    std::vector<Reply> getReplies() const;
    void clearRecords();

    //==============================================================================
    // Its memory (see SimulatedDuvraMemory), read and written under its lock.
    Bytes getCurrentPatch() const;
    void setCurrentPatch (const Bytes& record);
    int getCurrentProgram() const;
    Bytes getPatchBank (int bank) const;
    Bytes getCurrentPattern() const;
    Bytes getPatternBank (int bank) const;
    Bytes getCurrentSequence() const;
    Bytes getSequenceBank (int bank) const;
    Bytes getSetup() const;
    Bytes getBulkMemory() const;
    Bytes getScreen() const;
    void setScreen (const Bytes& image);
    uint32_t getFirmwareVersion() const;
    void setFirmwareVersion (uint32_t version);
    uint8_t getLastStatusFlags() const;

    /** The 256-byte info block it answers with: the one set, else one built from its state (identifier,
        power cycles, marker, format 2, firmware version, build date, board version, current patch name). */
    Bytes getInfoBlock() const;
    void setInfoBlock (const Bytes& block); // an empty block goes back to the built one

    /** The 16 status bytes it answers with: the flags of the last status request, the current patch's
        checksum as patchRecordChecksum gives it, the firmware version. */
    Bytes getStatusBlock() const;

    /** Anything else: runs the function on the memory under the lock and returns its result. The function
        must not call the simulator. */
    template <typename Function>
    auto withMemory (Function&& function) -> decltype (function (std::declval<SimulatedDuvraMemory&>()))
    {
        return locked (std::forward<Function> (function));
    }

    //==============================================================================
    /** A knob turned on the synthesizer: applied to its current patch, then sent as controllers 99, 98, 6
        and 38 on that channel, in order with its replies. */
    void sendParameterChange (const ParameterChange& change, int midiChannel = 1);

    /** Feeds any message to the program's input, in order with the replies. */
    void sendMessage (const Bytes& message);

    /** Sends any data as a reply of that command, framed, paced and spoilt by faults like every reply. */
    void sendTransfer (uint8_t command, const Bytes& data, SysExArguments arguments = {});

    /** Run-length codes a 4096-byte display image the way the synthesizer does for command 43. */
    static Bytes compressScreenImage (const uint8_t* image)
    {
        return SimulatedDuvraMemory::compressScreenImage (image);
    }

private:
    struct Inbox;
    struct PlannedReply;

    template <typename Function>
    auto locked (Function&& function) const -> decltype (function (std::declval<SimulatedDuvraMemory&>()))
    {
        const std::lock_guard<std::mutex> guard (stateLock);
        return function (memory);
    }

    void run();
    void handleFromProgram (const Bytes& message);
    void handleSysEx (const Bytes& message);
    void handleChannelMessage (const Bytes& message);
    PlannedReply planReply (SimulatedDuvraMemory::Answer answer);
    void sendReply (const PlannedReply& reply);
    void applyOwnChange (const Bytes& controllers);
    void sendOwnTransfer (const Bytes& item);
    int deliver (const std::vector<Bytes>& messages);
    void record (Received message);
    void pullCableIfDue (const Bytes& message);

    InMemoryMidiPorts& ports;
    const juce::String inputPortName, outputPortName;
    std::shared_ptr<Inbox> inbox;
    std::atomic<bool> plugged{ false };
    std::atomic<bool> readerResetPending{ false }; // set by unplug, taken by the worker before it reads on
    std::atomic<double> feedRate{ defaultFeedRate };
    std::atomic<int> listeningChannel{ omni };
    std::atomic<int> messagesBeforeUnplug{ 0 }; // 0: stays plugged

    // The worker's own: the reader, the NRPN parts and the pacing clock.
    SynthSysExReader reader;
    uint8_t nrpnParts[3] = { 0, 0, 0 };
    int nrpnPartsMask = 0;
    std::chrono::steady_clock::time_point feedDeadline;

    mutable std::mutex stateLock; // guards everything below
    std::condition_variable stateChanged;
    mutable SimulatedDuvraMemory memory;
    bool silent = false;
    std::deque<std::pair<ReplyFault, int>> faults;
    std::vector<Received> received;
    std::vector<Reply> replies;

    std::thread worker; // last: started once everything above exists
};
