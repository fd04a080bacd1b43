/*
 * Feeds byte streams framed the way the synthesizer frames them into the transceiver's collect
 * method and checks how replies are gathered. Bytes accumulate in the collecting buffer until a
 * message with the last marker arrives. The buffers then swap, so the complete buffer holds the
 * whole transfer and replyReady and replyCommand are set. A reply that finishes while another is
 * still ready waits in a bounded queue that takeNextWaitingReply drains, and resetReplyCollection
 * clears all of this state. Most tests clear replyReady first, so only a real completion can set
 * it.
 */
#include "support/SynthSysExFramer.h"
#include "support/TestTransceiver.h"

#include <gtest/gtest.h>

// Collecting the synthesizer's replies, framed here as the synthesizer frames them: completion on the
// last-packet marker, aborts, stale bytes of a broken transfer, the buffer swap and the size bound.

namespace
{
using Bytes = SynthSysExFramer::Bytes;

// Deterministic payload where byte i is seed + 13·i truncated to 8 bits, for example 3, 16, 29 for
// seed 3; replies built with different seeds therefore differ from their first byte on.
Bytes dataOf (size_t length, uint8_t seed)
{
    Bytes data (length);
    for (size_t i = 0; i < length; ++i)
        data[i] = (uint8_t) (seed + i * 13);
    return data;
}

// Concatenates messages[from] up to but not including messages[to], with to clamped to the vector
// size: the default takes the rest, and a from at or past the end gives an empty vector.
Bytes joined (const std::vector<Bytes>& messages, size_t from = 0, size_t to = SIZE_MAX)
{
    Bytes all;
    for (size_t i = from; i < std::min (to, messages.size()); ++i)
        all.insert (all.end(), messages[i].begin(), messages[i].end());
    return all;
}

// A reply that fits in one message, under command 62 with 16 data bytes; it completes on its own,
// so it serves as the clean input after broken ones.
const Bytes statusReply = SynthSysExFramer (62).frameReply (dataOf (16, 3));
} // namespace

TEST (MIDITransceiverCollect, ATransferCompletesAtItsLastMessageAndSwapsTheBuffers)
{
    TransceiverRig rig;
    rig.transceiver.replyReady = false;
    const auto messages = SynthSysExFramer (50).frameMessages (SynthSysExFramer::withChecksum (dataOf (4096, 1)));
    // 4096 data bytes plus their checksum, framed under command 50, make 65 messages; the first 64
    // are fed without the last.
    ASSERT_EQ (messages.size(), 65u);

    rig.transceiver.collect (joined (messages, 0, 64));
    EXPECT_FALSE (rig.transceiver.replyReady);
    // After 64 messages the progress line reports 64 × 87 − 87 = 5481 bytes.
    EXPECT_EQ (rig.line (PortKind::duvraIn), "Received SysEx... " + juce::String (64 * 87 - 87) + " bytes");

    rig.transceiver.collect (messages.back());
    EXPECT_TRUE (rig.transceiver.replyReady);
    EXPECT_EQ (rig.transceiver.replyCommand, 50);
    // The swap moves all 65 messages to the complete buffer and leaves the collecting buffer empty
    // for the next reply.
    EXPECT_EQ (*rig.transceiver.completeReceiveBuffer, joined (messages));
    EXPECT_TRUE (rig.transceiver.collectingReceiveBuffer->empty());
}

TEST (MIDITransceiverCollect, OnlyALastMarkerCompletesAndShortMessagesNeverDo)
{
    // Both start with the same bytes as the framed replies: one carries the 'J' marker and a data
    // byte, the other stops right after its header. Neither counts as a finished reply, and each
    // stays collected exactly as it came.
    const Bytes only{ 0xF0, 0x00, 0x35, 0x4A, 0x06, 0x00, 0x00, 62, 'J', 0, 0, 0, 0x01, 0xF7 };
    const Bytes shortOne{ 0xF0, 0x00, 0x35, 0x4A, 0x06, 0x00, 0x00, 0xF7 };

    for (const auto& message : { only, shortOne })
    {
        TransceiverRig rig;
        rig.transceiver.replyReady = false;
        rig.transceiver.collect (message);
        EXPECT_FALSE (rig.transceiver.replyReady);
        EXPECT_EQ (*rig.transceiver.collectingReceiveBuffer, message);
    }
}

TEST (MIDITransceiverCollect, AMessageOfAnotherMakerAbortsTheTransferAndItsRestIsDropped)
{
    const auto patch = SynthSysExFramer (50).frameMessages (SynthSysExFramer::withChecksum (dataOf (4096, 1)));
    // Laid out like the synthesizer's messages, but with other bytes after F0, so it does not
    // belong to the running transfer.
    const Bytes foreign{ 0xF0, 0x00, 0x20, 0x33, 0x06, 0x00, 0x00, 50, 'H', 0, 0, 0, 0x01, 0xF7 };

    TransceiverRig rig;
    rig.transceiver.replyReady = false;
    rig.transceiver.collect (joined (patch, 0, 10));
    rig.transceiver.collect (foreign);
    EXPECT_EQ (rig.line (PortKind::duvraIn), "aborted - SysEx not received correctly");
    EXPECT_TRUE (rig.transceiver.collectingReceiveBuffer->empty());

    // The remaining 55 messages, the last marker among them, belong to the aborted transfer: they
    // are dropped, no reply completes, and the abort line stays.
    rig.transceiver.collect (joined (patch, 10));
    EXPECT_FALSE (rig.transceiver.replyReady);
    EXPECT_TRUE (rig.transceiver.collectingReceiveBuffer->empty());
    EXPECT_EQ (rig.line (PortKind::duvraIn), "aborted - SysEx not received correctly");

    // A new reply after the dropped rest is collected normally, so the dropping has ended.
    rig.transceiver.collect (statusReply);
    EXPECT_TRUE (rig.transceiver.replyReady);
    EXPECT_EQ (*rig.transceiver.completeReceiveBuffer, statusReply);
}

TEST (MIDITransceiverCollect, WhatIsLeftOfABrokenTransferNeverEndsUpInFrontOfTheNext)
{
    const auto patch = SynthSysExFramer (50).frameMessages (SynthSysExFramer::withChecksum (dataOf (4096, 1)));
    const auto bank = SynthSysExFramer (56).frameMessages (SynthSysExFramer::withChecksum (dataOf (16384, 2)));

    const struct
    {
        const char* name;
        Bytes leftOver;
        Bytes next;
    } cases[] = {
        { "patch without its end, then a patch", joined (patch, 0, 30), joined (patch) },
        { "patch without its end, then a single-message reply", joined (patch, 0, 30), statusReply },
        { "patch without its end, then a bank", joined (patch, 0, 30), joined (bank) },
        { "a short message, then a single-message reply", { 0xF0, 0x7E, 0x01, 0xF7 }, statusReply },
        { "an unended message, then a patch", { 0xF0, 0x00, 0x35, 0x4A, 0x06 }, joined (patch) },
        { "a message marked only, then a patch",
          { 0xF0, 0, 0x35, 0x4A, 6, 0, 0, 50, 'J', 0, 0, 0, 1, 0xF7 },
          joined (patch) },
    };

    for (const auto& c : cases)
    {
        TransceiverRig rig;
        rig.transceiver.replyReady = false;
        // Whatever the leftover was, the next reply must come out byte for byte equal to c.next,
        // with nothing of the leftover in front of it.
        rig.transceiver.collect (c.leftOver);
        rig.transceiver.collect (c.next);
        EXPECT_TRUE (rig.transceiver.replyReady) << c.name;
        EXPECT_EQ (*rig.transceiver.completeReceiveBuffer, c.next) << c.name;
        EXPECT_TRUE (rig.transceiver.collectingReceiveBuffer->empty()) << c.name;
    }
}

TEST (MIDITransceiverCollect, ASecondReplyBeforeTheFirstIsDecodedWaitsBehindIt)
{
    TransceiverRig rig;
    rig.transceiver.replyReady = false;
    const auto patch = SynthSysExFramer (50).frameReply (dataOf (4096, 1));

    rig.transceiver.collect (patch);
    // The status reply finishes while the patch reply is still ready and undecoded, so it waits
    // instead of overwriting the complete buffer.
    rig.transceiver.collect (statusReply);

    EXPECT_EQ (rig.transceiver.replyCommand, 50);
    EXPECT_EQ (*rig.transceiver.completeReceiveBuffer, patch);
    EXPECT_TRUE (rig.transceiver.collectingReceiveBuffer->empty());

    // Decoded: the waiting one comes next, whole, and then there is none.
    rig.transceiver.completeReceiveBuffer->clear();
    // Clearing the buffer and the flag stands for the decoder having consumed the first reply;
    // only then is the waiting one taken.
    rig.transceiver.replyReady = false;
    ASSERT_TRUE (rig.transceiver.takeNextWaitingReply());
    EXPECT_TRUE (rig.transceiver.replyReady);
    EXPECT_EQ (rig.transceiver.replyCommand, 62);
    EXPECT_EQ (*rig.transceiver.completeReceiveBuffer, statusReply);
    rig.transceiver.replyReady = false;
    // The queue is now empty, so a second take reports false.
    EXPECT_FALSE (rig.transceiver.takeNextWaitingReply());
}

TEST (MIDITransceiverCollect, NoMoreThanAFewRepliesWaitAndTheOldestIsDroppedFirst)
{
    TransceiverRig rig;
    rig.transceiver.replyReady = false;
    const auto first = SynthSysExFramer (50).frameReply (dataOf (4096, 1));
    rig.transceiver.collect (first);
    // Seeds 0 to maxWaitingReplies make one reply more than the queue holds, all under command 55,
    // behind the ready first reply.
    for (uint8_t i = 0; i < TestTransceiver::maxWaitingReplies + 1; ++i)
        rig.transceiver.collect (SynthSysExFramer (55).frameReply (dataOf (2048, i)));

    EXPECT_EQ (*rig.transceiver.completeReceiveBuffer, first);
    rig.transceiver.completeReceiveBuffer->clear();
    ASSERT_TRUE (rig.transceiver.takeNextWaitingReply());
    // The seed-0 reply, the oldest waiting one, was dropped, so the next one taken is the seed-1
    // reply.
    EXPECT_EQ (*rig.transceiver.completeReceiveBuffer, SynthSysExFramer (55).frameReply (dataOf (2048, 1)));
}

TEST (MIDITransceiverCollect, AfterAResetTheNextTransferIsCollectedAsByANewTransceiver)
{
    const auto patch = SynthSysExFramer (50).frameMessages (SynthSysExFramer::withChecksum (dataOf (4096, 1)));
    const Bytes foreign{ 0xF0, 0x00, 0x20, 0x33, 0x06, 0x00, 0x00, 55, 'H', 0, 0, 0, 0x01, 0xF7 };
    const auto pattern = SynthSysExFramer (55).frameMessages (SynthSysExFramer::withChecksum (dataOf (2048, 2)));

    // What a reset must forget: one reply ready, one waiting behind it, the rest of an aborted transfer
    // still to be dropped, and a message begun.
    TransceiverRig rig;
    rig.transceiver.replyReady = false;
    rig.transceiver.collect (statusReply);
    rig.transceiver.collect (statusReply);
    rig.transceiver.collect (joined (pattern, 0, 2));
    rig.transceiver.collect (foreign);
    rig.transceiver.collect ({ 0xF0, 0x00, 0x35 });

    // After the reset there is no ready reply, both buffers are empty and nothing waits; the empty
    // queue is checked at the end with takeNextWaitingReply.
    rig.transceiver.resetReplyCollection();
    EXPECT_FALSE (rig.transceiver.replyReady);
    EXPECT_TRUE (rig.transceiver.completeReceiveBuffer->empty());
    EXPECT_TRUE (rig.transceiver.collectingReceiveBuffer->empty());

    // The middle messages of a pattern transfer (the command aborted above) are kept, not dropped, and
    // the patch transfer after them is whole.
    rig.transceiver.collect (joined (pattern, 2, pattern.size() - 1));
    // These are the pattern messages from index 2 on, without the last one; with the abort
    // forgotten they are collected instead of dropped, yet the complete buffer afterwards holds
    // the patch alone.
    EXPECT_EQ (*rig.transceiver.collectingReceiveBuffer, joined (pattern, 2, pattern.size() - 1));
    rig.transceiver.collect (joined (patch));
    ASSERT_TRUE (rig.transceiver.replyReady);
    EXPECT_EQ (rig.transceiver.replyCommand, 50);
    EXPECT_EQ (*rig.transceiver.completeReceiveBuffer, joined (patch));
    EXPECT_FALSE (rig.transceiver.takeNextWaitingReply());
}

TEST (MIDITransceiverCollect, TheWholeMemoryReplyFitsAndAnythingLongerIsAborted)
{
    const auto memory = dataOf (SynthDataLayout::wholeMemorySize, 5);
    const auto reply = SynthSysExFramer (12).frameMessages (SynthSysExFramer::withChecksum (memory));
    const auto replyBytes = joined (reply);
    // A whole-memory dump framed under command 12 is exactly the size bound, so the largest reply
    // of this kind is still accepted.
    EXPECT_EQ (replyBytes.size(), MIDITransceiver::maxCollectedTransferSize);

    TransceiverRig rig;
    rig.transceiver.replyReady = false;
    rig.transceiver.collect (replyBytes);
    ASSERT_TRUE (rig.transceiver.replyReady);
    EXPECT_EQ (*rig.transceiver.completeReceiveBuffer, replyBytes);

    // The same transfer with one more message before its last: the bound is passed in that message.
    rig.transceiver.replyReady = false;
    rig.transceiver.collect (joined (reply, 0, reply.size() - 1));
    // Feeding all but the last message and then one more middle message passes the bound before
    // any last marker arrives.
    rig.transceiver.collect (reply[1]);
    EXPECT_EQ (rig.line (PortKind::duvraIn), "aborted - SysEx transfer too long");
    EXPECT_LE (rig.transceiver.collectingReceiveBuffer->size(), MIDITransceiver::maxCollectedTransferSize);

    // The oversized transfer's last message is dropped along with the rest: no reply is set and
    // the buffer is emptied.
    rig.transceiver.collect (reply.back());
    EXPECT_FALSE (rig.transceiver.replyReady);
    EXPECT_TRUE (rig.transceiver.collectingReceiveBuffer->empty());

    // Collection recovers for the next reply.
    rig.transceiver.collect (statusReply);
    EXPECT_TRUE (rig.transceiver.replyReady);
    EXPECT_EQ (*rig.transceiver.completeReceiveBuffer, statusReply);
}
