/*
 * Exercises MIDIProcessor through a ProcessorRig that supplies in-memory ports, a settings store,
 * a recording owner and a manual clock, with serviceStep driving the worker one step at a time in
 * place of its thread. Requests enter through postRequest into a mailbox that holds one request at
 * a time. A post is accepted only while the mailbox is free and the type and data fit. The worker
 * then sends the request, or drops it and frees the mailbox. Sent bytes are checked either against
 * frames built with buildShortSysExCommand or by parsing them back with SynthSysExReader through
 * readAsSynth.
 */
#include "support/PatternedBytes.h"
#include "support/ProcessorRig.h"
#include "support/SynthSysExReader.h"

#include <gtest/gtest.h>

// The processor's life, its settings and the mailbox: posts and their refusals, and the bytes of every
// request once the worker carries it out. Recorded output is read back through juce::MidiMessage.

namespace
{
using Bytes = std::vector<uint8_t>;
using Sent = std::vector<InMemoryMidiPorts::SentMessage>;

// Builds the expected bytes of a short SysEx command with the model id used throughout, on channel
// 1 unless another is given; the frame is copied into a vector so it compares equal to what
// messagesTo returns.
Bytes shortCommand (SysExCommand command, uint8_t parameter, int channel = 1)
{
    const auto frame = buildShortSysExCommand (command, parameter, SysExFrame::duvraModelId, channel);
    return Bytes (frame.begin(), frame.end());
}

/** The recorded SysEx as the synthesizer reads it: requests, transfers and firmware images. */
std::vector<ReceivedMessage> readAsSynth (const Sent& sent)
{
    // One reader is kept across all messages because a transfer can span several packets, only the
    // first of which carries PacketMarker::first. A transfer therefore shows up once all its
    // packets are read. Non-SysEx messages such as program changes are skipped.
    SynthSysExReader reader;
    std::vector<ReceivedMessage> results;
    for (const auto& s : sent)
        if (s.message.isSysEx())
            for (auto& r : reader.read (s.message.getRawData(), (size_t) s.message.getRawDataSize()))
                results.push_back (std::move (r));
    return results;
}

} // namespace

//==============================================================================
TEST (MIDIProcessor, StartsAndStopsItsThreadAndTimer)
{
    // Runs once with a recording owner and once with none, so the constructor's last argument
    // starts the thread in both cases.
    for (const bool withOwner : { true, false })
    {
        ProcessorRig rig ({ true, false });
        RecordingOwner* owner = withOwner ? &rig.owner : nullptr;
        ManualClock clock;
        auto processor = std::make_unique<MIDIProcessor> (owner, rig.ports, clock, true);
        EXPECT_TRUE (processor->isThreadRunning());
        EXPECT_EQ (processor->getThreadName(), "DuvraMIDIThread");
        // Destroys the processor while its thread is still running.
        processor.reset();
    }

    // A default rig never calls start, so no thread runs.
    ProcessorRig unstarted;
    EXPECT_FALSE (unstarted.p().isThreadRunning());
}

TEST (MIDIProcessor, StopEndsTheWorkerThenEveryInputSoThatNothingCallsInAnyMore)
{
    ProcessorRig rig;
    rig.p().start();
    rig.open ({ ProcessorRig::duvraIn, ProcessorRig::dawIn, ProcessorRig::duvraOut });
    // A count of 1 shows the byte reached an open input before the stop.
    EXPECT_EQ (rig.ports.feed (ProcessorRig::dawIn, { 0xF8 }), 1);

    // The worker ends before the inputs close, so no input callback can arrive while the processor
    // tears down.
    rig.p().stop();
    EXPECT_FALSE (rig.p().isThreadRunning());
    EXPECT_EQ (rig.ports.getNumOpen (true, ProcessorRig::duvraIn), 0);
    EXPECT_EQ (rig.ports.getNumOpen (true, ProcessorRig::dawIn), 0);
    // After the stop, a byte fed to the synthesizer input reaches nothing.
    EXPECT_EQ (rig.ports.feed (ProcessorRig::duvraIn, { 0xF8 }), 0);
    EXPECT_TRUE (rig.p().isDuvraOutputOpen()); // outputs stay until the processor goes
    rig.p().stop();                            // again: nothing more to do
}

TEST (MIDIProcessor, SendRateFollowsTheSettingAndAnUnknownOneCountsAsTheDefault)
{
    // From 110000 at setting 1, each rate is about 0.55 of the one before, down to 3044 at setting
    // 7. Settings 0, negative and above 7 give 33275, the same rate as setting 3.
    const struct
    {
        int setting, rate;
    } cases[] = { { 1, 110000 }, { 2, 60500 }, { 3, 33275 },  { 4, 18301 }, { 5, 10065 }, { 6, 5536 },
                  { 7, 3044 },   { 0, 33275 }, { -4, 33275 }, { 8, 33275 }, { 40, 33275 } };

    ProcessorRig rig;
    // Before any setting changes, the rate is the transceiver's initial one.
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
    // hideNonDuvra is set false because its default without a store is true; every value read
    // below therefore differs from the reset state checked further down.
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

    // With no store on the owner, applySettings resets every setting to its default rather than
    // keeping the copied values.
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
    // The test can fail only by crashing.
    rig.store->setIntSetting (SettingId::midiSendRate, 5); // would reach a deleted processor
    SUCCEED();
}

//==============================================================================
TEST (MIDIProcessor, WithNoSynthesizerOutputTheFirstPostWaitsAndLaterOnesAreRefused)
{
    ProcessorRig rig;
    rig.open ({ ProcessorRig::dawOut });
    auto& p = rig.p();

    // The first post is taken even though no synthesizer output is open; it waits in the mailbox.
    EXPECT_TRUE (p.postRequest (RequestType::requestStatus, (uint8_t) 3));
    // The mailbox already holds a request, so this post is refused.
    EXPECT_FALSE (p.postRequest (RequestType::requestPatch));
    // A step without an output keeps the request pending rather than dropping it.
    p.serviceStep();
    EXPECT_TRUE (p.isRequestPending());
    EXPECT_FALSE (p.postRequest (RequestType::requestInfo));
    // While the request waits, nothing goes to the DAW either.
    EXPECT_TRUE (rig.sent (ProcessorRig::dawOut).empty());

    // Once the output opens, the next step sends the waiting request.
    rig.open ({ ProcessorRig::duvraOut });
    p.serviceStep();
    EXPECT_FALSE (p.isRequestPending());
    const auto expected = std::vector<Bytes>{ shortCommand (SysExCommand::statusRequest, 3) };
    EXPECT_EQ (rig.messagesTo (ProcessorRig::duvraOut), expected);
    EXPECT_EQ (rig.messagesTo (ProcessorRig::dawOut), expected); // the DAW gets what the program sends
}

TEST (MIDIProcessor, CommandRequestsSendTheirCommandWithTheDataByteOnTheChannel)
{
    // The parameter byte comes from the first data byte only for types that take one. Bulk data
    // ignores its 9, and the patch bank uses 4 and ignores the second byte 1.
    const struct
    {
        RequestType type;
        Bytes data;
        SysExCommand command;
        uint8_t parameter;
    } cases[] = {
        { RequestType::requestBulkData, { 9 }, SysExCommand::bulkData, 0 },
        { RequestType::requestInfo, {}, SysExCommand::infoRequest, 0 },
        { RequestType::requestStatus, { 3 }, SysExCommand::statusRequest, 3 },
        { RequestType::requestSetupData, {}, SysExCommand::setupRequest, 0 },
        { RequestType::requestPatch, {}, SysExCommand::patchRequest, 0 },
        { RequestType::requestPatchBank, { 4, 1 }, SysExCommand::patchBankRequest, 4 },
        { RequestType::requestPattern, {}, SysExCommand::patternRequest, 0 },
        { RequestType::requestPatternBank, { 2 }, SysExCommand::patternBankRequest, 2 },
        { RequestType::requestSequence, {}, SysExCommand::sequenceRequest, 0 },
        { RequestType::requestSequenceBank, { 7 }, SysExCommand::sequenceBankRequest, 7 },
    };

    for (const auto& c : cases)
    {
        ProcessorRig rig;
        rig.open ({ ProcessorRig::duvraOut });
        // Channel 5 must appear in the built frame, so the expected bytes are built with 5 as
        // well.
        rig.p().setMidiChannel (5);
        ASSERT_TRUE (rig.p().postRequest (c.type, c.data.data(), (int32_t) c.data.size()));
        rig.p().serviceStep();
        EXPECT_FALSE (rig.p().isRequestPending());
        EXPECT_EQ (rig.messagesTo (ProcessorRig::duvraOut),
                   std::vector<Bytes>{ shortCommand (c.command, c.parameter, 5) })
            << (int) c.type;
    }
}

TEST (MIDIProcessor, ARequestThatNeedsDataDoesNothingWithoutItButIsConsumed)
{
    // Each of these types needs a data byte or record. Posted with none, it is still accepted; the
    // worker sends nothing but frees the mailbox so later posts are not blocked.
    for (const auto type : { RequestType::requestStatus, RequestType::requestPatchBank, RequestType::programChange,
                             RequestType::resetSection, RequestType::selectPreset, RequestType::firmwareUpdate })
    {
        ProcessorRig rig;
        rig.open ({ ProcessorRig::duvraOut });
        ASSERT_TRUE (rig.p().postRequest (type));
        rig.p().serviceStep();
        EXPECT_FALSE (rig.p().isRequestPending()) << (int) type;
        EXPECT_TRUE (rig.sent (ProcessorRig::duvraOut).empty()) << (int) type;
    }
}

TEST (MIDIProcessor, PostsWithDataTheRequestCannotUseAreRefusedAndLeaveTheMailboxEmpty)
{
    // Firmware bytes must fit in 7 bits: a single high byte at the end refuses the whole image,
    // while the firmware sent later is masked to 0x7F and accepted.
    const Bytes firmwareEndingHigh = []
    {
        Bytes b (300, 0x11);
        b.back() = 0x80;
        return b;
    }();
    // Bulk data must be exactly wholeMemorySize long, so one byte short and one byte over are both
    // refused.
    const Bytes nearlyWholeMemory (SynthDataLayout::wholeMemorySize - 1);
    const Bytes overWholeMemory (SynthDataLayout::wholeMemorySize + 1);

    // Setup data must be exactly 256 bytes (255 and 257 fail), and 15 bytes are too few for a
    // rename. none and the out-of-range values 23 and -1 are refused, as are null data with length
    // 1 and a negative length. Parameter changes of 3 or 0 bytes and a raw message of 0 bytes are
    // refused too.
    const struct
    {
        RequestType type;
        const uint8_t* data;
        int32_t length;
    } cases[] = {
        { RequestType::firmwareUpdate, firmwareEndingHigh.data(), (int32_t) firmwareEndingHigh.size() },
        { RequestType::sendSetupData, nearlyWholeMemory.data(), 255 },
        { RequestType::sendSetupData, nearlyWholeMemory.data(), 257 },
        { RequestType::sendBulkData, nearlyWholeMemory.data(), (int32_t) nearlyWholeMemory.size() },
        { RequestType::sendBulkData, overWholeMemory.data(), (int32_t) overWholeMemory.size() },
        { RequestType::renamePatch, nearlyWholeMemory.data(), 15 },
        { RequestType::none, nullptr, 0 },
        { static_cast<RequestType> (23), nullptr, 0 },
        { static_cast<RequestType> (-1), nullptr, 0 },
        { RequestType::requestStatus, nullptr, 1 },
        { RequestType::requestStatus, nearlyWholeMemory.data(), -1 },
        { RequestType::queueParameterChange, nearlyWholeMemory.data(), 3 },
        { RequestType::queueParameterChange, nearlyWholeMemory.data(), 0 },
        { RequestType::queueRawMessage, nearlyWholeMemory.data(), 0 },
    };

    ProcessorRig rig;
    for (const auto& c : cases)
    {
        EXPECT_FALSE (rig.p().postRequest (c.type, c.data, c.length)) << (int) c.type << " " << c.length;
        EXPECT_FALSE (rig.p().isRequestPending()) << (int) c.type;
    }
    // The editor FIFO is checked as well, so the refused parameter-change and raw-message posts
    // left nothing there either.
    EXPECT_FALSE (rig.p().editorMidiFifo.hasData());
}

TEST (MIDIProcessor, APostWhilePendingChangesNothingAndThePendingRequestGoesOutUnchanged)
{
    ProcessorRig rig;
    rig.open ({ ProcessorRig::duvraOut });
    auto& p = rig.p();
    ASSERT_TRUE (p.postRequest (RequestType::requestPatchBank, (uint8_t) 6));
    // Refused while the bank request for 6 waits; the waiting request is not overwritten.
    EXPECT_FALSE (p.postRequest (RequestType::requestPatternBank, (uint8_t) 1));
    EXPECT_FALSE (p.postRequest (RequestType::requestStatus, (uint8_t) 2));
    p.serviceStep();
    EXPECT_EQ (rig.messagesTo (ProcessorRig::duvraOut),
               std::vector<Bytes>{ shortCommand (SysExCommand::patchBankRequest, 6) });

    // Free again: the next post is taken.
    EXPECT_TRUE (p.postRequest (RequestType::requestPattern));
}

TEST (MIDIProcessor, ProgramChangeThenCurrentPatchSendsThePatchUnderThatProgram)
{
    ProcessorRig rig;
    rig.open ({ ProcessorRig::duvraOut });
    auto& p = rig.p();
    // The program change goes out on channel 2, but the patch transfer's channelByte is 1, one
    // less, as with the setup transfer further down (channel 3 gives 2).
    p.setMidiChannel (2);

    ASSERT_TRUE (p.postRequest (RequestType::programChange, (uint8_t) 5));
    p.serviceStep();
    const auto afterProgram = rig.sent (ProcessorRig::duvraOut);
    ASSERT_EQ (afterProgram.size(), 1u);
    EXPECT_TRUE (afterProgram[0].message.isProgramChange());
    EXPECT_EQ (afterProgram[0].message.getProgramChangeNumber(), 5);
    EXPECT_EQ (afterProgram[0].message.getChannel(), 2);

    ASSERT_TRUE (p.postRequest (RequestType::sendCurrentPatch));
    p.serviceStep();
    const auto transfers = readAsSynth (rig.sent (ProcessorRig::duvraOut));
    ASSERT_EQ (transfers.size(), 1u);
    const auto& patch = transfers[0];
    EXPECT_EQ (patch.kind, ReceivedMessage::Kind::transfer) << patch.problem;
    EXPECT_EQ (patch.command, (uint8_t) SysExCommand::patchData);
    EXPECT_EQ (patch.channelByte, 1);
    // The middle argument is the program 5 set just before.
    EXPECT_EQ (patch.arguments, (SysExArguments{ 126, 5, 0 }));
    EXPECT_TRUE (patch.checksumOk);
    EXPECT_EQ (patch.data, rig.currentPatch());
    // The remembered checksum is the one stored inside the sent record at
    // PatchLayout::checksumOffset.
    EXPECT_EQ (p.lastSentPatchCrc, readUint32 (PatchLayout::checksumOffset, patch.data.data()));
}

TEST (MIDIProcessor, WholeMemoryGoesOutInEightChunksWithTheirBlockNumbersAndAGapBetween)
{
    ProcessorRig rig;
    rig.open ({ ProcessorRig::duvraOut });
    auto& p = rig.p();
    // Patterned data makes each chunk's bytes differ, so a chunk taken from the wrong offset would
    // not match.
    const auto image = patternedData (SynthDataLayout::wholeMemorySize, 7);
    ASSERT_TRUE (p.postRequest (RequestType::sendBulkData, image.data(), (int32_t) image.size()));
    p.serviceStep();

    const auto sent = rig.sent (ProcessorRig::duvraOut);
    const auto transfers = readAsSynth (sent);
    // One transfer per chunk, although each chunk is split over many packets.
    ASSERT_EQ (transfers.size(), (size_t) MIDIProcessor::bulkChunks);

    // Each chunk starts 10000 bytes' time after the planned end of the one before, at half the send rate.
    const uint64_t encodedChunk = getEncodedSysExSize (MIDIProcessor::bulkChunkSize);
    const uint64_t rate = (uint64_t) p.getSendRate();
    std::vector<double> chunkStarts;
    // The first packet of each chunk is recognized by its marker, and its due time is that chunk's
    // start.
    for (const auto& s : sent)
        if (s.message.getRawData()[SysExFrame::markerOffset] == (uint8_t) PacketMarker::first)
            chunkStarts.push_back (s.dueMs);
    ASSERT_EQ (chunkStarts.size(), transfers.size());

    for (int k = 0; k < MIDIProcessor::bulkChunks; ++k)
    {
        const auto& t = transfers[(size_t) k];
        // Each chunk covers 96 blocks, and its first block number is split into two 7-bit bytes.
        // For example, chunk 3 starts at block 288, sent as 2 and 32.
        const int firstBlock = 96 * k;
        EXPECT_EQ (t.command, (uint8_t) SysExCommand::bulkWrite) << k;
        EXPECT_EQ (t.arguments, (SysExArguments{ (uint8_t) (firstBlock / 128), (uint8_t) (firstBlock % 128), 96 }))
            << k;
        EXPECT_TRUE (t.checksumOk) << k;
        // Chunk k carries exactly the 0x60000 image bytes that start at k * 0x60000.
        EXPECT_TRUE (std::equal (t.data.begin(), t.data.end(), image.begin() + k * 0x60000) && t.data.size() == 0x60000)
            << k;

        // Chunk 0 is due 20 ms after now. Chunk k is due later by twice the time the send rate
        // needs for k encoded chunks plus k gaps, using integer division in milliseconds.
        const uint64_t offset = (uint64_t) k * (encodedChunk + MIDIProcessor::bulkChunkGapBytes);
        EXPECT_EQ (chunkStarts[(size_t) k],
                   (double) (rig.clock.getMillisecondCounter() + 20 + 2 * offset * 1000 / rate))
            << k;
    }
}

TEST (MIDIProcessor, AWholeMemorySendRefusedAsBusySendsNoChunkAtAll)
{
    ProcessorRig rig;
    rig.open ({ ProcessorRig::duvraOut });
    auto& p = rig.p();
    // The clock is not advanced, so this patch transfer is still due when the bulk send is posted.
    ASSERT_TRUE (p.postRequest (RequestType::sendCurrentPatch));
    p.serviceStep();
    const auto before = rig.sent (ProcessorRig::duvraOut).size();

    const Bytes image (SynthDataLayout::wholeMemorySize, 0x42);
    ASSERT_TRUE (p.postRequest (RequestType::sendBulkData, image.data(), (int32_t) image.size()));
    p.serviceStep();
    // A busy refusal happens after the post was accepted, so the worker frees the mailbox instead
    // of retrying.
    EXPECT_FALSE (p.isRequestPending()); // consumed, not retried
    // No chunk goes out at all, not even the first.
    EXPECT_EQ (rig.sent (ProcessorRig::duvraOut).size(), before);
    // The reason is reported on the synthesizer output's status line.
    EXPECT_EQ (rig.line (PortKind::duvraOut), "Already busy sending!");
}

TEST (MIDIProcessor, SetupDataAndFirmwareGoOutAsTheSynthesizerReadsThem)
{
    ProcessorRig rig;
    rig.open ({ ProcessorRig::duvraOut });
    auto& p = rig.p();
    p.setMidiChannel (3);

    const auto setup = patternedData (256, 3);
    ASSERT_TRUE (p.postRequest (RequestType::sendSetupData, setup.data(), 256));
    p.serviceStep();
    auto received = readAsSynth (rig.sent (ProcessorRig::duvraOut));
    ASSERT_EQ (received.size(), 1u);
    EXPECT_EQ (received[0].kind, ReceivedMessage::Kind::transfer) << received[0].problem;
    EXPECT_EQ (received[0].command, (uint8_t) SysExCommand::setupData);
    EXPECT_EQ (received[0].channelByte, 2);
    EXPECT_EQ (received[0].arguments, (SysExArguments{ 0, 0, 0 }));
    EXPECT_TRUE (received[0].checksumOk);
    EXPECT_EQ (received[0].data, setup);

    rig.ports.clearSent();
    rig.clock.advance (600000); // the setup transfer is long out
    // Masked to 7 bits so the firmware passes the check that refused the high byte above.
    Bytes firmware = patternedData (300, 4);
    for (auto& b : firmware)
        b &= 0x7F;
    ASSERT_TRUE (p.postRequest (RequestType::firmwareUpdate, firmware.data(), (int32_t) firmware.size()));
    p.serviceStep();
    received = readAsSynth (rig.sent (ProcessorRig::duvraOut));
    ASSERT_EQ (received.size(), 1u);
    // A firmware image is read as its own kind, not as a transfer.
    EXPECT_EQ (received[0].kind, ReceivedMessage::Kind::firmware) << received[0].problem;
    EXPECT_EQ (received[0].data, firmware);
}

TEST (MIDIProcessor, SelectingAPresetSwitchesToItAndSendsItAnIndexPastTheBankKeepsTheCurrentOne)
{
    const struct
    {
        uint8_t index;
        int expectedActive;
    } cases[] = { { 3, 3 }, { 49, 49 }, { 50, 0 }, { 200, 0 } };

    for (const auto& c : cases)
    {
        ProcessorRig rig;
        rig.open ({ ProcessorRig::duvraOut });
        ASSERT_TRUE (rig.p().postRequest (RequestType::selectPreset, c.index));
        rig.p().serviceStep();

        EXPECT_EQ (rig.store->getPresetIndex(), c.expectedActive) << (int) c.index;
        EXPECT_EQ (rig.store->getIntSetting (SettingId::presetPatchNumber), c.expectedActive);
        // The expected record is the store's working copy of the preset that should be active,
        // sent in full.
        Bytes expected ((size_t) PatchLayout::recordSize);
        rig.store->copyWorkingPreset (c.expectedActive, expected.data());
        const auto received = readAsSynth (rig.sent (ProcessorRig::duvraOut));
        ASSERT_EQ (received.size(), 1u);
        EXPECT_EQ (received[0].data, expected) << (int) c.index;
        // Selecting a preset also asks for the panel to be refreshed on a later tick.
        EXPECT_TRUE (rig.p().panelRefreshPending.load());
    }
}

TEST (MIDIProcessor, RenameNamesBothCopiesAndRemembersTheChecksumTheSynthesizerDoesNotHaveYet)
{
    ProcessorRig rig;
    rig.open ({ ProcessorRig::duvraOut });
    auto& p = rig.p();
    // Preset 4 is made active so that both the working record and the stored preset 4 can be
    // checked for the new name.
    rig.store->selectPreset (4);
    const juce::String name ("Glass Organ 2024");
    // The 16 name bytes fill the name field exactly, without a terminator.
    Bytes bytes (name.toRawUTF8(), name.toRawUTF8() + 16);
    bytes.push_back (0); // the 17th byte is not part of the name

    ASSERT_TRUE (p.postRequest (RequestType::renamePatch, bytes.data(), (int32_t) bytes.size()));
    p.serviceStep();

    auto working = rig.currentPatch();
    EXPECT_EQ (getRecordName (working.data()), name);
    EXPECT_EQ (rig.store->getPresetName (4), name);
    EXPECT_TRUE (isValidPatchRecord (working.data()));
    std::array<uint8_t, PatchLayout::checksummedBytes> scratch{};
    // scratch is the work area patchRecordChecksum needs; the checksum is recomputed over the
    // renamed working record.
    EXPECT_EQ (p.lastSentPatchCrc, patchRecordChecksum (scratch.data(), working.data()));
    // A rename changes the records only; nothing is sent.
    EXPECT_TRUE (rig.sent (ProcessorRig::duvraOut).empty());
}

TEST (MIDIProcessor, ResettingASectionWritesItsDefaultsSendsThePatchAndRefreshesThePanel)
{
    ProcessorRig rig;
    rig.open ({ ProcessorRig::duvraOut });
    std::array<uint8_t, PatchLayout::checksummedBytes> scratch{};
    // Two changes in section 10 give the reset something to undo.
    for (const auto change : { ParameterChange{ 10, 1, 100, 0 }, ParameterChange{ 10, 70, 64, 3 } })
    {
        // The store's preset lock guards the active working record while it is edited.
        const juce::ScopedLock sl (rig.store->getPresetLock());
        applyParameterChangeToRecord (rig.store->getActiveWorking(), change, scratch.data());
    }
    auto expected = rig.currentPatch();
    // The expected record comes from applying the same section reset to a copy.
    resetPatchSectionInRecord (expected.data(), 10, scratch.data());
    // Guards that the changes altered the record; otherwise the reset would prove nothing.
    ASSERT_NE (expected, rig.currentPatch());

    // The section to reset is carried as a ParameterChange whose other fields are zero.
    ASSERT_TRUE (rig.p().postRequest (RequestType::resetSection, ParameterChange{ 10, 0, 0, 0 }));
    rig.p().serviceStep();

    EXPECT_EQ (rig.currentPatch(), expected);
    const auto received = readAsSynth (rig.sent (ProcessorRig::duvraOut));
    ASSERT_EQ (received.size(), 1u);
    EXPECT_EQ (received[0].data, expected);
    EXPECT_TRUE (rig.p().panelRefreshPending.load());
}
