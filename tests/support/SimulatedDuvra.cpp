/*
 * Simulates the synthesizer on the in-memory ports, running on a worker thread of its own. A hook
 * on the program's output posts each sent message into the Inbox, and the test's own sends are
 * posted there too, so run() handles everything in one order: SysEx goes through the reader and
 * the memory, which may answer, and channel messages are assembled into parameter or program
 * changes. Replies are planned under stateLock, where memory, records, faults and the silent flag
 * live, then framed, damaged by any injected fault and fed to the input port at the set feed rate.
 * The wait methods let a test block until the inbox drains or the records match a condition.
 */
#include "SimulatedDuvra.h"

#include "SynthSysExFramer.h"

#include <algorithm>

namespace
{
using Bytes = SimulatedDuvra::Bytes;
using Kind = ReceivedMessage::Kind;

// Written over the manufacturer bytes of every framed message for the foreignManufacturer fault.
constexpr uint8_t foreignManufacturer[3] = { 0x7D, 0x00, 0x00 };
// Pacing in deliver() only waits once the feed deadline runs more than this far ahead of now;
// until then messages go out back to back.
constexpr auto longestBurst = std::chrono::milliseconds (1);

namespace Controller
{
// The four controllers of an NRPN parameter change; handleChannelMessage assembles them and
// applyOwnChange emits them in the order 99, 98, 6, 38.
constexpr uint8_t nrpnMsb = 99;
constexpr uint8_t nrpnLsb = 98;
constexpr uint8_t dataMsb = 6;
constexpr uint8_t dataLsb = 38;
} // namespace Controller

// Upper nibbles of the status bytes; for channel messages the low nibble holds the channel minus
// one, and anything from systemStatus up has no channel.
constexpr uint8_t controllerStatus = 0xB0;
constexpr uint8_t programChangeStatus = 0xC0;
constexpr uint8_t systemStatus = 0xF0;
} // namespace

//==============================================================================
struct SimulatedDuvra::Inbox
{
    struct Item
    {
        enum class Kind
        {
            fromProgram, // what the program sent: to be read and answered
            toProgram,   // a message of the synthesizer's own: to be fed
            transfer,    // data of the synthesizer's own: command, three arguments, data; to be framed and fed
            ownChange    // a knob turned on the synthesizer: status byte and the four NRPN values
        };
        Kind kind;
        Bytes bytes;
    };

    // Drops the item once closed is set, so a late send through the port hook cannot refill the
    // queue the destructor cleared; the notification is made after the lock is released.
    void post (Item item)
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            if (closed)
                return;
            items.push_back (std::move (item));
        }
        changed.notify_all();
    }

    // Guards items, busy and closed; changed wakes the worker and waitUntilIdle, and also ends a
    // paced wait in deliver() once closed is set.
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Item> items;
    bool busy = false;   // an item is being handled
    bool closed = false; // the simulator is going away
};

// What sendReply needs, fixed under stateLock by planReply so the framing and the slow, paced
// delivery run without that lock. request and channelByte stay 0 for the simulator's own
// transfers.
struct SimulatedDuvra::PlannedReply
{
    uint8_t request = 0;
    SimulatedDuvraMemory::Answer answer;
    uint8_t channelByte = 0;
    std::optional<ReplyFault> fault;
    // Taken from silent when the reply is planned.
    bool silent = false;
};

//==============================================================================
SimulatedDuvra::SimulatedDuvra (InMemoryMidiPorts& p, const juce::String& inputName, const juce::String& outputName) :
    ports (p), inputPortName (inputName), outputPortName (outputName), inbox (std::make_shared<Inbox>())
{
    // The hook holds the inbox, not the simulator, so that sends after the simulator is gone go nowhere.
    auto previous = ports.onMessageSent;
    ports.onMessageSent = [target = inbox, name = outputPortName, previous] (const juce::String& output,
                                                                             const InMemoryMidiPorts::SentMessage& sent)
    {
        // An earlier hook is still called first, so installing this one does not cut off another
        // listener on the same ports.
        if (previous)
            previous (output, sent);
        // Only messages for this simulator's output are taken, and their bytes are copied into the
        // item.
        if (output != name)
            return;
        const auto* raw = sent.message.getRawData();
        target->post ({ Inbox::Item::Kind::fromProgram, Bytes (raw, raw + sent.message.getRawDataSize()) });
    };

    // The ports are plugged before the worker starts, so the program can list them as soon as the
    // constructor returns.
    plug();
    worker = std::thread ([this] { run(); });
}

// Setting closed and clearing the queue under the lock makes run() return at its next check and
// stops a paced wait in deliver(); join then waits for the item in hand to finish. The port hook
// keeps the inbox alive, and post() ignores it from now on.
SimulatedDuvra::~SimulatedDuvra()
{
    {
        const std::lock_guard<std::mutex> guard (inbox->lock);
        inbox->closed = true;
        inbox->items.clear();
    }
    inbox->changed.notify_all();
    worker.join();
}

//==============================================================================
void SimulatedDuvra::plug()
{
    // Only ports not already listed are plugged, so calling this after a test listed them itself
    // does not plug them twice.
    if (! ports.getInputNames().contains (inputPortName))
        ports.plugInput (inputPortName);
    if (! ports.getOutputNames().contains (outputPortName))
        ports.plugOutput (outputPortName);
    plugged = true;
}

// The reader is reset lazily on the worker through readerResetPending, since only handleSysEx on
// that thread uses it; a message cut by the unplug is then not joined with what follows a replug.
void SimulatedDuvra::unplug()
{
    plugged = false;
    readerResetPending = true;
    ports.unplugInput (inputPortName);
    ports.unplugOutput (outputPortName);
}

// Zero or a negative count disarms it.
void SimulatedDuvra::unplugAfterReceiving (int sysExMessages)
{
    messagesBeforeUnplug = std::max (0, sysExMessages);
}

// Only SysEx messages count. Example: armed with 3, the first and second messages leave 2 and 1,
// and the third brings it to 0 and pulls the cable after that message was handled.
void SimulatedDuvra::pullCableIfDue (const Bytes& message)
{
    if (message.empty() || message[0] != SysExFrame::start || messagesBeforeUnplug.load() <= 0 ||
        --messagesBeforeUnplug > 0)
        return;

    unplug();

    // The in-memory ports hand a paced transfer over far ahead of its due times; on a cable the rest was still
    // to come.
    const std::lock_guard<std::mutex> guard (inbox->lock);
    auto& items = inbox->items;
    items.erase (std::remove_if (items.begin(), items.end(),
                                 [] (const Inbox::Item& item) { return item.kind == Inbox::Item::Kind::fromProgram; }),
                 items.end());
}

// Negative rates become 0, which turns pacing off so messages are fed at once.
void SimulatedDuvra::setFeedRate (double bytesPerSecond)
{
    feedRate = std::max (0.0, bytesPerSecond);
}

void SimulatedDuvra::setMidiChannel (int channel)
{
    // Any value outside 1 to 16 means omni: every channel is accepted.
    listeningChannel = channel >= 1 && channel <= 16 ? channel : omni;
}

void SimulatedDuvra::setScreenshotCompressed (bool compressed)
{
    locked ([compressed] (auto& m) { m.compressedScreenshots = compressed; });
}

// Faults queue in order; each is used up by the one reply that planReply matches it to.
void SimulatedDuvra::injectFault (ReplyFault fault, int replyCommand)
{
    const std::lock_guard<std::mutex> guard (stateLock);
    faults.emplace_back (fault, replyCommand);
}

// Affects replies planned from now on, not one already being fed.
void SimulatedDuvra::setSilent (bool shouldBeSilent)
{
    const std::lock_guard<std::mutex> guard (stateLock);
    silent = shouldBeSilent;
}

// Returns a copy, so the test can hold it while the worker keeps changing the memory.
SimulatedDuvra::Bytes SimulatedDuvra::getCurrentPatch() const
{
    return locked ([] (auto& m) { return m.currentPatch; });
}

int SimulatedDuvra::getCurrentProgram() const
{
    return locked ([] (auto& m) { return m.currentProgram; });
}

SimulatedDuvra::Bytes SimulatedDuvra::getCurrentPattern() const
{
    return locked ([] (auto& m) { return m.currentPattern; });
}

SimulatedDuvra::Bytes SimulatedDuvra::getCurrentSequence() const
{
    return locked ([] (auto& m) { return m.currentSequence; });
}

SimulatedDuvra::Bytes SimulatedDuvra::getSetup() const
{
    return locked ([] (auto& m) { return m.setup; });
}

SimulatedDuvra::Bytes SimulatedDuvra::getBulkMemory() const
{
    return locked ([] (auto& m) { return m.bulkMemory(); });
}

SimulatedDuvra::Bytes SimulatedDuvra::getScreen() const
{
    return locked ([] (auto& m) { return m.screen; });
}

uint32_t SimulatedDuvra::getFirmwareVersion() const
{
    return locked ([] (auto& m) { return m.firmwareVersion; });
}

uint8_t SimulatedDuvra::getLastStatusFlags() const
{
    return locked ([] (auto& m) { return m.statusFlags; });
}

SimulatedDuvra::Bytes SimulatedDuvra::getInfoBlock() const
{
    return locked ([] (auto& m) { return m.buildInfoBlock(); });
}

SimulatedDuvra::Bytes SimulatedDuvra::getStatusBlock() const
{
    return locked ([] (auto& m) { return m.buildStatusBlock(); });
}

SimulatedDuvra::Bytes SimulatedDuvra::getPatchBank (int bank) const
{
    return locked ([bank] (auto& m) { return m.patchBank (bank); });
}

SimulatedDuvra::Bytes SimulatedDuvra::getPatternBank (int bank) const
{
    return locked ([bank] (auto& m) { return m.patternBank (bank); });
}

SimulatedDuvra::Bytes SimulatedDuvra::getSequenceBank (int bank) const
{
    return locked ([bank] (auto& m) { return m.sequenceBank (bank); });
}

void SimulatedDuvra::setCurrentPatch (const Bytes& record)
{
    jassert (record.size() == (size_t) PatchLayout::recordSize);
    locked ([&] (auto& m) { m.currentPatch = record; });
}

void SimulatedDuvra::setScreen (const Bytes& image)
{
    jassert (image.size() == (size_t) ScreenImage::imageSize);
    locked ([&] (auto& m) { m.screen = image; });
}

void SimulatedDuvra::setFirmwareVersion (uint32_t version)
{
    locked ([version] (auto& m) { m.firmwareVersion = version; });
}

void SimulatedDuvra::setInfoBlock (const Bytes& block)
{
    // An empty block is allowed besides one of exactly infoSize bytes.
    jassert (block.empty() || block.size() == (size_t) SimulatedDuvraMemory::infoSize);
    locked ([&] (auto& m) { m.infoBlock = block; });
}

//==============================================================================
bool SimulatedDuvra::waitUntilIdle (int timeoutMs)
{
    // Waits first for the output to hand over what the program queued, so those messages are in
    // the inbox before the inbox is checked.
    ports.waitUntilSent (outputPortName); // what the program's output still has queued is sent so far
    std::unique_lock<std::mutex> guard (inbox->lock);
    // True once the inbox is empty and the worker is between items, false on timeout; what the
    // worker fed may still be unread by the program.
    return inbox->changed.wait_for (guard, std::chrono::milliseconds (timeoutMs),
                                    [this] { return inbox->items.empty() && ! inbox->busy; });
}

bool SimulatedDuvra::waitFor (const std::function<bool (const std::vector<Received>&)>& predicate, int timeoutMs)
{
    std::unique_lock<std::mutex> guard (stateLock);
    // The predicate runs under stateLock on each notification of stateChanged, which record,
    // handleSysEx and sendReply make.
    return stateChanged.wait_for (guard, std::chrono::milliseconds (timeoutMs), [&] { return predicate (received); });
}

bool SimulatedDuvra::waitForAnswered (SysExCommand request, size_t count, int timeoutMs)
{
    std::unique_lock<std::mutex> guard (stateLock);
    return stateChanged.wait_for (guard, std::chrono::milliseconds (timeoutMs),
                                  [&]
                                  {
                                      // Own transfers record request 0, so they only count when
                                      // waiting for a request of 0.
                                      const auto n = std::count_if (replies.begin(), replies.end(),
                                                                    [&] (const Reply& r)
                                                                    { return r.request == (uint8_t) request; });
                                      return (size_t) n >= count;
                                  });
}

bool SimulatedDuvra::waitForReceived (Received::Kind kind, size_t count, int timeoutMs)
{
    return waitFor (
        [kind, count] (const std::vector<Received>& all)
        {
            const auto n =
                std::count_if (all.begin(), all.end(), [kind] (const Received& r) { return r.kind == kind; });
            return (size_t) n >= count;
        },
        timeoutMs);
}

std::vector<SimulatedDuvra::Received> SimulatedDuvra::getReceived() const
{
    const std::lock_guard<std::mutex> guard (stateLock);
    return received;
}

std::vector<SimulatedDuvra::Received> SimulatedDuvra::getReceived (Received::Kind kind) const
{
    const std::lock_guard<std::mutex> guard (stateLock);
    std::vector<Received> some;
    std::copy_if (received.begin(), received.end(), std::back_inserter (some),
                  [kind] (const Received& r) { return r.kind == kind; });
    return some;
}

std::vector<SimulatedDuvra::Reply> SimulatedDuvra::getReplies() const
{
    const std::lock_guard<std::mutex> guard (stateLock);
    return replies;
}

// Only the records go; memory, queued faults and an armed unplug stay.
void SimulatedDuvra::clearRecords()
{
    const std::lock_guard<std::mutex> guard (stateLock);
    received.clear();
    replies.clear();
}

//==============================================================================
void SimulatedDuvra::sendParameterChange (const ParameterChange& change, int midiChannel)
{
    // Example: channel 3 gives 0xB0 | 2 = 0xB2; channel 0 is clamped to 1 and gives 0xB0.
    const auto status = (uint8_t) (controllerStatus | ((std::clamp (midiChannel, 1, 16) - 1) & 0x0F));
    // Posted rather than fed here, so it reaches the program on the worker, in order with replies
    // and paced the same way.
    inbox->post ({ Inbox::Item::Kind::ownChange,
                   { status, change.section, change.subParameter, change.valueMsb, change.valueLsb } });
}

void SimulatedDuvra::sendMessage (const Bytes& message)
{
    inbox->post ({ Inbox::Item::Kind::toProgram, message });
}

void SimulatedDuvra::sendTransfer (uint8_t command, const Bytes& data, SysExArguments arguments)
{
    // Laid out as sendOwnTransfer reads it: command, the three arguments, then the data.
    Bytes item{ command, arguments[0], arguments[1], arguments[2] };
    item.insert (item.end(), data.begin(), data.end());
    inbox->post ({ Inbox::Item::Kind::transfer, std::move (item) });
}

//==============================================================================
void SimulatedDuvra::run()
{
    // Items are handled one at a time outside the inbox lock, so post() never waits for a paced
    // delivery; busy covers the time between taking an item and finishing it, which waitUntilIdle
    // relies on.
    for (;;)
    {
        Inbox::Item item;
        {
            std::unique_lock<std::mutex> guard (inbox->lock);
            inbox->changed.wait (guard, [this] { return inbox->closed || ! inbox->items.empty(); });
            if (inbox->closed)
                return;
            item = std::move (inbox->items.front());
            inbox->items.pop_front();
            inbox->busy = true;
        }

        switch (item.kind)
        {
            case Inbox::Item::Kind::fromProgram:
                handleFromProgram (item.bytes);
                // The cable is pulled only after the message was handled, so the message that
                // reaches the count is still answered and recorded.
                pullCableIfDue (item.bytes);
                break;
            case Inbox::Item::Kind::toProgram:
                // Resetting the deadline to now keeps idle time from counting as credit, so pacing
                // starts afresh for each burst.
                feedDeadline = std::chrono::steady_clock::now();
                deliver ({ item.bytes });
                break;
            case Inbox::Item::Kind::ownChange:
                applyOwnChange (item.bytes);
                break;
            case Inbox::Item::Kind::transfer:
                sendOwnTransfer (item.bytes);
                break;
        }

        {
            const std::lock_guard<std::mutex> guard (inbox->lock);
            inbox->busy = false;
        }
        inbox->changed.notify_all();
    }
}

void SimulatedDuvra::record (Received message)
{
    {
        const std::lock_guard<std::mutex> guard (stateLock);
        received.push_back (std::move (message));
    }
    stateChanged.notify_all();
}

void SimulatedDuvra::handleFromProgram (const Bytes& message)
{
    if (message.empty())
        return;
    if (message[0] == SysExFrame::start)
        handleSysEx (message);
    else
        handleChannelMessage (message);
}

void SimulatedDuvra::handleSysEx (const Bytes& message)
{
    // exchange clears the flag, so the reader is reset once per unplug.
    if (readerResetPending.exchange (false))
        reader.reset();

    const int channel = listeningChannel.load();
    for (auto& result : reader.read (message.data(), message.size()))
    {
        // With a channel set, a result whose channel byte is not that channel minus one becomes a
        // rejection and is not answered; results already rejected keep their own problem.
        if (channel != omni && result.kind != Kind::rejected && result.channelByte != channel - 1)
        {
            result.kind = Kind::rejected;
            result.problem = "another channel";
        }

        // Answering and recording happen under stateLock, but the reply is fed after the lock is
        // released, so test queries are not held up by a paced reply and the request is in
        // received before any of its reply arrives.
        std::optional<PlannedReply> reply;
        {
            const std::lock_guard<std::mutex> guard (stateLock);
            if (result.kind == Kind::command)
            {
                if (auto answer = memory.answer (result))
                {
                    reply = planReply (std::move (*answer));
                    reply->request = result.command;
                    reply->channelByte = result.channelByte;
                }
            }
            else
                memory.take (result);
            received.push_back (std::move (result));
        }
        stateChanged.notify_all();

        if (reply)
            sendReply (*reply);
    }
}

void SimulatedDuvra::handleChannelMessage (const Bytes& message)
{
    Received r;
    r.kind = Kind::channelMessage;
    r.data = message;
    // Example: status 0xB4 gives channel 5.
    r.midiChannel = (message[0] & 0x0F) + 1;
    const uint8_t type = message[0] & 0xF0;

    const int channel = listeningChannel.load();
    // System messages are never filtered by channel; messages for another channel are recorded
    // with a problem and nothing else.
    if (channel != omni && type < systemStatus && r.midiChannel != channel)
    {
        r.problem = "another channel";
        record (std::move (r));
        return;
    }

    if (type == controllerStatus && message.size() >= 3)
    {
        const uint8_t controller = message[1], value = message[2];
        if (controller == Controller::nrpnMsb || controller == Controller::nrpnLsb || controller == Controller::dataMsb)
        {
            // The parts stay until overwritten: the program leaves out the ones that have not changed.
            const int part = controller == Controller::nrpnMsb ? 0 : (controller == Controller::nrpnLsb ? 1 : 2);
            nrpnParts[part] = value;
            // Bits 0 to 2 mark the parts seen; the mask is never cleared, so after one full set a
            // lone controller 38 completes a change.
            nrpnPartsMask |= 1 << part;
            return;
        }
        if (controller == Controller::dataLsb)
        {
            // A data LSB before all three parts is recorded with a problem and changes nothing.
            if (nrpnPartsMask != 7)
            {
                r.problem = "controller 38 before 99, 98 and 6";
            }
            else
            {
                r.kind = Kind::parameterChange;
                r.change = { nrpnParts[0], nrpnParts[1], nrpnParts[2], value };
                r.applied = true;
                locked ([&] (auto& m) { m.applyParameterChange (r.change); });
            }
        }
    }
    else if (type == programChangeStatus && message.size() >= 2)
    {
        r.kind = Kind::programChange;
        r.program = message[1];
        locked ([&] (auto& m) { m.take (r); });
    }

    // NRPN parts returned earlier and are never recorded alone; any other channel message,
    // including one too short, is recorded with kind channelMessage.
    record (std::move (r));
}

void SimulatedDuvra::sendOwnTransfer (const Bytes& item)
{
    // Unpacks the layout built by sendTransfer; no request is attached, so the reply is recorded
    // with request and channel byte 0, and injected faults still apply.
    SimulatedDuvraMemory::Answer answer;
    answer.command = item[0];
    std::copy (item.begin() + 1, item.begin() + 4, answer.arguments.begin());
    answer.data.assign (item.begin() + 4, item.end());

    PlannedReply reply;
    {
        const std::lock_guard<std::mutex> guard (stateLock);
        reply = planReply (std::move (answer));
    }
    sendReply (reply);
}

// The memory is changed first, then the four controllers are fed in NRPN order on the status built
// by sendParameterChange.
void SimulatedDuvra::applyOwnChange (const Bytes& controllers)
{
    const uint8_t status = controllers[0];
    const auto change = ParameterChange::fromBytes (controllers.data() + 1);
    locked ([&] (auto& m) { m.applyParameterChange (change); });

    feedDeadline = std::chrono::steady_clock::now();
    deliver ({ { status, Controller::nrpnMsb, change.section },
               { status, Controller::nrpnLsb, change.subParameter },
               { status, Controller::dataMsb, change.valueMsb },
               { status, Controller::dataLsb, change.valueLsb } });
}

//==============================================================================
SimulatedDuvra::PlannedReply SimulatedDuvra::planReply (SimulatedDuvraMemory::Answer answer)
{
    PlannedReply reply;
    reply.answer = std::move (answer);
    reply.silent = silent;

    const auto fault =
        std::find_if (faults.begin(), faults.end(),
                      [&] (const auto& f) { return f.second == anyReply || f.second == (int) reply.answer.command; });
    if (fault != faults.end())
    {
        reply.fault = fault->first;
        faults.erase (fault);
    }
    return reply;
}

void SimulatedDuvra::sendReply (const PlannedReply& planned)
{
    const auto& answer = planned.answer;
    Reply sent;
    sent.request = planned.request;
    sent.command = answer.command;
    sent.fault = planned.fault;

    // A silent reply is still recorded with its fault, but nothing is framed or fed and its
    // message counts are not set here.
    if (! planned.silent && planned.fault != ReplyFault::silence)
    {
        auto data = answer.data;
        // The byte is dropped before the checksum is added, so the checksum covers the shortened
        // data.
        if (planned.fault == ReplyFault::wrongLength && ! data.empty())
            data.pop_back();

        auto stream = SynthSysExFramer::withChecksum (data);
        // Flips the lowest bit of the first checksum byte after it was computed.
        if (planned.fault == ReplyFault::badChecksum)
            stream[stream.size() - (size_t) SysExFrame::checksumSize] ^= 0x01;

        auto framer = SynthSysExFramer (answer.command)
                          .withArguments (answer.arguments[0], answer.arguments[1], answer.arguments[2])
                          .withChannelByte (planned.channelByte);
        // The whole stream goes into one message, whose marker is then overwritten with the
        // only-packet marker below.
        if (planned.fault == ReplyFault::loneOnlyPacket)
            framer.withSourceBytesPerMessage ((int) stream.size());

        auto messages = framer.frameMessages (stream);
        // Counted before truncation, so it tells how many messages the full reply has.
        sent.messageCount = (int) messages.size();

        if (planned.fault == ReplyFault::loneOnlyPacket)
            messages.front()[SysExFrame::markerOffset] = (uint8_t) PacketMarker::only;
        if (planned.fault == ReplyFault::foreignManufacturer)
            for (auto& m : messages)
                std::copy (std::begin (foreignManufacturer), std::end (foreignManufacturer),
                           m.begin() + SysExFrame::manufacturerOffset);
        // Example: ten framed messages become five, and one becomes none; unplugMidTransfer then
        // unplugs after those were fed.
        if (planned.fault == ReplyFault::truncated || planned.fault == ReplyFault::unplugMidTransfer)
            messages.resize (messages.size() / 2);

        feedDeadline = std::chrono::steady_clock::now();
        sent.messagesFed = (int) messages.size();
        // Falls short of messagesFed when a feed returns 0 or the simulator closes during a paced
        // wait.
        sent.messagesDelivered = deliver (messages);

        if (planned.fault == ReplyFault::unplugMidTransfer)
            unplug();
    }

    {
        const std::lock_guard<std::mutex> guard (stateLock);
        replies.push_back (sent);
    }
    stateChanged.notify_all();
}

// Returns how many messages the ports accepted. Each paced message moves the deadline on by its
// size over the rate: at 3125 bytes per second a 64-byte message adds 20.48 ms.
int SimulatedDuvra::deliver (const std::vector<Bytes>& messages)
{
    int delivered = 0;
    for (const auto& message : messages)
    {
        const double rate = feedRate.load();
        if (rate > 0.0)
        {
            // Bursts of at most a millisecond, as USB-MIDI delivers them, keep the average rate without a
            // wait per message.
            if (feedDeadline > std::chrono::steady_clock::now() + longestBurst)
            {
                std::unique_lock<std::mutex> guard (inbox->lock);
                // Returns early when closed is set during the wait, leaving the rest unfed.
                if (inbox->changed.wait_until (guard, feedDeadline, [this] { return inbox->closed; }))
                    return delivered;
            }
            feedDeadline += std::chrono::duration_cast<std::chrono::steady_clock::duration> (
                std::chrono::duration<double> ((double) message.size() / rate));
        }

        if (ports.feed (inputPortName, juce::MidiMessage (message.data(), (int) message.size())) > 0)
            ++delivered;
    }
    return delivered;
}
