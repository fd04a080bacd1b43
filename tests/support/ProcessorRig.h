#pragma once

#include "MIDIProcessor.h"
#include "SettingsStore.h"
#include "support/InMemoryMidiPorts.h"
#include "support/ManualClock.h"
#include "support/RecordingOwner.h"
#include "support/ScriptedDialogs.h"

#include <memory>

/** A MIDIProcessor with its protected parts opened up for tests. */
class TestProcessor : public MIDIProcessor
{
public:
    using MIDIProcessor::MIDIProcessor;

    using MIDIProcessor::applyParameterChange;
    using MIDIProcessor::collectingReceiveBuffer;
    using MIDIProcessor::completeReceiveBuffer;
    using MIDIProcessor::dawInFifo;
    using MIDIProcessor::duvraInFifo;
    using MIDIProcessor::editorMidiFifo;
    using MIDIProcessor::handOverData;
    using MIDIProcessor::handOverReady;
    using MIDIProcessor::isHandOverFree;
    using MIDIProcessor::lastSentPatchCrc;
    using MIDIProcessor::midiInActivity;
    using MIDIProcessor::midiOutActivity;
    using MIDIProcessor::panelRefreshPending;
    using MIDIProcessor::panelRefreshRequested;
    using MIDIProcessor::patchChanged;
    using MIDIProcessor::publishHandOver;
    using MIDIProcessor::replyCommand;
    using MIDIProcessor::replyReady;
    using MIDIProcessor::screenBuffer;
    using MIDIProcessor::sysExInActivity;
    using MIDIProcessor::sysExOutActivity;
    using MIDIProcessor::transferInProgress;
};

/** A processor on in-memory ports with a clock that stands still and a recording owner, with or without a
    settings store in a folder of its own. It is built unstarted unless asked, so that the test drives
    serviceStep() and timerCallback(). The synthesizer and DAW ports are listed; which are open is the
    test's choice. */
struct ProcessorRig
{
    static constexpr const char* duvraOut = "Duvra-6 Out";
    static constexpr const char* duvraIn = "Duvra-6 In";
    static constexpr const char* dawOut = "Loop Out";
    static constexpr const char* dawIn = "Loop In";

    struct Options
    {
        bool withStore = true;
        bool start = false;
        uint32_t startMs = 100000;
    };

    juce::File root = juce::File::createTempFile ("duvra-processor");
    ScriptedDialogs dialogs;
    std::unique_ptr<SettingsStore> store;
    ManualClock clock;
    InMemoryMidiPorts ports{ &clock };
    RecordingOwner owner;
    std::unique_ptr<TestProcessor> processor; // last: goes first

    ProcessorRig() : ProcessorRig (Options()) {}

    explicit ProcessorRig (Options options) : clock (options.startMs)
    {
        if (options.withStore)
        {
            store = std::make_unique<SettingsStore> (dialogs, root.getChildFile ("DuvraEdit"));
            owner.store = store.get();
        }

        ports.setInputs ({ duvraIn, dawIn });
        ports.setOutputs ({ duvraOut, dawOut });
        processor = std::make_unique<TestProcessor> (&owner, ports, clock, options.start);
    }

    ~ProcessorRig()
    {
        processor.reset();
        store.reset();
        root.deleteRecursively();
    }

    TestProcessor& p() { return *processor; }

    /** Lists the ports and opens the named ones (each is a synthesizer port when its name says so). */
    void open (std::initializer_list<const char*> names)
    {
        processor->refreshAllDeviceLists();
        for (const auto* name : names)
        {
            const juce::String n (name);
            const bool isInput = n.endsWith ("In");
            const bool isDuvra = MIDIConnection::isDuvraPortName (n);
            processor->openDevice (isInput, isDuvra, 0);
        }
    }

    std::vector<InMemoryMidiPorts::SentMessage> sent (const char* outputName) const
    {
        return ports.getSent (outputName);
    }

    /** The bytes of every message sent to that output, in order. */
    std::vector<std::vector<uint8_t>> messagesTo (const char* outputName) const
    {
        std::vector<std::vector<uint8_t>> messages;
        for (const auto& s : ports.getSent (outputName))
            messages.emplace_back (s.message.getRawData(), s.message.getRawData() + s.message.getRawDataSize());
        return messages;
    }

    /** A copy of the store's current patch. */
    std::vector<uint8_t> currentPatch() const
    {
        std::vector<uint8_t> record ((size_t) PatchLayout::recordSize);
        store->copyWorkingPreset (store->getPresetIndex(), record.data());
        return record;
    }

    juce::String line (PortKind kind) const { return processor->getStatusLine (indexOf (kind)); }
};
