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
    explicit LoadRig (TabIndex tab, TimedMidiSender::Timing timing = TimedMidiSender::Timing::inDueOrder) :
        LiveRig (tab, timing)
    {
    }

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

namespace
{
/** A patch bank to send with thru on, and what the worker sends at once meanwhile: a DAW NRPN (which ends
    the busy time of short sends) and knob moves that change every byte, so that each sends all four
    controllers, to the synthesizer and the DAW alike. */
struct BankAmidWorkerSends
{
    explicit BankAmidWorkerSends (LoadRig& r) : rig (r)
    {
        rig.store.setBoolSetting (SettingId::thruEnabled, true);
        rig.processor->applySettings();
        rig.plugDawPorts();

        const auto bank = rig.synth.getPatchBank (1);
        encoded.resize (getEncodedSysExSize (bank.size()));
        encoded.resize (encodeSysExData (encoded.data(), encoded.size(), bank.data(), (uint32_t) bank.size(),
                                         SysExCommand::patchBankData, { 1, 0, 0 }, SysExFrame::duvraModelId, 1));
        for (auto begin = encoded.begin(); begin != encoded.end();)
        {
            const auto end = std::find (begin, encoded.end(), SysExFrame::end) + 1;
            bankMessages.emplace_back (begin, end);
            begin = end;
        }

        expectedControllers = dawNrpn;
        for (uint8_t i = 0; i < 3; ++i)
        {
            knobMoves.push_back ({ (uint8_t) (10 + i), (uint8_t) (20 + i), (uint8_t) (30 + i), (uint8_t) (40 + i) });
            for (const auto& [cc, value] :
                 { std::pair<uint8_t, uint8_t>{ 99, 10 + i }, { 98, 20 + i }, { 6, 30 + i }, { 38, 40 + i } })
                expectedControllers.push_back ({ 0xB0, cc, value });
        }

        rig.synth.clearRecords();
        rig.ports.clearSent();
    }

    void sendBank()
    {
        ASSERT_EQ (rig.processor->sendSysExData (encoded.data(), (uint32_t) encoded.size(), 0),
                   (uint32_t) encoded.size());
    }

    void feedDawNrpn()
    {
        for (const auto& cc : dawNrpn)
            rig.feedFromDaw (cc);
    }

    void postKnobMoves()
    {
        for (const auto& move : knobMoves)
            ASSERT_TRUE (rig.processor->postRequest (RequestType::queueParameterChange, move));
    }

    static Bytes bytesOf (const juce::MidiMessage& m)
    {
        return { m.getRawData(), m.getRawData() + m.getRawDataSize() };
    }

    static std::vector<Bytes> timedOf (const std::vector<InMemoryMidiPorts::SentMessage>& sent)
    {
        std::vector<Bytes> timed;
        for (const auto& s : sent)
            if (s.timed)
                timed.push_back (bytesOf (s.message));
        return timed;
    }

    static std::vector<Bytes> controllersSentAtOnce (const std::vector<InMemoryMidiPorts::SentMessage>& sent)
    {
        std::vector<Bytes> controllers;
        for (const auto& s : sent)
            if (! s.timed && s.message.isController())
                controllers.push_back (bytesOf (s.message));
        return controllers;
    }

    /** The synthesizer took all of it: the bank whole, the NRPNs applied. */
    void expectTheSynthesizerTookItAll()
    {
        ASSERT_TRUE (rig.synth.waitForReceived (Kind::transfer));
        ASSERT_TRUE (rig.synth.waitForReceived (Kind::parameterChange, 1 + knobMoves.size()));
        ASSERT_TRUE (rig.synth.waitUntilIdle());
        EXPECT_TRUE (rig.synth.getReceived (Kind::rejected).empty());
        EXPECT_EQ (rig.synth.getReceived (Kind::transfer).front().data, rig.synth.getPatchBank (1));
    }

    LoadRig& rig;
    const juce::String synthOut = SimulatedDuvra::defaultPortName;
    Bytes encoded;
    std::vector<Bytes> bankMessages;
    const std::vector<Bytes> dawNrpn = { { 0xB0, 99, 3 }, { 0xB0, 98, 5 }, { 0xB0, 6, 7 }, { 0xB0, 38, 9 } };
    std::vector<Bytes> expectedControllers;
    std::vector<ParameterChange> knobMoves;
};
} // namespace

TEST (LinkUnderLoadIntegration, SendsFromTheWorkerDuringAHeldUpBankSendGoOutWholeNextInLineAndNothingIsDropped)
{
    // The synthesizer's port is held up for longer than 200 ms while the bank goes out at its due times:
    // the DAW NRPN and the knob moves are sent by the worker while the bank is still queued on that output.
    LoadRig rig (TabIndex::settings, TimedMidiSender::Timing::atDueTimes);
    BankAmidWorkerSends traffic (rig);
    rig.processor->setSendRate (600000); // the bank is planned over about a second
    const auto& synthOut = traffic.synthOut;

    rig.ports.setOutputHeld (synthOut, true);
    traffic.sendBank();
    traffic.feedDawNrpn();
    // The DAW output is not held: what the worker has sent shows there.
    ASSERT_TRUE (LiveRig::eventually (
        [&] { return BankAmidWorkerSends::controllersSentAtOnce (rig.ports.getSent (dawPort)).size() == 4; }));
    traffic.postKnobMoves();
    ASSERT_TRUE (LiveRig::eventually (
        [&] {
            return BankAmidWorkerSends::controllersSentAtOnce (rig.ports.getSent (dawPort)) ==
                   traffic.expectedControllers;
        }));

    juce::MessageManager::getInstance()->runDispatchLoopUntil (250);
    rig.ports.setOutputHeld (synthOut, false);

    // Every timed message came up late behind the one held up; none was dropped for it.
    const auto sent = rig.ports.getSent (synthOut);
    double lastDue = 0;
    size_t secondTimed = 0, timedSeen = 0;
    for (size_t i = 0; i < sent.size(); ++i)
    {
        if (! sent[i].timed)
            continue;
        EXPECT_GE (sent[i].dueMs, lastDue) << i;
        lastDue = sent[i].dueMs;
        if (++timedSeen == 2)
            secondTimed = i;
    }
    // The program may send its patch again once the bank's planned time is over: that comes after it.
    const auto timedMessages = BankAmidWorkerSends::timedOf (sent);
    const auto& bankMessages = traffic.bankMessages;
    ASSERT_GE (timedMessages.size(), bankMessages.size());
    EXPECT_TRUE (std::equal (bankMessages.begin(), bankMessages.end(), timedMessages.begin()));
    EXPECT_EQ (BankAmidWorkerSends::controllersSentAtOnce (sent), traffic.expectedControllers);

    // Sent at once, they went out next in line: behind the message held up, before the rest of the bank.
    size_t controllersBeforeSecond = 0;
    for (size_t i = 0; i < secondTimed; ++i)
        controllersBeforeSecond += sent[i].message.isController() ? 1u : 0u;
    EXPECT_EQ (controllersBeforeSecond, traffic.expectedControllers.size());
    EXPECT_EQ (rig.ports.getNumOverlappingSends(), 0);

    traffic.expectTheSynthesizerTookItAll();
}

TEST (LinkUnderLoadIntegration, ABankToTheSynthesizerAndTheDawAmidRequestsAndNrpnsGoesIntoTheClientOneSendAtATime)
{
    // Every output is a port of one client of the operating system, whose one buffer for SysEx has no lock:
    // the two outputs' senders hand the bank over side by side, and the worker's requests, the DAW NRPN and
    // the knob moves go out at once on both meanwhile. A send into the client beside another would put one
    // port's bytes into the other's message.
    LoadRig rig (TabIndex::settings);
    BankAmidWorkerSends traffic (rig);

    traffic.sendBank();
    ASSERT_TRUE (rig.post (RequestType::requestInfo));
    traffic.feedDawNrpn();
    // The knob moves reach the synthesizer only after the DAW NRPN has ended the busy time.
    ASSERT_TRUE (LiveRig::eventually (
        [&] { return BankAmidWorkerSends::controllersSentAtOnce (rig.ports.getSent (dawPort)).size() == 4; }));
    traffic.postKnobMoves();
    ASSERT_TRUE (rig.post (RequestType::requestInfo));

    for (const auto& output : { traffic.synthOut, juce::String (dawPort) })
    {
        ASSERT_TRUE (LiveRig::eventually (
            [&] {
                return BankAmidWorkerSends::controllersSentAtOnce (rig.ports.getSent (output)) ==
                       traffic.expectedControllers;
            }))
            << output;

        const auto sent = rig.ports.getSent (output);
        const auto timedMessages = BankAmidWorkerSends::timedOf (sent);
        EXPECT_TRUE (timedMessages == traffic.bankMessages)
            << output << ": " << timedMessages.size() << " of " << traffic.bankMessages.size();

        // Whatever else went out at once is a whole ten-byte request.
        int requests = 0;
        for (const auto& s : sent)
        {
            if (s.timed || s.message.isController())
                continue;
            const auto bytes = BankAmidWorkerSends::bytesOf (s.message);
            EXPECT_TRUE (bytes.size() == 10 && bytes.front() == 0xF0 && bytes.back() == 0xF7) << output;
            ++requests;
        }
        if (output == dawPort)
        {
            EXPECT_GE (requests, 2); // the synthesizer's may be refused as busy; the DAW's never
        }
    }
    EXPECT_EQ (rig.ports.getNumOverlappingSends(), 0);

    traffic.expectTheSynthesizerTookItAll();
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
        {
            EXPECT_EQ (r.command, (uint8_t) SysExCommand::infoRequest);
        }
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
    {
        EXPECT_TRUE (rig.hasShown ("Already busy sending!", PortKind::duvraOut));
    }
    EXPECT_GE (requests[(uint8_t) SysExCommand::statusRequest], (size_t) soakMs / 1000 / 2);
    EXPECT_GE (requests[(uint8_t) SysExCommand::screenshotRequest], (size_t) soakMs / 1000);
    EXPECT_GE (rig.owner.named ("drawScreenshot").size(), (size_t) soakMs / 1000);
    EXPECT_TRUE (rig.faultTexts().isEmpty()) << rig.faultTexts().joinIntoString (" | ");
    EXPECT_FALSE (rig.hasShownStart (lossTextStart, PortKind::dawIn));
}
