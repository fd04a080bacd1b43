#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

// The processor's life, its settings and the mailbox: posts and their refusals, and the bytes of every
// request once the worker carries it out. Recorded output is read back through juce::MidiMessage.

namespace
{
using Bytes = std::vector<uint8_t>;
using Sent = std::vector<InMemoryMidiPorts::SentMessage>;

Bytes bytesOf (const juce::MidiMessage& message)
{
    return Bytes (message.getRawData(), message.getRawData() + message.getRawDataSize());
}

Bytes shortCommand (SysExCommand command, uint8_t parameter, int channel = 1)
{
    const auto frame = buildShortSysExCommand (command, parameter, SysExFrame::duvraModelId, channel);
    return Bytes (frame.begin(), frame.end());
}

std::vector<Bytes> messagesOf (const Sent& sent)
{
    std::vector<Bytes> messages;
    for (const auto& s : sent)
        messages.push_back (bytesOf (s.message));
    return messages;
}
} // namespace

//==============================================================================
TEST (MIDIProcessor, StartsAndStopsItsThreadAndTimer)
{
    for (const bool withOwner : { true, false })
    {
        ProcessorRig rig ({ true, false });
        RecordingOwner* owner = withOwner ? &rig.owner : nullptr;
        ManualClock clock;
        auto processor = std::make_unique<MIDIProcessor> (owner, rig.ports, clock, true);
        EXPECT_TRUE (processor->isThreadRunning());
        EXPECT_EQ (processor->getThreadName(), "DuvraMIDIThread");
        processor.reset();
    }

    ProcessorRig unstarted;
    EXPECT_FALSE (unstarted.p().isThreadRunning());
}

TEST (MIDIProcessor, SendRateFollowsTheSettingAndAnUnknownOneCountsAsTheDefault)
{
    const struct
    {
        int setting, rate;
    } cases[] = { { 1, 110000 }, { 2, 60500 }, { 3, 33275 },  { 4, 18301 }, { 5, 10065 }, { 6, 5536 },
                  { 7, 3044 },   { 0, 33275 }, { -4, 33275 }, { 8, 33275 }, { 40, 33275 } };

    ProcessorRig rig;
    EXPECT_EQ (rig.p().getSendRate(), MIDITransceiver::initialSendRate);
    for (const auto& c : cases)
    {
        rig.store->setIntSetting (SettingId::midiSendRate, c.setting); // the store passes it on
        EXPECT_EQ (rig.p().getSendRate(), c.rate) << c.setting;
    }
}

TEST (MIDIProcessor, SettingsAreCopiedFromTheStoreOrResetWithoutOne)
{
    ProcessorRig rig;
    auto& store = *rig.store;
    for (const auto id : { SettingId::thruEnabled, SettingId::forwardSysExToDaw, SettingId::liveScreenshot,
                           SettingId::autoPageChange, SettingId::showOnlyMonitor })
        store.setBoolSetting (id, true);
    store.setBoolSetting (SettingId::hideNonDuvra, false);
    store.setBoolSetting (SettingId::autoConnectDuvra, true);

    auto& p = rig.p();
    EXPECT_TRUE (p.isThruEnabled());
    EXPECT_TRUE (p.isForwardingSysExToDaw());
    EXPECT_TRUE (p.isLiveScreenshotOn());
    EXPECT_TRUE (p.isAutoPageChangeOn());
    EXPECT_TRUE (p.isShowOnlyMonitorOn());
    EXPECT_FALSE (p.getHideNonDuvra());
    EXPECT_TRUE (p.getAutoConnect());

    rig.owner.store = nullptr;
    p.applySettings();
    EXPECT_EQ (p.getSendRate(), MIDITransceiver::initialSendRate);
    EXPECT_FALSE (p.isThruEnabled() || p.isForwardingSysExToDaw() || p.isLiveScreenshotOn() || p.isAutoPageChangeOn() ||
                  p.isShowOnlyMonitorOn() || p.getAutoConnect());
    EXPECT_TRUE (p.getHideNonDuvra());
}

TEST (MIDIProcessor, TheStoreStopsCallingAProcessorThatIsGone)
{
    ProcessorRig rig;
    rig.processor.reset();
    rig.store->setIntSetting (SettingId::midiSendRate, 5); // would reach a deleted processor
    SUCCEED();
}

//==============================================================================
TEST (MIDIProcessor, WithNoSynthesizerOutputTheFirstPostWaitsAndLaterOnesAreRefused)
{
    ProcessorRig rig;
    rig.open ({ ProcessorRig::dawOut });
    auto& p = rig.p();

    EXPECT_TRUE (p.postRequest (RequestType::requestStatus, (uint8_t) 3));
    EXPECT_FALSE (p.postRequest (RequestType::requestPatch));
    p.serviceStep();
    EXPECT_TRUE (p.isRequestPending());
    EXPECT_FALSE (p.postRequest (RequestType::requestInfo));
    EXPECT_TRUE (rig.sent (ProcessorRig::dawOut).empty());

    rig.open ({ ProcessorRig::duvraOut });
    p.serviceStep();
    EXPECT_FALSE (p.isRequestPending());
    const auto expected = std::vector<Bytes>{ shortCommand (SysExCommand::statusRequest, 3) };
    EXPECT_EQ (messagesOf (rig.sent (ProcessorRig::duvraOut)), expected);
    EXPECT_EQ (messagesOf (rig.sent (ProcessorRig::dawOut)), expected); // the DAW gets what the program sends
}
