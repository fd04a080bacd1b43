#pragma once

#include "support/Eventually.h"

#include "MIDIProcessor.h"
#include "SettingsStore.h"
#include "support/RecordingOwner.h"
#include "support/ScriptedDialogs.h"
#include "support/SimulatedDuvra.h"

#include <gtest/gtest.h>
#include <memory>

/** The real worker thread and timer of a processor of the given type on in-memory ports, with the
    simulated synthesizer on its ports (opened or not) and a settings store in a folder of its own. The test
    runs on the message thread. */
template <typename ProcessorType> struct LiveRigOf
{
    using Bytes = std::vector<uint8_t>;

    juce::File root = juce::File::createTempFile ("duvra-live");
    ScriptedDialogs dialogs;
    SettingsStore store{ dialogs, root.getChildFile ("DuvraEdit") };
    InMemoryMidiPorts ports; // on the real clock, with the timing the constructor is given
    SimulatedDuvra synth{ ports };
    RecordingOwner owner;
    std::unique_ptr<ProcessorType> processor; // last: goes first

    /** With atDueTimes the outputs' senders wait for due times on the real clock, as the program's do. */
    LiveRigOf (TabIndex tab, bool openSynthesizerPorts,
               TimedMidiSender::Timing timing = TimedMidiSender::Timing::inDueOrder) :
        ports (&MillisecondClock::getDefault(), timing)
    {
        owner.store = &store;
        owner.tab = tab;
        processor = std::make_unique<ProcessorType> (&owner, ports);
        processor->applySettings();
        if (openSynthesizerPorts)
            openSynthPorts();
    }

    ~LiveRigOf()
    {
        if (processor != nullptr)
            processor->stop();
        processor.reset();
        root.deleteRecursively();
    }

    /** Lists the ports and opens the synthesizer's in both directions, wherever they are listed. */
    void openSynthPorts() { openPorts (SimulatedDuvra::defaultPortName, true); }

    /** Lists the ports and opens those of that name in both directions, in the synthesizer or DAW lists. */
    void openPorts (const juce::String& name, bool isDuvra)
    {
        processor->refreshAllDeviceLists();
        for (const bool isInput : { true, false })
        {
            const int rows =
                isInput ? processor->getNumInputDevices (isDuvra) : processor->getNumOutputDevices (isDuvra);
            for (int row = 0; row < rows; ++row)
                if (processor->getDeviceEntry (row, isInput, isDuvra)->name == name)
                    processor->openDevice (isInput, isDuvra, row);
        }
    }

    Bytes activeWorkingPatch()
    {
        Bytes record ((size_t) PatchLayout::recordSize);
        store.copyWorkingPreset (store.getPresetIndex(), record.data());
        return record;
    }
};

/** A live MIDIProcessor with the synthesizer's ports open and the start-up exchange over; it waits with
    eventually(), which runs the message loop (and so the processor's timer) meanwhile. */
struct LiveRig : LiveRigOf<MIDIProcessor>
{
    static constexpr uint32_t timeoutMs = 30000;

    explicit LiveRig (TabIndex tab, TimedMidiSender::Timing timing = TimedMidiSender::Timing::inDueOrder) :
        LiveRigOf (tab, true, timing)
    {
        waitUntilSettled();
    }

    /** Runs the message loop (the processor's timer) until the condition holds or the time-out passes. */
    template <typename Predicate> static bool eventually (Predicate&& predicate, uint32_t waitMs = timeoutMs)
    {
        return ::eventually (std::forward<Predicate> (predicate), true, waitMs);
    }

    bool post (RequestType type, const Bytes& data = {})
    {
        return eventually ([&] { return processor->postRequest (type, data.data(), (int32_t) data.size()); });
    }

    bool hasShown (const juce::String& text, PortKind kind = PortKind::duvraIn) const
    {
        for (const auto& c : owner.named ("status"))
            if (c.kind == (int) kind && c.text == text)
                return true;
        return false;
    }

    bool hasShownStart (const juce::String& start, PortKind kind = PortKind::duvraIn) const
    {
        for (const auto& c : owner.named ("status"))
            if (c.kind == (int) kind && c.text.startsWith (start))
                return true;
        return false;
    }

    /** Waits until the synthesizer-input status line has shown the text (in the status bar, or on the
        line itself before the next tick takes it). */
    bool statusShown (const juce::String& text)
    {
        return eventually ([&]
                           { return hasShown (text) || processor->getStatusLine ((int) PortKind::duvraIn) == text; });
    }

    /** The program sends its own patch after the first status reply, which keeps the link busy for a
        while (a request refused meanwhile is consumed, not retried). Waits until that is over: the
        synthesizer holds the program's patch and the paced send has long been due. */
    void waitUntilSettled()
    {
        // The two patches may be equal from the start, so wait for the send itself: the first status
        // reply always differs from the checksum of "no patch sent yet".
        ASSERT_TRUE (eventually ([&] { return ! synth.getReceived (ReceivedMessage::Kind::transfer).empty(); }));
        ASSERT_TRUE (eventually ([&] { return synth.getCurrentPatch() == activeWorkingPatch(); }));
        const auto busyMs = 20 + 2 * 6000 * 1000 / 33275; // a patch transfer at the default send rate
        juce::MessageManager::getInstance()->runDispatchLoopUntil (busyMs + 200);
        owner.calls.clear();
    }

    /** Posts the request once the mailbox is free and waits for the status line to show the text. */
    bool requestUntilShown (RequestType type, const juce::String& text, const Bytes& data = {})
    {
        return post (type, data) && statusShown (text);
    }
};
