#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

// The worker pass: the queues drained in order and whole, parameter changes sent and applied, the restamp,
// the panel-refresh flags, screenshot polling and the time-out of a request that gets no reply.

namespace
{
using Bytes = std::vector<uint8_t>;
using Sent = std::vector<InMemoryMidiPorts::SentMessage>;

using ChangeBytes = std::array<uint8_t, 4>;

ChangeBytes bytesOf (const ParameterChange& c)
{
    return { c.section, c.subParameter, c.valueMsb, c.valueLsb };
}

/** The changes a synthesizer assembles from the NRPN controllers it received. */
std::vector<ChangeBytes> assembleNrpns (const Sent& sent)
{
    std::vector<ChangeBytes> changes;
    ParameterChange parts;
    for (const auto& s : sent)
    {
        if (! s.message.isController())
            continue;
        const auto value = (uint8_t) s.message.getControllerValue();
        switch (s.message.getControllerNumber())
        {
            case 99:
                parts.section = value;
                break;
            case 98:
                parts.subParameter = value;
                break;
            case 6:
                parts.valueMsb = value;
                break;
            case 38:
                parts.valueLsb = value;
                changes.push_back (bytesOf (parts));
                break;
            default:
                break;
        }
    }
    return changes;
}

const Bytes screenshotRequest = []
{
    const auto frame = buildShortSysExCommand (SysExCommand::screenshotRequest, 0, SysExFrame::duvraModelId, 1);
    return Bytes (frame.begin(), frame.end());
}();

size_t countScreenshotRequests (const ProcessorRig& rig)
{
    const auto messages = rig.messagesTo (ProcessorRig::duvraOut);
    return (size_t) std::count (messages.begin(), messages.end(), screenshotRequest);
}
} // namespace

//==============================================================================
TEST (MIDIProcessorWorker, QueuedParameterChangesAreSentAndAppliedInOrder)
{
    ProcessorRig rig;
    rig.open ({ ProcessorRig::duvraOut });
    auto& p = rig.p();
    const std::vector<ParameterChange> changes{ { 2, 1, 100, 5 }, { 3, 1, 64, 0 }, { 0, 5, 10, 20 }, { 2, 1, 0, 0 } };

    auto expected = rig.currentPatch();
    std::array<uint8_t, PatchLayout::checksummedBytes> scratch{};
    std::vector<ChangeBytes> expectedNrpns;
    for (const auto& c : changes)
    {
        expectedNrpns.push_back (bytesOf (c));
        applyParameterChangeToRecord (expected.data(), c, scratch.data());
        ASSERT_TRUE (p.postRequest (RequestType::queueParameterChange, c));
    }

    EXPECT_EQ (p.serviceStep(), MIDIProcessor::idleWaitMs);
    EXPECT_EQ (assembleNrpns (rig.sent (ProcessorRig::duvraOut)), expectedNrpns);
    EXPECT_EQ (rig.currentPatch(), expected);
    EXPECT_FALSE (p.panelRefreshPending.load()); // the panel shows the editor's own changes already
    EXPECT_FALSE (p.patchChanged.load());        // taken: the preset's modified mark is up to date
    EXPECT_TRUE (rig.store->isPresetEdited (rig.store->getPresetIndex()));
}

TEST (MIDIProcessorWorker, WhichChangesAskForAPanelRefresh)
{
    const struct
    {
        ParameterChange change;
        bool fromSynthesizer;
        bool refresh;
    } cases[] = {
        { { 2, 1, 64, 0 }, false, false }, // the editor's own change is on the panel already
        { { 2, 1, 64, 0 }, true, true },   // the synthesizer's is not
        { { 2, 70, 64, 3 }, false, true }, // choosing an EG changes what the panel shows
        { { 2, 80, 64, 1 }, false, true }, // so does choosing an LFOx
        { { 0, 2, 64, 1 }, true, true },   // no field, but still from outside
    };

    for (const auto& c : cases)
    {
        ProcessorRig rig;
        rig.open ({ ProcessorRig::duvraOut, ProcessorRig::duvraIn });
        const auto& ch = c.change;
        if (c.fromSynthesizer)
            for (const auto& [cc, value] : { std::pair<int, int>{ 99, ch.section },
                                             { 98, ch.subParameter },
                                             { 6, ch.valueMsb },
                                             { 38, ch.valueLsb } })
                rig.ports.feed (ProcessorRig::duvraIn, juce::MidiMessage::controllerEvent (1, cc, value));
        else
            rig.p().postRequest (RequestType::queueParameterChange, ch);

        rig.p().serviceStep();
        EXPECT_EQ (rig.p().panelRefreshPending.load(), c.refresh)
            << (int) ch.section << "/" << (int) ch.subParameter << " " << c.fromSynthesizer;
        EXPECT_TRUE (isValidPatchRecord (rig.currentPatch().data()));
    }
}

TEST (MIDIProcessorWorker, WithoutAStoreAChangeIsSentButNothingIsAppliedOrFlagged)
{
    ProcessorRig rig ({ false });
    rig.open ({ ProcessorRig::duvraOut });
    ASSERT_TRUE (rig.p().postRequest (RequestType::queueParameterChange, ParameterChange{ 2, 1, 64, 0 }));
    rig.p().serviceStep();
    EXPECT_EQ (assembleNrpns (rig.sent (ProcessorRig::duvraOut)).size(), 1u);
    EXPECT_FALSE (rig.p().patchChanged.load());
    EXPECT_FALSE (rig.p().panelRefreshPending.load() || rig.p().panelRefreshRequested.load());
}

TEST (MIDIProcessorWorker, EditorMessagesOfEveryLengthKeepTheirPlaceInTheStream)
{
    ProcessorRig rig;
    rig.open ({ ProcessorRig::duvraOut });
    auto& p = rig.p();
    p.setMidiChannel (3);

    const std::vector<Bytes> raw{ { 0xC0, 0x05 }, { 0x90, 0x3C, 0x64 }, { 0xD0, 0x40 }, { 0xB0, 0x07, 0x64 },
                                  { 0xF8 },       { 0x80, 0x3C, 0x00 } };
    for (const auto& m : raw)
        ASSERT_TRUE (p.postRequest (RequestType::queueRawMessage, m.data(), (int32_t) m.size()));
    const Bytes channelNote{ 0x90, 0x3E, 0x50 };
    ASSERT_TRUE (p.postRequest (RequestType::queueChannelMessage, channelNote.data(), 3));
    p.serviceStep();

    // The editor's notes and controllers go to the synthesizer; what else it queues goes nowhere.
    const std::vector<Bytes> expected{
        { 0x90, 0x3C, 0x64 }, { 0xB0, 0x07, 0x64 }, { 0x80, 0x3C, 0x00 }, { 0x92, 0x3E, 0x50 }
    };
    EXPECT_EQ (rig.messagesTo (ProcessorRig::duvraOut), expected);
}

TEST (MIDIProcessorWorker, RealTimeBytesFromAnInputAreSingleMessagesAndSwallowNothing)
{
    ProcessorRig rig;
    rig.open ({ ProcessorRig::duvraOut, ProcessorRig::dawIn });
    auto& p = rig.p();

    for (const auto& m : std::vector<Bytes>{
             { 0xF8 }, { 0x90, 0x3C, 0x64 }, { 0xFF }, { 0xB0, 0x07, 0x10 }, { 0xFE }, { 0x80, 0x3C, 0x00 } })
        rig.ports.feed (ProcessorRig::dawIn, juce::MidiMessage (m.data(), (int) m.size()));
    p.serviceStep();

    const std::vector<Bytes> expected{ { 0xF8 }, { 0x90, 0x3C, 0x64 }, { 0xFF }, { 0xB0, 0x07, 0x10 },
                                       { 0xFE }, { 0x80, 0x3C, 0x00 } };
    EXPECT_EQ (rig.messagesTo (ProcessorRig::duvraOut), expected);
}

TEST (MIDIProcessorWorker, BrokenInputBytesAreDroppedUpToTheNextStatusByte)
{
    ProcessorRig rig;
    rig.open ({ ProcessorRig::duvraOut });
    auto& p = rig.p();

    // A stray data byte, a controller cut short by a note, a SysEx cut off by a real-time byte, a lone
    // end of SysEx, and a note missing its last byte at the end of what is there.
    const Bytes input{ 0x3C, 0xF8, 0x90, 0x3C, 0x64, 0xB0, 0x07, 0x90, 0x3D, 0x64,
                       0xF0, 0x00, 0x35, 0xFE, 0x11, 0xF7, 0xC0, 0x05, 0x90, 0x3E };
    ASSERT_TRUE (p.dawInFifo.write (input.data(), (int32_t) input.size()));
    p.serviceStep();

    const std::vector<Bytes> expected{ { 0xF8 }, { 0x90, 0x3C, 0x64 }, { 0x90, 0x3D, 0x64 }, { 0xFE }, { 0xC0, 0x05 } };
    EXPECT_EQ (rig.messagesTo (ProcessorRig::duvraOut), expected);
    EXPECT_FALSE (p.dawInFifo.hasData());
}

//==============================================================================
TEST (MIDIProcessorWorker, AStaleCurrentPatchIsRestampedOnTheNextPass)
{
    ProcessorRig rig;
    {
        const juce::ScopedLock sl (rig.store->getPresetLock());
        auto* record = rig.store->getActiveWorking();
        record[PatchLayout::firstBlockOffset] ^= 0x55; // an edit in place by the editor
        record[0] = 0;                                 // and a tag gone astray
    }
    ASSERT_FALSE (isValidPatchRecord (rig.currentPatch().data()));

    rig.p().requestPatchCrcUpdate();
    rig.p().serviceStep();
    EXPECT_TRUE (isValidPatchRecord (rig.currentPatch().data()));
    EXPECT_TRUE (rig.store->isPresetEdited (rig.store->getPresetIndex()));
}

TEST (MIDIProcessorWorker, ARequestedRefreshBecomesPendingAndTheWorkerPollsUntilTheTimerCarriesItOut)
{
    ProcessorRig rig;
    auto& p = rig.p();
    p.requestPanelRefresh();
    EXPECT_EQ (p.serviceStep(), MIDIProcessor::idleWaitMs); // the pass that makes it pending
    EXPECT_TRUE (p.panelRefreshPending.load());
    EXPECT_EQ (p.serviceStep(), MIDIProcessor::refreshPollWaitMs);

    p.timerCallback();
    EXPECT_EQ (rig.owner.named ("refreshCurrentPreset").size(), 1u);
    EXPECT_FALSE (p.panelRefreshPending.load());
    EXPECT_EQ (p.serviceStep(), MIDIProcessor::idleWaitMs);
}

//==============================================================================
namespace
{
/** Live screenshots on, the Edit Patch tab shown, a synthesizer output open, no reply waiting. */
struct ScreenshotRig : ProcessorRig
{
    ScreenshotRig()
    {
        store->setBoolSetting (SettingId::liveScreenshot, true);
        store->setBoolSetting (SettingId::autoConnectDuvra, false);
        open ({ duvraOut, duvraIn });
        processor->replyReady = false;
    }

    size_t passAfter (uint32_t ms)
    {
        clock.advance (ms);
        processor->serviceStep();
        return countScreenshotRequests (*this);
    }
};
} // namespace

TEST (MIDIProcessorWorker, ScreenshotsArePolledEverySecondOnTheEditPatchTabOnly)
{
    ScreenshotRig rig;
    EXPECT_EQ (rig.passAfter (0), 1u); // the tab is entered
    EXPECT_EQ (rig.passAfter (0), 1u);
    EXPECT_EQ (rig.passAfter (1000), 1u);
    EXPECT_EQ (rig.passAfter (1), 2u);

    rig.owner.tab = TabIndex::settings;
    EXPECT_EQ (rig.passAfter (5000), 2u);
    rig.owner.tab = TabIndex::editPatch;
    EXPECT_EQ (rig.passAfter (0), 3u); // back: one at once

    rig.owner.tab = TabIndex::none; // no tab component yet
    EXPECT_EQ (rig.passAfter (2000), 3u);
}

TEST (MIDIProcessorWorker, EveryDecodedReplyIsFollowedByAScreenshotRequestExceptWhileATransferRuns)
{
    ScreenshotRig rig;
    auto& p = rig.p();
    EXPECT_EQ (rig.passAfter (0), 1u);

    p.replyReady = true;
    EXPECT_EQ (rig.passAfter (0), 2u);
    EXPECT_FALSE (p.replyReady);

    ASSERT_TRUE (p.postRequest (RequestType::requestPatch));
    EXPECT_EQ (rig.passAfter (0), 2u);
    ASSERT_TRUE (p.transferInProgress);
    EXPECT_EQ (rig.passAfter (2000), 2u); // waiting for the patch, not polling
    p.replyReady = true;
    EXPECT_EQ (rig.passAfter (0), 2u); // the decoder has not ended the transfer
}

TEST (MIDIProcessorWorker, AScreenshotRequestRefusedAsBusyAfterADecodeIsRetriedUntilItGoesOut)
{
    ScreenshotRig rig;
    auto& p = rig.p();
    EXPECT_EQ (rig.passAfter (0), 1u);

    ASSERT_TRUE (p.postRequest (RequestType::sendCurrentPatch)); // a paced transfer: busy for a while
    rig.passAfter (0);
    p.replyReady = true;
    EXPECT_EQ (rig.passAfter (0), 1u);
    EXPECT_EQ (rig.line (PortKind::duvraOut), "Already busy sending!");
    EXPECT_EQ (rig.passAfter (100), 1u);

    EXPECT_EQ (rig.passAfter (60000), 2u); // the transfer is out
    EXPECT_EQ (rig.passAfter (0), 2u);     // and the retry is over
}

TEST (MIDIProcessorWorker, ARequestWithoutAReplyIsGivenUpAfterFiveQuietSeconds)
{
    ScreenshotRig rig;
    auto& p = rig.p();
    rig.passAfter (0);
    ASSERT_TRUE (p.postRequest (RequestType::requestInfo));
    rig.passAfter (0);
    ASSERT_TRUE (p.transferInProgress);

    // Bytes from the synthesizer keep it waiting: a long reply is still coming in.
    rig.passAfter (4000);
    rig.ports.feed (ProcessorRig::duvraIn, { 0xF0, 0x00, 0x35, 0x4A, 0x06, 0x00, 0x00, 42, 'G', 0, 0, 0, 0xF7 });
    EXPECT_EQ (rig.passAfter (0), 1u);
    rig.passAfter (5000);
    EXPECT_TRUE (p.transferInProgress);

    rig.passAfter (1);
    EXPECT_FALSE (p.transferInProgress);
    EXPECT_EQ (rig.line (PortKind::duvraIn), "No reply received");
    EXPECT_EQ (countScreenshotRequests (rig), 2u); // polling goes on
}
