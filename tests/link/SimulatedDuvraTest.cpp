/*
 * Tests a simulated synthesizer on in-memory MIDI ports, acting as the program: the fixture opens
 * an input and an output on the simulator's port and sends requests, transfers, NRPNs and program
 * changes. Replies are joined and unpacked with the program's own codec in readReply, so their
 * framing, markers, arguments and checksum are compared with the simulator's memory accessors.
 * What the simulator took in is read from its record of received messages. Replies arrive on
 * another thread, so every read first waits for waitUntilIdle. Other tests cover faults, silence,
 * unplugging, channel filtering, pacing and reply threads.
 */
#include "support/SimulatedDuvra.h"
#include "FactoryBanks.h"
#include "ParameterChange.h"
#include "PatchRecord.h"
#include "SysExCodec.h"
#include "support/InMemoryMidiPorts.h"
#include "support/PatternedBytes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace
{
using Bytes = std::vector<uint8_t>;
using Kind = ReceivedMessage::Kind;
using Fault = SimulatedDuvra::ReplyFault;
using Clock = std::chrono::steady_clock;

constexpr uint8_t model = SysExFrame::duvraModelId;
const juce::String portName = SimulatedDuvra::defaultPortName;

// Sizes the buffer with getEncodedSysExSize, then shrinks it to the byte count that
// encodeSysExData returns, so the result holds exactly the encoded stream.
Bytes encode (const Bytes& data, SysExCommand command, SysExArguments arguments, int channel = 1)
{
    Bytes out (getEncodedSysExSize (data.size()));
    out.resize (encodeSysExData (out.data(), out.size(), data.data(), (uint32_t) data.size(), command, arguments, model,
                                 channel));
    return out;
}

/** The messages of an encoded stream, cut after each F7 as the program's sender cuts them. */
std::vector<Bytes> splitMessages (const Bytes& stream)
{
    // start is the first byte of the message being cut; bytes after the last F7 are dropped, and
    // an empty stream gives no messages. For example "F0 a F7 F0 b F7" gives two 3-byte messages.
    std::vector<Bytes> messages;
    size_t start = 0;
    for (size_t i = 0; i < stream.size(); ++i)
        if (stream[i] == SysExFrame::end)
        {
            messages.emplace_back (stream.begin() + (long) start, stream.begin() + (long) i + 1);
            start = i + 1;
        }
    return messages;
}

// Copies the short command frame into a vector so that tests can edit single bytes of it.
Bytes request (SysExCommand command, uint8_t parameter = 0, int channel = 1)
{
    const auto frame = buildShortSysExCommand (command, parameter, model, channel);
    return Bytes (frame.begin(), frame.end());
}

/** A reply as the program reads it: unpacked with the program's own unpacker, checksum compared. */
struct ReadReply
{
    // Each entry is one whole message as it arrived, from F0 through F7.
    std::vector<Bytes> messages;
    Bytes data; // without the checksum
    bool checksumOk = false;
    // Lists the index of each message that failed a framing check; it stays empty when all pass.
    juce::String framingProblem;

    // Gives 0 when nothing arrived, so a missing reply fails the command comparison instead of
    // crashing.
    uint8_t command() const { return messages.empty() ? 0 : messages.front()[SysExFrame::commandOffset]; }
    char marker (size_t m) const { return (char) messages.at (m)[SysExFrame::markerOffset]; }
    // Read from the first message only, so the caller must make sure at least one message arrived.
    Bytes arguments() const
    {
        return Bytes (messages.front().begin() + SysExFrame::argumentsOffset,
                      messages.front().begin() + SysExFrame::headerWithArgumentsSize);
    }
};

// Joins all messages, headers and F7 included, passes the whole buffer to unpackSysExData and
// trims it to the returned length. The last four bytes are then the checksum. With fewer than four
// bytes it returns with no data and checksumOk still false.
ReadReply readReply (std::vector<Bytes> messages)
{
    ReadReply r;
    r.messages = std::move (messages);
    Bytes all;
    for (size_t m = 0; m < r.messages.size(); ++m)
    {
        const auto& msg = r.messages[m];
        // Byte 5 is not checked here, and the message must be longer than the header with its
        // arguments.
        const bool headerOk = msg.size() > (size_t) SysExFrame::headerWithArgumentsSize && msg[0] == 0xF0 &&
                              msg[1] == 0x00 && msg[2] == 0x35 && msg[3] == 0x4A && msg[4] == model && msg[6] == 0 &&
                              msg.back() == 0xF7;
        // Every message carries the arguments, and no packet more than 64 source bytes.
        if (! headerOk || msg.size() > (size_t) SysExFrame::maxPacketSize ||
            ! std::equal (msg.begin() + 7, msg.begin() + 8, r.messages.front().begin() + 7) ||
            ! std::equal (msg.begin() + 9, msg.begin() + 12, r.messages.front().begin() + 9))
            r.framingProblem << "message " << (int) m << " ";
        // The raw messages are appended in full; separating the packets is left to the unpacker.
        all.insert (all.end(), msg.begin(), msg.end());
    }

    all.resize (unpackSysExData (all.data(), (uint32_t) all.size()));
    if (all.size() < 4)
        return r;
    // n counts the data bytes before the checksum. A patch reply that unpacks to 4100 bytes gives
    // n = 4096, with the checksum read from bytes 4096 to 4099.
    const size_t n = all.size() - 4;
    // The word checksum is computed only for a whole number of 4-byte words. Otherwise 0 is the
    // value compared.
    const uint32_t computed = n % 4 == 0 ? checksumSwappedWords (all.data(), n) : 0u;
    r.checksumOk = readUint32 ((int) n, all.data()) == computed;
    // Drops the checksum so that data can be compared directly with the simulator's memory.
    all.resize (n);
    r.data = std::move (all);
    return r;
}

/** The program's side of the ports: what arrives at its input, with the thread and time of arrival. */
class ProgramInput : public MidiInputPortCallback
{
public:
    // Runs on the ports' delivery thread, so the lock guards the three vectors against the test
    // thread.
    void handleIncomingMidiMessage (MidiInputPort&, const juce::MidiMessage& message) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        const auto* raw = message.getRawData();
        messages.emplace_back (raw, raw + message.getRawDataSize());
        threads.push_back (std::this_thread::get_id());
        times.push_back (Clock::now());
    }

    // Hands over the messages and clears the thread and time records, so the next call sees only
    // later arrivals.
    std::vector<Bytes> take()
    {
        const std::lock_guard<std::mutex> guard (lock);
        threads.clear();
        times.clear();
        return std::exchange (messages, {});
    }

    // The three vectors run in parallel, with index i describing the same message. Tests that read
    // threads or times directly must hold this lock.
    std::mutex lock;
    std::vector<Bytes> messages;
    std::vector<std::thread::id> threads;
    std::vector<Clock::time_point> times;
};

class SimulatedDuvraTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Replies are fed without pacing so tests don't wait; only the pacing test sets a real
        // rate.
        duvra.setFeedRate (SimulatedDuvra::asFastAsPossible);
        open();
    }

    void open()
    {
        // The callback is programInput, so messages fed to this port land in its vectors.
        input = ports.openInput (portName, programInput);
        ASSERT_NE (input, nullptr);
        // As the program does: an input started just after the last one stopped must wait for the ports'
        // delivery thread to end.
        ports.getInputStartGate().start (*input);
        output = ports.openOutput (portName);
        ASSERT_NE (output, nullptr);
    }

    // Puts the single message at position 0 of a buffer and sends it at once.
    void send (const Bytes& message)
    {
        juce::MidiBuffer buffer;
        buffer.addEvent (juce::MidiMessage (message.data(), (int) message.size()), 0);
        output->sendBlockOfMessagesNow (buffer);
    }

    void sendAll (const std::vector<Bytes>& messages)
    {
        for (const auto& m : messages)
            send (m);
    }

    /** Everything that reached the program since the last call, once the synthesizer is idle. */
    std::vector<Bytes> replies()
    {
        // Waiting for idle first makes sure every message of a reply has been fed before taking
        // them.
        EXPECT_TRUE (duvra.waitUntilIdle());
        return programInput.take();
    }

    ReadReply ask (SysExCommand command, uint8_t parameter = 0)
    {
        // The request goes out on MIDI channel 1, the default of request.
        send (request (command, parameter));
        return readReply (replies());
    }

    ReceivedMessage lastReceived()
    {
        // Gives a default ReceivedMessage when nothing was recorded, so field checks fail instead
        // of reading an empty vector.
        EXPECT_TRUE (duvra.waitUntilIdle());
        const auto all = duvra.getReceived();
        return all.empty() ? ReceivedMessage() : all.back();
    }

    // Members are destroyed in reverse order: the ports go first, then programInput, the simulator
    // and last the in-memory ports. The simulator is built on ports, and the input holds
    // programInput as its callback, so both outlive their users.
    InMemoryMidiPorts ports;
    SimulatedDuvra duvra{ ports };
    ProgramInput programInput;
    std::unique_ptr<MidiInputPort> input;
    std::unique_ptr<MidiOutputPort> output;
};

// The scratch buffer of checksummedBytes is working space for patchRecordChecksum; record must
// hold a full patch record.
uint32_t checksumOfPatch (const Bytes& record)
{
    uint8_t scratch[PatchLayout::checksummedBytes];
    return patchRecordChecksum (scratch, record.data());
}
} // namespace

TEST_F (SimulatedDuvraTest, AnswersEveryRequestFromItsMemoryFramedAsTheSynthesizerFramesIt)
{
    // Each case pairs a request and its parameter with the reply command and arguments it must
    // bring, and the accessor that yields the memory it must carry.
    struct Case
    {
        SysExCommand request;
        uint8_t parameter;
        SysExCommand reply;
        Bytes arguments;
        std::function<Bytes (const SimulatedDuvra&)> memory;
    };
    // Requests for the current patch, pattern or sequence are answered with 126 as the first
    // argument, and bank requests echo the bank number.
    const Case cases[] = {
        { SysExCommand::statusRequest,
          3,
          SysExCommand::statusReply,
          { 0, 0, 0 },
          [] (auto& d) { return d.getStatusBlock(); } },
        { SysExCommand::infoRequest,
          0,
          SysExCommand::infoReply,
          { 0, 0, 0 },
          [] (auto& d) { return d.getInfoBlock(); } },
        { SysExCommand::setupRequest, 0, SysExCommand::setupData, { 0, 0, 0 }, [] (auto& d) { return d.getSetup(); } },
        { SysExCommand::patchRequest,
          0,
          SysExCommand::patchData,
          { 126, 0, 0 },
          [] (auto& d) { return d.getCurrentPatch(); } },
        { SysExCommand::patchBankRequest,
          2,
          SysExCommand::patchBankData,
          { 2, 0, 0 },
          [] (auto& d) { return d.getPatchBank (2); } },
        { SysExCommand::patternRequest,
          0,
          SysExCommand::patternData,
          { 126, 0, 0 },
          [] (auto& d) { return d.getCurrentPattern(); } },
        { SysExCommand::patternBankRequest,
          6,
          SysExCommand::patternBankData,
          { 6, 0, 0 },
          [] (auto& d) { return d.getPatternBank (6); } },
        { SysExCommand::sequenceRequest,
          0,
          SysExCommand::sequenceData,
          { 126, 0, 0 },
          [] (auto& d) { return d.getCurrentSequence(); } },
        { SysExCommand::sequenceBankRequest,
          1,
          SysExCommand::sequenceBankData,
          { 1, 0, 0 },
          [] (auto& d) { return d.getSequenceBank (1); } },
        { SysExCommand::bulkData, 0, SysExCommand::bulkData, { 0, 0, 0 }, [] (auto& d) { return d.getBulkMemory(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "request " << (int) c.request);
        const auto reply = ask (c.request, c.parameter);
        const auto expected = c.memory (duvra);

        ASSERT_FALSE (reply.messages.empty());
        EXPECT_EQ (reply.command(), (uint8_t) c.reply);
        EXPECT_EQ (reply.framingProblem, juce::String());
        EXPECT_EQ (reply.arguments(), c.arguments);
        // A packet carries at most 64 source bytes, and the data is followed by a 4-byte checksum.
        // A 4096-byte patch gives (4096 + 4 + 63) / 64 = 65 messages, the count the later tests
        // expect.
        EXPECT_EQ (reply.messages.size(), (expected.size() + 4 + 63) / 64);
        // All but the last message are marked 'G' for the first and 'H' for those after it. A
        // one-message reply skips this loop and is only marked 'I'.
        for (size_t m = 0; m + 1 < reply.messages.size(); ++m)
            EXPECT_EQ (reply.marker (m), m == 0 ? 'G' : 'H');
        EXPECT_EQ (reply.marker (reply.messages.size() - 1), 'I') << "a reply always ends with 'I', never 'J'";
        EXPECT_TRUE (reply.checksumOk);
        EXPECT_EQ (reply.data, expected);
    }

    // Sizes the program checks, and memory that holds real records.
    EXPECT_EQ (duvra.getStatusBlock().size(), 16u);
    EXPECT_EQ (duvra.getInfoBlock().size(), 256u);
    // This is eight bulk chunks of 0x60000 bytes, as written in the bulk-write test.
    EXPECT_EQ (duvra.getBulkMemory().size(), 3145728u);
    EXPECT_EQ (duvra.getSequenceBank (1).size(), 425984u);
    EXPECT_TRUE (isValidPatchRecord (duvra.getCurrentPatch().data()));
    const auto pattern = duvra.getCurrentPattern();
    EXPECT_EQ (readUint32 (0, pattern.data()), PatternLayout::tag);
    // A pattern record holds its tag in the word at offset 0, and at offset 4 the checksum of
    // everything from byte 8 onward.
    EXPECT_EQ (readUint32 (4, pattern.data()), checksumSwappedWords (pattern.data() + 8, pattern.size() - 8));
}

TEST_F (SimulatedDuvraTest, StatusReplyCarriesTheFlagsThePatchChecksumAndTheFirmwareVersion)
{
    duvra.setFirmwareVersion (0x00051234);
    // The request parameter comes back in byte 0 of the status block as its flags.
    auto status = ask (SysExCommand::statusRequest, 2).data;
    ASSERT_EQ (status.size(), 16u);

    // Worked out apart from the simulator: the first patch of factory bank 1 in its current format.
    Bytes factory (BankLayout::patchBankSize);
    // Bank index 0 is the factory bank taken apart from the simulator, to build the expected
    // checksum independently.
    ASSERT_TRUE (FactoryBanks::copyUpgradedBank (0, factory.data()));
    Bytes patch (factory.begin(), factory.begin() + PatchLayout::recordSize);
    EXPECT_EQ (status[0], 2);
    EXPECT_EQ (readUint32 (4, status.data()), checksumOfPatch (patch));
    EXPECT_EQ (readUint32 (8, status.data()), 0x00051234u);
    EXPECT_EQ (duvra.getLastStatusFlags(), 2);

    // An NRPN changes the patch; the next status shows the program's own checksum of the changed record.
    const ParameterChange change{ 2, 1, 0x50, 0x11 };
    uint8_t scratch[PatchLayout::checksummedBytes];
    applyParameterChangeToRecord (patch.data(), change, scratch);
    // The standard NRPN sequence on channel 1: controller 99 gives section 2, controller 98 gives
    // sub-parameter 1, and controllers 6 and 38 give the value bytes 0x50 and 0x11 of change.
    sendAll ({ { 0xB0, 99, 2 }, { 0xB0, 98, 1 }, { 0xB0, 6, 0x50 }, { 0xB0, 38, 0x11 } });
    status = ask (SysExCommand::statusRequest, 0).data;
    EXPECT_EQ (readUint32 (4, status.data()), checksumOfPatch (patch));
    // Compares with the unchanged factory record to show that the NRPN really altered the
    // checksum.
    EXPECT_NE (checksumOfPatch (patch), checksumOfPatch (Bytes (factory.begin(), factory.begin() + 4096)));
}

TEST_F (SimulatedDuvraTest, ScreenshotsRawAndCompressedGiveBackTheDisplay)
{
    // Alternates runs of 17 equal bytes: i from 0 to 16 gives 0x11, 17 to 33 gives 0x0F, and so
    // on.
    Bytes runsAcrossSixteen (4096);
    for (size_t i = 0; i < runsAcrossSixteen.size(); ++i)
        runsAcrossSixteen[i] = (uint8_t) ((i / 17) % 2 == 0 ? 0x11 : 0x0F);

    const std::pair<const char*, Bytes> screens[] = {
        { "initial", duvra.getScreen() },        { "blank", Bytes (4096, 0x00) },     { "lit", Bytes (4096, 0xFF) },
        { "literals", patternedData (4096, 5) }, { "runs of 17", runsAcrossSixteen },
    };

    for (const auto& [name, image] : screens)
    {
        SCOPED_TRACE (name);
        duvra.setScreen (image);

        // Each image is asked for twice, compressed and then raw, and both forms must give back
        // the same display.
        duvra.setScreenshotCompressed (true);
        auto reply = ask (SysExCommand::screenshotRequest);
        EXPECT_EQ (reply.command(), (uint8_t) SysExCommand::screenshotCompressed);
        EXPECT_TRUE (reply.checksumOk);
        // Prefilled with 0xAA, so any byte that the decoder fails to write shows up as a mismatch.
        Bytes decoded (4096, 0xAA);
        EXPECT_EQ (decodeScreenImage (reply.data.data(), reply.data.size(), decoded.data()), 4096);
        EXPECT_EQ (decoded, image);

        duvra.setScreenshotCompressed (false);
        reply = ask (SysExCommand::screenshotRequest);
        EXPECT_EQ (reply.command(), (uint8_t) SysExCommand::screenshotRaw);
        EXPECT_EQ (reply.data, image);
    }

    // An all-blank screen must compress to under 300 of its 4096 bytes.
    EXPECT_LT (SimulatedDuvra::compressScreenImage (Bytes (4096, 0).data()).size(), 300u);
}

TEST_F (SimulatedDuvraTest, TakesTheProgramsTransfersIntoItsMemoryAndGivesThemBack)
{
    struct Case
    {
        SysExCommand send;
        SysExArguments arguments;
        size_t size;
        SysExCommand request;
        uint8_t parameter;
    };
    const Case cases[] = {
        { SysExCommand::setupData, { 0, 0, 0 }, 256, SysExCommand::setupRequest, 0 },
        { SysExCommand::patchData, { 126, 5, 0 }, 4096, SysExCommand::patchRequest, 0 },
        { SysExCommand::patchBankData, { 3, 0, 0 }, 204800, SysExCommand::patchBankRequest, 3 },
        { SysExCommand::patternData, { 126, 2, 0 }, 2048, SysExCommand::patternRequest, 0 },
        { SysExCommand::patternBankData, { 4, 0, 0 }, 16384, SysExCommand::patternBankRequest, 4 },
        { SysExCommand::sequenceData, { 126, 0, 0 }, 53248, SysExCommand::sequenceRequest, 0 },
        { SysExCommand::sequenceBankData, { 1, 0, 0 }, 425984, SysExCommand::sequenceBankRequest, 1 },
    };

    // The seed is raised before each case, so every transfer carries a different pattern.
    uint32_t seed = 10;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "command " << (int) c.send);
        const auto data = patternedData (c.size, ++seed);
        // Encoded for MIDI channel 4; the simulator records this as channel byte 3, one less than
        // the channel.
        const auto messages = splitMessages (encode (data, c.send, c.arguments, 4));
        sendAll (messages);

        const auto got = lastReceived();
        EXPECT_EQ (got.kind, Kind::transfer);
        EXPECT_EQ (got.command, (uint8_t) c.send);
        EXPECT_EQ (got.channelByte, 3);
        EXPECT_EQ (got.arguments, c.arguments);
        EXPECT_EQ (got.messageCount, (int) messages.size());
        EXPECT_TRUE (got.checksumOk);
        EXPECT_TRUE (got.applied) << got.problem;
        EXPECT_EQ (got.data, data);
        // A transfer gets no reply; the read-back through the matching request below proves that
        // it was stored.
        EXPECT_TRUE (replies().empty()) << "a transfer is not answered";

        EXPECT_EQ (ask (c.request, c.parameter).data, data);
    }
}

TEST_F (SimulatedDuvraTest, BulkWriteOfEightChunksReplacesTheWholeMemory)
{
    const auto image = patternedData (3145728, 77);
    // Eight chunks of 0x60000 bytes cover the whole 3145728-byte memory.
    constexpr size_t chunk = 0x60000;
    for (int k = 0; k < 8; ++k)
    {
        const Bytes part (image.begin() + (long) (chunk * (size_t) k),
                          image.begin() + (long) (chunk * (size_t) (k + 1)));
        // The start sector is split into two 7-bit argument bytes, because SysEx data bytes keep
        // bit 7 clear. For k = 7 the sector is 672, which gives 5 and 32, as checked below.
        const int sector = 96 * k;
        sendAll (splitMessages (
            encode (part, SysExCommand::bulkWrite, { (uint8_t) (sector / 128), (uint8_t) (sector % 128), 96 })));
    }

    ASSERT_TRUE (duvra.waitUntilIdle());
    const auto chunks = duvra.getReceived (Kind::transfer);
    ASSERT_EQ (chunks.size(), 8u);
    for (const auto& c : chunks)
        EXPECT_TRUE (c.applied) << c.problem;
    EXPECT_EQ (chunks[7].arguments, (SysExArguments{ 5, 32, 96 }));
    EXPECT_TRUE (duvra.getBulkMemory() == image);
    EXPECT_TRUE (ask (SysExCommand::bulkData).data == image);
}

TEST_F (SimulatedDuvraTest, RejectsWhatItCannotTakeAndKeepsItsMemory)
{
    const auto patch = patternedData (4096, 3);
    const auto patchMessages = splitMessages (encode (patch, SysExCommand::patchData, { 126, 0, 0 }));

    auto flippedData = patchMessages;
    // Flips one bit inside the first packet's encoded data, so the framing stays valid but the
    // checksum no longer matches.
    flippedData[0][13] ^= 0x01;
    auto withoutFirst = patchMessages;
    withoutFirst.erase (withoutFirst.begin());
    // A 10-byte payload fits in one message. Relabelling it 'G' makes it claim to be the first of
    // several.
    auto shortFirst = splitMessages (encode (patternedData (10, 4), SysExCommand::patchData, { 126, 0, 0 }));
    shortFirst[0][SysExFrame::markerOffset] = 'G';
    auto otherCommandAtEnd = patchMessages;
    otherCommandAtEnd.back()[SysExFrame::commandOffset] = (uint8_t) SysExCommand::patternData;
    auto otherModel = request (SysExCommand::patchRequest);
    // Byte 4 holds the model id that readReply checks.
    otherModel[4] = 7;
    auto highBitInside = request (SysExCommand::patchBankRequest);
    // A data byte with bit 7 set, inside an otherwise valid request.
    highBitInside[8] = 0x81;
    auto longRequest = request (SysExCommand::statusRequest);
    // One extra byte before F7 makes the request 11 bytes long.
    longRequest.insert (longRequest.end() - 1, 0x00);
    auto unknownCommand = request (SysExCommand::patchRequest);
    // Byte 7 is the command byte, so 99 gives a command the simulator does not know.
    unknownCommand[7] = 99;

    struct Case
    {
        const char* name;
        std::vector<Bytes> messages;
        Kind kind;
        const char* problem;
    };
    // Bad checksums, wrong sizes and wrong places are recorded as transfers that were refused.
    // Broken framing, foreign or other-model messages and bad requests are rejected before they
    // reach that stage.
    const Case cases[] = {
        { "bad checksum", flippedData, Kind::transfer, "checksum mismatch" },
        { "no first packet", withoutFirst, Kind::rejected, "without a first packet" },
        { "short first packet", shortFirst, Kind::rejected, "a packet of 14 bytes" },
        { "command changed", otherCommandAtEnd, Kind::rejected, "another command" },
        { "patch too short", splitMessages (encode (patternedData (4092, 1), SysExCommand::patchData, { 126, 0, 0 })),
          Kind::transfer, "4092 bytes where 4096" },
        { "patch for another place", splitMessages (encode (patch, SysExCommand::patchData, { 5, 0, 0 })),
          Kind::transfer, "place 5" },
        { "foreign", { { 0xF0, 0x7D, 0x01, 0x02, 0xF7 } }, Kind::rejected, "foreign" },
        { "another model", { otherModel }, Kind::rejected, "another model" },
        { "bit 7 inside", { highBitInside }, Kind::rejected, "bit 7" },
        { "long request", { longRequest }, Kind::rejected, "a request of 11 bytes" },
        { "unknown command", { unknownCommand }, Kind::rejected, "unknown command" },
    };

    // Every case must leave this patch as it was.
    const auto before = duvra.getCurrentPatch();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        sendAll (c.messages);
        const auto got = lastReceived();
        EXPECT_EQ (got.kind, c.kind);
        EXPECT_FALSE (got.applied);
        EXPECT_TRUE (got.problem.contains (c.problem)) << got.problem;
        EXPECT_TRUE (replies().empty());
        EXPECT_EQ (duvra.getCurrentPatch(), before);
    }
}

TEST_F (SimulatedDuvraTest, FirmwareBlocksMakeTheImageAndItsVersionShowsInTheStatus)
{
    duvra.setFirmwareVersion (0x00050120);
    for (const size_t size : { size_t (200), size_t (128) })
    {
        SCOPED_TRACE (size);
        auto image = patternedData (size, 9);
        // Bytes are masked to 7 bits, so the image can be packed into the SysEx blocks.
        for (auto& b : image)
            b &= 0x7F;
        // Bytes 10 and 11 of the image become the low half of the status version word, under the
        // 0x0005 upper half. For size 200, 200 % 3 = 2, which gives 0x14 and so 0x00051434.
        image[10] = 0x34;
        image[11] = (uint8_t) (0x12 + size % 3);

        // The block count is size / 64 + 1, so 200 bytes take 4 blocks and 128 bytes take 3.
        const int blocks = (int) size / 64 + 1;
        for (int b = 0; b < blocks; ++b)
            send (buildFirmwareSysExPacket (b, image.data(), image.size(), blocks, model, 1));

        const auto got = lastReceived();
        EXPECT_EQ (got.kind, Kind::firmware);
        EXPECT_EQ (got.messageCount, blocks);
        EXPECT_EQ (got.data, image);
        EXPECT_TRUE (got.applied);
        EXPECT_EQ (readUint32 (8, ask (SysExCommand::statusRequest).data.data()),
                   0x00050000u | (uint32_t) (image[11] << 8) | 0x34u);
    }
}

TEST_F (SimulatedDuvraTest, NrpnsChangeItsCurrentPatchWithThePartsItLastReceived)
{
    auto expected = duvra.getCurrentPatch();
    uint8_t scratch[PatchLayout::checksummedBytes];

    // Status byte 0xB2 is channel 3. A value-LSB controller with no NRPN number yet is recorded
    // only as a channel message.
    sendAll ({ { 0xB2, 38, 5 } });
    EXPECT_EQ (lastReceived().kind, Kind::channelMessage) << "a 38 before any 99, 98 and 6 changes nothing";
    EXPECT_EQ (duvra.getCurrentPatch(), expected);

    // The program leaves out 99 and 98 while they stay the same.
    sendAll ({ { 0xB2, 99, 5 }, { 0xB2, 98, 11 }, { 0xB2, 6, 64 }, { 0xB2, 38, 0 }, { 0xB2, 6, 70 }, { 0xB2, 38, 3 } });
    ASSERT_TRUE (duvra.waitUntilIdle());
    const auto changes = duvra.getReceived (Kind::parameterChange);
    ASSERT_EQ (changes.size(), 2u);
    // The channel is the status byte's low nibble plus one: 0xB2 gives 3.
    EXPECT_EQ (changes[0].midiChannel, 3);
    for (const auto& [got, want] : { std::pair (changes[0].change, ParameterChange{ 5, 11, 64, 0 }),
                                     std::pair (changes[1].change, ParameterChange{ 5, 11, 70, 3 }) })
    {
        EXPECT_EQ (Bytes ({ got.section, got.subParameter, got.valueMsb, got.valueLsb }),
                   Bytes ({ want.section, want.subParameter, want.valueMsb, want.valueLsb }));
        // The changes are applied to expected in the order they were sent, as the simulator must
        // apply them.
        applyParameterChangeToRecord (expected.data(), want, scratch);
    }
    EXPECT_EQ (duvra.getCurrentPatch(), expected);
}

TEST_F (SimulatedDuvraTest, ProgramChangeMakesAPatchOfItsFirstBankCurrent)
{
    // Program 7 on channel 1 must make patch 7 of bank 0 current, that is bytes 7 × 4096 to 8 ×
    // 4096.
    sendAll ({ { 0xC0, 7 } });
    const auto got = lastReceived();
    EXPECT_EQ (got.kind, Kind::programChange);
    EXPECT_EQ (got.program, 7);
    const auto bank = duvra.getPatchBank (0);
    EXPECT_EQ (duvra.getCurrentPatch(), Bytes (bank.begin() + 7 * 4096, bank.begin() + 8 * 4096));
    EXPECT_EQ (ask (SysExCommand::patchRequest).arguments(), (Bytes{ 126, 7, 0 }));

    const auto patch = duvra.getCurrentPatch();
    // Program 100 is recorded as the current program, yet the current patch stays as it was.
    sendAll ({ { 0xC0, 100 } });
    EXPECT_EQ (lastReceived().program, 100);
    EXPECT_EQ (duvra.getCurrentProgram(), 100);
    EXPECT_EQ (duvra.getCurrentPatch(), patch);
}

TEST_F (SimulatedDuvraTest, InjectedFaultsSpoilTheNextReplyOfTheirCommand)
{
    struct Case
    {
        Fault fault;
        size_t messagesArriving;
        std::function<void (const ReadReply&)> check;
    };
    // A patch reply normally takes 65 messages; messagesArriving is how many of them each fault
    // lets through.
    const Case cases[] = {
        { Fault::badChecksum, 65,
          [] (auto& r)
          {
              EXPECT_EQ (r.data.size(), 4096u);
              EXPECT_FALSE (r.checksumOk);
          } },
        { Fault::wrongLength, 65, [] (auto& r) { EXPECT_EQ (r.data.size(), 4095u); } },
        { Fault::truncated, 32,
          [] (auto& r)
          {
              for (const auto& m : r.messages)
                  EXPECT_NE (m[SysExFrame::markerOffset], 'I');
          } },
        { Fault::foreignManufacturer, 65,
          [] (auto& r)
          {
              for (const auto& m : r.messages)
                  EXPECT_EQ (Bytes (m.begin() + 1, m.begin() + 4), (Bytes{ 0x7D, 0, 0 }));
          } },
        { Fault::loneOnlyPacket, 1,
          [] (auto& r)
          {
              EXPECT_EQ (r.marker (0), 'J');
              EXPECT_EQ (r.data.size(), 4096u);
              EXPECT_TRUE (r.checksumOk);
          } },
        { Fault::silence, 0, [] (auto&) {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "fault " << (int) c.fault);
        // The fault is armed for replies whose command is patchData, so only the next patch reply
        // is spoiled.
        duvra.injectFault (c.fault, (int) SysExCommand::patchData);

        const auto status = ask (SysExCommand::statusRequest);
        EXPECT_TRUE (status.checksumOk) << "a fault for patches leaves the status reply alone";

        const auto reply = ask (SysExCommand::patchRequest);
        EXPECT_EQ (reply.messages.size(), c.messagesArriving);
        c.check (reply);
        ASSERT_FALSE (duvra.getReplies().empty());
        EXPECT_EQ (duvra.getReplies().back().fault, c.fault);
        EXPECT_EQ (duvra.getReplies().back().messagesFed, (int) c.messagesArriving);

        EXPECT_TRUE (ask (SysExCommand::patchRequest).checksumOk) << "the fault is spent";
    }

    // Each case asks for a patch twice, so exactly 12 patch requests have been answered. A count
    // of 13 with a zero wait must fail.
    EXPECT_TRUE (duvra.waitForAnswered (SysExCommand::patchRequest, 2 * std::size (cases), 0))
        << "a silenced request counts as answered";
    EXPECT_FALSE (duvra.waitForAnswered (SysExCommand::patchRequest, 2 * std::size (cases) + 1, 0));

    // Silent mode drops every reply, whatever the command, until it is switched off.
    duvra.setSilent (true);
    EXPECT_TRUE (ask (SysExCommand::infoRequest).messages.empty());
    duvra.setSilent (false);
    EXPECT_TRUE (ask (SysExCommand::infoRequest).checksumOk);
}

TEST_F (SimulatedDuvraTest, ListeningOnAChannelItTakesOnlyWhatComesOnThatChannel)
{
    duvra.setMidiChannel (5);
    const auto before = duvra.getCurrentPatch();
    // 0xB0 is channel 1 and 0xC1 is channel 2, neither of which is channel 5. The request below
    // uses channel 1 and the transfer channel 6, so each message is recorded with "another
    // channel".
    sendAll ({ { 0xB0, 99, 2 }, { 0xB0, 98, 1 }, { 0xB0, 6, 64 }, { 0xB0, 38, 0 }, { 0xC1, 3 } });
    EXPECT_TRUE (replies().empty());
    send (request (SysExCommand::statusRequest, 0, 1));
    EXPECT_TRUE (replies().empty());
    sendAll (splitMessages (encode (patternedData (4096, 2), SysExCommand::patchData, { 126, 0, 0 }, 6)));
    ASSERT_TRUE (duvra.waitUntilIdle());
    for (const auto& r : duvra.getReceived())
    {
        EXPECT_NE (r.kind, Kind::parameterChange);
        EXPECT_FALSE (r.applied);
        EXPECT_EQ (r.problem, "another channel");
    }
    EXPECT_EQ (duvra.getCurrentPatch(), before);

    // On its own channel the same NRPN goes in, and SysEx is answered on the channel byte 4.
    duvra.clearRecords();
    // Status byte 0xB4 is channel 5, the channel the simulator now listens on.
    sendAll ({ { 0xB4, 99, 2 }, { 0xB4, 98, 1 }, { 0xB4, 6, 64 }, { 0xB4, 38, 0 } });
    EXPECT_EQ (lastReceived().kind, Kind::parameterChange);
    send (request (SysExCommand::statusRequest, 0, 5));
    const auto status = replies();
    ASSERT_EQ (status.size(), 1u);
    EXPECT_EQ (status[0][SysExFrame::channelOffset], 4);
}

TEST_F (SimulatedDuvraTest, SendsAnyDataAsAReplyThroughTheSameFaults)
{
    // Even empty data makes one message: a 12-byte header, one 5-byte group for the checksum, and
    // F7.
    duvra.sendTransfer ((uint8_t) SysExCommand::screenshotCompressed, {});
    auto reply = readReply (replies());
    ASSERT_EQ (reply.messages.size(), 1u);
    EXPECT_EQ (reply.messages[0].size(), 12u + 5u + 1u) << "a header, one group of the checksum, F7";
    EXPECT_EQ (reply.marker (0), 'I');
    EXPECT_TRUE (reply.data.empty());
    EXPECT_TRUE (reply.checksumOk);

    duvra.injectFault (Fault::badChecksum, (int) SysExCommand::patchData);
    // The armed fault applies to this transfer too, because it is sent with the patchData command.
    duvra.sendTransfer ((uint8_t) SysExCommand::patchData, patternedData (100, 1), { 126, 9, 0 });
    reply = readReply (replies());
    EXPECT_EQ (reply.arguments(), (Bytes{ 126, 9, 0 }));
    EXPECT_EQ (reply.data, patternedData (100, 1));
    EXPECT_FALSE (reply.checksumOk);
    // A transfer sent on the simulator's own initiative is recorded with request 0.
    EXPECT_EQ (duvra.getReplies().back().request, 0);
}

TEST_F (SimulatedDuvraTest, UnplugMidTransferCutsTheReplyAndTheSynthesizerCanBePluggedBackIn)
{
    duvra.injectFault (Fault::unplugMidTransfer);
    const auto cut = ask (SysExCommand::patchBankRequest, 1);
    // Patch bank 1 is 204800 bytes plus a 4-byte checksum, which takes 3201 messages. The unplug
    // stops the reply after half of them, 1600.
    EXPECT_EQ (cut.messages.size(), 3201u / 2);
    EXPECT_FALSE (duvra.isPlugged());
    EXPECT_FALSE (ports.getInputNames().contains (portName));
    EXPECT_FALSE (ports.getOutputNames().contains (portName));

    send (request (SysExCommand::statusRequest));
    EXPECT_TRUE (replies().empty()) << "the program's ports died with the device";

    // After plugging back in, the old input is stopped through the start gate and both ports are
    // dropped before they are reopened, as the program does.
    duvra.plug();
    ports.getInputStartGate().stop (*input);
    input.reset();
    output.reset();
    open();
    const auto reply = ask (SysExCommand::patchBankRequest, 1);
    EXPECT_TRUE (reply.checksumOk);
    EXPECT_EQ (reply.data, duvra.getPatchBank (1));
}

TEST_F (SimulatedDuvraTest, UnpluggingDropsAHalfReadTransfer)
{
    const auto messages = splitMessages (encode (patternedData (4096, 8), SysExCommand::patchData, { 126, 0, 0 }));
    // Ten packets of the patch arrive before the unplug, and the rest only after plugging back in.
    sendAll ({ messages.begin(), messages.begin() + 10 });
    ASSERT_TRUE (duvra.waitUntilIdle());

    duvra.unplug();
    duvra.plug();
    ports.getInputStartGate().stop (*input);
    input.reset();
    output.reset();
    open();
    sendAll ({ messages.begin() + 10, messages.end() });

    const auto got = lastReceived();
    EXPECT_EQ (got.kind, Kind::rejected);
    // The remaining packets are rejected as having no first packet, which shows that unplugging
    // discarded the half-read transfer.
    EXPECT_TRUE (got.problem.contains ("without a first packet")) << got.problem;
}

TEST_F (SimulatedDuvraTest, RepliesAreFedOnTheSimulatorsThreadNeverOnTheSendersThread)
{
    send (request (SysExCommand::patchRequest));
    ASSERT_TRUE (duvra.waitUntilIdle());
    // The lock is held while reading threads, which the delivery thread writes.
    const std::lock_guard<std::mutex> guard (programInput.lock);
    // All 65 messages of the patch reply must come from one thread, and that thread must not be
    // the test thread.
    ASSERT_EQ (programInput.threads.size(), 65u);
    for (const auto& id : programInput.threads)
    {
        EXPECT_NE (id, std::this_thread::get_id());
        EXPECT_EQ (id, programInput.threads.front());
    }
}

TEST_F (SimulatedDuvraTest, RepliesArePacedAtTheFeedRate)
{
    // 5394 bytes at 200000 bytes per second take 27 ms; a burst may run at most 1 ms ahead. Only the
    // lower bound is checked, from before the request: a slow machine may take longer, never shorter. (From
    // the first reply message it would be shorter whenever that one arrived late.)
    duvra.setFeedRate (200000.0);
    const auto asked = Clock::now();
    send (request (SysExCommand::patchRequest));
    ASSERT_TRUE (duvra.waitUntilIdle());
    const std::lock_guard<std::mutex> guard (programInput.lock);
    ASSERT_EQ (programInput.times.size(), 65u);
    EXPECT_GE (programInput.times.back() - asked, std::chrono::milliseconds (24));
}

TEST_F (SimulatedDuvraTest, ItsOwnParameterChangeIsAppliedAndSentAsFourControllers)
{
    auto expected = duvra.getCurrentPatch();
    const ParameterChange change{ 24, 1, 0x30, 0x05 };
    uint8_t scratch[PatchLayout::checksummedBytes];
    applyParameterChangeToRecord (expected.data(), change, scratch);

    // Channel 2 appears as status byte 0xB1. The change goes out as controllers 99, 98, 6 and 38
    // and is also applied to the simulator's own patch.
    duvra.sendParameterChange (change, 2);
    EXPECT_EQ (replies(),
               (std::vector<Bytes>{ { 0xB1, 99, 24 }, { 0xB1, 98, 1 }, { 0xB1, 6, 0x30 }, { 0xB1, 38, 0x05 } }));
    EXPECT_EQ (duvra.getCurrentPatch(), expected);
}

TEST (SimulatedDuvraPorts, ListensOnlyToItsOwnOutputAndKeepsAnEarlierHook)
{
    InMemoryMidiPorts ports;
    std::atomic<int> seenByEarlierHook{ 0 };
    // This hook is installed before the simulator is built, and it must still see every sent
    // message afterwards.
    ports.onMessageSent = [&] (const juce::String&, const InMemoryMidiPorts::SentMessage&) { ++seenByEarlierHook; };
    // An unrelated output whose messages the simulator must ignore.
    ports.plugOutput ("Keys");

    // Custom port names replace the default, so the simulator listens only on "Duvra-6 Out B".
    SimulatedDuvra duvra (ports, "Duvra-6 In B", "Duvra-6 Out B");
    duvra.setFeedRate (SimulatedDuvra::asFastAsPossible);
    ProgramInput programInput;
    auto input = ports.openInput ("Duvra-6 In B", programInput);
    ASSERT_NE (input, nullptr);
    input->start();

    const auto statusRequest = request (SysExCommand::statusRequest);
    juce::MidiBuffer buffer;
    buffer.addEvent (juce::MidiMessage (statusRequest.data(), (int) statusRequest.size()), 0);
    // The same status request goes out on both outputs. The earlier hook sees both, while the
    // simulator records and answers only one.
    for (const char* name : { "Keys", "Duvra-6 Out B" })
    {
        auto output = ports.openOutput (name);
        ASSERT_NE (output, nullptr);
        output->sendBlockOfMessagesNow (buffer);
    }

    ASSERT_TRUE (duvra.waitUntilIdle());
    EXPECT_EQ (seenByEarlierHook.load(), 2);
    EXPECT_EQ (duvra.getReceived().size(), 1u);
    EXPECT_EQ (readReply (programInput.take()).command(), (uint8_t) SysExCommand::statusReply);
}
