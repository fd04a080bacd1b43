/*
 * Builds CapturingProcessor, a MIDIProcessor whose decodeReply hook keeps a copy of each collected
 * transfer under a mutex and wakes waiters, and CapturingRig, which runs it on live time against
 * the simulated synthesizer. Tests post requests through the processor, then wait with
 * waitForTransfer for a reply command or with eventually for a condition on the synthesizer or the
 * patch, each wait bounded by timeoutMs. postWhenFree retries a post until the worker accepts it,
 * so requests can follow one another.
 */
#include "SettingsStore.h"
#include "support/Eventually.h"
#include "support/LiveRig.h"
#include "support/PatternedBytes.h"
#include "support/ProcessorRig.h"
#include "support/SimulatedDuvra.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

// Round trips with the processor's own worker thread against the simulated synthesizer: requests reach it,
// its replies come back into the complete receive buffer, parameter changes go both ways, and the timer's
// status request goes out once the ports are connected automatically.

namespace
{
using Bytes = std::vector<uint8_t>;
using Kind = ReceivedMessage::Kind;
// Upper bound for every wait here, 30 seconds; reaching it fails the test instead of hanging it.
constexpr int timeoutMs = 30000;

/** A processor that keeps a copy of every transfer its worker collected, where the reply decoder will
    take them. */
class CapturingProcessor : public MIDIProcessor
{
public:
    // The worker starts once the base is built and stops in the destructor body, before mutex,
    // changed and transfers are destroyed, since decodeReply uses them from the worker.
    CapturingProcessor (ProcessorOwner* ownerToUse, MidiPortSystem& portSystem) :
        MIDIProcessor (ownerToUse, portSystem, MillisecondClock::getDefault(), false)
    {
        start();
    }

    ~CapturingProcessor() override { stop(); }

    using MIDIProcessor::panelRefreshPending;
    using MIDIProcessor::panelRefreshRequested;

    struct Transfer
    {
        uint8_t command;
        Bytes bytes;
    };

    /** Waits for a collected transfer of that command and returns it; empty bytes on a time-out. */
    Transfer waitForTransfer (uint8_t command)
    {
        // The predicate runs under the lock at each wake-up and takes the first stored transfer
        // with the command; transfers are never removed, so a later call for the same command
        // finds the same one.
        std::unique_lock<std::mutex> lock (mutex);
        Transfer found{ command, {} };
        changed.wait_for (lock, std::chrono::milliseconds (timeoutMs),
                          [&]
                          {
                              for (const auto& t : transfers)
                                  if (t.command == command)
                                  {
                                      found = t;
                                      return true;
                                  }
                              return false;
                          });
        // On a time-out found keeps its empty bytes, which the tests check with bytes.empty().
        return found;
    }

private:
    bool decodeReply (uint8_t command, std::vector<uint8_t>& buffer) override
    {
        {
            // Copied under the lock and notified after unlocking, so a woken waiter does not block
            // on the mutex.
            const std::lock_guard<std::mutex> lock (mutex);
            transfers.push_back ({ command, buffer });
        }
        changed.notify_all();
        buffer.clear();
        return true;
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Transfer> transfers;
};

/** The capturing processor running on real time with the simulated synthesizer on its ports. */
struct CapturingRig : LiveRigOf<CapturingProcessor>
{
    // openPorts false leaves the ports closed, for tests where the timer connects automatically.
    explicit CapturingRig (bool openPorts = true) : LiveRigOf (TabIndex::settings, openPorts) {} // no screenshots

    Bytes currentPatch() { return activeWorkingPatch(); }

    template <typename Predicate> static bool eventually (Predicate&& predicate, bool runMessageLoop = false)
    {
        return ::eventually (std::forward<Predicate> (predicate), runMessageLoop, (uint32_t) timeoutMs);
    }

    // postRequest is retried until it accepts or the time-out ends, so a request posted while an
    // earlier one runs is not lost; an empty data vector posts zero bytes.
    bool postWhenFree (RequestType type, const Bytes& data = {})
    {
        return eventually ([&] { return processor->postRequest (type, data.data(), (int32_t) data.size()); });
    }
};
} // namespace

//==============================================================================
TEST (MIDIProcessorIntegration, APatchRequestReachesTheSynthesizerAndItsReplyIsCollected)
{
    CapturingRig rig;
    auto patch = rig.currentPatch();
    setRecordName ("Round Trip", patch.data());
    std::array<uint8_t, PatchLayout::checksummedBytes> scratch{};
    stampPatchRecord (scratch.data(), patch.data());
    rig.synth.setCurrentPatch (patch);

    ASSERT_TRUE (rig.processor->postRequest (RequestType::requestPatch));
    const auto reply = rig.processor->waitForTransfer ((uint8_t) SysExCommand::patchData);
    ASSERT_FALSE (reply.bytes.empty());

    const auto commands = rig.synth.getReceived (Kind::command);
    // Exactly one command must reach the synthesizer: the patch request.
    ASSERT_EQ (commands.size(), 1u);
    EXPECT_EQ (commands[0].command, (uint8_t) SysExCommand::patchRequest);

    auto decoded = reply.bytes;
    // Unpacking in place yields the record plus a 4-byte checksum word; the record must equal the
    // patch, and the word must match checksumSwappedWords over the record.
    const auto n = unpackSysExData (decoded.data(), (uint32_t) decoded.size());
    ASSERT_EQ (n, (uint32_t) PatchLayout::recordSize + 4);
    EXPECT_EQ (Bytes (decoded.begin(), decoded.begin() + PatchLayout::recordSize), patch);
    EXPECT_EQ (readUint32 (PatchLayout::recordSize, decoded.data()),
               checksumSwappedWords (decoded.data(), (size_t) PatchLayout::recordSize));
}

TEST (MIDIProcessorIntegration, RequestsStillReachTheSynthesizerWhenAnotherSynthesizerOutputIsClosed)
{
    CapturingRig rig;
    // A second synthesizer output is plugged and opened, making two rows, then closed by finding
    // its row by name; the default port must stay open and still carry the request.
    rig.ports.plugOutput ("Duvra-6 MIDI 2");
    rig.openPorts ("Duvra-6 MIDI 2", true);
    auto& processor = *rig.processor;
    ASSERT_EQ (processor.getNumOutputDevices (true), 2);
    ASSERT_EQ (rig.ports.getNumOpen (false, "Duvra-6 MIDI 2"), 1);

    for (int row = 0; row < processor.getNumOutputDevices (true); ++row)
        if (processor.getDeviceEntry (row, false, true)->name == "Duvra-6 MIDI 2")
            processor.closeDevice (false, true, row);
    ASSERT_EQ (rig.ports.getNumOpen (false, "Duvra-6 MIDI 2"), 0);
    ASSERT_EQ (rig.ports.getNumOpen (false, SimulatedDuvra::defaultPortName), 1);

    ASSERT_TRUE (rig.postWhenFree (RequestType::requestPatch));
    EXPECT_FALSE (processor.waitForTransfer ((uint8_t) SysExCommand::patchData).bytes.empty());
    const auto commands = rig.synth.getReceived (Kind::command);
    EXPECT_TRUE (std::any_of (commands.begin(), commands.end(),
                              [] (const ReceivedMessage& m)
                              { return m.command == (uint8_t) SysExCommand::patchRequest; }));
}

TEST (MIDIProcessorIntegration, EveryKindOfDataRequestIsAnsweredIntoTheReceiveBuffer)
{
    // Each request type with its data, the reply command expected, and the length that reply
    // unpacks to.
    const struct
    {
        RequestType type;
        Bytes data;
        SysExCommand reply;
        uint32_t decodedLength;
    } cases[] = {
        { RequestType::requestInfo, {}, SysExCommand::infoReply, 260 },
        { RequestType::requestSetupData, {}, SysExCommand::setupData, 260 },
        { RequestType::requestPatchBank, { 2 }, SysExCommand::patchBankData, 204804 },
        { RequestType::requestPattern, {}, SysExCommand::patternData, 2052 },
        { RequestType::requestPatternBank, { 1 }, SysExCommand::patternBankData, 16388 },
        { RequestType::requestSequence, {}, SysExCommand::sequenceData, 53252 },
        { RequestType::requestSequenceBank, { 0 }, SysExCommand::sequenceBankData, 425988 },
        { RequestType::requestStatus, { 3 }, SysExCommand::statusReply, 20 },
    };

    CapturingRig rig;
    // One rig for all cases: postWhenFree waits out the previous request, and each reply is
    // awaited by its own command.
    for (const auto& c : cases)
    {
        ASSERT_TRUE (rig.postWhenFree (c.type, c.data)) << (int) c.type;
        auto reply = rig.processor->waitForTransfer ((uint8_t) c.reply);
        ASSERT_FALSE (reply.bytes.empty()) << (int) c.type;
        EXPECT_EQ (unpackSysExData (reply.bytes.data(), (uint32_t) reply.bytes.size()), c.decodedLength)
            << (int) c.type;
    }
    // The status request's data byte 3 is expected back as the synthesizer's last status flags.
    EXPECT_EQ (rig.synth.getLastStatusFlags(), 3);
}

TEST (MIDIProcessorIntegration, TheTimerConnectsAutomaticallyAndAsksForStatusWithTheDisplayBits)
{
    // Ports start closed, so only the timer's automatic connection can open them.
    CapturingRig rig (false);
    rig.store.setBoolSetting (SettingId::autoPageChange, true); // automatic connection is on by default

    // At least two commands show the timer repeating; every one must be a status request with
    // parameter 1. This wait also runs the message loop, unlike the others.
    ASSERT_TRUE (CapturingRig::eventually ([&] { return rig.synth.getReceived (Kind::command).size() >= 2; }, true));
    for (const auto& request : rig.synth.getReceived (Kind::command))
    {
        EXPECT_EQ (request.command, (uint8_t) SysExCommand::statusRequest);
        EXPECT_EQ (request.parameter, 1);
    }
    EXPECT_FALSE (rig.processor->waitForTransfer ((uint8_t) SysExCommand::statusReply).bytes.empty());
}

TEST (MIDIProcessorIntegration, ParameterChangesGoBothWaysAndBothPatchesAgree)
{
    CapturingRig rig;
    rig.synth.setCurrentPatch (rig.currentPatch());
    // expected starts as the program's patch and takes each change in turn, as both sides should.
    auto expected = rig.currentPatch();
    std::array<uint8_t, PatchLayout::checksummedBytes> scratch{};

    // Turned on the panel: sent, and applied here and there alike.
    const std::vector<ParameterChange> fromPanel{
        { 2, 1, 90, 3 }, { 3, 1, 127, 127 }, { 5, 70, 64, 2 }, { 0, 20, 70, 0 }, { 2, 87, 64, 1 }
    };
    for (const auto& c : fromPanel)
    {
        applyParameterChangeToRecord (expected.data(), c, scratch.data());
        ASSERT_TRUE (rig.processor->postRequest (RequestType::queueParameterChange, c));
    }
    // Waits until the synthesizer has received all five changes before the patches are compared.
    ASSERT_TRUE (rig.synth.waitForReceived (Kind::parameterChange, fromPanel.size()));
    ASSERT_TRUE (CapturingRig::eventually ([&] { return rig.currentPatch() == expected; }));
    EXPECT_EQ (rig.synth.getCurrentPatch(), expected);

    // Turned on the synthesizer: the current patch follows and the panel is to be refreshed.
    rig.processor->panelRefreshPending = false;
    const ParameterChange fromSynth{ 7, 25, 80, 40 };
    applyParameterChangeToRecord (expected.data(), fromSynth, scratch.data());
    rig.synth.sendParameterChange (fromSynth);
    ASSERT_TRUE (CapturingRig::eventually ([&] { return rig.currentPatch() == expected; }));
    EXPECT_TRUE (CapturingRig::eventually ([&] { return rig.processor->panelRefreshPending.load(); }));
    EXPECT_EQ (rig.synth.getCurrentPatch(), expected);
}

TEST (MIDIProcessorIntegration, ProgramChangeAndTheCurrentPatchReachTheSynthesizer)
{
    CapturingRig rig;
    rig.store.selectPreset (7);
    ASSERT_TRUE (rig.postWhenFree (RequestType::programChange, { 9 }));
    ASSERT_TRUE (rig.postWhenFree (RequestType::sendCurrentPatch));
    ASSERT_TRUE (rig.synth.waitForReceived (Kind::transfer));

    // The synthesizer must end on program 9, apply the transfer without a problem, and hold the
    // same patch as the program.
    EXPECT_EQ (rig.synth.getCurrentProgram(), 9);
    const auto transfer = rig.synth.getReceived (Kind::transfer).at (0);
    EXPECT_TRUE (transfer.applied) << transfer.problem;
    EXPECT_EQ (transfer.arguments, (SysExArguments{ 126, 9, 0 }));
    EXPECT_EQ (rig.synth.getCurrentPatch(), rig.currentPatch());
}

TEST (MIDIProcessorIntegration, StartsAndStopsAHundredTimesWhileTheSynthesizerTalks)
{
    CapturingRig rig (false);
    // The rig's processor is dropped so only the loop's processor uses the ports.
    rig.processor.reset();

    for (int run = 0; run < 100; ++run)
    {
        // Each run builds a processor, opens row 0 both ways, posts two requests while the
        // synthesizer sends a change, and destroys it at the end of the iteration.
        CapturingProcessor processor (&rig.owner, rig.ports);
        processor.refreshAllDeviceLists();
        processor.openDevice (true, true, 0);
        processor.openDevice (false, true, 0);
        processor.postRequest (RequestType::requestStatus, (uint8_t) 0);
        processor.postRequest (RequestType::queueParameterChange, ParameterChange{ 2, 1, (uint8_t) run, 0 });
        rig.synth.sendParameterChange (ParameterChange{ 4, 1, (uint8_t) run, 0 });
        // Every tenth run pumps the message loop for 45 ms, so work queued on the message thread
        // is handled during the churn.
        if (run % 10 == 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (45);
    }
    // After all runs the synthesizer must settle.
    EXPECT_TRUE (rig.synth.waitUntilIdle());
}

TEST (MIDIProcessorIntegration, AParameterChangeThatABusyLinkKeptFromTheSynthesizerReachesItWithTheNextPatchResend)
{
    LiveRig rig (TabIndex::settings); // the synthesizer holds the program's patch

    // A pattern bank keeps the link busy for over a second at the default send rate.
    const auto bank = rig.synth.getPatternBank (1);
    // Sized for the encoding, then shrunk to the length encodeSysExData reports.
    Bytes encoded (getEncodedSysExSize (bank.size()));
    encoded.resize (encodeSysExData (encoded.data(), encoded.size(), bank.data(), (uint32_t) bank.size(),
                                     SysExCommand::patternBankData, { 1, 0, 0 }, SysExFrame::duvraModelId, 1));
    // Sent straight through the processor, outside the request queue, so the link is busy when the
    // parameter change comes.
    ASSERT_GT (rig.processor->sendSysExData (encoded.data(), (uint32_t) encoded.size(), 0), 0u);

    ASSERT_TRUE (rig.processor->postRequest (RequestType::queueParameterChange, ParameterChange{ 2, 1, 90, 3 }));
    // While busy the change is held back: the status line says so, nothing has arrived, and the
    // two patches differ.
    ASSERT_TRUE (LiveRig::eventually ([&] { return rig.hasShown ("Already busy sending!", PortKind::duvraOut); }));
    EXPECT_TRUE (rig.synth.getReceived (Kind::parameterChange).empty());
    ASSERT_NE (rig.synth.getCurrentPatch(), rig.activeWorkingPatch());

    // The patch resend finally brings the synthesizer's patch level with the program's.
    EXPECT_TRUE (LiveRig::eventually ([&] { return rig.synth.getCurrentPatch() == rig.activeWorkingPatch(); }));
}
