#include "MIDIProcessor.h"
#include "SettingsStore.h"
#include "support/Eventually.h"
#include "support/RecordingOwner.h"
#include "support/ScriptedDialogs.h"
#include "support/SimulatedDuvra.h"

#include <gtest/gtest.h>

// Replies of the simulated synthesizer through the real worker, reply decoder and timer: what lands in the
// store and in the pages, what the status line says, and that a broken reply never spoils the next one.

namespace
{
using Bytes = std::vector<uint8_t>;
using Kind = ReceivedMessage::Kind;
constexpr uint32_t timeoutMs = 30000;

struct DecodingRig
{
    juce::File root = juce::File::createTempFile ("duvra-decode");
    ScriptedDialogs dialogs;
    SettingsStore store { dialogs, root.getChildFile ("DuvraEdit") };
    InMemoryMidiPorts ports { &MillisecondClock::getDefault() };
    SimulatedDuvra synth { ports };
    RecordingOwner owner;
    std::unique_ptr<MIDIProcessor> processor; // last: goes first

    explicit DecodingRig (TabIndex tab)
    {
        owner.store = &store;
        owner.tab = tab;
        processor = std::make_unique<MIDIProcessor> (&owner, ports, MillisecondClock::getDefault(), true);
        processor->applySettings();
        processor->refreshAllDeviceLists();
        processor->openDevice (true, true, 0);
        processor->openDevice (false, true, 0);
        waitUntilSettled();
    }

    ~DecodingRig()
    {
        processor->stop();
        processor.reset();
        root.deleteRecursively();
    }

    /** Runs the message loop (the processor's timer) until the condition holds or the time-out passes. */
    template <typename Predicate> static bool eventually (Predicate&& predicate)
    {
        return ::eventually (std::forward<Predicate> (predicate), true, timeoutMs);
    }

    bool post (RequestType type, const Bytes& data = {})
    {
        return eventually ([&] { return processor->postRequest (type, data.data(), (int32_t) data.size()); });
    }

    bool hasShown (const juce::String& text) const
    {
        for (const auto& c : owner.named ("status"))
            if (c.kind == (int) PortKind::duvraIn && c.text == text)
                return true;
        return false;
    }

    /** Waits until the synthesizer-input status line has shown the text. */
    bool statusShown (const juce::String& text)
    {
        return eventually ([&] { return hasShown (text); });
    }

    /** The program sends its own patch after the first status reply, which keeps the link busy for a
        while (a request refused meanwhile is consumed, not retried). Waits until that is over: the
        synthesizer holds the program's patch and the paced send has long been due. */
    void waitUntilSettled()
    {
        ASSERT_TRUE (eventually ([&] { return synth.getCurrentPatch() == activeWorkingPatch(); }));
        const auto busyMs = 20 + 2 * 6000 * 1000 / 33275; // a patch transfer at the default send rate
        juce::MessageManager::getInstance()->runDispatchLoopUntil (busyMs + 200);
        owner.calls.clear();
    }

    /** Posts the request once the mailbox is free and waits for the status line to show the text. */
    bool requestUntilShown (RequestType type, const juce::String& text, const Bytes& data = {})
    {
        return post (type, data) && statusShown (text);
    }

    Bytes activeWorkingPatch()
    {
        Bytes record ((size_t) PatchLayout::recordSize);
        store.copyWorkingPreset (store.getPresetIndex(), record.data());
        return record;
    }

    Bytes namedPatch (const juce::String& name)
    {
        auto patch = synth.getCurrentPatch();
        setRecordName (name, patch.data());
        uint8_t scratch[PatchLayout::checksummedBytes];
        stampPatchRecord (scratch, patch.data());
        return patch;
    }
};
} // namespace

TEST (ReplyDecodingIntegration, APatchOnTheEditPatchTabReplacesTheActivePreset)
{
    DecodingRig rig (TabIndex::editPatch);
    // The program sends its own patch after the first status reply; whichever way the two patches went,
    // the program ends up with the one the synthesizer answered with.

    ASSERT_TRUE (rig.requestUntilShown (RequestType::requestPatch, "Received patch"));
    ASSERT_TRUE (DecodingRig::eventually ([&] { return rig.activeWorkingPatch() == rig.synth.getCurrentPatch(); }));
    EXPECT_TRUE (DecodingRig::eventually ([&] { return ! rig.owner.named ("refreshCurrentPreset").empty(); }));
    EXPECT_TRUE (rig.owner.named ("receivePatch").empty());
}

TEST (ReplyDecodingIntegration, ItemsAndBanksOnTheLibrarianTabReachItsReceivers)
{
    DecodingRig rig (TabIndex::librarian);

    ASSERT_TRUE (rig.requestUntilShown (RequestType::requestPatchBank, "Received patch bank", { 1 }));
    ASSERT_TRUE (DecodingRig::eventually ([&] { return ! rig.owner.named ("receivePatchBank").empty(); }));
    EXPECT_EQ (rig.owner.named ("receivePatchBank")[0].data, rig.synth.getPatchBank (1));

    ASSERT_TRUE (rig.requestUntilShown (RequestType::requestSequence, "Received sequence"));
    ASSERT_TRUE (DecodingRig::eventually ([&] { return ! rig.owner.named ("receiveSequence").empty(); }));
    EXPECT_EQ (rig.owner.named ("receiveSequence")[0].data, rig.synth.getCurrentSequence());
}

TEST (ReplyDecodingIntegration, ABrokenReplyStoresNothingAndTheNextGoodOneIsDecoded)
{
    // The exact texts of each fault are the decoder's unit tests' subject; here the fault must reach the
    // real worker, change nothing, and leave the link ready for the next reply.
    for (auto fault : { SimulatedDuvra::ReplyFault::badChecksum, SimulatedDuvra::ReplyFault::wrongLength,
                        SimulatedDuvra::ReplyFault::foreignManufacturer, SimulatedDuvra::ReplyFault::truncated })
    {
        DecodingRig rig (TabIndex::editPatch);
        const auto faultSent = [&]
        {
            for (const auto& r : rig.synth.getReplies())
                if (r.fault == fault)
                    return true;
            return false;
        };

        rig.synth.injectFault (fault, (int) SysExCommand::patchData);
        ASSERT_TRUE (rig.post (RequestType::requestPatch));
        ASSERT_TRUE (DecodingRig::eventually (faultSent)) << (int) fault;
        ASSERT_TRUE (rig.synth.waitUntilIdle());

        ASSERT_TRUE (rig.requestUntilShown (RequestType::requestPatch, "Received patch")) << (int) fault;
        ASSERT_TRUE (DecodingRig::eventually ([&] { return ! rig.owner.named ("refreshCurrentPreset").empty(); }));
        EXPECT_EQ (rig.owner.named ("refreshCurrentPreset").size(), 1u) << (int) fault;
    }
}

TEST (ReplyDecodingIntegration, AStatusReplyWithAnotherPatchChecksumBringsTheCurrentPatchToTheSynthesizer)
{
    DecodingRig rig (TabIndex::settings);
    rig.synth.setCurrentPatch (rig.namedPatch ("Not ours"));
    rig.synth.setFirmwareVersion (0x00010203);

    ASSERT_TRUE (rig.post (RequestType::requestStatus, { 0 }));
    ASSERT_TRUE (DecodingRig::eventually (
        [&]
        {
            return rig.synth.getCurrentPatch() == rig.activeWorkingPatch()
                   && ! rig.owner.named ("setSynthFirmwareVersion").empty();
        }));
    EXPECT_EQ (rig.owner.named ("setSynthFirmwareVersion").back().kind, 0x00010203);
}
