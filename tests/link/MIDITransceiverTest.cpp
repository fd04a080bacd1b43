/*
 * Tests for MIDITransceiver, run through a TransceiverRig that records each message sent on the
 * DAW and synthesizer outputs and the last status line written for each port. Most cases build a
 * fresh rig, feed a message to handleMessage with its source or call one of the senders, then read
 * the recorded output and lines back. The NRPN cache tests keep one rig and move its clock between
 * steps, calling ports.clearSent so that each step sees only its own output. Helpers convert
 * between byte vectors and juce::MidiMessage and reduce recorded controllers to Cc pairs, so whole
 * sequences can be compared and printed.
 */
#include "support/TestTransceiver.h"

#include <gtest/gtest.h>

// Routing by source, the status texts, the NRPN sender and its cache, the NRPN assembler and the short
// senders. Recorded output is read back through juce::MidiMessage.

namespace
{
using Sent = std::vector<InMemoryMidiPorts::SentMessage>;
using Bytes = std::vector<uint8_t>;

// Builds a message from raw bytes so each case can state exactly what arrives, including
// running-status-free SysEx framing and a note-on with velocity 0.
juce::MidiMessage messageOf (const Bytes& bytes)
{
    return juce::MidiMessage (bytes.data(), (int) bytes.size());
}

// Copies the raw bytes back out, so that forwarding checks compare every byte (status byte and any
// F0/F7 framing included) against the input.
Bytes bytesOf (const juce::MidiMessage& message)
{
    return Bytes (message.getRawData(), message.getRawData() + message.getRawDataSize());
}

// One controller number and value pair. Equality and printing let gtest compare whole vectors of
// them and show a readable difference on failure.
struct Cc
{
    int controller, value;
    bool operator== (const Cc& other) const { return controller == other.controller && value == other.value; }
};

// Printed as, for example, CC99=5 in gtest failure output.
std::ostream& operator<< (std::ostream& os, const Cc& cc)
{
    return os << "CC" << cc.controller << "=" << cc.value;
}

/** The controllers of the recorded messages, each checked to be a controller on the given channel. */
std::vector<Cc> controllersOf (const Sent& sent, int channel)
{
    std::vector<Cc> controllers;
    for (const auto& s : sent)
    {
        // EXPECT rather than ASSERT, so a wrong message is reported but still collected, and the
        // vector comparison shows the whole sequence.
        EXPECT_TRUE (s.message.isController());
        EXPECT_EQ (s.message.getChannel(), channel);
        controllers.push_back ({ s.message.getControllerNumber(), s.message.getControllerValue() });
    }
    return controllers;
}

// Always channel 1. The assembler test only varies controller, value and source.
juce::MidiMessage cc (int controller, int value)
{
    return juce::MidiMessage::controllerEvent (1, controller, value);
}
} // namespace

//==============================================================================
TEST (MIDITransceiver, SendRateFollowsTheSettingAndNeverDropsBelowOne)
{
    // The expected rates match 200000 × 0.55^setting, truncated, with settings at or below 0
    // giving 200000. Setting 4 gives 18301.25, so 18301. Setting 30 comes out far below 1, so 0.
    const struct
    {
        int setting, rate;
    } cases[] = { { -3, 200000 }, { 0, 200000 }, { 1, 110000 }, { 2, 60500 }, { 3, 33275 },     { 4, 18301 },
                  { 5, 10065 },   { 6, 5536 },   { 7, 3044 },   { 30, 0 },    { 2000000000, 0 } };

    for (const auto& c : cases)
        EXPECT_EQ (MIDITransceiver::sendRateForSetting (c.setting), c.rate) << c.setting;

    // A rig starts at its own TransceiverRig::rate. Each unusable value below must leave that rate
    // in place.
    TransceiverRig rig;
    EXPECT_EQ (rig.transceiver.getSendRate(), TransceiverRig::rate);
    // Covers 0, a negative value, and the 0 that setting 40 produces. None of them may replace the
    // current rate.
    for (const int unusable : { 0, -1, MIDITransceiver::sendRateForSetting (40) })
    {
        rig.transceiver.setSendRate (unusable);
        EXPECT_EQ (rig.transceiver.getSendRate(), TransceiverRig::rate) << unusable;
    }
}

TEST (MIDITransceiver, MidiChannelTakesOnlyOneToSixteen)
{
    TransceiverRig rig;
    // Only 16 is accepted. The later 0, 17 and -1 are each ignored, so 16 survives.
    for (const int channel : { 16, 0, 17, -1 })
        rig.transceiver.setMidiChannel (channel);
    EXPECT_EQ (rig.transceiver.getMidiChannel(), 16);

    // 130 does not fit in seven bits: the wire carries 2 (130 − 128), while the status line keeps
    // the number as passed. The message also goes to the DAW output.
    rig.transceiver.sendProgramChange (130);
    const auto sent = rig.sent (TransceiverRig::duvraOut);
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_TRUE (sent[0].message.isProgramChange());
    EXPECT_EQ (sent[0].message.getChannel(), 16);
    EXPECT_EQ (sent[0].message.getProgramChangeNumber(), 2);
    EXPECT_EQ (rig.line (PortKind::duvraOut), "program change 130");
    EXPECT_EQ (rig.sent (TransceiverRig::dawOut).size(), 1u);
}

//==============================================================================
TEST (MIDITransceiver, DawMessagesGoToTheSynthesizerAndWithThruBackToTheDaw)
{
    // DAW input always goes unchanged to the synthesizer. With thru on it is also echoed to the
    // DAW, except SysEx. The synthesizer-out line repeats the description, dumps the bytes of
    // two-byte messages, says Sent MIDI Thru data for NRPN controllers 99 and 38, or marks SysEx.
    // A note-on with velocity 0 is described as a note off.
    const struct
    {
        Bytes message;
        bool backToDawWithThru;
        const char* dawInLine;
        const char* duvraOutLine;
    } cases[] = {
        { { 0x90, 60, 100 }, true, "Note on: C1 vel = 100", "Note on: C1 vel = 100" },
        { { 0x81, 61, 0 }, true, "Note off: C#1 vel = 0", "Note off: C#1 vel = 0" },
        { { 0x90, 0, 0 }, true, "Note off: C-4 vel = 0", "Note off: C-4 vel = 0" },
        { { 0xB0, 20, 5 }, true, "controller: 20 5", "controller: 20 5" },
        { { 0xB2, 1, 64 }, true, "Modulation Wheel (coarse) 64", "Modulation Wheel (coarse) 64" },
        { { 0xE0, 16, 64 }, true, "Pitch Wheel 16 64", "Pitch Wheel 16 64" },
        { { 0xA0, 60, 33 }, true, "Aftertouch 60 33", "Aftertouch 60 33" },
        { { 0xC0, 5 }, true, "data received", "2 bytes 192 5 " },
        { { 0xD3, 7 }, true, "data received", "2 bytes 211 7 " },
        { { 0xB0, 99, 5 }, true, "Non-registered Parameter (coarse) 5", "Sent MIDI Thru data" },
        { { 0xB0, 38, 9 }, true, "Data Entry (fine) 9", "Sent MIDI Thru data" },
        { { 0xF0, 0x7D, 0x01, 0xF7 }, false, "SyEx data received 4 bytes", "SysEx from DAW" },
    };

    // A fresh rig per case and per thru setting, so no recorded message, status line or routing
    // flag carries over.
    for (const bool thru : { false, true })
    {
        for (const auto& c : cases)
        {
            TransceiverRig rig;
            rig.transceiver.setThruEnabled (thru);
            rig.transceiver.handleMessage (messageOf (c.message), MessageSource::daw);

            const auto toDuvra = rig.sent (TransceiverRig::duvraOut);
            ASSERT_EQ (toDuvra.size(), 1u) << c.dawInLine;
            EXPECT_EQ (bytesOf (toDuvra[0].message), c.message);
            // Untimed: the message is sent at once rather than scheduled.
            EXPECT_FALSE (toDuvra[0].timed);

            const auto toDaw = rig.sent (TransceiverRig::dawOut);
            ASSERT_EQ (toDaw.size(), thru && c.backToDawWithThru ? 1u : 0u) << c.dawInLine << thru;
            if (! toDaw.empty())
            {
                EXPECT_EQ (bytesOf (toDaw[0].message), c.message);
            }

            EXPECT_EQ (rig.line (PortKind::dawIn), c.dawInLine);
            EXPECT_EQ (rig.line (PortKind::duvraOut), c.duvraOutLine);
        }
    }
}

// Synthesizer input is never echoed back to the synthesizer. Only the NRPN controllers 98 and 6 go
// on to the DAW, whatever the thru setting. Plain controller 20 and RPN select 101 write no line
// at all.
TEST (MIDITransceiver, SynthesizerMessagesAreDescribedAndOnlyNrpnControllersGoOnToTheDaw)
{
    const struct
    {
        Bytes message;
        const char* duvraInLine; // "" when nothing is written
        bool toDaw;
    } cases[] = {
        { { 0x90, 60, 100 }, "Note on: C1 vel = 100", false },
        { { 0x80, 60, 0 }, "Note off: C1 vel = 0", false },
        { { 0xC0, 5 }, "data received", false },
        { { 0xE0, 0, 64 }, "Pitch Wheel 0 64", false },
        { { 0xA0, 61, 2 }, "Aftertouch 61 2", false },
        { { 0xB0, 20, 5 }, "", false },
        { { 0xB0, 101, 0 }, "", false },
        { { 0xB0, 98, 1 }, "Non-registered Parameter (fine) 1", true },
        { { 0xB5, 6, 64 }, "Data Entry (coarse) 64", true },
    };

    for (const bool thru : { false, true })
    {
        for (const auto& c : cases)
        {
            TransceiverRig rig;
            rig.transceiver.setThruEnabled (thru);
            rig.transceiver.handleMessage (messageOf (c.message), MessageSource::duvra);

            EXPECT_TRUE (rig.sent (TransceiverRig::duvraOut).empty()) << c.duvraInLine;
            const auto toDaw = rig.sent (TransceiverRig::dawOut);
            ASSERT_EQ (toDaw.size(), c.toDaw ? 1u : 0u) << c.duvraInLine;
            if (c.toDaw)
            {
                EXPECT_EQ (bytesOf (toDaw[0].message), c.message);
            }

            EXPECT_EQ (rig.line (PortKind::duvraIn), c.duvraInLine);
            // midiInActivity is set exactly when the message was forwarded to the DAW.
            EXPECT_EQ (rig.transceiver.midiInActivity.load(), c.toDaw) << c.duvraInLine;
        }
    }
}

// Editor notes and ordinary controllers go to both outputs, and its NRPN controllers 99 and 38 go
// only to the DAW. Pitch wheel, aftertouch, program change and SysEx go nowhere.
TEST (MIDITransceiver, EditorNotesAndControllersGoBothWaysItsNrpnControllersOnlyToTheDaw)
{
    const struct
    {
        Bytes message;
        bool toDuvra, toDaw;
    } cases[] = {
        { { 0x90, 60, 100 }, true, true }, { { 0x80, 60, 0 }, true, true },  { { 0xB0, 7, 100 }, true, true },
        { { 0xB0, 99, 3 }, false, true },  { { 0xB0, 38, 3 }, false, true }, { { 0xE0, 0, 64 }, false, false },
        { { 0xA0, 60, 1 }, false, false }, { { 0xC0, 5 }, false, false },    { { 0xF0, 0x7D, 0xF7 }, false, false },
    };

    for (const auto& c : cases)
    {
        TransceiverRig rig;
        rig.transceiver.handleMessage (messageOf (c.message), MessageSource::editor);
        // The status byte is printed as a number to tell the failing case apart.
        EXPECT_EQ (rig.sent (TransceiverRig::duvraOut).size(), c.toDuvra ? 1u : 0u) << (int) c.message[0];
        EXPECT_EQ (rig.sent (TransceiverRig::dawOut).size(), c.toDaw ? 1u : 0u) << (int) c.message[0];
    }
}

// The synthesizer's SysEx is forwarded to the DAW only when forwarding is on. An outgoing transfer
// in progress does not block it.
TEST (MIDITransceiver, SynthesizerSysExReachesTheDawOnlyWithForwardingEvenWhileBusy)
{
    // A middle message: the collector keeps it and waits for more.
    const Bytes sysEx{ 0xF0, 0x00, 0x35, 0x4A, 0x06, 0x00, 0x00, 0x3E, 0x48, 0x00, 0x00, 0x00, 0x01, 0x02, 0xF7 };

    for (const bool forward : { false, true })
    {
        TransceiverRig rig;
        rig.transceiver.setForwardSysExToDaw (forward);
        // A 102-byte framed transfer makes the transceiver busy. A nonzero return shows it was
        // accepted, and clearSent drops it so only the forwarded reply is counted.
        const Bytes transfer (100, 0);
        Bytes framed{ 0xF0 };
        framed.insert (framed.end(), transfer.begin(), transfer.end());
        framed.push_back (0xF7);
        ASSERT_NE (rig.transceiver.sendSysExData (framed.data(), (uint32_t) framed.size(), 0), 0u);
        rig.ports.clearSent();

        rig.transceiver.handleMessage (messageOf (sysEx), MessageSource::duvra);

        EXPECT_TRUE (rig.sent (TransceiverRig::duvraOut).empty());
        const auto toDaw = rig.sent (TransceiverRig::dawOut);
        ASSERT_EQ (toDaw.size(), forward ? 1u : 0u);
        if (forward)
        {
            EXPECT_EQ (bytesOf (toDaw[0].message), sysEx);
            EXPECT_FALSE (toDaw[0].timed);
            EXPECT_EQ (rig.line (PortKind::dawOut), "SysEx pass through");
        }
        // Incoming SysEx activity is flagged whether or not it is forwarded.
        EXPECT_TRUE (rig.transceiver.sysExInActivity.load());
        EXPECT_EQ (*rig.transceiver.collectingReceiveBuffer, sysEx); // the collector got every byte
    }
}

//==============================================================================
TEST (MIDITransceiver, NrpnLeavesOutTheHeaderTheSynthesizerHasUntilTheCacheIsCleared)
{
    // The cache is cleared at the end of a send more than 450 ms after its last clearing (at first 0).
    const struct
    {
        uint32_t atMs;
        ParameterChange change;
        std::vector<Cc> expected;
        const char* statusText;
    } steps[] = {
        { 100, { 5, 1, 0x40, 0 }, { { 99, 5 }, { 98, 1 }, { 6, 0x40 }, { 38, 0 } }, " 5 1 40 0 from DuvraEdit" },
        { 110, { 5, 1, 0x40, 3 }, { { 38, 3 } }, " 3 from DuvraEdit" },
        { 120, { 5, 1, 0x41, 3 }, { { 6, 0x41 }, { 38, 3 } }, " 41 3 from DuvraEdit" },
        { 130, { 29, 1, 0x41, 0x7F }, { { 99, 29 }, { 38, 0x7F } }, " 1D 7F from DuvraEdit" },
        { 451, { 29, 1, 0x41, 1 }, { { 38, 1 } }, " 1 from DuvraEdit" }, // then cleared: 451 ms after 0
        { 460, { 29, 1, 0x41, 2 }, { { 99, 29 }, { 98, 1 }, { 6, 0x41 }, { 38, 2 } }, " 1D 1 41 2 from DuvraEdit" },
        { 901, { 29, 1, 0x41, 3 }, { { 38, 3 } }, " 3 from DuvraEdit" }, // 450 ms after 451: not yet
        { 902, { 29, 1, 0x41, 4 }, { { 38, 4 } }, " 4 from DuvraEdit" }, // 451 ms: cleared after it
        { 903, { 29, 1, 0x41, 5 }, { { 99, 29 }, { 98, 1 }, { 6, 0x41 }, { 38, 5 } }, " 1D 1 41 5 from DuvraEdit" },
        { 904, { 0x85, 0x81, 0xC1, 0x86 }, { { 99, 5 }, { 38, 6 } }, " 5 6 from DuvraEdit" }, // 7 bits each
    };

    // Every step sets its own clock. Expected controllers show the cache at work: at 110 only the
    // LSB changed, so only CC38 goes out. At 130 the section moves to 29 while the sub-parameter
    // stays 1, so CC99 and CC38 go out. At 904 each field is masked to seven bits (0x85→5, 0x81→1,
    // 0xC1→0x41, 0x86→6), so only section and LSB differ from the cache.
    TransceiverRig rig (0);
    rig.transceiver.setMidiChannel (3);
    for (const auto& step : steps)
    {
        rig.clock.set (step.atMs);
        rig.ports.clearSent();
        // False means the send was not refused as busy.
        EXPECT_FALSE (rig.transceiver.sendNrpn (step.change));

        // Both outputs get the same controllers on channel 3, and both lines show the sent values
        // in hex.
        EXPECT_EQ (controllersOf (rig.sent (TransceiverRig::duvraOut), 3), step.expected) << step.atMs;
        EXPECT_EQ (controllersOf (rig.sent (TransceiverRig::dawOut), 3), step.expected) << step.atMs;
        EXPECT_EQ (rig.line (PortKind::duvraOut), step.statusText);
        EXPECT_EQ (rig.line (PortKind::dawOut), step.statusText);
    }
    // Set by the NRPN sends above.
    EXPECT_TRUE (rig.transceiver.midiOutActivity.load());
}

// A DAW message on 99, 98, 6, 101 or 100 makes the next NRPN resend its full header. Data entry
// LSB 38, other controllers and notes do not.
TEST (MIDITransceiver, NrpnHeaderIsSentAgainAfterTheDawMovedTheSynthesizersParameterSelection)
{
    const struct
    {
        Bytes fromDaw;
        bool headerAgain;
    } cases[] = {
        { { 0xB0, 99, 1 }, true },  { { 0xB0, 98, 1 }, true },  { { 0xB0, 6, 1 }, true },  { { 0xB0, 101, 0 }, true },
        { { 0xB0, 100, 0 }, true }, { { 0xB0, 38, 1 }, false }, { { 0xB0, 7, 1 }, false }, { { 0x90, 60, 1 }, false },
    };

    for (const auto& c : cases)
    {
        TransceiverRig rig (100); // within 450 ms of the cache's first clearing time: no clearing by age
        // The first send fills the cache. The following DAW message may invalidate it, and
        // clearSent leaves only the second send to inspect.
        rig.transceiver.sendNrpn ({ 5, 1, 0x40, 0 });
        rig.transceiver.handleMessage (messageOf (c.fromDaw), MessageSource::daw);
        rig.ports.clearSent();

        rig.transceiver.sendNrpn ({ 5, 1, 0x40, 1 });
        const std::vector<Cc> expected = c.headerAgain ? std::vector<Cc>{ { 99, 5 }, { 98, 1 }, { 6, 0x40 }, { 38, 1 } }
                                                       : std::vector<Cc>{ { 38, 1 } };
        EXPECT_EQ (controllersOf (rig.sent (TransceiverRig::duvraOut), 1), expected) << c.fromDaw[1];
    }
}

// While a patch transfer is still going out, an NRPN is refused for the synthesizer but still
// reaches the DAW. The refused send leaves the cache unfilled, so the next send carries the full
// header.
TEST (MIDITransceiver, NrpnRefusedAsBusyStillReachesTheDawAndIsSentWholeAfterwards)
{
    TransceiverRig rig (100);
    rig.transceiver.setSendRate (200000); // a patch is out 73 ms after it was sent
    uint8_t record[PatchLayout::recordSize] = {};
    // With an all-zero record at rate 200000, sendPatch reports 5394.
    ASSERT_EQ (rig.transceiver.sendPatch (0, record), 5394u);
    rig.ports.clearSent();

    // True reports the refusal. The DAW still gets all four controllers.
    EXPECT_TRUE (rig.transceiver.sendNrpn ({ 5, 1, 0x40, 0 }));
    EXPECT_TRUE (rig.sent (TransceiverRig::duvraOut).empty());
    EXPECT_EQ (controllersOf (rig.sent (TransceiverRig::dawOut), 1).size(), 4u);
    EXPECT_EQ (rig.line (PortKind::duvraOut), "Already busy sending!");

    // 100 + 73 ms: the patch is out, so the transceiver is no longer busy.
    rig.clock.set (173);
    rig.ports.clearSent();
    EXPECT_FALSE (rig.transceiver.sendNrpn ({ 5, 1, 0x40, 1 }));
    EXPECT_EQ (controllersOf (rig.sent (TransceiverRig::duvraOut), 1),
               (std::vector<Cc>{ { 99, 5 }, { 98, 1 }, { 6, 0x40 }, { 38, 1 } }));
}

// A send with no synthesizer output must not fill the cache. After a device opens, the next NRPN
// still carries all four controllers.
TEST (MIDITransceiver, NrpnSentWithoutASynthesizerOutputIsSentWholeOnceOneIsOpen)
{
    TransceiverRig rig (100, false);
    rig.transceiver.sendNrpn ({ 5, 1, 0x40, 0 });
    EXPECT_EQ (rig.line (PortKind::duvraOut), "No Duvra device available.");

    rig.transceiver.openDevice (false, true, 0);
    rig.transceiver.sendNrpn ({ 5, 1, 0x40, 1 });
    EXPECT_EQ (controllersOf (rig.sent (TransceiverRig::duvraOut), 1),
               (std::vector<Cc>{ { 99, 5 }, { 98, 1 }, { 6, 0x40 }, { 38, 1 } }));
}

//==============================================================================
TEST (MIDITransceiver, IncomingNrpnsAreAssembledFromTheLatestPartsOfAnySourceUntilAnRpnSelect)
{
    // Each step is one controller from one source. Applied changes are read from
    // rig.transceiver.applied.
    struct Step
    {
        MessageSource source;
        int controller, value;
    };
    const auto daw = MessageSource::daw, duvra = MessageSource::duvra, editor = MessageSource::editor;

    // A change applies on each LSB (38) once section, sub-parameter and MSB have arrived, from any
    // mix of sources. A later LSB alone re-applies with the new value. An LSB with no MSB since
    // the header applies nothing. An RPN select (101 or 100) stops assembly until a new NRPN
    // select (99) arrives.
    const struct
    {
        const char* name;
        std::vector<Step> steps;
        std::vector<ParameterChange> applied;
    } cases[] = {
        { "whole NRPN, then LSB alone",
          { { duvra, 99, 5 }, { duvra, 98, 1 }, { duvra, 6, 64 }, { duvra, 38, 0 }, { duvra, 38, 9 } },
          { { 5, 1, 64, 0 }, { 5, 1, 64, 9 } } },
        { "LSB before any header", { { duvra, 38, 9 }, { duvra, 99, 5 }, { duvra, 98, 1 }, { duvra, 38, 9 } }, {} },
        { "parts from three sources",
          { { daw, 99, 7 }, { duvra, 98, 2 }, { editor, 6, 3 }, { daw, 38, 4 } },
          { { 7, 2, 3, 4 } } },
        { "a DAW setting its pitch-bend range",
          { { duvra, 99, 5 },
            { duvra, 98, 1 },
            { duvra, 6, 64 },
            { daw, 101, 0 },
            { daw, 100, 0 },
            { daw, 6, 12 },
            { daw, 38, 0 } },
          {} },
        { "an NRPN after an RPN",
          { { daw, 100, 0 },
            { daw, 99, 7 },
            { daw, 98, 8 },
            { daw, 6, 9 },
            { daw, 38, 10 },
            { duvra, 101, 0 },
            { duvra, 38, 1 } },
          { { 7, 8, 9, 10 } } },
    };

    for (const auto& c : cases)
    {
        TransceiverRig rig;
        for (const auto& step : c.steps)
            rig.transceiver.handleMessage (cc (step.controller, step.value), step.source);

        // ASSERT on the count first, so indexing applied[i] below stays in range.
        ASSERT_EQ (rig.transceiver.applied.size(), c.applied.size()) << c.name;
        for (size_t i = 0; i < c.applied.size(); ++i)
        {
            const auto& got = rig.transceiver.applied[i];
            const auto& want = c.applied[i];
            // Compared as byte vectors so a mismatch prints all four fields at once.
            EXPECT_EQ (Bytes ({ got.section, got.subParameter, got.valueMsb, got.valueLsb }),
                       Bytes ({ want.section, want.subParameter, want.valueMsb, want.valueLsb }))
                << c.name;
        }
    }
}

//==============================================================================
TEST (MIDITransceiver, CommandIsTheTenByteFrameOnTheChannelToBothSides)
{
    // A command is a ten-byte SysEx frame, sent untimed to both outputs. With channel 2 set, its
    // sixth byte is 0x01; the command code is 21 and the parameter 3.
    TransceiverRig rig;
    rig.transceiver.setMidiChannel (2);
    // False: the command was not refused as busy.
    EXPECT_FALSE (rig.transceiver.sendCommand (SysExCommand::patchBankRequest, 3));

    const Bytes frame{ 0xF0, 0x00, 0x35, 0x4A, 0x06, 0x01, 0x00, 21, 3, 0xF7 };
    for (const auto* output : { TransceiverRig::dawOut, TransceiverRig::duvraOut })
    {
        const auto sent = rig.sent (output);
        ASSERT_EQ (sent.size(), 1u) << output;
        EXPECT_TRUE (sent[0].message.isSysEx());
        EXPECT_EQ (bytesOf (sent[0].message), frame);
        EXPECT_FALSE (sent[0].timed);
    }
    EXPECT_EQ (rig.line (PortKind::duvraOut), "SysEx: get bank patches cmd");
    EXPECT_EQ (rig.line (PortKind::dawOut), "SysEx: get bank patches cmd");
    EXPECT_TRUE (rig.transceiver.sysExOutActivity.load());
}

TEST (MIDITransceiver, WithNoOutputOpenACommandSaysSoOnBothLinesAndSendsNothing)
{
    // A rig with neither output open.
    TransceiverRig rig (1000, false, false);
    // Preset so the test can show that a failed command clears it.
    rig.transceiver.midiOutActivity = true;

    EXPECT_FALSE (rig.transceiver.sendCommand (SysExCommand::patchRequest, 0));

    EXPECT_EQ (rig.line (PortKind::dawOut), "No DAW devices available");
    EXPECT_EQ (rig.line (PortKind::duvraOut), "No Duvra device available.");
    EXPECT_TRUE (rig.sent (TransceiverRig::duvraOut).empty());
    EXPECT_TRUE (rig.sent (TransceiverRig::dawOut).empty());
    EXPECT_FALSE (rig.transceiver.midiOutActivity.load());
    EXPECT_FALSE (rig.transceiver.sysExOutActivity.load());
    // Nothing was sent, so no reply is awaited.
    EXPECT_FALSE (rig.transceiver.transferInProgress);
}

// transferInProgress is set only for patchRequest and bulkData, and only when the synthesizer
// output is open and the transceiver is not busy. sendCommand returns true exactly when it was
// refused as busy.
TEST (MIDITransceiver, OnlyARequestThatReachedTheSynthesizerAwaitsAReply)
{
    const struct
    {
        SysExCommand command;
        bool duvraOpen, busy, awaitsReply;
    } cases[] = {
        { SysExCommand::patchRequest, true, false, true },       { SysExCommand::bulkData, true, false, true },
        { SysExCommand::patchRequest, false, false, false },     { SysExCommand::patchRequest, true, true, false },
        { SysExCommand::screenshotRequest, true, false, false }, { SysExCommand::statusRequest, true, false, false },
    };

    for (const auto& c : cases)
    {
        TransceiverRig rig (1000, c.duvraOpen);
        if (c.busy)
        {
            const Bytes message{ 0xF0, 0x7D, 0xF7 };
            // Any accepted SysEx transfer, even three bytes, makes the next command see the
            // transceiver as busy.
            ASSERT_NE (rig.transceiver.sendSysExData (message.data(), 3, 0), 0u);
        }

        EXPECT_EQ (rig.transceiver.sendCommand (c.command, 0), c.busy);
        EXPECT_EQ (rig.transceiver.transferInProgress, c.awaitsReply) << (int) c.command << c.duvraOpen << c.busy;
    }
}
