/*
 * Drives the transceiver's paced senders through the test rig and checks the due time stamped on
 * each recorded message, the busy rule and what happens when outputs close. sendSysExData splits
 * codec data into its F0…F7 messages and stamps each one at half rate, while sendPatch and
 * sendFirmware plan whole transfers. sendCommand returns true when it refuses a short command
 * because the synthesizer output is still busy. Busy time lasts until the last planned message is
 * due, or longer while a held output still has it queued; DAW outputs get every message but never
 * count as busy. Tests move the rig clock to either side of each deadline.
 */
#include "support/TestTransceiver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

// Paced sending: due times at half and full rate, the busy rule, transfers that never interleave, plans
// past five minutes, the counter's wrap. The rig's rate is 1000 bytes per second, so a message after k
// bytes of codec data is due 20 + 2k ms after the call, a firmware block 20 + k ms.

namespace
{
using Sent = std::vector<InMemoryMidiPorts::SentMessage>;
using Bytes = std::vector<uint8_t>;

/** One SysEx message of length bytes: F0, fill bytes, F7. */
Bytes sysExMessage (size_t length, uint8_t fill)
{
    // The length must be at least 2 to hold both markers; the fill byte at index 1 is what
    // fillsInSendingOrder reads back.
    Bytes message (length, fill);
    message.front() = 0xF0;
    message.back() = 0xF7;
    return message;
}

Bytes joined (std::initializer_list<Bytes> messages)
{
    Bytes all;
    for (const auto& m : messages)
        all.insert (all.end(), m.begin(), m.end());
    return all;
}

Bytes bytesOf (const juce::MidiMessage& message)
{
    return Bytes (message.getRawData(), message.getRawData() + message.getRawDataSize());
}

// Due times in recorded order, for comparison with schedules worked out by hand.
std::vector<double> dueTimesOf (const Sent& sent)
{
    std::vector<double> times;
    for (const auto& s : sent)
        times.push_back (s.dueMs);
    return times;
}

/** The fill byte of each recorded message, in the order the output's sender will send them. */
Bytes fillsInSendingOrder (Sent sent)
{
    // The sort is stable, so messages due at the same time keep their recorded order.
    std::stable_sort (sent.begin(), sent.end(), [] (const auto& a, const auto& b) { return a.dueMs < b.dueMs; });
    Bytes fills;
    for (const auto& s : sent)
        fills.push_back (s.message.getRawData()[1]);
    return fills;
}

uint8_t markerOf (const juce::MidiMessage& message)
{
    return message.getSysExData()[7]; // the byte after F0 00 35 4A, model, channel, 00, command
}

void fillPatchRecord (uint8_t* record)
{
    // Fills the record with i·7 and then stamps its checksum, so the record is valid and its
    // checksum field is what sendPatch should keep as lastSentPatchCrc.
    for (int i = 0; i < PatchLayout::recordSize; ++i)
        record[i] = (uint8_t) (i * 7);
    uint8_t scratch[PatchLayout::checksummedBytes];
    stampPatchRecord (scratch, record);
}
} // namespace

//==============================================================================
TEST (MIDITransceiverPacing, SysExDataIsDueAtHalfTheSendRateAndALaterPartIsNeverRefused)
{
    TransceiverRig rig;
    // Three messages of 10, 20 and 30 bytes; with the clock at 1000 ms and 2 ms per byte they are
    // due at 1020, 1020 + 2·10 = 1040 and 1020 + 2·30 = 1080.
    const auto data = joined ({ sysExMessage (10, 1), sysExMessage (20, 2), sysExMessage (30, 3) });

    // The return value is startOffset plus length, the offset at which a following chunk
    // continues.
    EXPECT_EQ (rig.transceiver.sendSysExData (data.data(), 60, 0), 60u);
    // Still busy with the first part: a later part of the same transfer goes on at its own offsets.
    EXPECT_EQ (rig.transceiver.sendSysExData (data.data(), 60, 1000), 1060u);
    // As late in a transfer as the last chunks of a whole-memory restore: offset x 2000 needs 64 bits.
    EXPECT_EQ (rig.transceiver.sendSysExData (data.data(), 60, 4000000), 4000060u);

    for (const auto* output : { TransceiverRig::duvraOut, TransceiverRig::dawOut })
    {
        const auto sent = rig.sent (output);
        ASSERT_EQ (sent.size(), 9u) << output;
        // The second call gives 1020 + 2·1000 = 3020. The third gives 1020 + 2·4000000 = 8001020,
        // where 4000000 × 2000 = 8·10⁹ is larger than 2³².
        EXPECT_EQ (dueTimesOf (sent),
                   (std::vector<double>{ 1020, 1040, 1080, 3020, 3040, 3080, 8001020, 8001040, 8001080 }))
            << output;
        for (size_t i = 0; i < sent.size(); ++i)
        {
            EXPECT_TRUE (sent[i].timed);
            EXPECT_EQ (sent[i].message.getRawDataSize(), (int) (10 * (i % 3 + 1)));
            EXPECT_TRUE (sent[i].message.isSysEx());
        }
    }
    EXPECT_EQ (rig.line (PortKind::duvraOut), "Sending SysEx data...");
    EXPECT_EQ (rig.line (PortKind::dawOut), "Sending SysEx data...");
    EXPECT_TRUE (rig.transceiver.sysExOutActivity.load());
}

TEST (MIDITransceiverPacing, DataThatCannotGoOutWholeIsRefusedBeforeAnythingIsSent)
{
    // Exactly maxSysExDataLength bytes, and refused at that length.
    Bytes tooLong (MIDITransceiver::maxSysExDataLength, 0x11);
    tooLong.front() = 0xF0;
    tooLong.back() = 0xF7;

    const struct
    {
        const char* name;
        Bytes data;
        uint32_t startOffset;
        int rate;
        const char* duvraOutLine;
    } cases[] = {
        { "1 MiB", tooLong, 0, 1000, "Opened device." },
        { "no F0 first", joined ({ { 0x7D, 0x01, 0xF7 }, sysExMessage (10, 1) }), 0, 1000, "Opened device." },
        { "no final F7", joined ({ sysExMessage (10, 1), { 0xF0, 0x01 } }), 0, 1000, "Opened device." },
        { "offset past 32 bits", sysExMessage (10, 1), 0xFFFFFFFA, 1000, "Opened device." },
        // 2 x 2000000 bytes at 1 byte per second is more than the counter can plan ahead.
        { "too slow", sysExMessage (10, 1), 2000000, 1, "Send rate too slow for this transfer: choose a faster one" },
    };

    for (const auto& c : cases)
    {
        TransceiverRig rig;
        rig.transceiver.setSendRate (c.rate);
        // Every case returns 0 and sends nothing to either output; only the too-slow case writes
        // its own line, the others leave the line from opening the device.
        EXPECT_EQ (rig.transceiver.sendSysExData (c.data.data(), (uint32_t) c.data.size(), c.startOffset), 0u)
            << c.name;
        EXPECT_TRUE (rig.sent (TransceiverRig::duvraOut).empty()) << c.name;
        EXPECT_TRUE (rig.sent (TransceiverRig::dawOut).empty()) << c.name;
        EXPECT_EQ (rig.line (PortKind::duvraOut), c.duvraOutLine) << c.name;

        // Nothing was planned, so nothing is busy.
        EXPECT_FALSE (rig.transceiver.sendCommand (SysExCommand::patchRequest, 0)) << c.name;
    }
}

TEST (MIDITransceiverPacing, PatchGoesOutAs65MessagesAndKeepsTheSynthesizerBusyUntilTheLastIsDue)
{
    TransceiverRig rig;
    uint8_t record[PatchLayout::recordSize];
    fillPatchRecord (record);

    // 5394 bytes are the first message of 87, 63 middle messages of 84 and a last message of 15;
    // the return value is the transfer's total length.
    EXPECT_EQ (rig.transceiver.sendPatch (5, record), 5394u);
    EXPECT_EQ (rig.transceiver.lastSentPatchCrc, readUint32 (PatchLayout::checksumOffset, record));

    for (const auto* output : { TransceiverRig::duvraOut, TransceiverRig::dawOut })
    {
        const auto sent = rig.sent (output);
        ASSERT_EQ (sent.size(), 65u) << output;
        int offset = 0;
        for (size_t i = 0; i < sent.size(); ++i)
        {
            const auto& m = sent[i].message;
            ASSERT_TRUE (m.isSysEx());
            EXPECT_EQ (m.getRawDataSize(), i == 0 ? 87 : (i == 64 ? 15 : 84)) << i;
            EXPECT_EQ (m.getSysExData()[6], 50);
            EXPECT_EQ (markerOf (m), i == 0 ? 'G' : (i == 64 ? 'I' : 'H'));
            // Message i is due at 1020 + 2 × the bytes before it, for example message 1 at 1020 +
            // 2·87 = 1194.
            EXPECT_EQ (sent[i].dueMs, 1000 + 20 + 2 * offset) << i;
            offset += m.getRawDataSize();
        }
        // The first message carries three extra bytes after its header; the middle one is the slot
        // 5 passed to sendPatch.
        EXPECT_EQ (Bytes (sent[0].message.getSysExData() + 8, sent[0].message.getSysExData() + 11),
                   (Bytes{ 126, 5, 0 }));
    }

    // The last message starts after 5394 − 15 = 5379 bytes, so it is due at 1000 + 20 + 10758 =
    // 11778 ms.
    const uint32_t lastDue = 1000 + 20 + 2 * (5394 - 15);
    rig.ports.clearSent();
    rig.clock.set (lastDue - 1);
    // One millisecond before the last message is due, the short command is still refused as busy.
    EXPECT_TRUE (rig.transceiver.sendCommand (SysExCommand::patchRequest, 0));
    EXPECT_EQ (rig.line (PortKind::duvraOut), "Already busy sending!");
    EXPECT_TRUE (rig.sent (TransceiverRig::duvraOut).empty());
    EXPECT_EQ (rig.sent (TransceiverRig::dawOut).size(), 1u); // the DAW is never busy

    rig.clock.set (lastDue);
    // At the due time itself the output is free, and the request goes to the synthesizer.
    EXPECT_FALSE (rig.transceiver.sendCommand (SysExCommand::patchRequest, 0));
    EXPECT_EQ (rig.sent (TransceiverRig::duvraOut).size(), 1u);
}

TEST (MIDITransceiverPacing, DawNrpnEndsTheBusyTimeButNoTransferStartsWhileAnotherIsStillDue)
{
    TransceiverRig rig;
    uint8_t record[PatchLayout::recordSize];
    fillPatchRecord (record);
    ASSERT_EQ (rig.transceiver.sendPatch (0, record), 5394u);
    const uint32_t lastDue = 1000 + 20 + 2 * (5394 - 15);

    // At 2000 ms the patch is planned until 11778 ms, so the info request is refused.
    rig.clock.set (2000);
    EXPECT_TRUE (rig.transceiver.sendCommand (SysExCommand::infoRequest, 0));
    rig.ports.clearSent();

    // An NRPN select from the DAW is forwarded at once, untimed and stamped with the current
    // clock, and it ends the busy time for short commands.
    rig.transceiver.handleMessage (juce::MidiMessage::controllerEvent (1, 99, 5), MessageSource::daw);
    auto toDuvra = rig.sent (TransceiverRig::duvraOut);
    ASSERT_EQ (toDuvra.size(), 1u);
    EXPECT_FALSE (toDuvra[0].timed);
    EXPECT_EQ (toDuvra[0].dueMs, 2000);

    // With the busy time over, the command goes out as the second message to the synthesizer.
    EXPECT_FALSE (rig.transceiver.sendCommand (SysExCommand::infoRequest, 0));
    EXPECT_EQ (rig.sent (TransceiverRig::duvraOut).size(), 2u);

    // A second transfer now would put its messages between those of the first.
    rig.ports.clearSent();
    EXPECT_EQ (rig.transceiver.sendPatch (0, record), 0u);
    EXPECT_EQ (rig.line (PortKind::duvraOut), "Already busy sending!");
    EXPECT_TRUE (rig.sent (TransceiverRig::duvraOut).empty());
    EXPECT_TRUE (rig.sent (TransceiverRig::dawOut).empty()); // not even a first packet to the DAW

    rig.clock.set (lastDue);
    EXPECT_EQ (rig.transceiver.sendPatch (0, record), 5394u);
    // Accepted at 11778 ms, the new patch's first message keeps the same 20 ms lead and is due at
    // 11798 ms.
    EXPECT_EQ (rig.sent (TransceiverRig::duvraOut).front().dueMs, lastDue + 20);
}

TEST (MIDITransceiverPacing, ClosingTheLastSynthesizerOutputEndsTheBusyTimeOfATransferThatWentWithIt)
{
    // Two synthesizer outputs: the transfer still goes out on the one left open, so it stays busy.
    TransceiverRig rig;
    // A third output is listed, and after the refresh the transceiver opens it as synthesizer
    // output index 1.
    rig.ports.setOutputs ({ TransceiverRig::duvraOut, TransceiverRig::dawOut, "Duvra-6 Out 2" });
    rig.transceiver.refreshAllDeviceLists();
    rig.transceiver.openDevice (false, true, 1);
    uint8_t record[PatchLayout::recordSize];
    fillPatchRecord (record);
    ASSERT_EQ (rig.transceiver.sendPatch (0, record), 5394u);

    rig.transceiver.closeDevice (false, true, 0);
    // Closing output 0 leaves output 1 carrying the transfer, so a patch request is still refused.
    EXPECT_TRUE (rig.transceiver.sendCommand (SysExCommand::patchRequest, 0));

    // The last one pulled: nothing of the transfer can go out any more, and a port opened again is free.
    rig.ports.setOutputs ({ TransceiverRig::duvraOut, TransceiverRig::dawOut });
    rig.transceiver.refreshAllDeviceLists();
    rig.transceiver.openDevice (false, true, 0);
    rig.ports.clearSent();
    // Once the second port is gone from the list and output 0 is open again, nothing of the
    // transfer remains, so both a command and a whole patch go out at once.
    EXPECT_FALSE (rig.transceiver.sendCommand (SysExCommand::patchRequest, 0));
    EXPECT_EQ (rig.sent (TransceiverRig::duvraOut).size(), 1u);
    EXPECT_EQ (rig.transceiver.sendPatch (0, record), 5394u);
}

TEST (MIDITransceiverPacing, TheRestOfATransferWhoseSynthesizerOutputClosedIsDroppedAndKeepsNothingBusy)
{
    // As a whole-memory restore whose cable is pulled, and plugged in again, while the worker still plans
    // its later chunks.
    const auto part = joined ({ sysExMessage (100, 1), sysExMessage (100, 2) });
    for (const bool openedAgain : { false, true })
    {
        TransceiverRig rig;
        // A 200-byte first chunk; the later call at offset 10200 stands for the worker's next
        // chunk of the same transfer.
        ASSERT_EQ (rig.transceiver.sendSysExData (part.data(), 200, 0), 200u);
        rig.transceiver.closeDevice (false, true, 0);
        if (openedAgain)
            rig.transceiver.openDevice (false, true, 0);
        rig.ports.clearSent();

        // With the output closed since the first chunk, the later chunk is dropped and returns 0,
        // whether or not a port was opened again.
        EXPECT_EQ (rig.transceiver.sendSysExData (part.data(), 200, 10200), 0u) << openedAgain;
        EXPECT_EQ (rig.line (PortKind::duvraOut), "Rest of transfer dropped: Duvra output closed");
        EXPECT_TRUE (rig.sent (TransceiverRig::duvraOut).empty()) << openedAgain;

        // The next transfer is not refused for the time the dropped rest would have taken.
        rig.transceiver.openDevice (false, true, 0);
        EXPECT_EQ (rig.transceiver.sendSysExData (part.data(), 200, 0), 200u) << openedAgain;
        // A fresh transfer on the reopened port continues normally: 10200 + 200 = 10400.
        EXPECT_EQ (rig.transceiver.sendSysExData (part.data(), 200, 10200), 10400u) << openedAgain;
    }

    // A transfer that reaches no synthesizer at all keeps none busy.
    TransceiverRig rig (1000, false);
    ASSERT_EQ (rig.transceiver.sendSysExData (part.data(), 200, 0), 200u);
    rig.transceiver.openDevice (false, true, 0);
    // Opening the output afterwards finds nothing busy, so the command goes out.
    EXPECT_FALSE (rig.transceiver.sendCommand (SysExCommand::patchRequest, 0));
}

TEST (MIDITransceiverPacing, ClosingTheSynthesizerOutputMidTransferLeavesTheRestUnsentAndAccountedFor)
{
    // The port is held up in the transfer's first message when it is closed: that message goes out whole,
    // the rest stays unsent, and nothing of the transfer is lost without a record.
    TransceiverRig rig;
    uint8_t record[PatchLayout::recordSize];
    fillPatchRecord (record);
    // Holding the output stops it inside the first message, so the close happens while the rest is
    // still queued.
    rig.ports.setOutputHeld (TransceiverRig::duvraOut, true);
    ASSERT_EQ (rig.transceiver.sendPatch (0, record), 5394u);
    rig.transceiver.closeDevice (false, true, 0);
    rig.ports.setOutputHeld (TransceiverRig::duvraOut, false);

    const auto sent = rig.sent (TransceiverRig::duvraOut);
    const auto unsent = rig.ports.getUnsentAtClose (TransceiverRig::duvraOut);
    // At most the first message was sent; at least the other 64 come back as unsent at close.
    EXPECT_LE (sent.size(), 1u);
    EXPECT_GE (unsent.size(), 64u);

    auto all = sent;
    all.insert (all.end(), unsent.begin(), unsent.end());
    const auto whole = rig.sent (TransceiverRig::dawOut); // the DAW output got the transfer as planned
    ASSERT_EQ (all.size(), 65u);
    ASSERT_EQ (whole.size(), 65u);
    for (size_t i = 0; i < all.size(); ++i)
    {
        // Sent plus unsent, in order, must match the DAW copy in bytes and in due times, so no
        // message was lost or reordered.
        EXPECT_EQ (bytesOf (all[i].message), bytesOf (whole[i].message)) << i;
        EXPECT_EQ (all[i].dueMs, whole[i].dueMs) << i;
    }
}

TEST (MIDITransceiverPacing, BackToBackTransfersFollowEachOtherWhole)
{
    TransceiverRig rig;
    const auto first = joined ({ sysExMessage (10, 0xA), sysExMessage (10, 0xA), sysExMessage (10, 0xA) });
    const auto second = joined ({ sysExMessage (10, 0xB), sysExMessage (10, 0xB), sysExMessage (10, 0xB) });
    // The first transfer's third message follows 20 bytes, so it is due at 1000 + 20 + 40 = 1060
    // ms.
    const uint32_t firstLastDue = 1000 + 20 + 2 * 20;

    EXPECT_EQ (rig.transceiver.sendSysExData (first.data(), 30, 0), 30u);
    for (const uint32_t at : { 1000u, firstLastDue - 1 })
    {
        rig.clock.set (at);
        // Refused both at the start and one millisecond before the first transfer's last message
        // is due.
        EXPECT_EQ (rig.transceiver.sendSysExData (second.data(), 30, 0), 0u) << at;
    }
    rig.ports.waitUntilSent (TransceiverRig::duvraOut); // the first has gone out, not only come due
    rig.clock.set (firstLastDue);
    // At 1060 ms, after the first transfer's messages have gone out, the second is accepted and
    // scheduled after them.
    EXPECT_EQ (rig.transceiver.sendSysExData (second.data(), 30, 0), 30u);

    for (const auto* output : { TransceiverRig::duvraOut, TransceiverRig::dawOut })
        EXPECT_EQ (fillsInSendingOrder (rig.sent (output)), (Bytes{ 0xA, 0xA, 0xA, 0xB, 0xB, 0xB })) << output;
}

TEST (MIDITransceiverPacing, TwoThreadsStartingTransfersAtOnceGetExactlyOneThrough)
{
    // Twenty rounds give the race repeated chances to interleave.
    for (int round = 0; round < 20; ++round)
    {
        TransceiverRig rig;
        Bytes transfers[2];
        for (int t = 0; t < 2; ++t)
            for (int m = 0; m < 50; ++m)
            {
                // Fill 1 or 2 tells the two threads' transfers apart; each is 50 identical 20-byte
                // messages, 1000 bytes in all.
                const auto message = sysExMessage (20, (uint8_t) (t + 1));
                transfers[t].insert (transfers[t].end(), message.begin(), message.end());
            }

        std::atomic<bool> go{ false };
        uint32_t results[2] = {};
        std::thread threads[2];
        for (int t = 0; t < 2; ++t)
            threads[t] = std::thread (
                [&, t]
                {
                    // Both threads spin until go is set, so their sendSysExData calls start as
                    // close together as possible.
                    while (! go)
                        std::this_thread::yield();
                    results[t] = rig.transceiver.sendSysExData (transfers[t].data(), 1000, 0);
                });
        go = true;
        for (auto& thread : threads)
            thread.join();

        // Exactly one call returns non-zero; the other is refused as busy.
        ASSERT_EQ ((results[0] != 0) + (results[1] != 0), 1) << round;
        const Bytes& winner = transfers[results[0] != 0 ? 0 : 1];
        const auto sent = rig.sent (TransceiverRig::duvraOut);
        ASSERT_EQ (sent.size(), 50u);
        for (const auto& s : sent)
            EXPECT_EQ (bytesOf (s.message), Bytes (winner.begin(), winner.begin() + 20));
    }
}

//==============================================================================
TEST (MIDITransceiverPacing, FirmwareGoesOutInBlocksOf64AtTheFullRate)
{
    const struct
    {
        size_t imageLength;
        std::vector<int> dataBytesPerBlock;
    } cases[] = { { 1, { 1 } }, { 64, { 64, 0 } }, { 128, { 64, 64, 0 } }, { 200, { 64, 64, 64, 8 } } };

    for (const auto& c : cases)
    {
        TransceiverRig rig;
        // requestData is the image that sendFirmware sends; the values i % 128 keep every byte a
        // legal data byte and let the payload be checked by its position.
        rig.transceiver.requestData.resize (c.imageLength);
        for (size_t i = 0; i < c.imageLength; ++i)
            rig.transceiver.requestData[i] = (uint8_t) (i % 128);

        EXPECT_TRUE (rig.transceiver.sendFirmware());
        EXPECT_EQ (rig.line (PortKind::duvraOut), "Sending Firmware data SysEx");

        for (const auto* output : { TransceiverRig::duvraOut, TransceiverRig::dawOut })
        {
            const auto sent = rig.sent (output);
            // Blocks hold 64 data bytes each, and an image whose length is a multiple of 64 gets
            // an extra empty last block: 64 bytes give two blocks, 200 bytes give 64, 64, 64 and
            // 8.
            ASSERT_EQ (sent.size(), c.dataBytesPerBlock.size()) << c.imageLength;
            int offset = 0;
            size_t imageByte = 0;
            for (size_t b = 0; b < sent.size(); ++b)
            {
                const auto* data = sent[b].message.getSysExData();
                const int header = b == 0 ? 11 : 8; // the first block carries 00 00 00
                EXPECT_EQ (sent[b].message.getSysExDataSize(), header + c.dataBytesPerBlock[b]);
                // Byte 6 of the SysEx data is the command, 0x46 for firmware.
                EXPECT_EQ (data[6], 0x46);
                // The first block carries 'G', the last 'I' and the others 'H'; a one-block image
                // has only 'G'.
                EXPECT_EQ (markerOf (sent[b].message), b == 0 ? 'G' : (b + 1 == sent.size() ? 'I' : 'H'));
                for (int i = 0; i < c.dataBytesPerBlock[b]; ++i)
                    EXPECT_EQ (data[header + i], (uint8_t) (imageByte++ % 128));
                // At the full rate of 1000 bytes per second a byte takes 1 ms, so block b is due
                // at 1020 plus the raw bytes before it.
                EXPECT_EQ (sent[b].dueMs, 1000 + 20 + offset) << b;
                offset += sent[b].message.getRawDataSize();
            }
        }
    }
}

TEST (MIDITransceiverPacing, FirmwareTooLongForFiveMinutesIsPlannedPastThemWithoutBunching)
{
    TransceiverRig rig;
    const int rate = MIDITransceiver::sendRateForSetting (7); // 3044 bytes per second, as over a DIN cable
    rig.transceiver.setSendRate (rate);
    // A 1 MiB image: 16384 full blocks plus the empty last block make 16385.
    rig.transceiver.requestData.assign (1048576, 0x11);

    ASSERT_TRUE (rig.transceiver.sendFirmware());

    const auto sent = rig.sent (TransceiverRig::duvraOut);
    ASSERT_EQ (sent.size(), 16385u);
    uint64_t offset = 0;
    for (size_t b = 0; b < sent.size(); ++b)
    {
        // Due times are 1020 + offset·1000/rate in integer milliseconds with a 64-bit product. The
        // last block starts after 77 + 16383·74 = 1212419 bytes, about 398 s at 3044 bytes per
        // second, well past the 300000 ms of five minutes.
        ASSERT_EQ (sent[b].dueMs, (double) (1000 + 20 + offset * 1000 / (uint64_t) rate)) << b;
        if (b > 0)
        {
            // The due times strictly increase, so no two blocks share one.
            ASSERT_GT (sent[b].dueMs, sent[b - 1].dueMs) << b;
        }
        offset += (uint64_t) sent[b].message.getRawDataSize();
    }
    const auto lastDue = (uint32_t) sent.back().dueMs;
    EXPECT_GT (lastDue, 1000u + 300000u);

    // Busy right up to the last block's due time, and free at it.
    rig.clock.set (lastDue - 1);
    EXPECT_TRUE (rig.transceiver.sendCommand (SysExCommand::statusRequest, 0));
    rig.clock.set (lastDue);
    EXPECT_FALSE (rig.transceiver.sendCommand (SysExCommand::statusRequest, 0));
}

TEST (MIDITransceiverPacing, AFirmwareUpdateOrOtherTransferIsGoingOutUntilTheStartOfItsLastMessage)
{
    // 200 bytes: blocks of 77 (F0, 8 header bytes, 00 00 00, 64 bytes, F7), 74, 74 and 18 bytes on the wire;
    // the last is due 20 + 77 + 74 + 74 ms after the call.
    constexpr uint32_t lastDue = 1000 + 20 + 77 + 74 + 74;
    uint8_t record[PatchLayout::recordSize];
    fillPatchRecord (record);

    const struct
    {
        const char* what;
        uint32_t askedAt;
        bool closeTheSynthesizerOutput, going;
    } cases[] = {
        { "right after the call", 1000, false, true },
        { "just before its last block", lastDue - 1, false, true },
        { "at its last block", lastDue, false, false },
        { "with the synthesizer output closed", 1000, true, false },
    };

    for (const auto& c : cases)
    {
        TransceiverRig rig;
        // Before anything is planned, no firmware is going out.
        EXPECT_FALSE (rig.transceiver.isFirmwareGoingOut()) << c.what;
        rig.transceiver.requestData.assign (200, 0x11);
        ASSERT_TRUE (rig.transceiver.sendFirmware());
        ASSERT_EQ ((uint32_t) rig.sent (TransceiverRig::duvraOut).back().dueMs, lastDue);

        if (c.closeTheSynthesizerOutput)
            rig.transceiver.closeDevice (false, true, 0);
        rig.clock.set (c.askedAt);
        // isFirmwareGoingOut and getCommandGoingOut agree: both hold from the call until just
        // before the last block's due time of 1245 ms.
        EXPECT_EQ (rig.transceiver.isFirmwareGoingOut(), c.going) << c.what;
        EXPECT_EQ (rig.transceiver.getCommandGoingOut().has_value(), c.going) << c.what;
    }

    // Any other transfer is no firmware update, even while it keeps the link busy; it is named by its
    // messages' command until its last message is due.
    TransceiverRig rig;
    EXPECT_FALSE (rig.transceiver.getCommandGoingOut().has_value());
    ASSERT_EQ (rig.transceiver.sendPatch (0, record), 5394u);
    EXPECT_FALSE (rig.transceiver.isFirmwareGoingOut());
    // A patch transfer reports patchData while it runs, but it is not a firmware update.
    EXPECT_EQ (rig.transceiver.getCommandGoingOut(), SysExCommand::patchData);
    rig.transceiver.requestData.assign (200, 0x11);
    // sendFirmware is refused while the patch is planned and does not replace the running
    // transfer's command.
    EXPECT_FALSE (rig.transceiver.sendFirmware()) << "refused as busy";
    EXPECT_FALSE (rig.transceiver.isFirmwareGoingOut());
    EXPECT_EQ (rig.transceiver.getCommandGoingOut(), SysExCommand::patchData);
    // At the patch's last due time the transfer no longer counts as going out.
    rig.clock.set ((uint32_t) rig.sent (TransceiverRig::duvraOut).back().dueMs);
    EXPECT_FALSE (rig.transceiver.getCommandGoingOut().has_value());
}

TEST (MIDITransceiverPacing, BusyTimeSurvivesTheMillisecondCounterWrap)
{
    // Starts at 1000 ms, just past the top bit, and 256 ms before the 32-bit counter wraps.
    for (const uint32_t start : { 1000u, 0x80000005u, 0xFFFFFF00u })
    {
        TransceiverRig rig (start);
        EXPECT_FALSE (rig.transceiver.sendCommand (SysExCommand::statusRequest, 0)) << start;

        uint8_t record[PatchLayout::recordSize];
        fillPatchRecord (record);
        ASSERT_EQ (rig.transceiver.sendPatch (0, record), 5394u) << start;

        // For the start 0xFFFFFF00 the sum 0xFFFFFF00 + 10778 wraps to 10522.
        const uint32_t lastDue = start + 20 + 2 * (5394 - 15); // wraps for the last start
        // The recorded due time may exceed 32 bits; the cast through int64 to uint32 reduces it
        // modulo 2³² for the comparison.
        EXPECT_EQ ((uint32_t) (int64_t) rig.sent (TransceiverRig::duvraOut).back().dueMs, lastDue) << start;

        for (const uint32_t busyAt : { start + 100, lastDue - 1 })
        {
            rig.clock.set (busyAt);
            // Busy both shortly after the start and just before the wrapped last due time, so the
            // busy check has to work across the wrap.
            EXPECT_TRUE (rig.transceiver.sendCommand (SysExCommand::statusRequest, 0)) << start << " " << busyAt;
        }
        rig.clock.set (lastDue);
        EXPECT_FALSE (rig.transceiver.sendCommand (SysExCommand::statusRequest, 0)) << start;
    }
}

TEST (MIDITransceiverPacing, ATransferStillQueuedForTheSynthesizerIsGoingOutPastItsPlannedEnd)
{
    // The output is held up in the patch's first message, as by a device that falls behind; the clock is
    // then a minute past the planned start of the last message.
    const struct
    {
        const char* what;
        uint32_t startMs;
        const char* heldOutput;
        std::function<void (TransceiverRig&)> then;
        bool shortSendsBusy, transferGoingOut;
    } cases[] = {
        { "held up", 1000, TransceiverRig::duvraOut, {}, true, true },
        { "held up across the counter's wrap", 0xFFFFFF00u, TransceiverRig::duvraOut, {}, true, true },
        { "after a DAW NRPN", 1000, TransceiverRig::duvraOut,
          [] (TransceiverRig& rig)
          { rig.transceiver.handleMessage (juce::MidiMessage::controllerEvent (1, 99, 5), MessageSource::daw); },
          false, true },
        { "with its output closed", 1000, TransceiverRig::duvraOut,
          [] (TransceiverRig& rig) { rig.transceiver.closeDevice (false, true, 0); }, false, false },
        { "only the DAW output held up", 1000, TransceiverRig::dawOut,
          [] (TransceiverRig& rig) { rig.ports.waitUntilSent (TransceiverRig::duvraOut); }, false, false },
    };

    uint8_t record[PatchLayout::recordSize];
    fillPatchRecord (record);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TransceiverRig rig (c.startMs);
        rig.ports.setOutputHeld (c.heldOutput, true);
        ASSERT_EQ (rig.transceiver.sendPatch (0, record), 5394u);
        const uint32_t lastDue = c.startMs + 20 + 2 * (5394 - 15);
        // The clock is set 60000 ms past the planned due time of the last message, so only a queue
        // still held can keep the transfer going out.
        rig.clock.set (lastDue + 60000);
        if (c.then)
            c.then (rig);

        // Held up, with or without the wrap: both checks stay busy. After a DAW NRPN, short
        // commands are free but the transfer still goes out. With the output closed, or with only
        // the DAW output held, neither check holds.
        EXPECT_EQ (rig.transceiver.getCommandGoingOut().has_value(), c.transferGoingOut);
        EXPECT_EQ (rig.transceiver.sendCommand (SysExCommand::statusRequest, 0), c.shortSendsBusy);
        if (! c.transferGoingOut)
        {
            rig.ports.setOutputHeld (c.heldOutput, false);
            // When nothing counts as going out, a new patch is accepted once the hold is lifted.
            EXPECT_EQ (rig.transceiver.sendPatch (0, record), 5394u);
            continue;
        }
        // While the synthesizer output still holds the transfer, a new transfer is refused as
        // busy.
        EXPECT_EQ (rig.transceiver.sendPatch (0, record), 0u);
        EXPECT_EQ (rig.line (PortKind::duvraOut), "Already busy sending!");

        // Once the output lets go and the transfer is out, nothing is busy any more.
        rig.ports.setOutputHeld (c.heldOutput, false);
        const auto sent = rig.sent (TransceiverRig::duvraOut);
        // After the release, all 65 planned messages are recorded as sent with their times, and
        // then nothing is busy.
        EXPECT_EQ (std::count_if (sent.begin(), sent.end(), [] (const auto& s) { return s.timed; }), 65);
        EXPECT_FALSE (rig.transceiver.getCommandGoingOut().has_value());
        EXPECT_FALSE (rig.transceiver.sendCommand (SysExCommand::statusRequest, 0));
        EXPECT_EQ (rig.transceiver.sendPatch (0, record), 5394u);
    }
}
