#include "support/LiveRig.h"

#include <gtest/gtest.h>

// Replies of the simulated synthesizer through the real worker, reply decoder and timer: what lands in the
// store and in the pages, what the status line says, and that a broken reply never spoils the next one.

namespace
{
using Bytes = std::vector<uint8_t>;
using Kind = ReceivedMessage::Kind;

struct DecodingRig : LiveRig
{
    using LiveRig::LiveRig;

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

    // Waited for by their hand-overs: a status reply right behind a long one may replace its text before a
    // tick shows it.
    ASSERT_TRUE (rig.post (RequestType::requestPatchBank, { 1 }));
    ASSERT_TRUE (DecodingRig::eventually ([&] { return ! rig.owner.named ("receivePatchBank").empty(); }));
    EXPECT_EQ (rig.owner.named ("receivePatchBank")[0].data, rig.synth.getPatchBank (1));

    ASSERT_TRUE (rig.post (RequestType::requestSequence));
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
            return rig.synth.getCurrentPatch() == rig.activeWorkingPatch() &&
                   ! rig.owner.named ("setSynthFirmwareVersion").empty();
        }));
    EXPECT_EQ (rig.owner.named ("setSynthFirmwareVersion").back().kind, 0x00010203);
}
