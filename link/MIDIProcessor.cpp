/*
 * A MIDI processor that sits on the transceiver and connection layers and splits its work between
 * a worker thread and a message-thread timer. Callers on any thread post parameter records and
 * MIDI bytes into queues, or one mailbox request guarded by requestLock. The worker loops in run()
 * over serviceStep, which drains those queues and the two input queues, carries out the pending
 * request, decodes replies, polls screenshots and returns how long to wait. The timer hands
 * finished replies to the owner through a slot published with release and acquired on read, shows
 * status texts, pulses lights, re-reads the device lists and posts a status request. start() must
 * follow construction unless the constructor starts it, and stop() ends the worker before the
 * inputs and the timer.
 */
#include "MIDIProcessor.h"

#include "SettingsStore.h"

#include <algorithm>
#include <iterator>

namespace
{
// Shown on the synthesizer input's status line when a transfer has had no synthesizer activity for
// longer than replyTimeoutMs.
constexpr const char* noReplyText = "No reply received";

// For example, a count of 3 gives "Input queue full: 3 MIDI messages lost".
juce::String lostInputText (uint32_t count)
{
    return "Input queue full: " + juce::String (count) + " MIDI messages lost";
}

/** The requests that are one short command, and whether the command carries the request's data byte. */
struct CommandRequest
{
    RequestType type;
    SysExCommand command;
    bool sendsDataByte;
};

// perform looks a type up here before anything else, so these types are never treated by the
// branches below it; a type whose sendsDataByte is true sends its first data byte as the command's
// parameter, and sends nothing at all when it was posted with no data.
constexpr CommandRequest commandRequests[] = {
    { RequestType::requestBulkData, SysExCommand::bulkData, false },
    { RequestType::requestInfo, SysExCommand::infoRequest, false },
    { RequestType::requestStatus, SysExCommand::statusRequest, true },
    { RequestType::requestSetupData, SysExCommand::setupRequest, false },
    { RequestType::requestPatch, SysExCommand::patchRequest, false },
    { RequestType::requestPatchBank, SysExCommand::patchBankRequest, true },
    { RequestType::requestPattern, SysExCommand::patternRequest, false },
    { RequestType::requestPatternBank, SysExCommand::patternBankRequest, true },
    { RequestType::requestSequence, SysExCommand::sequenceRequest, false },
    { RequestType::requestSequenceBank, SysExCommand::sequenceBankRequest, true },
};

// A linear search over the table; nullptr for a type the table lacks, which tells perform to try
// its other cases.
const CommandRequest* findCommandRequest (RequestType type) noexcept
{
    const auto* found = std::find_if (std::begin (commandRequests), std::end (commandRequests),
                                      [type] (const CommandRequest& r) { return r.type == type; });
    return found != std::end (commandRequests) ? found : nullptr;
}

/** What a mailbox request takes as its data. */
enum class DataRule
{
    none,        // none stored
    sevenBit,    // any bytes, each below 0x80
    exactly,     // exactly length bytes
    atLeast,     // at least length bytes (any bytes, stored as given, for length 0)
    encodedSetup // exactly length bytes, encoded for sending when posted
};

// length is read for exactly, atLeast and encodedSetup only; the other rules ignore it.
struct MailboxRule
{
    RequestType type;
    DataRule data;
    uint32_t length;
};

// postRequest refuses any type absent from this table, except the four it handles before looking
// here. A length of 0 under atLeast accepts any data, empty included.
constexpr MailboxRule mailboxRules[] = {
    { RequestType::firmwareUpdate, DataRule::sevenBit, 0 },
    { RequestType::requestBulkData, DataRule::none, 0 },
    { RequestType::sendBulkData, DataRule::exactly, SynthDataLayout::wholeMemorySize },
    { RequestType::requestInfo, DataRule::none, 0 },
    { RequestType::requestStatus, DataRule::atLeast, 0 },
    { RequestType::sendSetupData, DataRule::encodedSetup, SynthDataLayout::setupSize },
    { RequestType::requestSetupData, DataRule::none, 0 },
    { RequestType::requestPatch, DataRule::none, 0 },
    { RequestType::requestPatchBank, DataRule::atLeast, 0 },
    { RequestType::requestPattern, DataRule::none, 0 },
    { RequestType::requestPatternBank, DataRule::atLeast, 0 },
    { RequestType::requestSequence, DataRule::none, 0 },
    { RequestType::requestSequenceBank, DataRule::atLeast, 0 },
    { RequestType::sendCurrentPatch, DataRule::none, 0 },
    { RequestType::programChange, DataRule::atLeast, 0 },
    { RequestType::resetSection, DataRule::atLeast, 0 },
    { RequestType::selectPreset, DataRule::atLeast, 0 },
    { RequestType::renamePatch, DataRule::atLeast, (uint32_t) MIDIProcessor::renameNameBytes },
};

const MailboxRule* findMailboxRule (RequestType type) noexcept
{
    const auto* found = std::find_if (std::begin (mailboxRules), std::end (mailboxRules),
                                      [type] (const MailboxRule& r) { return r.type == type; });
    return found != std::end (mailboxRules) ? found : nullptr;
}

// Any byte with the top bit set is a MIDI status byte; bytes from realTimeFirst up are one-byte
// real-time messages, and those up to channelStatusLast are channel messages whose low nibble is
// the channel.
constexpr uint8_t highBit = 0x80;
constexpr uint8_t realTimeFirst = 0xF8;
constexpr uint8_t channelStatusLast = 0xEF;
constexpr int channelMask = 0x0F;

bool isStatusByte (uint8_t byte) noexcept
{
    return (byte & highBit) != 0;
}

/** The message at the start of data: the bytes it covers and whether they make a message worth handling.
    Every byte is read as what it is, so that no message can shift or swallow the ones after it:
    real-time bytes are single messages; data bytes without a status byte, a SysEx cut off by another
    status byte and a short message cut off before its data bytes are dropped up to the next status
    byte; a lone end-of-SysEx is dropped. */
int readMessage (const uint8_t* data, int available, bool& isMessage) noexcept
{
    // The caller must pass at least one byte. Every path returns at least 1, because nextStatus
    // starts at 1, so a loop stepping by the result always advances.
    isMessage = false;
    const auto first = data[0];
    const auto nextStatus = [&] (int from)
    {
        int n = from;
        while (n < available && ! isStatusByte (data[n]))
            ++n;
        return n;
    };

    if (! isStatusByte (first))
        return nextStatus (1);

    if (first >= realTimeFirst)
    {
        isMessage = true;
        return 1;
    }

    // For {0xF0, 0x01, 0xF7} the scan stops at 2 on 0xF7, giving a 3-byte message; for {0xF0,
    // 0x01, 0x90} it stops at the 0x90 and the 2 bytes before it are dropped. A SysEx still open
    // at the end of the buffer is dropped whole.
    if (first == SysExFrame::start)
    {
        const int end = nextStatus (1);
        if (end < available && data[end] == SysExFrame::end)
        {
            isMessage = true;
            return end + 1;
        }
        return end;
    }

    if (first == SysExFrame::end)
        return 1;

    // For {0x90, 0x3C, 0x64, 0xF8} the length is 3 and the next status is at 3, so 3 bytes form a
    // message; for {0x90, 0x3C, 0xF8} the next status is at 2, below 3, so 2 bytes are dropped and
    // the 0xF8 is read next. Data bytes after a complete message are dropped by the first branch
    // on the next call.
    const int length = juce::MidiMessage::getMessageLengthFromFirstByte (first);
    const int end = nextStatus (1);
    if (end < length)
        return end;

    isMessage = true;
    return length;
}
} // namespace

//==============================================================================
MIDIProcessor::MIDIProcessor (ProcessorOwner* ownerToUse, MidiPortSystem& portSystem, MillisecondClock& clockToUse,
                              bool shouldStart) :
    MIDITransceiver (portSystem, clockToUse),
    owner (ownerToUse), parameterScratch ((size_t) editorQueueSize), editorScratch ((size_t) editorQueueSize),
    duvraInScratch ((size_t) inputQueueSize), dawInScratch ((size_t) inputQueueSize),
    spareScratch ((size_t) editorQueueSize)
{
    // The store is remembered so that the destructor unregisters only from the store it registered
    // with. The scratch buffers match their queues' capacities, so one drain can take all a queue
    // holds.
    if (auto* store = getStore())
    {
        registeredStore = store;
        store->setProcessor (this);
    }

    // With shouldStart false neither timer nor worker runs until start() is called.
    if (shouldStart)
        start();
}

void MIDIProcessor::start()
{
    // Set before the timer starts, so that each tick re-arms the timer.
    ticking = true;
    startTimer (timerIntervalMs);
    startThread (juce::Thread::Priority::high);
}

MIDIProcessor::~MIDIProcessor()
{
    // The store must not call in here while this object is half gone; it outlives the processor, but may
    // already have been taken from the owner.
    if (registeredStore != nullptr && getStore() == registeredStore)
        registeredStore->setProcessor (nullptr);

    // The connection layer requires a derived class to stop the worker in its own destructor.
    stop();
}

void MIDIProcessor::stop()
{
    // The worker ends first, so nothing drains the input queues or sends while the inputs close
    // below. The inputs are then closed from the last row to the first; outputs are left as they
    // are.
    stopThread (threadStopTimeoutMs);

    for (const bool isDuvra : { true, false })
        for (int row = getNumInputDevices (isDuvra); --row >= 0;)
            if (const auto entry = getDeviceEntry (row, true, isDuvra); entry != nullptr && entry->isOpen())
                closeDevice (true, isDuvra, row);

    // Cleared before stopTimer, so that a tick already running does not re-arm the timer.
    ticking = false;
    stopTimer();
}

SettingsStore* MIDIProcessor::getStore() const
{
    return owner != nullptr ? owner->getSettingsStore() : nullptr;
}

//==============================================================================
int MIDIProcessor::sendRateForSettingValue (int setting) noexcept
{
    // Only settings 1 to 7 are used as given; for example 0 or 9 gives the rate of
    // defaultSendRateSetting.
    const bool isKnown = setting >= 1 && setting <= 7;
    return sendRateForSetting (isKnown ? setting : defaultSendRateSetting);
}

void MIDIProcessor::applySettings()
{
    if (auto* store = getStore())
    {
        setThruEnabled (store->getBoolSetting (SettingId::thruEnabled));
        setAutoConnect (store->getBoolSetting (SettingId::autoConnectDuvra));
        setForwardSysExToDaw (store->getBoolSetting (SettingId::forwardSysExToDaw));
        setHideNonDuvra (store->getBoolSetting (SettingId::hideNonDuvra));
        autoPageChange = store->getBoolSetting (SettingId::autoPageChange);
        liveScreenshot = store->getBoolSetting (SettingId::liveScreenshot);
        showOnlyMonitor = store->getBoolSetting (SettingId::showOnlyMonitor);
        setSendRate (sendRateForSettingValue (store->getIntSetting (SettingId::midiSendRate)));
    }
    else
    {
        // Without a store every setting falls back to a fixed default.
        setSendRate (initialSendRate);
        setThruEnabled (false);
        setHideNonDuvra (true);
        setAutoConnect (false);
        setForwardSysExToDaw (false);
        liveScreenshot = false;
        autoPageChange = false;
        showOnlyMonitor = false;
    }
}

//==============================================================================
bool MIDIProcessor::postRequest (RequestType type, const ParameterChange& change)
{
    // The four fields in this order form one record for the parameter queue.
    const uint8_t bytes[] = { change.section, change.subParameter, change.valueMsb, change.valueLsb };
    return postRequest (type, bytes, (int32_t) sizeof (bytes));
}

bool MIDIProcessor::postRequest (RequestType type, const uint8_t* data, int32_t length)
{
    // A negative length, or a null pointer with bytes to read, is refused before any type is
    // looked at.
    if (length < 0 || (data == nullptr && length > 0))
        return false;

    // Parameter records go to their own queue rather than the mailbox, so they never wait behind a
    // pending request or refuse one another. For example 8 bytes with 4-byte records are two
    // changes.
    if (type == RequestType::queueParameterChange)
    {
        // A part of a record would put every later change out of step.
        if (length == 0 || length % (int32_t) sizeof (ParameterChange) != 0)
            return false;
        parameterFifo.write (data, length);
        notify();
        return true;
    }

    if (type == RequestType::refreshPanel)
    {
        requestPanelRefresh();
        return true;
    }

    if (type == RequestType::queueChannelMessage || type == RequestType::queueRawMessage)
    {
        if (length == 0)
            return false;

        // A copy, so that the channel rewrite leaves the caller's bytes alone. With 0x93 and MIDI
        // channel 5 the first byte becomes 0x90 | 4 = 0x94; a system byte above 0xEF, and any raw
        // message, is left as given.
        std::vector<uint8_t> bytes (data, data + length);
        if (type == RequestType::queueChannelMessage && isStatusByte (bytes[0]) && bytes[0] <= channelStatusLast)
            bytes[0] = (uint8_t) ((bytes[0] & ~channelMask) | ((getMidiChannel() - 1) & channelMask));

        editorMidiFifo.write (bytes.data(), length);
        notify();
        return true;
    }

    const auto* rule = findMailboxRule (type);
    if (rule == nullptr)
        return false;

    {
        // The mailbox holds one request: a post while one is pending is refused, and the caller
        // must post again later. requestData changes only here, under the lock and while nothing
        // is pending.
        const juce::ScopedLock sl (requestLock);
        if (requestPending.load())
            return false;

        requestData.clear();

        switch (rule->data)
        {
            case DataRule::none:
                break;

            case DataRule::sevenBit:
                // One status byte anywhere refuses the whole block; nothing is stored.
                if (std::any_of (data, data + length, [] (uint8_t b) { return isStatusByte (b); }))
                    return false;
                requestData.assign (data, data + length);
                break;

            case DataRule::exactly:
            case DataRule::atLeast:
                // exactly needs the length to match; both rules need at least rule->length bytes.
                if ((rule->data == DataRule::exactly && (uint32_t) length != rule->length) ||
                    (uint32_t) length < rule->length)
                    return false;
                requestData.assign (data, data + length);
                break;

            case DataRule::encodedSetup:
            {
                if ((uint32_t) length != rule->length)
                    return false;
                // The setup is encoded now, with the current channel, and the buffer is trimmed to
                // what encodeSysExData wrote. An encoding of 0 bytes leaves requestData empty, and
                // perform then does nothing for it.
                requestData.resize (getEncodedSysExSize ((size_t) length));
                const auto encoded = encodeSysExData (requestData.data(), requestData.size(), data, (uint32_t) length,
                                                      SysExCommand::setupData, { 0, 0, 0 }, modelId, getMidiChannel());
                requestData.resize (encoded);
                break;
            }
        }

        // Set last and under the lock, so that the worker sees requestData complete once it sees
        // the request pending.
        requestType = type;
        requestPending = true;
    }

    notify();
    return true;
}

void MIDIProcessor::requestPanelRefresh()
{
    // patchChanged is set too, so the worker also updates the preset's modified mark once nothing
    // waits.
    panelRefreshRequested = true;
    patchChanged = true;
    notify();
}

void MIDIProcessor::requestPatchCrcUpdate()
{
    // The worker stamps the active record's checksum on its next step.
    patchCrcStale = true;
    notify();
}

//==============================================================================
void MIDIProcessor::run()
{
    // wait returns early on notify(), so posts are handled without waiting out the interval; the
    // second exit check skips a wait the thread would only be woken from.
    while (! threadShouldExit())
    {
        const int waitMs = serviceStep();
        if (threadShouldExit())
            break;
        wait (waitMs);
    }
}

int MIDIProcessor::serviceStep()
{
    processPendingRequest();
    giveUpSilentTransfer();

    if (owner != nullptr)
    {
        const auto tab = owner->getCurrentTab();
        // A negative tab, as for TabIndex::none, means no reply is decoded and no screenshot
        // polled in this step.
        if (static_cast<int> (tab) >= 0)
            decodeAndPollScreenshots (tab);
    }

    // exchange clears the flag as it reads it, so a request made after this point triggers another
    // stamp.
    if (patchCrcStale.exchange (false))
    {
        patchChanged = true;
        if (auto* store = getStore())
        {
            const juce::ScopedLock sl (store->getPresetLock());
            stampPatchRecord (crcScratch.data(), store->getActiveWorking());
        }
    }

    // A reply that waits (for the hand-over slot, or behind another) is tried again soon.
    if (panelRefreshPending.load() || replyHeld || (replyReady && ! completeReceiveBuffer->empty()))
        return refreshPollWaitMs;

    if (patchChanged.exchange (false))
        if (auto* store = getStore())
            store->updatePresetModified();

    // The worker's request becomes pending here; only the timer's tick carries it out and clears
    // it.
    if (panelRefreshRequested.exchange (false))
        panelRefreshPending = true;

    return idleWaitMs;
}

//==============================================================================
void MIDIProcessor::processPendingRequest()
{
    // Parameter records and editor MIDI go first, then the synthesizer and DAW input, and the
    // mailbox request last, so a request is sent after every change queued before it.
    drainParameterQueue();
    drainQueue (editorMidiFifo, editorScratch, MessageSource::editor);
    drainQueue (duvraInFifo, duvraInScratch, MessageSource::duvra);
    drainQueue (dawInFifo, dawInScratch, MessageSource::daw);
    carryOutPendingRequest();
}

void MIDIProcessor::drainParameterQueue()
{
    constexpr int recordSize = (int) sizeof (ParameterChange);
    // readBlocks takes whole records only, so the loop never sees a part of one.
    const int taken = parameterFifo.readBlocks (parameterScratch.data(), recordSize);
    if (taken <= 0)
        return;

    // Marks the changes below as the editor's own for applyParameterChange, which then asks for no
    // refresh unless the record demands one.
    applyingLocalChanges = true;
    for (int offset = 0; offset + recordSize <= taken; offset += recordSize)
    {
        const auto change = ParameterChange::fromBytes (parameterScratch.data() + offset);

        // A change the busy rule kept from the synthesizer is still made here, so the two patches part:
        // forgetting the checksum of the patch last sent makes the next status reply bring this one over.
        if (sendNrpn (change))
            lastSentPatchCrc = 0;
        applyParameterChange (change);
    }
    applyingLocalChanges = false;
}

// Taken whole: every write into a queue is complete messages, so all that is there now ends on a message
// boundary, whatever the lengths of the messages.
void MIDIProcessor::drainQueue (ByteFifo& fifo, std::vector<uint8_t>& scratch, MessageSource source)
{
    uint32_t lost = 0;
    // The editor queue is taken whole; an input queue gives only the bytes before its first loss,
    // with the count of lost messages in lost.
    const int taken = source == MessageSource::editor
                          ? fifo.readBlocks (scratch.data(), 1)
                          : fifo.read (scratch.data(), takeQueuedBeforeLoss (source == MessageSource::duvra, lost));
    // A loss is reported even when nothing came before it.
    if (taken <= 0)
    {
        reportLostInput (source, lost);
        return;
    }

    // Any synthesizer input counts as activity, restarting the silence timeout of
    // giveUpSilentTransfer.
    if (source == MessageSource::duvra)
        lastSynthActivityTime = clock.getMillisecondCounter();

    for (int position = 0; position < taken;)
    {
        bool isMessage = false;
        const int length = readMessage (scratch.data() + position, taken - position, isMessage);
        if (isMessage)
            handleMessage (juce::MidiMessage (scratch.data() + position, length), source);
        position += length;
    }

    // Reported after handling, so the loss falls after the messages that preceded it.
    reportLostInput (source, lost);
}

// The loss lies right after what was just handled: the transfer being collected is broken, whatever comes
// next of it is dropped, and the reply that was awaited will not come.
void MIDIProcessor::reportLostInput (MessageSource source, uint32_t lost)
{
    if (lost == 0)
        return;

    if (source == MessageSource::duvra)
    {
        abandonTransferAfterLoss (lostInputText (lost));
        // Cleared so that giveUpSilentTransfer does not also report the transfer as silent.
        transferInProgress = false;
    }
    else
    {
        // A warning stays on the line until the status bar has taken it.
        setStatusWarning (PortKind::dawIn, lostInputText (lost));
    }
}

//==============================================================================
void MIDIProcessor::carryOutPendingRequest()
{
    RequestType type;
    {
        // Only the type is read under the lock, and the lock is released while performing, so a
        // post made meanwhile is refused at once instead of waiting out a long send.
        const juce::ScopedLock sl (requestLock);
        // With no synthesizer output open the request stays pending and is tried again on each
        // step.
        if (! requestPending.load() || ! isDuvraOutputOpen())
            return;
        type = requestType;
    }

    // requestData stays as posted: no post can change it while the request is pending.
    perform (type);

    const juce::ScopedLock sl (requestLock);
    // Cleared only after perform returns, so no new request can be posted while this one runs.
    requestType = RequestType::none;
    requestPending = false;
}

void MIDIProcessor::perform (RequestType type)
{
    if (const auto* request = findCommandRequest (type))
    {
        if (! request->sendsDataByte)
            sendRequestCommand (request->command, 0);
        else if (! requestData.empty())
            sendRequestCommand (request->command, requestData[0]);
    }
    else if (type == RequestType::sendCurrentPatch)
    {
        sendCurrentPatch();
    }
    else if (requestData.empty())
    {
        // every other request acts on its data
    }
    else if (type == RequestType::firmwareUpdate)
    {
        sendFirmware();
    }
    else if (type == RequestType::sendBulkData)
    {
        sendWholeMemory();
    }
    else if (type == RequestType::sendSetupData)
    {
        sendSysExData (requestData.data(), (uint32_t) requestData.size(), 0);
    }
    else if (type == RequestType::programChange)
    {
        // Kept as the program number that sendCurrentPatch sends the patch to.
        currentProgram = requestData[0];
        sendProgramChange (currentProgram);
    }
    else if (type == RequestType::resetSection)
    {
        // Only the section is set; resetPatchSection reads nothing else.
        ParameterChange change;
        change.section = requestData[0];
        resetPatchSection (change);
        patchChanged = true;
        panelRefreshRequested = true;
        sendCurrentPatch();
    }
    else if (type == RequestType::selectPreset)
    {
        if (auto* store = getStore())
        {
            store->selectPreset (requestData[0]); // keeps the preset for an index outside 0..49
            patchChanged = true;
            panelRefreshRequested = true;
            sendCurrentPatch();
        }
    }
    else if (type == RequestType::renamePatch)
    {
        if (auto* store = getStore())
        {
            store->renameActivePreset (requestData.data()); // renames nothing outside presets 0..49

            // The synthesizer still holds the old name: the next status reply shows another checksum and
            // brings the renamed patch over.
            const juce::ScopedLock sl (store->getPresetLock());
            lastSentPatchCrc = patchRecordChecksum (crcScratch.data(), store->getActiveWorking());
        }
    }
}

bool MIDIProcessor::sendRequestCommand (SysExCommand command, uint8_t parameter)
{
    // During a transfer a command counts as activity, so sending one restarts the silence timeout.
    const bool refused = sendCommand (command, parameter);
    if (transferInProgress)
        lastSynthActivityTime = clock.getMillisecondCounter();
    return refused;
}

void MIDIProcessor::sendCurrentPatch()
{
    auto* store = getStore();
    if (store == nullptr)
        return;

    {
        // Copied under the preset lock and sent outside it, so the store is not held for the
        // length of the send.
        const juce::ScopedLock sl (store->getPresetLock());
        std::copy_n (store->getActiveWorking(), patchCopy.size(), patchCopy.begin());
    }
    sendPatch (currentProgram, patchCopy.data());
}

void MIDIProcessor::sendWholeMemory()
{
    // One buffer, sized for an encoded chunk, is reused by every chunk.
    std::vector<uint8_t> encoded (getEncodedSysExSize (bulkChunkSize));
    uint32_t nextOffset = 0;

    // A worker asked to exit plans no more chunks: the program is closing, and its outputs go with it.
    for (int chunk = 0; chunk < bulkChunks && ! threadShouldExit(); ++chunk)
    {
        const int firstBlock = bulkBlocksPerChunk * chunk;
        // The first block is split into two 7-bit bytes: block 300 gives 2 and 44, since 300 = 2 ×
        // 128 + 44.
        const SysExArguments arguments{ (uint8_t) (firstBlock / 128), (uint8_t) (firstBlock % 128),
                                        (uint8_t) bulkBlocksPerChunk };
        const auto length =
            encodeSysExData (encoded.data(), encoded.size(), requestData.data() + (size_t) chunk * bulkChunkSize,
                             bulkChunkSize, SysExCommand::bulkWrite, arguments, modelId, getMidiChannel());
        if (length == 0)
            return;

        // A chunk that did not go out ends the transfer: later chunks without it would write a memory
        // image with a hole.
        const auto sentUpTo = sendSysExData (encoded.data(), length, nextOffset);
        if (sentUpTo == 0)
            return;
        // Each chunk is passed the position just past the previous chunk's end plus
        // bulkChunkGapBytes.
        nextOffset = sentUpTo + bulkChunkGapBytes;
    }
}

//==============================================================================
void MIDIProcessor::giveUpSilentTransfer()
{
    // Unsigned subtraction keeps the age right across the counter's wrap: a last time of
    // 0xFFFFFF00 and a now of 0x100 give 0x200 ms.
    if (transferInProgress && (uint32_t) (clock.getMillisecondCounter() - lastSynthActivityTime) > replyTimeoutMs)
    {
        transferInProgress = false;
        setStatusLine (PortKind::duvraIn, noReplyText);
    }
}

// A retry of a refused screenshot request comes first, then a waiting reply, and no polling
// happens during a transfer. Off the Edit Patch page, or with live screenshots off, the tab is
// recorded so that a return to the page polls at once; on it a request goes out after each
// screenshotIntervalMs. After a reply is decoded the next request is sent at once, and a refused
// one is retried on the next step.
void MIDIProcessor::decodeAndPollScreenshots (TabIndex tab)
{
    const bool onEditPatch = tab == TabIndex::editPatch;
    bool afterDecode = false;

    if (screenshotRetryPending)
    {
        afterDecode = ! replyReady || decodeWaitingReply();
    }
    else if (replyReady)
    {
        afterDecode = decodeWaitingReply();
        if (! afterDecode)
            return; // held until the timer takes the previous hand-over
    }
    else if (transferInProgress)
    {
        return;
    }
    else if (! liveScreenshot || ! onEditPatch)
    {
        lastPolledTab = static_cast<int> (tab);
    }
    else if (lastPolledTab != static_cast<int> (tab) ||
             (uint32_t) (clock.getMillisecondCounter() - lastScreenshotRequestTime) > screenshotIntervalMs)
    {
        lastPolledTab = static_cast<int> (TabIndex::editPatch);
        sendScreenshotRequest();
        lastScreenshotRequestTime = clock.getMillisecondCounter();
    }

    if (! afterDecode)
        return;

    if (transferInProgress || ! liveScreenshot || ! onEditPatch)
    {
        screenshotRetryPending = false; // nothing to repeat once polling stops
        return;
    }

    // A true result means the request went unsent and is retried; only an accepted request
    // restarts the interval.
    screenshotRetryPending = sendScreenshotRequest();
    if (! screenshotRetryPending)
    {
        lastPolledTab = static_cast<int> (TabIndex::editPatch);
        lastScreenshotRequestTime = clock.getMillisecondCounter();
    }
}

bool MIDIProcessor::sendScreenshotRequest()
{
    return sendCommand (SysExCommand::screenshotRequest, 0);
}

bool MIDIProcessor::decodeWaitingReply()
{
    // A reply that could not be decoded stays in completeReceiveBuffer, with replyReady still set,
    // and is tried again on a later step.
    replyHeld = ! decodeReply (replyCommand, *completeReceiveBuffer);
    if (! replyHeld)
    {
        replyReady = false;
        takeNextWaitingReply();
    }
    return ! replyHeld;
}

bool MIDIProcessor::decodeReply (uint8_t command, std::vector<uint8_t>& buffer)
{
    return decoder.decodeReply (command, buffer);
}

void MIDIProcessor::DecoderLink::showReplyStatus (const juce::String& text)
{
    processor.setStatusLine (PortKind::duvraIn, text);
}

TabIndex MIDIProcessor::DecoderLink::getCurrentTab() const
{
    return processor.owner != nullptr ? processor.owner->getCurrentTab() : TabIndex::none;
}

bool MIDIProcessor::DecoderLink::storeReceivedPatch (const uint8_t* record)
{
    auto* store = processor.getStore();
    return store != nullptr && store->setActivePresetFromData (record);
}

void MIDIProcessor::DecoderLink::postSendCurrentPatch()
{
    processor.postRequest (RequestType::sendCurrentPatch, nullptr, 0);
}

void MIDIProcessor::publishHandOver (HandOverKind kind) noexcept
{
    // The kind is written before the release store, so that the timer's acquire load sees it
    // together with the data.
    handOverKind = kind;
    handOverReady.store (true, std::memory_order_release);
}

//==============================================================================
void MIDIProcessor::applyParameterChange (const ParameterChange& change)
{
    auto* store = getStore();
    if (store == nullptr)
        return;

    bool asksForRefresh = false;
    {
        const juce::ScopedLock sl (store->getPresetLock());
        asksForRefresh = applyParameterChangeToRecord (store->getActiveWorking(), change, crcScratch.data());
    }

    // The editor's own changes are on the panel already; the synthesizer's and the DAW's are not.
    if (! applyingLocalChanges || asksForRefresh)
        panelRefreshRequested = true;
    patchChanged = true;
}

void MIDIProcessor::resetPatchSection (const ParameterChange& change)
{
    auto* store = getStore();
    if (store == nullptr)
        return;

    const juce::ScopedLock sl (store->getPresetLock());
    resetPatchSectionInRecord (store->getActiveWorking(), change.section, crcScratch.data());
}

//==============================================================================
void MIDIProcessor::deviceListChanged()
{
    if (owner != nullptr)
        owner->deviceListsChanged();
}

void MIDIProcessor::timerCallback()
{
    // No tick may start while this one waits, e.g. in a save dialog.
    stopTimer();

    // Emptied each tick, so that the queue can never fill.
    spareFifo.readBlocks (spareScratch.data(), (int32_t) sizeof (ParameterChange));

    // Until the pages are ready nothing is handed over, so a published slot stays, and the worker
    // holds its next reply.
    if (owner != nullptr && owner->arePagesReady())
    {
        if (panelRefreshPending.load())
        {
            owner->refreshCurrentPreset();
            // Cleared only after the refresh, and while it is set the worker keeps returning its
            // short wait.
            panelRefreshPending = false;
        }
        owner->pollPresetChanges();
        showNewStatusTexts();
        owner->setPendingLight (requestPending.load());
        pulseLights();
        owner->tickActivity();
        handOverToPages();
        owner->updateValueLabels();
    }

    pollDevicesAndStatus();

    if (ticking) // not when stopped meanwhile, nor when a test drives the ticks
        startTimer (timerIntervalMs);
}

void MIDIProcessor::showNewStatusTexts()
{
    // All four lines are taken first and shown afterwards.
    juce::String texts[numPortKinds];
    bool isNew[numPortKinds] = {};
    for (int kind = 0; kind < numPortKinds; ++kind)
        isNew[kind] = takeNewStatusLine (kind, texts[kind]);

    for (int kind = 0; kind < numPortKinds; ++kind)
        if (isNew[kind])
            owner->showPortActivity (texts[kind], static_cast<PortKind> (kind));
}

void MIDIProcessor::pulseLights()
{
    if (midiInActivity.exchange (false))
        owner->pulseMidiInLight();
    if (midiOutActivity.exchange (false))
        owner->pulseMidiOutLight();
    if (sysExOutActivity.exchange (false))
        owner->pulseSysExOutLight();
    if (sysExInActivity.exchange (false))
        owner->pulseSysExInLight();
}

void MIDIProcessor::handOverToPages()
{
    if (! handOverReady.load (std::memory_order_acquire))
        return;

    // Read only after the acquire load above, so these see what the worker published.
    const auto kind = handOverKind;
    const auto* data = handOverData.data();

    // A slot that holds less than its kind needs is dropped rather than read past its end.
    if (kind == HandOverKind::screenshot)
    {
        // A screenshot is drawn from screenBuffer, not from the hand-over slot.
        owner->drawScreenshot (screenBuffer.data(), screenBuffer.size());
    }
    else if (const auto size = (size_t) getHandOverSize (kind); size > 0 && handOverData.size() >= size)
    {
        switch (kind)
        {
            case HandOverKind::patch:
                owner->receivePatch (data);
                break;
            case HandOverKind::patchBank:
                owner->receivePatchBank (data);
                break;
            case HandOverKind::setup:
                owner->saveBulkData ((int) SysExCommand::setupData, data, size);
                break;
            case HandOverKind::info:
                owner->showInfo (data);
                break;
            case HandOverKind::bulk:
                owner->saveBulkData ((int) SysExCommand::bulkData, data, size);
                break;
            case HandOverKind::sequence:
                owner->receiveSequence (data);
                break;
            case HandOverKind::pattern:
                owner->receivePattern (data);
                break;
            case HandOverKind::patternBank:
                owner->receivePatternBank (data);
                break;
            case HandOverKind::sequenceBank:
                owner->receiveSequenceBank (data);
                break;
            case HandOverKind::status:
                owner->setSynthFirmwareVersion (readUint32 (SynthDataLayout::statusFirmwareVersionOffset, data));
                break;
            case HandOverKind::none:
            case HandOverKind::screenshot:
                break;
        }
    }

    handOverKind = HandOverKind::none;
    // The release store frees the slot for the worker's next publish only after the pages are done
    // with the data.
    handOverReady.store (false, std::memory_order_release);
}

void MIDIProcessor::pollDevicesAndStatus()
{
    const auto now = clock.getMillisecondCounter();
    // The first call always polls; after that at most once per devicePollIntervalMs, with the same
    // wrap-safe age.
    if (devicesPolled && (uint32_t) (now - lastDevicePoll) <= devicePollIntervalMs)
        return;

    devicesPolled = true;
    lastDevicePoll = now;
    refreshAllDeviceLists();

    // Bit 0 carries autoPageChange and bit 1 showOnlyMonitor, so both on gives 3; the byte goes
    // out as the status request's data byte.
    const auto flags = (uint8_t) ((autoPageChange.load() ? 1 : 0) | (showOnlyMonitor.load() ? 2 : 0));
    postRequest (RequestType::requestStatus, flags); // refused while another request is pending
}
