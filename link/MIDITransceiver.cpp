/*
 * Carries MIDI between the program, the synthesizer's outputs and the DAW's, and gathers the
 * synthesizer's SysEx replies into whole transfers. Short sends go through routeMessage, which
 * looks up a Route for the RouteCode and calls sendNow. sendNow sends at once and refuses the
 * synthesizer while the shortSendsBusy window is open. Whole SysEx transfers go through sendPaced,
 * which plans every message with a due time taken from the send rate, queues them on every open
 * output and extends both busy windows. Incoming messages are sorted by handleMessage: controllers
 * feed an NRPN assembler that ends in applyParameterChange, and the synthesizer's SysEx bytes pass
 * one by one through collectSysExByte. That function hands over a finished transfer by swapping
 * the collecting and complete buffers and setting replyReady, and queues later transfers in
 * waitingReplies.
 */
#include "MIDITransceiver.h"

#include <algorithm>
#include <iterator>

namespace
{
constexpr const char* busyText = "Already busy sending!";
constexpr const char* noDuvraText = "No Duvra device available.";
constexpr const char* noDawText = "No DAW devices available";
constexpr const char* tooSlowText = "Send rate too slow for this transfer: choose a faster one";
constexpr const char* outputLostText = "Rest of transfer dropped: Duvra output closed";
constexpr const char* thruText = "Sent MIDI Thru data";
constexpr const char* sysExPassThroughText = "SysEx pass through";
constexpr const char* sysExFromDawText = "SysEx from DAW";
constexpr const char* sysExDataText = "Sending SysEx data...";
constexpr const char* firmwareText = "Sending Firmware data SysEx";
constexpr const char* dataReceivedText = "data received";
constexpr const char* badSysExText = "aborted - SysEx not received correctly";
constexpr const char* tooLongText = "aborted - SysEx transfer too long";

namespace Controller
{
constexpr int dataEntryMsb = 6;
constexpr int dataEntryLsb = 38;
constexpr int nrpnLsb = 98;
constexpr int nrpnMsb = 99;
constexpr int rpnLsb = 100;
constexpr int rpnMsb = 101;
} // namespace Controller

// The order in which an NRPN goes out, and the parts the send cache and the assembler keep.
constexpr int nrpnControllers[] = { Controller::nrpnMsb, Controller::nrpnLsb, Controller::dataEntryMsb,
                                    Controller::dataEntryLsb };
// Index bound in sendNrpn: parts below it are compared with nrpnSentCache and skipped when
// unchanged; the part at index 3 and above is never compared.
constexpr int numCachedNrpnParts = 3; // 99, 98 and 6; 38 always goes out
// The bits collectNrpnPart sets for controllers 99 (0x01), 98 (0x02) and 6 (0x04); a data entry
// LSB is applied only once all three have been seen.
constexpr uint8_t allNrpnHeaderParts = 0x07;

// Codec data goes out at half the send rate, firmware at the full rate.
constexpr uint32_t codecDataSlowdown = 2;
// Multiplies a message's byte offset in the due-time formula of sendPaced, so 1 paces at the plain
// send rate and 2 takes twice as long.
constexpr uint32_t firmwareSlowdown = 1;

// Paced buffers carry each message's due time, in milliseconds after the call, as its sample position.
constexpr double pacedPositionsPerSecond = 1000.0;
// Caps each planned MidiBuffer; a transfer of 1000 messages is planned as 16 buffers, the last
// holding 40.
constexpr int messagesPerPlannedBlock = 64;

// True for all four controllers of an NRPN, including the two data entry controllers 6 and 38.
bool isNrpnController (int controller) noexcept
{
    return std::find (std::begin (nrpnControllers), std::end (nrpnControllers), controller) !=
           std::end (nrpnControllers);
}

bool isRpnSelect (int controller) noexcept
{
    return controller == Controller::rpnMsb || controller == Controller::rpnLsb;
}

// What a transfer sends, as its first message's command byte says; nothing for one too short to hold one.
SysExCommand commandOfFirstMessage (const uint8_t* data, size_t length) noexcept
{
    // Index of the first end byte; the command is read only when that first message reaches past
    // the command offset, otherwise the default-built command is returned.
    const auto firstEnd = (size_t) (std::find (data, data + length, SysExFrame::end) - data);
    return firstEnd > (size_t) SysExFrame::commandOffset ? (SysExCommand) data[SysExFrame::commandOffset]
                                                         : SysExCommand{};
}

// No zero padding: 5 gives "5" and 127 gives "7F".
juce::String toUpperHex (int value)
{
    return juce::String::toHexString (value).toUpperCase();
}

// Lists the raw bytes in decimal, for example a three-byte controller message as "3 bytes 176 7
// 100 ".
juce::String describeBytes (const juce::MidiMessage& message)
{
    juce::String text;
    text << message.getRawDataSize() << " bytes ";
    for (int i = 0; i < message.getRawDataSize(); ++i)
        text << (int) message.getRawData()[i] << " ";
    return text;
}
} // namespace

//==============================================================================
MIDITransceiver::MIDITransceiver (MidiPortSystem& portSystem, MillisecondClock& clockToUse) :
    MIDIConnection (portSystem), sendBuffer (maxSysExDataLength), clock (clockToUse)
{
}

MIDITransceiver::~MIDITransceiver() = default;

//==============================================================================
void MIDITransceiver::setMidiChannel (int channel) noexcept
{
    // A channel outside 1..16 is ignored and the previous one is kept.
    if (channel >= 1 && channel <= 16)
        midiChannel = (uint8_t) channel;
}

// Rates below 1 are ignored, which is what lets sendPaced divide by the rate.
void MIDITransceiver::setSendRate (int bytesPerSecond) noexcept
{
    if (bytesPerSecond >= 1)
        sendRate = bytesPerSecond;
}

// Starts at 200000 bytes per second and multiplies by 0.55 once per step, then truncates: setting
// 0 gives 200000, 1 about 110000 and 3 about 33275. A zero or negative setting leaves 200000, and
// the loop also stops once the rate would drop below 1.
int MIDITransceiver::sendRateForSetting (int n) noexcept
{
    float rate = 200000.0f;
    for (int i = 0; i < n && rate >= 1.0f; ++i)
        rate *= 0.55f;
    return (int) rate;
}

//==============================================================================
const MIDITransceiver::Route& MIDITransceiver::routeFor (RouteCode code) noexcept
{
    // Sends to no output at all; used for code 0 and for any code outside the table.
    static constexpr Route nowhere{ DawRule::never, false, Activity::none, false };
    // Indexed by the RouteCode's value. Each entry gives the DAW rule, whether the synthesizer
    // gets the message, the activity light it raises and whether it ends the short-send busy time.
    // Only entry 12 ends the busy time, and entries 14 and 15 never reach the synthesizer.
    static constexpr Route table[] = {
        nowhere,                                                   // 0
        { DawRule::always, true, Activity::midiOut, false },       // 1
        { DawRule::always, true, Activity::midiOut, false },       // 2
        { DawRule::always, true, Activity::midiOut, false },       // 3
        { DawRule::always, true, Activity::midiOut, false },       // 4
        { DawRule::always, true, Activity::sysExOut, false },      // 5
        { DawRule::always, true, Activity::sysExOut, false },      // 6
        { DawRule::always, true, Activity::sysExOut, false },      // 7
        { DawRule::withThru, true, Activity::midiOut, false },     // 8
        { DawRule::withThru, true, Activity::midiOut, false },     // 9
        { DawRule::withThru, true, Activity::midiOut, false },     // 10
        { DawRule::withThru, true, Activity::midiOut, false },     // 11
        { DawRule::withThru, true, Activity::midiOut, true },      // 12
        { DawRule::never, true, Activity::sysExOut, false },       // 13
        { DawRule::always, false, Activity::none, false },         // 14
        { DawRule::withForwarding, false, Activity::none, false }, // 15
    };

    const auto index = static_cast<int> (code);
    // An out-of-range code falls back to nowhere, so routeMessage returns false without sending
    // anything.
    return juce::isPositiveAndBelow (index, (int) std::size (table)) ? table[index] : nowhere;
}

bool MIDITransceiver::routeMessage (const juce::MidiBuffer& buffer, RouteCode code, const juce::String& statusText)
{
    const auto& route = routeFor (code);
    // The DAW gets the message always, only while thru is on, or only while SysEx forwarding is
    // on, depending on the route's rule.
    const bool toDaw = route.daw == DawRule::always || (route.daw == DawRule::withThru && thruEnabled) ||
                       (route.daw == DawRule::withForwarding && forwardSysExToDaw);

    // A route that reaches no output counts as not refused.
    if (! toDaw && ! route.toDuvra)
        return false;

    // True only when the synthesizer's part was refused as busy; finding no open output is not a
    // refusal.
    return sendNow (buffer, toDaw, route.toDuvra, route.activity, route.endsBusyTime, statusText) == Outcome::refused;
}

//==============================================================================
void MIDITransceiver::raise (Activity activity) noexcept
{
    // Activity::none raises no light.
    if (activity == Activity::midiOut)
        midiOutActivity = true;
    else if (activity == Activity::sysExOut)
        sysExOutActivity = true;
}

// The DAW line shows the send's text, or the no-DAW text when no DAW output was open. The
// synthesizer line does the same, raising the activity light on success and clearing the MIDI-out
// light when no synthesizer output is open.
void MIDITransceiver::reportOutputs (bool isDuvra, int numOutputs, Activity activity, const juce::String& statusText)
{
    if (! isDuvra)
    {
        setStatusLine (PortKind::dawOut, numOutputs > 0 ? statusText : juce::String (noDawText));
        return;
    }

    if (numOutputs > 0)
    {
        raise (activity);
        setStatusLine (PortKind::duvraOut, statusText);
    }
    else
    {
        midiOutActivity = false;
        setStatusLine (PortKind::duvraOut, noDuvraText);
    }
}

// Busy while the window's time is running. For a window that lasts until sent, it also stays busy
// while any open synthesizer output still has timed messages queued.
bool MIDITransceiver::isBusyAt (const BusyWindow& window, uint32_t now) const
{
    if (window.isActiveAt (now))
        return true;
    if (! window.untilSent)
        return false;

    // A sender that fell behind (a device holding up its port, a thread woken late) still has the rest of
    // the transfer queued past its planned end. DAW outputs keep nobody busy.
    bool queued = false;
    // Once one output reports queued messages, the short-circuit skips the question for the rest.
    forEachOpenOutput (true, [&] (MidiOutputPort& output) { queued = queued || output.hasTimedMessagesGoingOut(); });
    return queued;
}

int MIDITransceiver::sendNowToOutputs (bool isDuvra, const juce::MidiBuffer& buffer)
{
    // Returns the number of open outputs of that kind that were given the buffer.
    return forEachOpenOutput (isDuvra, [&] (MidiOutputPort& output) { output.sendBlockOfMessagesNow (buffer); });
}

MIDITransceiver::Outcome MIDITransceiver::sendNow (const juce::MidiBuffer& buffer, bool toDaw, bool toDuvra,
                                                   Activity activity, bool endsBusyTime, const juce::String& statusText)
{
    // Held for the whole send, so the busy check and the send cannot interleave with a paced
    // transfer being queued.
    const juce::ScopedLock sl (sendLock);

    // The DAW is never busy, and gets what the program sends first.
    if (toDaw)
        reportOutputs (false, sendNowToOutputs (false, buffer), Activity::none, statusText);

    if (! toDuvra)
        return Outcome::noOutput;

    const auto now = clock.getMillisecondCounter();
    // A route that ends the busy time skips the check. Every send that passes then closes
    // shortSendsBusy at now, which is why sendPaced also checks transferBusy before starting a new
    // transfer.
    if (! endsBusyTime && isBusyAt (shortSendsBusy, now))
    {
        setStatusLine (PortKind::duvraOut, busyText);
        return Outcome::refused;
    }

    shortSendsBusy.end (now);
    const int numOutputs = sendNowToOutputs (true, buffer);
    reportOutputs (true, numOutputs, activity, statusText);
    // noOutput when no synthesizer output was open; the DAW part may still have gone out.
    return numOutputs > 0 ? Outcome::sent : Outcome::noOutput;
}

bool MIDITransceiver::sendPaced (const uint8_t* data, size_t length, uint32_t startOffset, uint32_t slowdown,
                                 const juce::String& statusText)
{
    // Planned whole before anything goes out, so that a transfer that cannot be planned sends nothing.
    // Planned in blocks: a MidiBuffer looks for each new event's place from its start, so that one buffer
    // holding a whole bank (thousands of messages) took a tenth of a second to fill.
    const auto rate = (uint64_t) sendRate.load(); // never below 1
    // Each entry holds at most messagesPerPlannedBlock messages. A length of zero plans nothing,
    // and the function then returns true having sent nothing.
    std::vector<juce::MidiBuffer> planned;
    int inLastBlock = 0;
    uint64_t lastDueMs = 0;

    for (size_t begin = 0; begin < length;)
    {
        const auto* endMarker = std::find (data + begin, data + length, SysExFrame::end);
        // Each step must begin at a start byte and find an end byte further on, so garbage between
        // messages or a missing end byte rejects the whole transfer.
        if (data[begin] != SysExFrame::start || endMarker == data + length)
            return false; // not a whole SysEx message: a MidiBuffer would cut or drop it

        // Length including both frame bytes; a message from index 0 to an end byte at index 9 is
        // 10 bytes long.
        const auto messageLength = (size_t) (endMarker - data) + 1 - begin;
        const uint64_t offset = (uint64_t) startOffset + begin;
        // The due time depends on the message's first byte offset in the whole transfer, not in
        // this part. With a rate of 1000 bytes per second, slowdown 2 and an offset of 500, the
        // message is due pacingLeadMs + 1000 ms after now.
        lastDueMs = pacingLeadMs + slowdown * offset * 1000u / rate;
        // The offsets only grow, so checking each message stops at the first one too far ahead,
        // and nothing has been queued yet.
        if (lastDueMs > maxPlanAheadMs)
        {
            setStatusLine (PortKind::duvraOut, tooSlowText);
            return false;
        }

        if (planned.empty() || inLastBlock == messagesPerPlannedBlock)
        {
            planned.emplace_back();
            inLastBlock = 0;
        }
        // The due milliseconds serve as the sample position, which with 1000 positions per second
        // means milliseconds after the start time.
        planned.back().addEvent (data + begin, (int) messageLength, (int) lastDueMs);
        ++inLastBlock;
        begin += messageLength;
    }

    if (planned.empty())
        return true;

    // Taken only after planning, so the slow part runs without blocking other senders.
    const juce::ScopedLock sl (sendLock);
    const auto now = clock.getMillisecondCounter();

    // A new transfer waits for the last one to be out, even when a DAW NRPN ended the busy time of short
    // sends: two transfers must never interleave on the wire.
    if (startOffset == 0 && (isBusyAt (shortSendsBusy, now) || isBusyAt (transferBusy, now)))
    {
        setStatusLine (PortKind::duvraOut, busyText);
        return false;
    }

    // What went before this part went with a synthesizer output now closed: a synthesizer plugged in again
    // must not get the rest of a transfer whose start it never saw.
    if (startOffset == 0)
        lossesAtTransferStart = duvraOutputLosses;
    else if (lossesAtTransferStart != duvraOutputLosses)
    {
        setStatusLine (PortKind::duvraOut, outputLostText);
        return false;
    }

    // Every block is queued with the same start time, now, so the outputs space the messages by
    // their due times alone.
    const auto queue = [&] (MidiOutputPort& output)
    {
        for (const auto& block : planned)
            output.sendBlockOfMessages (block, (double) now, pacedPositionsPerSecond);
    };

    // DAW outputs get the same schedule, first, and never extend a busy window.
    reportOutputs (false, forEachOpenOutput (false, queue), Activity::none, statusText);

    // Only what reaches a synthesizer keeps it busy: the rest of a transfer planned after its last output
    // was closed must not refuse the synthesizer plugged in again for minutes.
    const int duvraOutputs = forEachOpenOutput (true, queue);
    if (duvraOutputs > 0)
    {
        // Both windows now last until the last message's due time, counted from now.
        shortSendsBusy.extend (now, (uint32_t) lastDueMs);
        transferBusy.extend (now, (uint32_t) lastDueMs);
        // Recorded for the first part only, so getCommandGoingOut reports the transfer as a whole.
        if (startOffset == 0)
            latestTransferCommand = commandOfFirstMessage (data, length);
    }
    reportOutputs (true, duvraOutputs, Activity::sysExOut, statusText);
    // True even when no synthesizer output was open; the status line then shows the no-device
    // text.
    return true;
}

//==============================================================================
bool MIDITransceiver::sendNrpn (const ParameterChange& change)
{
    const juce::ScopedLock sl (sendLock);

    // Each part is masked to seven bits, as a controller value must be.
    const uint8_t values[] = { (uint8_t) (change.section & SysExFrame::sevenBits),
                               (uint8_t) (change.subParameter & SysExFrame::sevenBits),
                               (uint8_t) (change.valueMsb & SysExFrame::sevenBits),
                               (uint8_t) (change.valueLsb & SysExFrame::sevenBits) };
    const int channel = midiChannel;

    juce::MidiBuffer buffer;
    juce::String text;
    int position = 0;
    for (int i = 0; i < (int) std::size (values); ++i)
    {
        const bool cached = i < numCachedNrpnParts;
        // Example: two changes with the same section, sub-parameter and value MSB; the second
        // sends only controller 38.
        if (cached && nrpnSentCache[(size_t) i] == values[i])
            continue;

        // Positions 1, 2, 3 and so on keep the parts in order within the buffer.
        buffer.addEvent (juce::MidiMessage::controllerEvent (channel, nrpnControllers[i], values[i]), ++position);
        text << " " << toUpperHex (values[i]);
        if (cached)
            nrpnSentCache[(size_t) i] = values[i];
    }
    text << " from DuvraEdit";

    const auto& route = routeFor (RouteCode::nrpn);
    // The DAW always gets the NRPN; the synthesizer part follows the nrpn route.
    const auto outcome = sendNow (buffer, true, route.toDuvra, route.activity, route.endsBusyTime, text);

    // The header just cached never reached a synthesizer: the next change must send it again.
    if (outcome != Outcome::sent)
        resetNrpnSentCache();

    const auto now = clock.getMillisecondCounter();
    // Unsigned subtraction keeps the age right across a wrap of the millisecond counter. The check
    // comes after the send, so the cache only expires for the next change.
    if ((uint32_t) (now - nrpnCacheResetTime) > nrpnCacheLifetimeMs)
    {
        resetNrpnSentCache();
        nrpnCacheResetTime = now;
    }

    return outcome == Outcome::refused;
}

bool MIDITransceiver::sendCommand (SysExCommand command, uint8_t parameter)
{
    // Carries the model id and channel, so a channel change takes effect on the next command.
    const auto frame = buildShortSysExCommand (command, parameter, modelId, midiChannel);
    juce::MidiBuffer buffer;
    buffer.addEvent (frame.data(), (int) frame.size(), 0);

    const auto* name = getShortCommandStatusText (command);
    // An unnamed command shows its number instead.
    const auto text = "SysEx: " + (name != nullptr ? juce::String (name) : juce::String ((int) command));

    // Not a busy-ending send, so it is refused while a transfer is going out.
    const auto outcome = sendNow (buffer, true, true, Activity::sysExOut, false, text);

    // Only a request the synthesizer actually got can be waiting for its reply.
    if (outcome == Outcome::sent && command != SysExCommand::screenshotRequest &&
        command != SysExCommand::statusRequest)
        transferInProgress = true;

    return outcome == Outcome::refused;
}

// The program is masked to seven bits: 130 goes out as 2.
bool MIDITransceiver::sendProgramChange (int program)
{
    juce::MidiBuffer buffer;
    buffer.addEvent (juce::MidiMessage::programChange (midiChannel, program & SysExFrame::sevenBits), 0);
    return sendNow (buffer, true, true, Activity::midiOut, false, "program change " + juce::String (program)) ==
           Outcome::refused;
}

uint32_t MIDITransceiver::sendPatch (int program, const uint8_t* record)
{
    // The checksum is kept before encoding, so it changes even when the encoding or the send
    // fails.
    lastSentPatchCrc = patchRecordChecksum (crcScratch.data(), record);

    const auto encoded = encodeSysExData (
        sendBuffer.data(), sendBuffer.size(), record, (uint32_t) PatchLayout::recordSize, SysExCommand::patchData,
        { SysExFrame::singleItemArgument, (uint8_t) (program & SysExFrame::sevenBits), 0 }, modelId, midiChannel);

    // An encoder result of 0 means nothing was encoded, and 0 is returned without sending.
    return encoded > 0 ? sendSysExData (sendBuffer.data(), encoded, 0) : 0u;
}

// Returns the offset just past this part, to be passed as startOffset of the next: a first part of
// 4096 bytes returns 4096. It returns 0 for a length at or over the limit, null data with a
// length, a sum past 32 bits, or a refused send.
uint32_t MIDITransceiver::sendSysExData (const uint8_t* data, uint32_t length, uint32_t startOffset)
{
    if (length >= maxSysExDataLength || (data == nullptr && length > 0) ||
        (uint64_t) startOffset + length > 0xFFFFFFFFu)
        return 0;

    if (! sendPaced (data, length, startOffset, codecDataSlowdown, sysExDataText))
        return 0;

    return startOffset + length;
}

bool MIDITransceiver::sendFirmware()
{
    // An image whose length is a multiple of 64 ends with a block without firmware bytes.
    const auto imageLength = requestData.size();
    // Example with 64 bytes per block, as the comment above says: 130 bytes give 3 blocks, and 128
    // bytes also give 3, the last one empty.
    const int numBlocks = (int) (imageLength / SysExFrame::firmwareBytesPerBlock) + 1;
    const int channel = midiChannel;

    std::vector<uint8_t> blocks;
    // Reserves the image bytes plus a full packet's worth of framing per block.
    blocks.reserve (imageLength + (size_t) numBlocks * SysExFrame::maxPacketSize);
    for (int block = 0; block < numBlocks; ++block)
    {
        const auto message =
            buildFirmwareSysExPacket (block, requestData.data(), imageLength, numBlocks, modelId, channel);
        blocks.insert (blocks.end(), message.begin(), message.end());
    }

    // The whole image is one paced transfer from offset 0 at the full rate, so it is refused while
    // anything else is going out.
    return sendPaced (blocks.data(), blocks.size(), 0, firmwareSlowdown, firmwareText);
}

std::optional<SysExCommand> MIDITransceiver::getCommandGoingOut() const
{
    const juce::ScopedLock sl (sendLock);
    // The command is reported only while a transfer is timed or still queued on a synthesizer
    // output.
    if (! isBusyAt (transferBusy, clock.getMillisecondCounter()))
        return std::nullopt;
    return latestTransferCommand;
}

//==============================================================================
void MIDITransceiver::handleMessage (const juce::MidiMessage& message, MessageSource source)
{
    // An empty message is ignored.
    if (message.getRawDataSize() < 1)
        return;

    if (message.isSysEx())
    {
        handleSysEx (message, source);
        return;
    }

    if (message.isController())
    {
        describeController (message, source);
        return;
    }

    juce::MidiBuffer buffer;
    buffer.addEvent (message, 0);

    // The synthesizer's messages only update its input line; a DAW's are routed on and logged; the
    // editor's are dropped here.
    auto passOn = [&] (RouteCode dawCode, const juce::String& text, const juce::String& lineText)
    {
        if (source == MessageSource::duvra)
        {
            setStatusLine (PortKind::duvraIn, lineText);
        }
        else if (source == MessageSource::daw)
        {
            routeMessage (buffer, dawCode, text);
            setStatusLine (PortKind::dawIn, lineText);
        }
    };

    if (message.isNoteOnOrOff())
    {
        juce::String text (message.isNoteOn() ? "Note on: " : "Note off: ");
        text << juce::MidiMessage::getMidiNoteName (message.getNoteNumber(), true, true, 1)
             << " vel = " << (int) message.getVelocity();

        // Only notes from the editor reach the outputs; other editor messages are dropped by
        // passOn.
        if (source == MessageSource::editor)
            routeMessage (buffer, RouteCode::editorNote, text);
        else
            passOn (RouteCode::dawNote, text, text);
    }
    else if (message.isAftertouch())
    {
        const auto text =
            "Aftertouch " + juce::String (message.getNoteNumber()) + " " + juce::String (message.getAfterTouchValue());
        passOn (RouteCode::dawOther, text, text);
    }
    else if (message.isPitchWheel())
    {
        const auto* raw = message.getRawData();
        // The two data bytes, low then high, in decimal.
        const auto text = "Pitch Wheel " + juce::String ((int) raw[1]) + " " + juce::String ((int) raw[2]);
        passOn (RouteCode::dawPitchWheel, text, text);
    }
    else
    {
        // The route's status shows the bytes, while the DAW input line shows only "data received".
        passOn (RouteCode::dawOther, describeBytes (message), dataReceivedText);
    }
}

void MIDITransceiver::describeController (const juce::MidiMessage& message, MessageSource source)
{
    const int controller = message.getControllerNumber();
    const int value = message.getControllerValue();

    juce::String text;
    // Controllers without a name are shown by number.
    if (const auto* name = juce::MidiMessage::getControllerName (controller))
        text << name;
    else
        text << "controller: " << controller;
    text << " " << value;

    juce::MidiBuffer buffer;
    buffer.addEvent (message, 0);

    if (isNrpnController (controller))
    {
        if (source == MessageSource::daw)
        {
            routeMessage (buffer, RouteCode::dawNrpn, thruText);
            setStatusLine (PortKind::dawIn, text);

            // Another NRPN header now stands in the synthesizer: the next change must send its own.
            if (controller != Controller::dataEntryLsb)
                resetNrpnSentCache();
        }
        else
        {
            // Any source but the DAW, the synthesizer's or the editor's, lights the MIDI input and
            // is echoed on the echo route.
            midiInActivity = true;
            routeMessage (buffer, RouteCode::nrpnEcho, thruText);
            setStatusLine (PortKind::duvraIn, text);
        }
        // Both paths feed the assembler, so a DAW's NRPN also changes the local patch once
        // complete.
        collectNrpnPart (controller, value);
        return;
    }

    bool refused = true; // nothing from the synthesizer reaches the synthesizer
    if (source == MessageSource::editor)
    {
        refused = routeMessage (buffer, RouteCode::editorController, text);
    }
    else if (source == MessageSource::daw)
    {
        refused = routeMessage (buffer, RouteCode::dawController, text);
        setStatusLine (PortKind::dawIn, text);
    }

    // Runs for every source, so an RPN select from the synthesizer also clears the assembler.
    if (isRpnSelect (controller))
    {
        // Data entry now addresses an RPN (a DAW setting its pitch-bend range), not a patch parameter.
        collectNrpnPart (controller, value);
        // The cache is reset only when the select was actually passed on.
        if (! refused)
            resetNrpnSentCache();
    }
}

void MIDITransceiver::handleSysEx (const juce::MidiMessage& message, MessageSource source)
{
    // The synthesizer's SysEx goes to the DAW directly under sendLock, past routeMessage, and is
    // then fed to the collector byte by byte.
    if (source == MessageSource::duvra)
    {
        sysExInActivity = true;
        if (forwardSysExToDaw)
        {
            juce::MidiBuffer buffer;
            buffer.addEvent (message, 0);
            const juce::ScopedLock sl (sendLock);
            const int numOutputs = sendNowToOutputs (false, buffer);
            setStatusLine (PortKind::dawOut, numOutputs > 0 ? sysExPassThroughText : noDawText);
        }

        const auto* raw = message.getRawData();
        for (int i = 0; i < message.getRawDataSize(); ++i)
            collectSysExByte (raw[i]);
    }
    else if (source == MessageSource::daw)
    {
        juce::MidiBuffer buffer;
        buffer.addEvent (message, 0);
        routeMessage (buffer, RouteCode::dawSysEx, sysExFromDawText);
        setStatusLine (PortKind::dawIn, "SyEx data received " + juce::String (message.getRawDataSize()) + " bytes");
    }
}

//==============================================================================
void MIDITransceiver::collectNrpnPart (int controller, int value)
{
    // Stored masked to seven bits.
    const auto byte = (uint8_t) (value & SysExFrame::sevenBits);
    switch (controller)
    {
        case Controller::nrpnMsb:
            nrpnParts[0] = byte;
            nrpnPartsMask |= 0x01;
            break;
        case Controller::nrpnLsb:
            nrpnParts[1] = byte;
            nrpnPartsMask |= 0x02;
            break;
        case Controller::dataEntryMsb:
            nrpnParts[2] = byte;
            nrpnPartsMask |= 0x04;
            break;
        case Controller::dataEntryLsb:
            // The mask is not cleared after applying, so further 38s under the same header each
            // apply a change.
            if (nrpnPartsMask == allNrpnHeaderParts)
            {
                nrpnParts[3] = byte;
                applyParameterChange (ParameterChange::fromBytes (nrpnParts.data()));
            }
            break;
        case Controller::rpnMsb:
        case Controller::rpnLsb:
            // An RPN select voids the header, so the following data entry is never applied as a
            // patch parameter.
            nrpnPartsMask = 0;
            break;
        default:
            break;
    }
}

// Called when the last synthesizer output closes. Ending both windows lets a synthesizer plugged
// in again be served at once, and the loss count makes sendPaced refuse the rest of the broken
// transfer.
void MIDITransceiver::lastDuvraOutputClosed()
{
    const juce::ScopedLock sl (sendLock);
    const auto now = clock.getMillisecondCounter();
    shortSendsBusy.end (now);
    transferBusy.end (now);
    ++duvraOutputLosses;
}

//==============================================================================
void MIDITransceiver::collectSysExByte (uint8_t byte)
{
    // Points at one of two buffers that are swapped when a transfer completes.
    auto& buffer = *collectingReceiveBuffer;

    // At the size limit the transfer is aborted and the buffer emptied; only a start byte may then
    // begin a new message.
    if (buffer.size() >= maxCollectedTransferSize)
    {
        abortTransfer (tooLongText);
        if (byte != SysExFrame::start)
            return;
    }

    if (byte == SysExFrame::start)
    {
        // Remembers where this message begins in the buffer. While discarding, no progress line is
        // shown.
        sysExMessageStart = (int64_t) buffer.size();
        if (discardedCommand < 0)
            setStatusLine (PortKind::duvraIn,
                           "Received SysEx... " + juce::String ((juce::int64) buffer.size()) + " bytes");
    }
    else if (sysExMessageStart < 0)
    {
        // Bytes with no open message, such as those after a message dropped at the size limit, are
        // skipped.
        return; // the rest of a message whose start was dropped
    }

    buffer.push_back (byte);
    if (byte != SysExFrame::end)
        return;

    // Message complete; from here it runs from start to the buffer's end.
    const auto start = (size_t) sysExMessageStart;
    sysExMessageStart = -1;

    // Shorter messages are no reply messages; they stay until a transfer starts after them.
    if (buffer.size() - start < (size_t) SysExFrame::headerSize)
        return;

    const auto* message = buffer.data() + start;
    // A message from another maker aborts the transfer collected so far.
    if (! std::equal (std::begin (SysExFrame::manufacturerId), std::end (SysExFrame::manufacturerId),
                      message + SysExFrame::manufacturerOffset))
    {
        abortTransfer (badSysExText);
        return;
    }

    const int command = message[SysExFrame::commandOffset];
    const auto marker = message[SysExFrame::markerOffset];
    // A first or only message opens a transfer; a last one closes it.
    const bool opensTransfer = marker == (uint8_t) PacketMarker::first || marker == (uint8_t) PacketMarker::only;
    const bool isLast = marker == (uint8_t) PacketMarker::last;

    if (discardedCommand >= 0)
    {
        // While discarding, messages of the dropped command, or of any command after a loss, are
        // removed again. A last one ends the discarding, and an opening one or one of another
        // command ends it and is kept.
        if ((command == discardedCommand || discardedCommand == anyCommand) && ! opensTransfer)
        {
            buffer.resize (start);
            if (isLast)
                discardedCommand = -1;
            return;
        }
        discardedCommand = -1;
    }

    // Every message of a transfer carries its command; a first message, or one of another command,
    // begins a new transfer, so the rest of one that broke off never ends up in front of the next.
    if (opensTransfer || command != transferCommand)
        startFreshTransferAt (start);
    transferCommand = command;

    if (! isLast)
        return;

    transferCommand = -1;

    // Two replies can complete within one drain of the input queue (a status reply right behind a bank):
    // the later one waits instead of taking the place of the one not yet decoded.
    if (replyReady && ! completeReceiveBuffer->empty())
    {
        if (waitingReplies.size() >= maxWaitingReplies)
            waitingReplies.pop_front();
        waitingReplies.emplace_back ((uint8_t) command, std::move (*collectingReceiveBuffer));
        // The moved-from buffer is cleared so the next transfer starts empty.
        collectingReceiveBuffer->clear();
        return;
    }

    // Swapping the pointers hands the transfer over without copying, and the old complete buffer
    // becomes the next collecting one.
    std::swap (collectingReceiveBuffer, completeReceiveBuffer);
    collectingReceiveBuffer->clear();
    replyCommand = (uint8_t) command;
    replyReady = true;
}

// Overwrites whatever completeReceiveBuffer holds, so it is meant for after the previous reply was
// decoded; it returns false when nothing waits.
bool MIDITransceiver::takeNextWaitingReply()
{
    if (waitingReplies.empty())
        return false;

    auto& next = waitingReplies.front();
    *completeReceiveBuffer = std::move (next.second);
    replyCommand = next.first;
    replyReady = true;
    waitingReplies.pop_front();
    return true;
}

// Drops every partial, complete and waiting transfer and all discard state, leaving the collector
// as if nothing had arrived.
void MIDITransceiver::resetReplyCollection() noexcept
{
    collectingReceiveBuffer->clear();
    completeReceiveBuffer->clear();
    waitingReplies.clear();
    replyReady = false;
    replyCommand = 0;
    sysExMessageStart = -1;
    transferCommand = -1;
    discardedCommand = -1;
}

void MIDITransceiver::startFreshTransferAt (size_t messageStart)
{
    auto& buffer = *collectingReceiveBuffer;
    // Assumes messageStart lies within the buffer; an index of 0 erases nothing.
    buffer.erase (buffer.begin(), buffer.begin() + (std::ptrdiff_t) messageStart);
}

// After a loss every following message that opens no transfer is dropped, whatever its command,
// until a last message or an opening one.
void MIDITransceiver::abandonTransferAfterLoss (const juce::String& statusText)
{
    abortTransfer (statusText);
    setStatusWarning (PortKind::duvraIn, statusText);
    discardedCommand = anyCommand;
}

void MIDITransceiver::abortTransfer (const juce::String& statusText)
{
    // The status line is set whether or not a transfer was under way.
    setStatusLine (PortKind::duvraIn, statusText);

    // What is still to come of the broken transfer is dropped too, up to its last message.
    if (transferCommand >= 0)
        discardedCommand = transferCommand;
    transferCommand = -1;
    sysExMessageStart = -1;
    collectingReceiveBuffer->clear();
}
