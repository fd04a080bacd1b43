#include "support/ProcessorRig.h"
#include "support/SynthSysExFramer.h"

#include <gtest/gtest.h>

// A full input queue with the worker held still: what came before the loss is used, the transfer it broke
// is dropped whole, the status line says so until it was shown, and the link takes the next reply.

namespace
{
using Bytes = std::vector<uint8_t>;

/** A patch bank reply: large enough that one fits the input queue and a second overflows it. */
std::vector<Bytes> bankReplyMessages (const Bytes& bank)
{
    return SynthSysExFramer ((uint8_t) SysExCommand::patchBankData)
        .frameMessages (SynthSysExFramer::withChecksum (bank));
}

size_t totalSize (const std::vector<Bytes>& messages)
{
    size_t size = 0;
    for (const auto& m : messages)
        size += m.size();
    return size;
}

struct OverflowRig : ProcessorRig
{
    OverflowRig()
    {
        owner.tab = TabIndex::librarian; // banks go to the librarian's receiver, one call each
        open ({ duvraIn, duvraOut });
    }

    /** Feeds whole replies to the open input, queued or not. */
    void feedReplies (const std::vector<Bytes>& messages, int count)
    {
        for (int reply = 0; reply < count; ++reply)
            for (const auto& m : messages)
                ASSERT_EQ (ports.feed (duvraIn, juce::MidiMessage (m.data(), (int) m.size())), 1);
    }

    void serviceAndTick (int passes)
    {
        for (int i = 0; i < passes; ++i)
        {
            processor->serviceStep();
            processor->timerCallback();
        }
    }

    std::vector<juce::String> duvraInTexts() const
    {
        std::vector<juce::String> texts;
        for (const auto& c : owner.named ("status"))
            if (c.kind == (int) PortKind::duvraIn)
                texts.push_back (c.text);
        return texts;
    }
};
} // namespace

TEST (InputQueueOverflow, ALossDropsTheBrokenTransferAndIsShownBeforeAnyLaterText)
{
    OverflowRig rig;
    const auto record = rig.currentPatch();
    Bytes bank;
    for (int i = 0; i < BankLayout::patchesPerBank; ++i)
        bank.insert (bank.end(), record.begin(), record.end());
    const auto messages = bankReplyMessages (bank);
    const auto replySize = totalSize (messages);
    const auto wholeReplies = (size_t) (MIDIConnection::inputQueueSize - 1) / replySize;
    ASSERT_GE (wholeReplies, 1u);

    // One reply more than fits: the queue fills in the middle of it, and the short last message that would
    // still fit is dropped too, so that the broken reply cannot complete with a hole in it.
    rig.feedReplies (messages, (int) wholeReplies + 1);
    rig.serviceAndTick (wholeReplies + 4);

    const auto texts = rig.duvraInTexts();
    const auto lossShown = std::find_if (texts.begin(), texts.end(),
                                         [] (const juce::String& t) { return t.startsWith ("Input queue full: "); });
    ASSERT_NE (lossShown, texts.end());
    EXPECT_TRUE (lossShown->endsWith (" MIDI messages lost")) << *lossShown;
    EXPECT_EQ (rig.owner.named ("receivePatchBank").size(), wholeReplies);
    for (const auto& c : rig.owner.named ("receivePatchBank"))
        EXPECT_EQ (c.data, bank);

    // The queue takes messages again once the worker has taken the loss, and the next reply is decoded.
    rig.owner.calls.clear();
    rig.feedReplies (messages, 1);
    rig.serviceAndTick (3);
    EXPECT_EQ (rig.owner.named ("receivePatchBank").size(), 1u);
    EXPECT_EQ (rig.duvraInTexts(), std::vector<juce::String>{ "Received patch bank" });
}
