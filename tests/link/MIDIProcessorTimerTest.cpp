/*
 * Drives MIDIProcessor::timerCallback by hand on a rig whose manual clock is advanced between
 * ticks, and records by name what each tick calls on RecordingOwner. Tests set the processor's
 * activity flags, status lines and hand-over slot directly, then check which calls a tick made,
 * their order and that each was made once. A tick may post a status request; tickPosts detects
 * that and lets serviceStep send it, so the mailbox is free for the next poll. Hand-overs are
 * published with publishHandOver, and a tick passes each to its page or drops it, freeing the slot
 * either way.
 */
#include "support/PatternedBytes.h"
#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

// The 40 ms tick: what it calls on its owner and in which order, status texts and lights, the hand-over
// of decoded replies to the pages, and the device refresh with its status request once a second.

namespace
{
using Bytes = std::vector<uint8_t>;

Bytes statusRequestWith (uint8_t flags)
{
    // The flags go in as the command's parameter, on channel 1 as in a default rig.
    const auto frame = buildShortSysExCommand (SysExCommand::statusRequest, flags, SysExFrame::duvraModelId, 1);
    return Bytes (frame.begin(), frame.end());
}

std::vector<juce::String> namesOf (const std::vector<RecordingOwner::Call>& calls)
{
    std::vector<juce::String> names;
    for (const auto& c : calls)
        names.push_back (c.what);
    return names;
}

/** A rig whose synthesizer output is open and whose store connects nothing by itself. */
struct TimerRig : ProcessorRig
{
    // Starts at 100000 ms unless a test passes a time near the counter's wrap.
    explicit TimerRig (uint32_t startMs = 100000) : ProcessorRig (Options{ true, false, startMs })
    {
        // With auto-connect off the store opens nothing by itself, so the synthesizer output is
        // the only open port.
        store->setBoolSetting (SettingId::autoConnectDuvra, false);
        open ({ duvraOut });
    }

    /** Ticks after ms and returns whether the tick posted a status request; the worker then sends it. */
    bool tickPosts (uint32_t ms)
    {
        clock.advance (ms);
        // A post is counted only if nothing was waiting before, since a waiting request would hide
        // whether this tick posted.
        const bool wasPending = processor->isRequestPending();
        processor->timerCallback();
        const bool posted = ! wasPending && processor->isRequestPending();
        // Sending the request frees the mailbox, so the next due poll can post again.
        processor->serviceStep();
        return posted;
    }
};
} // namespace

//==============================================================================
TEST (MIDIProcessorTimer, ATickWorksInItsOrder)
{
    TimerRig rig;
    auto& p = rig.p();
    // The first tick polls devices and posts a status request; its texts would otherwise show up
    // in the checked tick.
    rig.tickPosts (0);
    p.timerCallback(); // shows the texts of opening the port and sending the status request

    // More than a second later, so the checked tick polls devices again.
    rig.clock.advance (1001);
    p.panelRefreshPending = true;
    p.setStatusLine (PortKind::dawIn, "from the DAW");
    p.midiOutActivity = true;
    p.handOverData = patternedData (256, 1);
    p.publishHandOver (HandOverKind::info);
    // A changed device list makes the tick end with a deviceLists call.
    rig.ports.plugOutput ("Another Out"); // the device lists change
    rig.owner.calls.clear();

    p.timerCallback();
    const std::vector<juce::String> expected{
        "refreshCurrentPreset", "pollPresetChanges", "status", "pending", "midiOut", "tick", "showInfo",
        "updateValueLabels",    "deviceLists"
    };
    EXPECT_EQ (namesOf (rig.owner.calls), expected);
}

TEST (MIDIProcessorTimer, BeforeThePagesExistATickOnlyRefreshesDevicesAndAsksForStatus)
{
    TimerRig rig;
    auto& p = rig.p();
    // With the pages not ready, the tick must not touch the owner.
    rig.owner.pagesReady = false;
    p.panelRefreshPending = true;
    p.midiOutActivity = true;
    p.handOverData = patternedData (256, 1);
    p.publishHandOver (HandOverKind::info);
    rig.owner.calls.clear();

    EXPECT_TRUE (rig.tickPosts (0));
    EXPECT_TRUE (rig.owner.calls.empty());
    EXPECT_FALSE (p.isHandOverFree()); // kept for the pages
    EXPECT_TRUE (p.panelRefreshPending.load());
    EXPECT_EQ (rig.messagesTo (ProcessorRig::duvraOut), std::vector<Bytes>{ statusRequestWith (0) });
}

TEST (MIDIProcessorTimer, TheStatusRequestCarriesTheAutoPageChangeAndMonitorBits)
{
    const struct
    {
        bool autoPageChange, showOnlyMonitor;
        uint8_t flags;
    } cases[] = { { false, false, 0 }, { true, false, 1 }, { false, true, 2 }, { true, true, 3 } };

    for (const auto& c : cases)
    {
        TimerRig rig;
        rig.store->setBoolSetting (SettingId::autoPageChange, c.autoPageChange);
        rig.store->setBoolSetting (SettingId::showOnlyMonitor, c.showOnlyMonitor);
        ASSERT_TRUE (rig.tickPosts (0));
        EXPECT_EQ (rig.messagesTo (ProcessorRig::duvraOut), std::vector<Bytes>{ statusRequestWith (c.flags) });
    }
}

TEST (MIDIProcessorTimer, DevicesAndStatusArePolledWhenMoreThanASecondHasPassedAcrossTheCountersWrap)
{
    // Starts near the top of the 32-bit millisecond counter so that the later advances wrap it.
    for (const uint32_t start : { 500u, 100000u, 0xFFFFFF00u, 0xFFFFFFFFu })
    {
        TimerRig rig (start);
        EXPECT_TRUE (rig.tickPosts (0)) << start; // the first tick always
        // 40 + 960 is exactly 1000 ms since the last poll, which is not more than a second.
        EXPECT_FALSE (rig.tickPosts (40)) << start;
        EXPECT_FALSE (rig.tickPosts (960)) << start;
        // 1001 ms have passed, so this tick polls.
        EXPECT_TRUE (rig.tickPosts (1)) << start;
        // Again exactly 1000 ms since the last poll, so this tick does not poll.
        EXPECT_FALSE (rig.tickPosts (1000)) << start;
        EXPECT_TRUE (rig.tickPosts (5000)) << start;
    }
}

TEST (MIDIProcessorTimer, WithNoSynthesizerOutputTheStatusRequestWaitsAndThePendingLightStaysLit)
{
    // No output is opened, so the status request can never be sent.
    ProcessorRig rig;
    rig.store->setBoolSetting (SettingId::autoConnectDuvra, false);
    auto& p = rig.p();

    // 60 ticks of 40 ms cover 2.4 seconds, enough for several polls, yet the first request is
    // never sent and stays pending.
    for (int tick = 0; tick < 60; ++tick)
    {
        rig.clock.advance (40);
        p.timerCallback();
        p.serviceStep();
    }
    const auto lights = rig.owner.named ("pending");
    ASSERT_EQ (lights.size(), 60u);
    // The first tick's light is left out; every later one is lit (kind 1).
    EXPECT_TRUE (std::all_of (lights.begin() + 1, lights.end(), [] (const auto& c) { return c.kind == 1; }));
    EXPECT_TRUE (p.isRequestPending());

    rig.open ({ ProcessorRig::duvraOut });
    p.serviceStep();
    EXPECT_EQ (rig.messagesTo (ProcessorRig::duvraOut), std::vector<Bytes>{ statusRequestWith (0) });
    rig.owner.calls.clear();
    p.timerCallback();
    // Once the request is sent, the next tick turns the light off (kind 0).
    EXPECT_EQ (rig.owner.named ("pending").at (0).kind, 0);
}

TEST (MIDIProcessorTimer, NewStatusTextsAreShownOnceInPortOrder)
{
    TimerRig rig;
    auto& p = rig.p();
    rig.tickPosts (0);
    p.timerCallback(); // shows the texts of opening the port and sending the status request
    // Set in the reverse of port order, so that the order in which they are shown comes from the
    // processor.
    p.setStatusLine (PortKind::dawOut, "to the DAW");
    p.setStatusLine (PortKind::duvraIn, "from the synth");
    rig.owner.calls.clear();

    p.timerCallback();
    const auto shown = rig.owner.named ("status");
    ASSERT_EQ (shown.size(), 2u);
    EXPECT_EQ (shown[0].text, "from the synth");
    EXPECT_EQ (shown[0].kind, (int) PortKind::duvraIn);
    EXPECT_EQ (shown[1].text, "to the DAW");
    EXPECT_EQ (shown[1].kind, (int) PortKind::dawOut);

    rig.owner.calls.clear();
    // A text already shown is not shown again.
    p.timerCallback();
    EXPECT_TRUE (rig.owner.named ("status").empty());
}

TEST (MIDIProcessorTimer, ActivityPulsesItsLightOnceInTheOrderInOutSysExOutSysExIn)
{
    TimerRig rig;
    auto& p = rig.p();
    p.sysExInActivity = true;
    p.sysExOutActivity = true;
    p.midiOutActivity = true;
    p.midiInActivity = true;
    rig.owner.calls.clear();

    p.timerCallback();
    std::vector<juce::String> lights;
    for (const auto& name : namesOf (rig.owner.calls))
        if (name.endsWith ("In") || name.endsWith ("Out"))
            lights.push_back (name);
    EXPECT_EQ (lights, (std::vector<juce::String>{ "midiIn", "midiOut", "sysExOut", "sysExIn" }));

    rig.owner.calls.clear();
    // Each pulse clears its flag, so a second tick lights nothing.
    p.timerCallback();
    for (const auto& name : { "midiIn", "midiOut", "sysExOut", "sysExIn" })
        EXPECT_TRUE (rig.owner.named (name).empty()) << name;
}

//==============================================================================
TEST (MIDIProcessorTimer, EachHandOverKindReachesItsPageWithItsData)
{
    // Setup and bulk data both reach saveBulkData and are told apart by the kind value the owner
    // records; the other pages record 0.
    const struct
    {
        HandOverKind kind;
        const char* call;
        size_t size;
        int command;
    } cases[] = {
        { HandOverKind::patch, "receivePatch", 4096, 0 },
        { HandOverKind::patchBank, "receivePatchBank", 204800, 0 },
        { HandOverKind::setup, "saveBulkData", 256, 45 },
        { HandOverKind::info, "showInfo", 256, 0 },
        { HandOverKind::bulk, "saveBulkData", 3145728, 12 },
        { HandOverKind::sequence, "receiveSequence", 53248, 0 },
        { HandOverKind::pattern, "receivePattern", 2048, 0 },
        { HandOverKind::patternBank, "receivePatternBank", 16384, 0 },
        { HandOverKind::sequenceBank, "receiveSequenceBank", 425984, 0 },
    };

    TimerRig rig;
    auto& p = rig.p();
    for (const auto& c : cases)
    {
        // The decoded data is followed by its checksum: more than the page takes.
        p.handOverData = patternedData (c.size + 4, (uint32_t) c.kind);
        p.publishHandOver (c.kind);
        rig.owner.calls.clear();
        p.timerCallback();

        const auto calls = rig.owner.named (c.call);
        ASSERT_EQ (calls.size(), 1u) << c.call;
        // Only the first size bytes reach the page; the 4 trailing checksum bytes do not.
        EXPECT_EQ (calls[0].data, Bytes (p.handOverData.begin(), p.handOverData.begin() + (long) c.size)) << c.call;
        EXPECT_EQ (calls[0].kind, c.command) << c.call;
        EXPECT_TRUE (p.isHandOverFree()) << c.call;
    }
}

TEST (MIDIProcessorTimer, ScreenshotAndStatusHandOversAndSlotsTooShortForTheirKind)
{
    TimerRig rig;
    auto& p = rig.p();

    const auto image = patternedData (4096, 9);
    // A screenshot is read from screenBuffer, so handOverData is left empty.
    std::copy (image.begin(), image.end(), p.screenBuffer.begin());
    p.handOverData.clear();
    p.publishHandOver (HandOverKind::screenshot);
    p.timerCallback();
    ASSERT_EQ (rig.owner.named ("drawScreenshot").size(), 1u);
    EXPECT_EQ (rig.owner.named ("drawScreenshot")[0].data, image);

    // The version is the little-endian 32-bit word at offset 8: 0x34, 0x12, 0x02, 0x00 give
    // 0x00021234.
    p.handOverData = { 0, 0, 0, 0, 0, 0, 0, 0, 0x34, 0x12, 0x02, 0x00, 0, 0, 0, 0 };
    p.publishHandOver (HandOverKind::status);
    p.timerCallback();
    ASSERT_EQ (rig.owner.named ("setSynthFirmwareVersion").size(), 1u);
    EXPECT_EQ (rig.owner.named ("setSynthFirmwareVersion")[0].kind, 0x21234);

    // Dropped, never read past its end; the slot is free again either way.
    rig.owner.calls.clear();
    // 11 bytes are too short for patch, bulk and status, and none and 99 have no page at all.
    for (const auto kind : { HandOverKind::patch, HandOverKind::bulk, HandOverKind::status, HandOverKind::none,
                             static_cast<HandOverKind> (99) })
    {
        p.handOverData = Bytes (11, 0x55);
        p.publishHandOver (kind);
        p.timerCallback();
        EXPECT_TRUE (p.isHandOverFree()) << (int) kind;
    }
    // None of the dropped slots reached a page.
    for (const auto& name : namesOf (rig.owner.calls))
        EXPECT_FALSE (name.startsWith ("receive") || name == "saveBulkData" || name == "setSynthFirmwareVersion")
            << name;
}
