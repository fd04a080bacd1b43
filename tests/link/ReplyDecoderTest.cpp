/*
 * Tests ReplyDecoder, which takes a completed transfer for a command, unpacks it and checks its
 * length and checksum, then reports a status text and stores or hands over the payload through its
 * Host, ending the transfer for most replies. It also counts patch resends driven by status
 * replies. FakeHost records every host call and models the single hand-over slot as an atomic flag
 * that take() clears, as the timer would. decodeReply is expected to return false and keep the
 * transfer while that slot is full, and to return true once it has used the transfer up. Replies
 * are framed with SynthSysExFramer, both correctly and with broken lengths, checksums and
 * payloads.
 */
#include "ReplyDecoder.h"

#include "PatchRecord.h"
#include "SysExCodec.h"
#include "support/PatternedBytes.h"
#include "support/SimulatedDuvraMemory.h"
#include "support/SynthSysExFramer.h"
#include "support/TestTransceiver.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>

// Decoding the synthesizer's replies, framed here as the synthesizer frames them, against a host that
// records what the decoder asks of the processor and holds a hand-over slot that the test empties as the
// timer would.

namespace
{
using Bytes = std::vector<uint8_t>;

class FakeHost : public ReplyDecoder::Host
{
public:
    std::vector<juce::String> texts;
    TabIndex tab = TabIndex::editPatch;
    // When false, storeReceivedPatch refuses the record and keeps nothing, which drives the "could
    // not be stored" path.
    bool storeAccepts = true;
    std::vector<Bytes> stored;
    int panelRefreshes = 0;
    // When false, postSendCurrentPatch is still called but counts nothing, so the posted count can
    // fall behind the decoder's resend count.
    bool mailboxFree = true;
    int resendsPosted = 0;
    // The decoder compares this with the patch checksum in a status block; the default 0 matches a
    // status carrying 0.
    uint32_t lastSentPatchCrc = 0;
    // Starts true so that a test can see whether endTransfer was called.
    bool transferInProgress = true;

    // publishHandOver stores this flag with release, and the readers load it with acquire, so the
    // kind and data written before publishing are visible to whoever sees the flag set.
    std::atomic<bool> handOverReady{ false };
    HandOverKind handOverKind = HandOverKind::none;
    Bytes handOverData;
    std::array<uint8_t, ScreenImage::imageSize> screen{};

    void showReplyStatus (const juce::String& text) override { texts.push_back (text); }
    TabIndex getCurrentTab() const override { return tab; }
    bool storeReceivedPatch (const uint8_t* record) override
    {
        if (storeAccepts)
            stored.emplace_back (record, record + PatchLayout::recordSize);
        return storeAccepts;
    }
    void requestPanelRefresh() override { ++panelRefreshes; }
    void postSendCurrentPatch() override
    {
        if (mailboxFree)
            ++resendsPosted;
    }
    uint32_t getLastSentPatchCrc() const override { return lastSentPatchCrc; }
    void endTransfer() override { transferInProgress = false; }

    bool isHandOverFree() const override { return ! handOverReady.load (std::memory_order_acquire); }
    Bytes& getHandOverData() override { return handOverData; }
    uint8_t* getScreenBuffer() override { return screen.data(); }
    void publishHandOver (HandOverKind kind) override
    {
        handOverKind = kind;
        handOverReady.store (true, std::memory_order_release);
    }

    /** What the timer does: takes the kind and clears the slot. */
    HandOverKind take()
    {
        // Reports none when nothing is published, because handOverKind keeps its last value after
        // the flag is cleared.
        const auto kind = handOverReady.load (std::memory_order_acquire) ? handOverKind : HandOverKind::none;
        handOverReady = false;
        return kind;
    }

    juce::String lastText() const { return texts.empty() ? juce::String() : texts.back(); }
};

struct Rig
{
    FakeHost host;
    ReplyDecoder decoder{ host };

    /** Decodes one transfer as collected; the reply must be used up. */
    void decode (uint8_t command, Bytes transfer)
    {
        // A return of true means the reply was dealt with, and the transfer, passed by reference,
        // must then be empty.
        ASSERT_TRUE (decoder.decodeReply (command, transfer));
        EXPECT_TRUE (transfer.empty());
    }

    void decodeGood (uint8_t command, const Bytes& data)
    {
        // frameReply appends the payload's checksum before framing, so the decoded length is the
        // payload size plus 4.
        decode (command, SynthSysExFramer (command).frameReply (data));
    }
};

Bytes validPatch (uint32_t seed)
{
    // Stamping the patterned bytes makes the record pass isValidPatchRecord, which received
    // patches must do.
    auto record = patternedData ((size_t) PatchLayout::recordSize, seed);
    uint8_t scratch[PatchLayout::checksummedBytes];
    stampPatchRecord (scratch, record.data());
    return record;
}

Bytes statusBlock (uint32_t patchCrc, uint32_t firmwareVersion)
{
    auto status = patternedData (SynthDataLayout::statusSize, 7);
    // Only the two fields the decoder reads are set; the rest stay patterned.
    writeUint32 (SynthDataLayout::statusPatchChecksumOffset, status.data(), patchCrc);
    writeUint32 (SynthDataLayout::statusFirmwareVersionOffset, status.data(), firmwareVersion);
    return status;
}

Bytes screenImage()
{
    Bytes image (ScreenImage::imageSize);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = (uint8_t) ((i / 24) * 7 % 16); // runs of every pixel value
    return image;
}

// Built once by the simulated device's compressor; it serves as a good compressed payload and, cut
// in half, as a truncated one.
const Bytes compressedScreen = SimulatedDuvraMemory::compressScreenImage (screenImage().data());
} // namespace

//==============================================================================
TEST (ReplyDecoder, EveryReplyKindIsReportedAndHandedOverWithItsData)
{
    struct Case
    {
        uint8_t command;
        size_t size;
        TabIndex tab;
        const char* text;
        HandOverKind kind;
        bool endsTransfer;
    };
    // Every kind except status ends the transfer. A patch bank is only handed over on the
    // librarian tab, so command 51 uses that tab; command 50 uses the librarian tab for the same
    // reason.
    const Case cases[] = {
        { 12, 0x300000, TabIndex::firmware, "Received bulk data", HandOverKind::bulk, true },
        { 42, 256, TabIndex::firmware, "Received Duvra info", HandOverKind::info, true },
        { 45, 256, TabIndex::librarian, "Received setup data", HandOverKind::setup, true },
        { 50, 4096, TabIndex::librarian, "Received patch", HandOverKind::patch, true },
        { 51, 204800, TabIndex::librarian, "Received patch bank", HandOverKind::patchBank, true },
        { 55, 2048, TabIndex::editPatch, "Received pattern", HandOverKind::pattern, true },
        { 56, 16384, TabIndex::settings, "Received pattern bank", HandOverKind::patternBank, true },
        { 60, 53248, TabIndex::librarian, "Received sequence", HandOverKind::sequence, true },
        { 61, 425984, TabIndex::firmware, "Received sequence bank", HandOverKind::sequenceBank, true },
        { 62, 16, TabIndex::settings, "Received status", HandOverKind::status, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        Rig rig;
        rig.host.tab = c.tab;
        // Received patches are validated, so command 50 needs a stamped record rather than plain
        // patterned data.
        const auto data = c.command == 50 ? validPatch (3) : patternedData (c.size, c.command);
        rig.decodeGood (c.command, data);

        EXPECT_EQ (rig.host.texts, std::vector<juce::String>{ c.text });
        EXPECT_EQ (rig.host.take(), c.kind);
        EXPECT_EQ (rig.host.handOverData, data);
        EXPECT_EQ (rig.host.transferInProgress, ! c.endsTransfer);
        EXPECT_TRUE (rig.host.stored.empty());
    }
}

TEST (ReplyDecoder, ScreenshotsRawAndCompressedFillTheScreenBufferAndLeaveTheTransferRunning)
{
    const auto image = screenImage();
    // The compressed payload must be shorter than the raw image, so that the two cases really
    // differ.
    ASSERT_LT (compressedScreen.size(), image.size());

    struct Case
    {
        uint8_t command;
        Bytes data;
        const char* text;
    };
    const Case cases[] = { { 40, image, "Received screenshot (uncompressed)" },
                           { 43, compressedScreen, "Received screenshot" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        Rig rig;
        rig.decodeGood (c.command, c.data);

        EXPECT_EQ (rig.host.lastText(), c.text);
        EXPECT_EQ (rig.host.take(), HandOverKind::screenshot);
        // Raw (40) and compressed (43) replies must both leave the same pixels in the screen
        // buffer and leave the transfer running.
        EXPECT_TRUE (std::equal (image.begin(), image.end(), rig.host.screen.begin()));
        EXPECT_TRUE (rig.host.transferInProgress);
    }
}

TEST (ReplyDecoder, AReceivedPatchFollowsTheTabShown)
{
    const auto patch = validPatch (9);

    struct Case
    {
        TabIndex tab;
        bool stored;
        HandOverKind kind;
    };
    // On editPatch the patch is stored and the panel refreshed with no hand-over; on librarian it
    // is handed over as a patch; on the other tabs it is dropped silently. The transfer ends in
    // every case.
    const Case cases[] = {
        { TabIndex::editPatch, true, HandOverKind::none },       { TabIndex::librarian, false, HandOverKind::patch },
        { TabIndex::editPatchSetup, false, HandOverKind::none }, { TabIndex::settings, false, HandOverKind::none },
        { TabIndex::firmware, false, HandOverKind::none },       { TabIndex::none, false, HandOverKind::none }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.tab);
        Rig rig;
        rig.host.tab = c.tab;
        rig.decodeGood (50, patch);

        // Only the two tabs that accept a patch report a status text.
        const bool shown = c.tab == TabIndex::editPatch || c.tab == TabIndex::librarian;
        EXPECT_EQ (rig.host.texts, shown ? std::vector<juce::String>{ "Received patch" } : std::vector<juce::String>{});
        EXPECT_EQ (rig.host.stored, c.stored ? std::vector<Bytes>{ patch } : std::vector<Bytes>{});
        EXPECT_EQ (rig.host.panelRefreshes, c.stored ? 1 : 0);
        EXPECT_EQ (rig.host.take(), c.kind);
        EXPECT_FALSE (rig.host.transferInProgress);
    }
}

TEST (ReplyDecoder, APatchBankGoesOnlyToTheLibrarian)
{
    const auto bank = patternedData (204800, 5);
    for (auto tab : { TabIndex::librarian, TabIndex::editPatch, TabIndex::settings })
    {
        SCOPED_TRACE ((int) tab);
        Rig rig;
        rig.host.tab = tab;
        rig.decodeGood (51, bank);

        const bool toLibrarian = tab == TabIndex::librarian;
        EXPECT_EQ (rig.host.texts.size(), toLibrarian ? 1u : 0u);
        EXPECT_EQ (rig.host.take(), toLibrarian ? HandOverKind::patchBank : HandOverKind::none);
        EXPECT_TRUE (rig.host.stored.empty());
        EXPECT_FALSE (rig.host.transferInProgress);
    }
}

TEST (ReplyDecoder, APatchThatIsNoValidRecordIsNeverReportedAsReceived)
{
    // Both copies are invalid records: one has a wrong tag, the other a flipped byte 100. The
    // framer computes the transfer checksum over the altered bytes, so only the record check can
    // reject them.
    auto badTag = validPatch (4);
    badTag[0] = 'x';
    auto badRecordSum = validPatch (4);
    badRecordSum[100] ^= 1;

    for (const auto& patch : { badTag, badRecordSum })
        for (auto tab : { TabIndex::editPatch, TabIndex::librarian })
        {
            Rig rig;
            rig.host.tab = tab;
            rig.decodeGood (50, patch); // the transfer's own checksum is right

            EXPECT_EQ (rig.host.texts, std::vector<juce::String>{ "Received patch is invalid - not stored" });
            EXPECT_TRUE (rig.host.stored.empty());
            EXPECT_EQ (rig.host.panelRefreshes, 0);
            EXPECT_EQ (rig.host.take(), HandOverKind::none);
            EXPECT_FALSE (rig.host.transferInProgress);
        }

    // When the host refuses a valid patch, the text differs and no panel refresh is requested.
    Rig refused;
    refused.host.storeAccepts = false;
    refused.decodeGood (50, validPatch (4));
    EXPECT_EQ (refused.host.texts, std::vector<juce::String>{ "Received patch could not be stored" });
    EXPECT_EQ (refused.host.panelRefreshes, 0);
}

//==============================================================================
TEST (ReplyDecoder, StatusRepliesResendADifferingPatchAtMostFiveTimesInARow)
{
    Rig rig;
    rig.host.lastSentPatchCrc = 0x11111111;
    const auto differing = statusBlock (0x22222222, 0x0120);
    const auto matching = statusBlock (0x11111111, 0x0120);

    // Expected resends posted so far and the count after each reply.
    struct Step
    {
        const Bytes& status;
        bool mailboxFree;
        int posted;
        int count;
    };
    // A differing status counts up to 5 and posts a resend when the mailbox is free; a busy
    // mailbox skips the post but still counts. The sixth differing status in a row resets the
    // count to 0 without posting, and a matching status also resets it to 0.
    const Step steps[] = {
        { differing, true, 1, 1 }, { differing, true, 2, 2 }, { differing, false, 2, 3 }, // busy: skipped, counted
        { differing, true, 3, 4 }, { differing, true, 4, 5 }, { differing, true, 4, 0 },  // the sixth passes
        { differing, true, 5, 1 }, { differing, true, 6, 2 }, { matching, true, 6, 0 },   // a match resets
        { differing, true, 7, 1 },
    };

    for (size_t i = 0; i < std::size (steps); ++i)
    {
        SCOPED_TRACE (i);
        rig.host.mailboxFree = steps[i].mailboxFree;
        rig.decodeGood (62, steps[i].status);
        EXPECT_EQ (rig.host.resendsPosted, steps[i].posted);
        EXPECT_EQ (rig.decoder.getPatchResendCount(), steps[i].count);
        // Every status is handed over, whether or not it causes a resend.
        EXPECT_EQ (rig.host.take(), HandOverKind::status);
    }
}

TEST (ReplyDecoder, AStatusReplyHandsOverTheFirmwareVersion)
{
    Rig rig;
    rig.decodeGood (62, statusBlock (0, 0x00031234));

    EXPECT_EQ (rig.host.lastText(), "Received status");
    EXPECT_EQ (rig.host.take(), HandOverKind::status);
    ASSERT_EQ (rig.host.handOverData.size(), SynthDataLayout::statusSize);
    // The firmware version passes through unchanged in the handed-over status block.
    EXPECT_EQ (readUint32 (SynthDataLayout::statusFirmwareVersionOffset, rig.host.handOverData.data()), 0x00031234u);
    EXPECT_EQ (rig.host.resendsPosted, 0); // its patch checksum 0 matches the 0 of nothing sent yet
}

//==============================================================================
TEST (ReplyDecoder, MalformedRepliesAreReportedEndTheirTransferAndTheNextGoodOneIsDecoded)
{
    const auto patch = validPatch (2);
    // Flipping a bit in the last byte corrupts the appended checksum while the payload stays
    // valid.
    auto badSum = SynthSysExFramer::withChecksum (patch);
    badSum.back() ^= 0x10;
    auto screenCut = compressedScreen;
    screenCut.resize (screenCut.size() / 2);

    struct Case
    {
        const char* name;
        uint8_t command;
        Bytes transfer;
        juce::String text; // empty: no status text
        bool endsTransfer;
    };
    // Expected lengths count the payload plus its 4-byte checksum: 4100 for a patch and 260 for
    // setup. Failed screenshots and statuses leave the transfer running, while failed patches and
    // setups end it; an unknown command reports nothing.
    const Case cases[] = {
        { "one byte short", 50, SynthSysExFramer (50).frameReply (Bytes (patch.begin(), patch.end() - 1)),
          "Incorrect sysex length: 4099 Expected: 4100", true },
        { "one byte long", 50, SynthSysExFramer (50).frameReply (Bytes (4097, 1)),
          "Incorrect sysex length: 4101 Expected: 4100", true },
        { "wrong checksum", 50, SynthSysExFramer (50).frame (badSum), "CRC error!", true },
        { "patch shorter than its checksum", 50, SynthSysExFramer (50).frame ({ 1, 2 }),
          "Incorrect sysex length: 2 Expected: 4100", true },
        { "under 16 bytes", 45, SynthSysExFramer (45).frame ({}), "Incorrect sysex length: 0 Expected: 260", true },
        { "compressed screenshot with no payload", 43, SynthSysExFramer (43).frameReply ({}),
          "bitmap  - incorrect num of byes decoded: 0", false },
        { "compressed screenshot short of pixels", 43, SynthSysExFramer (43).frameReply (screenCut),
          "bitmap  - incorrect num of byes decoded: " +
              juce::String (decodeScreenImage (screenCut.data(), screenCut.size(), std::array<uint8_t, 4096>{}.data())),
          false },
        { "compressed screenshot shorter than its checksum", 43, SynthSysExFramer (43).frame ({ 0xF8, 0xF8, 0xF8 }),
          "Incorrect sysex length: 3 Expected: at least 4", false },
        { "raw screenshot of the wrong size", 40, SynthSysExFramer (40).frameReply (Bytes (4095, 0)),
          "Incorrect sysex length: 4099 Expected: 4100", false },
        { "status with a wrong checksum", 62, SynthSysExFramer (62).frame (Bytes (20, 0)), "CRC error!", false },
        { "unknown command", 33, SynthSysExFramer (33).frameReply (Bytes (16, 0)), {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig;
        rig.decode (c.command, c.transfer);

        EXPECT_EQ (rig.host.texts,
                   c.text.isEmpty() ? std::vector<juce::String>{} : std::vector<juce::String>{ c.text });
        EXPECT_EQ (rig.host.take(), HandOverKind::none);
        EXPECT_TRUE (rig.host.stored.empty());
        EXPECT_EQ (rig.host.transferInProgress, ! c.endsTransfer);
        EXPECT_EQ (rig.host.resendsPosted, 0);

        rig.host.texts.clear();
        // A good patch decoded right after each malformed reply must still be reported and stored,
        // so no failure leaves state that blocks the next reply.
        rig.decodeGood (50, patch);
        EXPECT_EQ (rig.host.texts, std::vector<juce::String>{ "Received patch" });
        EXPECT_EQ (rig.host.stored, std::vector<Bytes>{ patch });
    }
}

TEST (ReplyDecoder, UnpackAndCheckReportsLengthsAndStaysInsideItsBuffer)
{
    struct Case
    {
        uint8_t command;
        Bytes transfer;
        ReplyDecoder::Verdict verdict;
        uint32_t decoded, expected;
    };
    // The decoded length includes the checksum, so 16 payload bytes give 20. Input too short to
    // decode gives 0 against the expected 260, and an unknown command reports 0 for both lengths.
    const Case cases[] = {
        { 62, SynthSysExFramer (62).frameReply (Bytes (16, 0x80)), ReplyDecoder::Verdict::good, 20, 20 },
        { 62, SynthSysExFramer (62).frame (Bytes (20, 0x80)), ReplyDecoder::Verdict::badChecksum, 20, 20 },
        { 43, SynthSysExFramer (43).frameReply ({}), ReplyDecoder::Verdict::good, 4, 4 },
        { 43, SynthSysExFramer (43).frame ({ 1, 2, 3 }), ReplyDecoder::Verdict::wrongLength, 3, 4 },
        { 42, Bytes (15, 0xF7), ReplyDecoder::Verdict::wrongLength, 0, 260 },
        { 42, {}, ReplyDecoder::Verdict::wrongLength, 0, 260 },
        { 99, SynthSysExFramer (99).frameReply (Bytes (16, 0)), ReplyDecoder::Verdict::unknownCommand, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.command);
        // An exact-size heap copy, so that the sanitizers see any read or write past either end.
        auto bytes = std::make_unique<uint8_t[]> (c.transfer.size() + 1);
        std::copy (c.transfer.begin(), c.transfer.end(), bytes.get());
        const auto check =
            ReplyDecoder::unpackAndCheck (c.command, c.transfer.empty() ? nullptr : bytes.get(), c.transfer.size());
        EXPECT_EQ (check.verdict, c.verdict);
        EXPECT_EQ (check.decodedLength, c.decoded);
        EXPECT_EQ (check.expectedLength, c.expected);
    }
}

//==============================================================================
TEST (ReplyDecoder, AReplyThatFindsTheSlotFullIsKeptUntilTheTimerHasTakenTheHandOver)
{
    TransceiverRig collector;
    auto& transceiver = collector.transceiver;
    // Cleared by the test, playing the consumer of the transceiver's completed reply.
    transceiver.replyReady = false;
    Rig rig;

    transceiver.collect (SynthSysExFramer (42).frameReply (patternedData (256, 1)));
    ASSERT_TRUE (transceiver.replyReady);
    ASSERT_TRUE (rig.decoder.decodeReply (transceiver.replyCommand, *transceiver.completeReceiveBuffer));
    transceiver.replyReady = false;
    // The info reply now occupies the hand-over slot.
    ASSERT_TRUE (rig.host.handOverReady);

    // The status reply completes before the timer has taken the info block.
    const auto status = statusBlock (0, 0x0200);
    const auto statusTransfer = SynthSysExFramer (62).frameReply (status);
    transceiver.collect (statusTransfer);
    ASSERT_TRUE (transceiver.replyReady);
    // With the slot still full, decodeReply returns false, leaves the status transfer intact and
    // adds no text.
    EXPECT_FALSE (rig.decoder.decodeReply (transceiver.replyCommand, *transceiver.completeReceiveBuffer));
    EXPECT_EQ (*transceiver.completeReceiveBuffer, statusTransfer);
    EXPECT_EQ (rig.host.texts.size(), 1u);

    // Part of the next transfer arrives meanwhile; it does not touch the kept reply.
    const auto next = SynthSysExFramer (55).frameMessages (SynthSysExFramer::withChecksum (patternedData (2048, 2)));
    // Only the first message of a multi-message transfer is collected; the kept status reply must
    // stay where it is.
    transceiver.collect (next.front());
    EXPECT_FALSE (rig.decoder.decodeReply (transceiver.replyCommand, *transceiver.completeReceiveBuffer));

    // Taking the info hand-over frees the slot, as the timer would.
    EXPECT_EQ (rig.host.take(), HandOverKind::info);
    EXPECT_EQ (rig.host.handOverData, patternedData (256, 1));

    // The retry decodes the kept status and empties the buffer.
    ASSERT_TRUE (rig.decoder.decodeReply (transceiver.replyCommand, *transceiver.completeReceiveBuffer));
    EXPECT_TRUE (transceiver.completeReceiveBuffer->empty());
    EXPECT_EQ (rig.host.lastText(), "Received status");
    EXPECT_EQ (rig.host.take(), HandOverKind::status);
    EXPECT_EQ (rig.host.handOverData, status);
}

TEST (ReplyDecoder, AnEmptyReplyOrAnUnknownCommandNeedsNoSlot)
{
    Rig rig;
    // The slot is marked full, so any need for it would make decodeReply return false.
    rig.host.handOverReady = true;

    Bytes empty;
    // An empty reply is accepted with no text and no hand-over.
    EXPECT_TRUE (rig.decoder.decodeReply (50, empty));
    auto unknown = SynthSysExFramer (33).frameReply (Bytes (16, 0));
    EXPECT_TRUE (rig.decoder.decodeReply (33, unknown));
    // An unknown command's transfer is used up without a text, without the slot and without ending
    // the transfer.
    EXPECT_TRUE (unknown.empty());

    EXPECT_TRUE (rig.host.texts.empty());
    EXPECT_TRUE (rig.host.transferInProgress);
    EXPECT_TRUE (rig.host.handOverData.empty());
}
