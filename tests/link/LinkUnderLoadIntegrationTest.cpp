#include "support/LiveRig.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>

// The link with the real worker, timer and simulated synthesizer under load and faults: the largest reply
// at USB speed and faster, a port pulled in the middle of a transfer, broken input from the DAW side and
// a mixed soak. Nothing may hang, crash, arrive broken or go missing without a status text.

namespace
{
using Bytes = std::vector<uint8_t>;
using Kind = ReceivedMessage::Kind;

constexpr const char* dawPort = "Loop";
constexpr const char* lossTextStart = "Input queue full: ";

/** Texts that tell of a broken or missing reply on the synthesizer-input line. */
bool isFaultText (const juce::String& text)
{
    return text.startsWith (lossTextStart) || text.startsWith ("aborted") || text == "CRC error!" ||
           text == "No reply received" || text.contains ("incorrect");
}

struct LoadRig : LiveRig
{
    explicit LoadRig (TabIndex tab) : LiveRig (tab) {}

    bool bulkHandedOver() const { return ! owner.named ("saveBulkData").empty(); }

    juce::StringArray faultTexts() const
    {
        juce::StringArray texts;
        for (const auto& c : owner.named ("status"))
            if (c.kind == (int) PortKind::duvraIn && isFaultText (c.text))
                texts.add (c.text);
        return texts;
    }

    /** After the synthesizer's ports came back: reopen them and see a patch request answered (on the
        librarian tab: its hand-over is waited for, as a status reply right behind may replace its text). */
    bool replugAndRequestPatch()
    {
        synth.plug();
        openSynthPorts();
        owner.calls.clear();
        return post (RequestType::requestPatch) &&
               eventually ([&] { return owner.named ("receivePatch").size() == 1; });
    }

    /** Waits for the device poll to close the vanished ports and say so. (Only the output's line is sure
        to show it: what was still queued from the input may write over the input's line first.) */
    bool closingShown()
    {
        return eventually (
            [&]
            {
                return ! processor->isDuvraOutputOpen() && hasShown ("Closing device.", PortKind::duvraOut) &&
                       ports.getNumOpen (true, SimulatedDuvra::defaultPortName) == 0;
            });
    }

    void plugDawPorts()
    {
        ports.plugInput (dawPort);
        ports.plugOutput (dawPort);
        openPorts (dawPort, false);
    }

    void feedFromDaw (const Bytes& bytes)
    {
        ASSERT_EQ (ports.feed (dawPort, juce::MidiMessage (bytes.data(), (int) bytes.size())), 1);
    }
};
} // namespace

//==============================================================================
TEST (LinkUnderLoadIntegration, AWholeMemoryReplyAtUsbSpeedIsReceivedWholeAndHandedOver)
{
    LoadRig rig (TabIndex::settings);
    // The simulator feeds at USB speed (in a sanitizer build at a quarter of it).

    ASSERT_TRUE (rig.post (RequestType::requestBulkData));
    ASSERT_TRUE (LiveRig::eventually ([&] { return rig.bulkHandedOver(); })) << rig.faultTexts().joinIntoString (" | ");

    const auto call = rig.owner.named ("saveBulkData").front();
    EXPECT_EQ (call.kind, (int) SysExCommand::bulkData);
    EXPECT_TRUE (call.data == rig.synth.getBulkMemory());
    EXPECT_TRUE (rig.faultTexts().isEmpty()) << rig.faultTexts().joinIntoString (" | ");
}

TEST (LinkUnderLoadIntegration, AWholeMemoryReplyAtFullSpeedArrivesWholeOrItsLossIsShownAndTheLinkGoesOn)
{
    LoadRig rig (TabIndex::settings);
    rig.synth.setFeedRate (SimulatedDuvra::asFastAsPossible);

    ASSERT_TRUE (rig.post (RequestType::requestBulkData));
    ASSERT_TRUE (rig.synth.waitForAnswered (SysExCommand::bulkData));
    ASSERT_TRUE (LiveRig::eventually ([&] { return rig.bulkHandedOver() || rig.hasShownStart (lossTextStart); }));

    const bool lost = rig.hasShownStart (lossTextStart);
    std::printf ("[ whole memory as fast as possible: %s ]\n", lost ? "messages lost, reported" : "received whole");
    if (lost)
        EXPECT_FALSE (rig.bulkHandedOver()); // a broken memory image is never offered for saving
    else
        EXPECT_TRUE (rig.owner.named ("saveBulkData").front().data == rig.synth.getBulkMemory());

    rig.synth.setFeedRate (SimulatedDuvra::defaultFeedRate);
    rig.owner.calls.clear();
    ASSERT_TRUE (rig.post (RequestType::requestSetupData));
    ASSERT_TRUE (LiveRig::eventually ([&] { return ! rig.owner.named ("saveBulkData").empty(); }));
    EXPECT_EQ (rig.owner.named ("saveBulkData").front().data, rig.synth.getSetup());
}

//==============================================================================
TEST (LinkUnderLoadIntegration, PortsPulledInTheMiddleOfAPatchBankSendComeBackAndTheLinkWorks)
{
    LoadRig rig (TabIndex::librarian);
    const auto bank = rig.synth.getPatchBank (1);
    Bytes encoded (getEncodedSysExSize (bank.size()));
    encoded.resize (encodeSysExData (encoded.data(), encoded.size(), bank.data(), (uint32_t) bank.size(),
                                     SysExCommand::patchBankData, { 1, 0, 0 }, SysExFrame::duvraModelId, 1));

    // Paced at half the default rate, the bank takes seconds to go out: the ports vanish well within it.
    ASSERT_GT (rig.processor->sendSysExData (encoded.data(), (uint32_t) encoded.size(), 0), 0u);
    rig.synth.unplug();
    ASSERT_TRUE (rig.closingShown());

    ASSERT_TRUE (rig.replugAndRequestPatch());
    EXPECT_FALSE (rig.hasShown ("Already busy sending!", PortKind::duvraOut));
}

TEST (LinkUnderLoadIntegration, SendsFromTheWorkerDuringAHeldUpBankSendGoOutWholeNextInLineAndNothingIsDropped)
{
    // Thru on, a bank going out, the synthesizer's port held up for longer than 200 ms: a DAW NRPN ends the
    // busy time and knob moves follow, all sent by the worker while the bank is still queued on that output.
    LoadRig rig (TabIndex::settings);
    rig.store.setBoolSetting (SettingId::thruEnabled, true);
    rig.processor->applySettings();
    rig.plugDawPorts();
    const juce::String synthOut = SimulatedDuvra::defaultPortName;

    const auto bank = rig.synth.getPatchBank (1);
    Bytes encoded (getEncodedSysExSize (bank.size()));
    encoded.resize (encodeSysExData (encoded.data(), encoded.size(), bank.data(), (uint32_t) bank.size(),
                                     SysExCommand::patchBankData, { 1, 0, 0 }, SysExFrame::duvraModelId, 1));
    std::vector<Bytes> bankMessages;
    for (auto begin = encoded.begin(); begin != encoded.end();)
    {
        const auto end = std::find (begin, encoded.end(), SysExFrame::end) + 1;
        bankMessages.emplace_back (begin, end);
        begin = end;
    }

    const std::vector<Bytes> dawNrpn = { { 0xB0, 99, 3 }, { 0xB0, 98, 5 }, { 0xB0, 6, 7 }, { 0xB0, 38, 9 } };
    std::vector<Bytes> expectedControllers = dawNrpn;
    std::vector<ParameterChange> knobMoves;
    for (uint8_t i = 0; i < 3; ++i) // every byte changes, so that each move sends all four controllers
    {
        knobMoves.push_back ({ (uint8_t) (10 + i), (uint8_t) (20 + i), (uint8_t) (30 + i), (uint8_t) (40 + i) });
        for (const auto& [cc, value] :
             { std::pair<uint8_t, uint8_t>{ 99, 10 + i }, { 98, 20 + i }, { 6, 30 + i }, { 38, 40 + i } })
            expectedControllers.push_back ({ 0xB0, cc, value });
    }

    const auto controllersSentAtOnce = [] (const std::vector<InMemoryMidiPorts::SentMessage>& sent)
    {
        std::vector<Bytes> controllers;
        for (const auto& s : sent)
            if (! s.timed && s.message.isController())
                controllers.emplace_back (s.message.getRawData(), s.message.getRawData() + s.message.getRawDataSize());
        return controllers;
    };

    rig.synth.clearRecords();
    rig.ports.clearSent();
    rig.ports.setOutputHeld (synthOut, true);
    ASSERT_EQ (rig.processor->sendSysExData (encoded.data(), (uint32_t) encoded.size(), 0), (uint32_t) encoded.size());

    for (const auto& cc : dawNrpn)
        rig.feedFromDaw (cc);
    // The DAW output is not held: what the worker has sent shows there.
    ASSERT_TRUE (LiveRig::eventually ([&] { return controllersSentAtOnce (rig.ports.getSent (dawPort)).size() == 4; }));
    for (const auto& move : knobMoves)
        ASSERT_TRUE (rig.processor->postRequest (RequestType::queueParameterChange, move));
    ASSERT_TRUE (LiveRig::eventually (
        [&] { return controllersSentAtOnce (rig.ports.getSent (dawPort)) == expectedControllers; }));

    juce::MessageManager::getInstance()->runDispatchLoopUntil (250);
    rig.ports.setOutputHeld (synthOut, false);

    const auto sent = rig.ports.getSent (synthOut);
    std::vector<Bytes> timedMessages;
    double lastDue = 0;
    size_t secondTimed = 0;
    for (size_t i = 0; i < sent.size(); ++i)
    {
        if (! sent[i].timed)
            continue;
        const auto* raw = sent[i].message.getRawData();
        timedMessages.emplace_back (raw, raw + sent[i].message.getRawDataSize());
        EXPECT_GE (sent[i].dueMs, lastDue) << i;
        lastDue = sent[i].dueMs;
        if (timedMessages.size() == 2)
            secondTimed = i;
    }
    EXPECT_TRUE (timedMessages == bankMessages) << timedMessages.size() << " of " << bankMessages.size();
    EXPECT_EQ (controllersSentAtOnce (sent), expectedControllers);

    // Sent at once, they went out next in line: behind the message held up, before the rest of the bank.
    size_t controllersBeforeSecond = 0;
    for (size_t i = 0; i < secondTimed; ++i)
        controllersBeforeSecond += sent[i].message.isController() ? 1u : 0u;
    EXPECT_EQ (controllersBeforeSecond, expectedControllers.size());
    EXPECT_EQ (rig.ports.getNumOverlappingSends (synthOut), 0);

    // The synthesizer took all of it: the bank whole, the NRPNs applied.
    ASSERT_TRUE (rig.synth.waitForReceived (Kind::transfer));
    ASSERT_TRUE (rig.synth.waitForReceived (Kind::parameterChange, 1 + knobMoves.size()));
    ASSERT_TRUE (rig.synth.waitUntilIdle());
    EXPECT_TRUE (rig.synth.getReceived (Kind::rejected).empty());
    EXPECT_EQ (rig.synth.getReceived (Kind::transfer).front().data, bank);
}

TEST (LinkUnderLoadIntegration, PortsPulledInTheMiddleOfAWholeMemoryReplyComeBackAndTheLinkWorks)
{
    LoadRig rig (TabIndex::librarian);
    rig.synth.injectFault (SimulatedDuvra::ReplyFault::unplugMidTransfer, (int) SysExCommand::bulkData);

    ASSERT_TRUE (rig.post (RequestType::requestBulkData));
    ASSERT_TRUE (rig.synth.waitForAnswered (SysExCommand::bulkData));
    ASSERT_TRUE (rig.closingShown());

    ASSERT_TRUE (rig.replugAndRequestPatch());
    EXPECT_FALSE (rig.bulkHandedOver());
}

//==============================================================================
TEST (LinkUnderLoadIntegration, BrokenInputFromTheDawNeverReachesTheSynthesizerBroken)
{
    LoadRig rig (TabIndex::settings);
    rig.plugDawPorts();
    rig.synth.clearRecords();

    const auto request = buildShortSysExCommand (SysExCommand::infoRequest, 0, SysExFrame::duvraModelId, 1);
    const Bytes wholeRequest (request.begin(), request.end());
    Bytes unterminated (wholeRequest.begin(), wholeRequest.end() - 1);
    Bytes realTimeInside (wholeRequest);
    realTimeInside.insert (realTimeInside.begin() + 4, 0xF8);

    const std::vector<Bytes> broken = {
        { 0x40 },                         // a stray data byte
        { 0x12, 0x34, 0x56 },             // stray data bytes
        unterminated,                     // SysEx without its end
        realTimeInside,                   // a clock byte inside SysEx
        { 0xF7 },                         // a lone end of SysEx
        { 0xB0, 0x63 },                   // a controller cut short
        { 0xF0, 0x00, 0x35, 0xB0, 0xF7 }, // SysEx cut by a status byte
    };
    for (const auto& bytes : broken)
    {
        rig.feedFromDaw (bytes);
        rig.feedFromDaw (wholeRequest); // each followed by a good request that must still arrive whole
    }

    ASSERT_TRUE (rig.synth.waitFor (
        [&] (const std::vector<ReceivedMessage>& received)
        {
            return std::count_if (received.begin(), received.end(),
                                  [] (const ReceivedMessage& r)
                                  { return r.kind == Kind::command; }) >= (std::ptrdiff_t) broken.size();
        }));
    ASSERT_TRUE (rig.synth.waitUntilIdle());

    for (const auto& r : rig.synth.getReceived())
    {
        EXPECT_NE (r.kind, Kind::rejected) << r.problem;
        if (r.kind == Kind::command)
            EXPECT_EQ (r.command, (uint8_t) SysExCommand::infoRequest);
    }
    EXPECT_EQ (rig.synth.getReceived (Kind::command).size(), broken.size());
}

//==============================================================================
TEST (LinkUnderLoadIntegration, ASoakOfScreenshotsStatusRequestsDawNrpnsAndPatchRequestsLosesNothing)
{
    LoadRig rig (TabIndex::editPatch);
    rig.store.setBoolSetting (SettingId::liveScreenshot, true);
    rig.store.setBoolSetting (SettingId::thruEnabled, true);
    rig.processor->applySettings();
    rig.plugDawPorts();
    rig.synth.clearRecords();
    rig.ports.clearSent();

    constexpr uint32_t soakMs = 12000;
    constexpr uint32_t nrpnEveryMs = 20;
    constexpr uint32_t patchRequestEveryMs = 1500;

    int nrpnsFed = 0, patchRequests = 0;
    const auto start = juce::Time::getMillisecondCounter();
    auto nextPatchRequest = start + patchRequestEveryMs;
    for (auto now = start; now - start < soakMs; now = juce::Time::getMillisecondCounter())
    {
        const auto value = nrpnsFed % 128;
        for (const auto& cc :
             { Bytes{ 0xB0, 99, 3 }, Bytes{ 0xB0, 98, 5 }, Bytes{ 0xB0, 6, (uint8_t) value }, Bytes{ 0xB0, 38, 0 } })
            rig.feedFromDaw (cc);
        ++nrpnsFed;

        if ((int32_t) (now - nextPatchRequest) >= 0 && rig.processor->postRequest (RequestType::requestPatch))
        {
            ++patchRequests;
            nextPatchRequest = now + patchRequestEveryMs;
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) nrpnEveryMs);
    }

    // Every NRPN reached the synthesizer and, with thru on, went back to the DAW.
    ASSERT_TRUE (rig.synth.waitForReceived (Kind::parameterChange, (size_t) nrpnsFed));
    ASSERT_TRUE (rig.synth.waitUntilIdle());
    const auto dawEchoes = rig.ports.getSent (dawPort);
    EXPECT_GE (dawEchoes.size(), (size_t) nrpnsFed * 4);

    // Every request the synthesizer got was answered in full. Polling goes on meanwhile, so the requests
    // counted are those received up to now, and their replies the first as many.
    ASSERT_TRUE (LiveRig::eventually ([&] { return ! rig.processor->isRequestPending(); }));
    const auto received = rig.synth.getReceived (Kind::command);
    ASSERT_TRUE (rig.synth.waitUntilIdle());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

    std::map<uint8_t, size_t> requests, answers;
    for (const auto& r : received)
        ++requests[r.command];
    size_t repliesCounted = 0;
    for (const auto& r : rig.synth.getReplies())
        if (r.request != 0 && repliesCounted++ < received.size() && r.messagesDelivered == r.messageCount)
            ++answers[r.request];
    EXPECT_EQ (requests, answers);

    EXPECT_GE (patchRequests, 5);
    // A patch request that found the link busy is consumed, but never silently.
    if (requests[(uint8_t) SysExCommand::patchRequest] != (size_t) patchRequests)
        EXPECT_TRUE (rig.hasShown ("Already busy sending!", PortKind::duvraOut));
    EXPECT_GE (requests[(uint8_t) SysExCommand::statusRequest], (size_t) soakMs / 1000 / 2);
    EXPECT_GE (requests[(uint8_t) SysExCommand::screenshotRequest], (size_t) soakMs / 1000);
    EXPECT_GE (rig.owner.named ("drawScreenshot").size(), (size_t) soakMs / 1000);
    EXPECT_TRUE (rig.faultTexts().isEmpty()) << rig.faultTexts().joinIntoString (" | ");
    EXPECT_FALSE (rig.hasShownStart (lossTextStart, PortKind::dawIn));
}
