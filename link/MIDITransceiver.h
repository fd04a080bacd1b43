#pragma once

#include "MIDIConnection.h"
#include "MessageSource.h"
#include "MillisecondClock.h"
#include "ParameterChange.h"
#include "PatchRecord.h"
#include "SynthDataLayout.h"
#include "SysExCodec.h"

#include <array>
#include <atomic>
#include <deque>
#include <optional>
#include <vector>

/** The bytes of a reply of dataLength bytes as the synthesizer frames it: the data and its 4 checksum bytes
    in packets of 64, each message with the full 12-byte header, the packed bytes and F7. */
constexpr size_t getReplyTransferSize (size_t dataLength) noexcept
{
    const auto messageSize = [] (size_t sourceBytes)
    {
        const size_t groups = (sourceBytes + SysExFrame::bytesPerGroup - 1) / SysExFrame::bytesPerGroup;
        return (size_t) SysExFrame::headerWithArgumentsSize + sourceBytes + groups + 1u;
    };
    const size_t stream = dataLength + (size_t) SysExFrame::checksumSize;
    const size_t perPacket = (size_t) SysExFrame::sourceBytesPerPacket;
    const size_t rest = stream % perPacket;
    return (stream / perPacket) * messageSize (perPacket) + (rest > 0 ? messageSize (rest) : 0u);
}

/** The middle layer of the MIDI processor: everything the program sends goes through here. It routes the
    messages the worker takes from the queues to the synthesizer and DAW outputs, paces SysEx transfers at
    the send rate, refuses new sends to the synthesizer while a transfer is still going out, collects the
    synthesizer's SysEx replies and assembles incoming NRPNs into parameter changes.

    Threads: the worker calls everything; the librarian also calls sendSysExData from the message thread.
    sendLock makes each send one step (busy test, planning, queuing, status texts). Lock order: sendLock,
    then a device list's lock, then the status lock. The collection and NRPN state is the worker's alone. */
class MIDITransceiver : public MIDIConnection
{
public:
    static constexpr int initialSendRate = 11000; // bytes per second until the settings are applied
    static constexpr uint8_t modelId = SysExFrame::duvraModelId;

    /** sendSysExData refuses data of this many bytes or more. */
    static constexpr uint32_t maxSysExDataLength = 1048576;

    /** The collecting buffer never holds more: the whole-memory reply, the largest the synthesizer sends, fits
        exactly; anything longer is no reply of the synthesizer's. */
    static constexpr size_t maxCollectedTransferSize = getReplyTransferSize (SynthDataLayout::wholeMemorySize);

    /** A paced transfer is planned to end at most this far ahead: beyond it the millisecond counter's
        wrap makes due times ambiguous. */
    static constexpr uint64_t maxPlanAheadMs = 0x7FFFFFFF;

    /** Planned messages start this long after the call, so that the first is not already late when the
        output's sender reaches it. */
    static constexpr uint32_t pacingLeadMs = 20;

    static constexpr uint32_t nrpnCacheLifetimeMs = 450;

    MIDITransceiver (MidiPortSystem& portSystem, MillisecondClock& clockToUse);
    ~MIDITransceiver() override;

    //==============================================================================
    // Settings, written by the message thread.

    /** Channels 1 to 16 are stored; anything else is ignored. */
    void setMidiChannel (int channel) noexcept;
    int getMidiChannel() const noexcept { return midiChannel.load(); }

    /** Bytes per second of paced sending. A rate below 1 is ignored: no plan may divide by it. */
    void setSendRate (int bytesPerSecond) noexcept;
    int getSendRate() const noexcept { return sendRate.load(); }

    /** The rate of the setting "MIDIsendRate" n: 200000 times 0.55 n times, in single precision,
        truncated; n of 0 or less gives 200000. */
    static int sendRateForSetting (int n) noexcept;

    void setThruEnabled (bool shouldPassOn) noexcept { thruEnabled = shouldPassOn; }
    bool isThruEnabled() const noexcept { return thruEnabled.load(); }
    void setForwardSysExToDaw (bool shouldForward) noexcept { forwardSysExToDaw = shouldForward; }
    bool isForwardingSysExToDaw() const noexcept { return forwardSysExToDaw.load(); }

    //==============================================================================
    // Worker thread.

    /** Passes one message on by its source and kind, describes it on its input's status line, feeds
        synthesizer SysEx to the reply collector and NRPN controllers to the assembler. */
    void handleMessage (const juce::MidiMessage& message, MessageSource source);

    /** Sends a parameter change as CC 99, 98, 6 and 38, leaving out 99, 98 and 6 when the synthesizer
        already has them. Returns true when the synthesizer part was refused as busy. */
    bool sendNrpn (const ParameterChange& change);

    /** Sends a ten-byte request; its status text is the command's. Returns true when refused as busy.
        A request other than a screenshot or status request that reached a synthesizer output sets
        transferInProgress. */
    bool sendCommand (SysExCommand command, uint8_t parameter);

    /** Returns true when refused as busy. */
    bool sendProgramChange (int program);

    /** Records the record's checksum as lastSentPatchCrc, encodes it into sendBuffer and sends it paced.
        record must hold 4096 bytes. Returns what sendSysExData returns. */
    uint32_t sendPatch (int program, const uint8_t* record);

    /** Sends requestData as firmware blocks paced at the full send rate. Returns false when nothing was
        sent because the synthesizer was busy or the rate was too slow. */
    bool sendFirmware();

    /** Any thread: the command of the latest paced transfer to the synthesizer (firmwareBlock for a
        firmware update) while its messages are still going out: until the planned start of its last one,
        and after that while a synthesizer output has not yet sent it all; nothing otherwise. Closing the
        outputs meanwhile would cut it off. */
    std::optional<SysExCommand> getCommandGoingOut() const;
    bool isFirmwareGoingOut() const { return getCommandGoingOut() == SysExCommand::firmwareBlock; }

    //==============================================================================
    // Worker or message thread.

    /** Sends encoded SysEx messages (each F0 .. F7) paced at half the send rate. startOffset is 0 for a
        new transfer, which the busy rule may refuse; a later part of the same transfer passes the value
        returned for the part before it (plus any gap) and is never refused as busy, but is dropped once
        every synthesizer output has been closed since the transfer began. Returns startOffset plus the
        bytes queued, or 0 when nothing was sent: busy, synthesizer gone, too slow a rate, data of
        maxSysExDataLength bytes or more, or data that is not whole SysEx messages. */
    uint32_t sendSysExData (const uint8_t* data, uint32_t length, uint32_t startOffset);

protected:
    /** Applies an assembled incoming NRPN to the current patch; the processor supplies it. */
    virtual void applyParameterChange (const ParameterChange& change) = 0;

    /** The paced messages still planned went with the last synthesizer output: nothing is busy any more,
        so that a request to the synthesizer plugged in again is not refused for the rest of a transfer
        that will never go out. */
    void lastDuvraOutputClosed() override;

    /** The route codes of routeMessage: where a message goes and which light it raises. */
    enum class RouteCode : int
    {
        nrpn = 1,             // sendNrpn: DAW and synthesizer
        editorNote = 2,       // DAW and synthesizer
        editorController = 3, // DAW and synthesizer
        dawNote = 8,          // synthesizer, and with thru the DAW
        dawController = 9,
        dawPitchWheel = 10,
        dawOther = 11,
        dawNrpn = 12,        // as 8 to 11, but never refused as busy, and ends the busy time
        dawSysEx = 13,       // synthesizer only
        nrpnEcho = 14,       // NRPN controllers from the synthesizer or the editor: DAW only
        forwardedSysEx = 15, // DAW only, with forwarding on
        describedOnly = 16   // nowhere
    };

    /** Sends the buffer at once by the route; returns true only when the synthesizer part was refused as
        busy. */
    bool routeMessage (const juce::MidiBuffer& buffer, RouteCode code, const juce::String& statusText);

    /** One byte of a SysEx message from a synthesizer input, F0 and F7 included. A complete transfer (its
        last message marked 'I') swaps the receive buffers and sets replyReady and replyCommand; one that
        completes while the previous reply still waits to be decoded waits behind it. */
    void collectSysExByte (uint8_t byte);

    /** After a reply was decoded: the next complete transfer that waited behind it, if any, becomes the
        complete receive buffer with replyReady and replyCommand set. Returns whether there was one. */
    bool takeNextWaitingReply();

    /** Replies that may wait behind one not yet decoded; past that the oldest waiting one is dropped. */
    static constexpr size_t maxWaitingReplies = 4;

    /** Messages of the synthesizer's input were lost before they were collected: the transfer being
        collected is dropped, with everything up to the next first packet (the lost messages may have held
        its start or its end), and the status line says so. */
    void abandonTransferAfterLoss (const juce::String& statusText);

    /** Forgets every transfer collected so far, whole, waiting or in part: nothing is collected or ready, and
        the next message is read as the start of a transfer. The reply fuzz targets use it to give each input
        the collection state of a new transceiver without building one (its buffers and list boxes make that
        slow). */
    void resetReplyCollection() noexcept;

    /** The assembler of incoming NRPNs, for CC 99, 98, 6 and 38 from any source; an RPN select (CC 101 or
        100) forgets the parts collected so far. */
    void collectNrpnPart (int controller, int value);

    //==============================================================================
    std::atomic<bool> midiInActivity{ false }, midiOutActivity{ false };
    std::atomic<bool> sysExOutActivity{ false }, sysExInActivity{ false };

    std::vector<uint8_t> requestData;  // the pending request's data; sendFirmware sends it
    std::vector<uint8_t> handOverData; // a decoded reply for the timer
    std::vector<uint8_t> sendBuffer;   // maxSysExDataLength bytes: the worker senders' encode buffer
    std::array<uint8_t, PatchLayout::checksummedBytes> crcScratch{};

    uint32_t lastSentPatchCrc = 0;
    bool replyReady = true;
    std::deque<std::pair<uint8_t, std::vector<uint8_t>>> waitingReplies; // worker only
    uint8_t replyCommand = 0;
    bool transferInProgress = false;

    MillisecondClock& clock;

private:
    enum class DawRule : uint8_t
    {
        never,
        always,
        withThru,
        withForwarding
    };

    enum class Activity : uint8_t
    {
        none,
        midiOut,
        sysExOut
    };

    struct Route
    {
        DawRule daw;
        bool toDuvra;
        Activity activity;
        bool endsBusyTime; // never refused as busy, and ends the busy time
    };

    /** A stretch of the millisecond counter, compared by elapsed time so that the counter's wrap does no
        harm. A window a paced transfer extended also lasts, past its end, while a synthesizer output still
        has timed messages to send (see isBusyAt); ending it ends that too. */
    struct BusyWindow
    {
        uint32_t from = 0, length = 0;
        bool untilSent = false;

        bool isActiveAt (uint32_t now) const noexcept { return (uint32_t) (now - from) < length; }
        uint32_t remainingAt (uint32_t now) const noexcept
        {
            const auto elapsed = (uint32_t) (now - from);
            return elapsed < length ? length - elapsed : 0u;
        }
        void extend (uint32_t now, uint32_t msAhead) noexcept
        {
            length = std::max (remainingAt (now), msAhead);
            from = now;
            untilSent = true;
        }
        void end (uint32_t now) noexcept
        {
            from = now;
            length = 0;
            untilSent = false;
        }
    };

    enum class Outcome
    {
        sent,     // reached at least one synthesizer output
        noOutput, // not refused, but no synthesizer output was open
        refused   // busy: nothing went to the synthesizer
    };

    static const Route& routeFor (RouteCode code) noexcept;

    Outcome sendNow (const juce::MidiBuffer& buffer, bool toDaw, bool toDuvra, Activity activity, bool endsBusyTime,
                     const juce::String& statusText);
    int sendNowToOutputs (bool isDuvra, const juce::MidiBuffer& buffer);
    /** Plans and queues whole SysEx messages, each due at 20 + slowdown x offset x 1000 / sendRate ms,
        offset being the bytes of the transfer before it. False when nothing was sent. */
    bool sendPaced (const uint8_t* data, size_t length, uint32_t startOffset, uint32_t slowdown,
                    const juce::String& statusText);
    void reportOutputs (bool isDuvra, int numOutputs, Activity activity, const juce::String& statusText);
    /** Under sendLock: the window is active, or it has ended as planned while a synthesizer output's sender
        still has timed messages of the transfer to send. */
    bool isBusyAt (const BusyWindow& window, uint32_t now) const;
    void raise (Activity activity) noexcept;

    void resetNrpnSentCache() noexcept { nrpnSentCache.fill (noCachedValue); }
    void describeController (const juce::MidiMessage& message, MessageSource source);
    void handleSysEx (const juce::MidiMessage& message, MessageSource source);

    void abortTransfer (const juce::String& statusText);
    void startFreshTransferAt (size_t messageStart);

    static constexpr uint8_t noCachedValue = 255;

    std::atomic<bool> thruEnabled{ false };
    std::atomic<bool> forwardSysExToDaw{ false };
    std::atomic<int32_t> sendRate{ initialSendRate };
    std::atomic<uint8_t> midiChannel{ 1 };

    juce::CriticalSection sendLock;
    BusyWindow shortSendsBusy; // refuses new sends; a DAW NRPN ends it
    BusyWindow transferBusy;   // until the last paced message is due and sent; refuses new paced transfers
    SysExCommand latestTransferCommand{};
    uint32_t duvraOutputLosses = 0;     // times the last synthesizer output was closed
    uint32_t lossesAtTransferStart = 0; // duvraOutputLosses when the latest transfer began

    std::array<uint8_t, 3> nrpnSentCache{ noCachedValue, noCachedValue, noCachedValue };
    uint32_t nrpnCacheResetTime = 0;
    std::array<uint8_t, 4> nrpnParts{};
    uint8_t nrpnPartsMask = 0;

    // Reply collection: where the current message starts in the collecting buffer (-1: outside a
    // message), the command of the transfer collected so far (-1: none yet), and the command of an
    // aborted transfer whose remaining messages are dropped (-1: none).
    int64_t sysExMessageStart = -1;
    int transferCommand = -1;
    int discardedCommand = -1;
    static constexpr int anyCommand = 256; // discardedCommand after a loss: the rest of whatever transfer

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MIDITransceiver)
};
