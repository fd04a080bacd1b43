#pragma once

#include "MIDITransceiver.h"
#include "support/InMemoryMidiPorts.h"
#include "support/ManualClock.h"

#include <vector>

/** A MIDITransceiver with its protected parts opened up for tests. It records the parameter changes the
    NRPN assembler applies; its thread is never started. */
class TestTransceiver : public MIDITransceiver
{
public:
    using MIDITransceiver::MIDITransceiver;
    ~TestTransceiver() override { stopThread (10000); }

    using MIDITransceiver::collectingReceiveBuffer;
    using MIDITransceiver::collectSysExByte;
    using MIDITransceiver::completeReceiveBuffer;
    using MIDITransceiver::lastSentPatchCrc;
    using MIDITransceiver::maxWaitingReplies;
    using MIDITransceiver::midiInActivity;
    using MIDITransceiver::midiOutActivity;
    using MIDITransceiver::replyCommand;
    using MIDITransceiver::replyReady;
    using MIDITransceiver::requestData;
    using MIDITransceiver::resetReplyCollection;
    using MIDITransceiver::sysExInActivity;
    using MIDITransceiver::sysExOutActivity;
    using MIDITransceiver::takeNextWaitingReply;
    using MIDITransceiver::transferInProgress;

    std::vector<ParameterChange> applied;

    void run() override {}

    /** Feeds every byte of the messages, as the worker does with SysEx from a synthesizer input. */
    void collect (const std::vector<uint8_t>& bytes)
    {
        for (auto byte : bytes)
            collectSysExByte (byte);
    }

protected:
    void applyParameterChange (const ParameterChange& change) override { applied.push_back (change); }
};

/** A transceiver on in-memory ports with a clock that stands still: one synthesizer output and one DAW
    output, open unless a test says otherwise, and the send rate at 1000 bytes per second, so that a
    message after k bytes of a transfer is due k (firmware) or 2k (codec data) ms after the first. */
struct TransceiverRig
{
    static constexpr const char* duvraOut = "Duvra-6 Out";
    static constexpr const char* dawOut = "Loop Out";
    static constexpr int rate = 1000;

    ManualClock clock;
    InMemoryMidiPorts ports{ &clock };
    TestTransceiver transceiver{ ports, clock };

    explicit TransceiverRig (uint32_t startMs = 1000, bool openDuvra = true, bool openDaw = true) : clock (startMs)
    {
        ports.setOutputs ({ duvraOut, dawOut });
        transceiver.refreshAllDeviceLists();
        if (openDuvra)
            transceiver.openDevice (false, true, 0);
        if (openDaw)
            transceiver.openDevice (false, false, 0);
        transceiver.setSendRate (rate);
    }

    std::vector<InMemoryMidiPorts::SentMessage> sent (const char* outputName) const
    {
        return ports.getSent (outputName);
    }

    juce::String line (PortKind kind) const { return transceiver.getStatusLine (indexOf (kind)); }
};
