#pragma once

#include "HoldingWindowComponent.h"
#include "MainComponent.h"
#include "MillisecondClock.h"
#include "support/Eventually.h"
#include "support/InMemoryMidiPorts.h"
#include "support/ScriptedDialogs.h"
#include "support/SimulatedDuvra.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

/** The whole window content off-screen, with its real worker thread and timer, on in-memory ports and a
    settings folder of its own, and the simulated synthesizer on those ports: the Edit Patch page as the
    program runs it. With connect, the content connects to the synthesizer by itself and the start-up
    exchange is waited out. The test runs on the message thread. */
struct EditPatchWindowRig
{
    using Bytes = std::vector<uint8_t>;

    juce::File root = juce::File::createTempFile ("duvra-editpatch");
    juce::File folder = root.getChildFile ("DuvraEdit");
    ScriptedDialogs dialogs;
    InMemoryMidiPorts ports{ &MillisecondClock::getDefault() };
    SimulatedDuvra synth{ ports };
    std::unique_ptr<HoldingWindowComponent> content;

    explicit EditPatchWindowRig (bool connect = true, std::function<void (SettingsStore&)> storedBefore = {})
    {
        folder.createDirectory();
        {
            SettingsStore store (dialogs, folder);
            store.setBoolSetting (SettingId::autoConnectDuvra, connect);
            if (storedBefore)
                storedBefore (store);
        }
        start();
        if (connect)
            waitUntilSettled();
    }

    ~EditPatchWindowRig()
    {
        content.reset();
        root.deleteRecursively();
    }

    void start()
    {
        content = std::make_unique<HoldingWindowComponent> (dialogs, folder, ports);
        content->setSize (1280, 736);
    }

    /** Closes the program and starts it again on the same folder and ports. */
    void restart()
    {
        content.reset();
        start();
    }

    /** Opens the synthesizer's ports in both directions, as the Settings page would, and waits out the
        start-up exchange. */
    void connect()
    {
        auto& connection = processor();
        connection.refreshAllDeviceLists();
        for (const bool isInput : { true, false })
        {
            const int rows = isInput ? connection.getNumInputDevices (true) : connection.getNumOutputDevices (true);
            for (int row = 0; row < rows; ++row)
                if (connection.getDeviceEntry (row, isInput, true)->name == SimulatedDuvra::defaultPortName)
                    connection.openDevice (isInput, true, row);
        }
        waitUntilSettled();
    }

    MainComponent& page() { return *content->getMainComponent(); }
    SettingsStore& store() { return content->getSettings(); }
    MIDIProcessor& processor() { return *content->getMidiProcessor(); }

    PanelControl& control (int id)
    {
        auto* c = page().findControl (id);
        if (c == nullptr)
            throw std::runtime_error ("no control " + std::to_string (id));
        return *c;
    }

    juce::TextButton& button (const juce::String& caption)
    {
        auto* b = page().findButton (caption);
        if (b == nullptr)
            throw std::runtime_error (("no button " + caption).toStdString());
        return *b;
    }

    /** Runs the message loop, and with it the processor's timer, until the condition holds. */
    template <typename Predicate> static bool eventually (Predicate&& predicate, uint32_t waitMs = 30000)
    {
        return ::eventually (std::forward<Predicate> (predicate), true, waitMs);
    }

    /** Lets a few timer ticks pass. */
    static void runTicks (int ticks = 3)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ticks * MIDIProcessor::timerIntervalMs + 10);
    }

    Bytes activeWorkingPatch()
    {
        Bytes record ((size_t) PatchLayout::recordSize);
        store().copyWorkingPreset (store().getPresetIndex(), record.data());
        return record;
    }

    Bytes storedPatch (int index)
    {
        Bytes record ((size_t) PatchLayout::recordSize);
        store().copyStoredPreset (index, record.data());
        return record;
    }

    /** The parameter changes the synthesizer received since the last call, as section, sub-parameter and
        14-bit value, once they have stopped coming. */
    std::vector<std::array<int, 3>> takeChanges()
    {
        EXPECT_TRUE (synth.waitUntilIdle());
        std::vector<std::array<int, 3>> changes;
        for (const auto& r : synth.getReceived (ReceivedMessage::Kind::parameterChange))
            changes.push_back (
                { r.change.section, r.change.subParameter, r.change.valueMsb * 128 + r.change.valueLsb });
        synth.clearRecords();
        return changes;
    }

    /** Waits until the synthesizer has received n parameter changes since the last take, then takes them. */
    std::vector<std::array<int, 3>> takeChanges (size_t n)
    {
        EXPECT_TRUE (synth.waitForReceived (ReceivedMessage::Kind::parameterChange, n));
        return takeChanges();
    }

    /** The program sends its patch after the first status reply: waits until the synthesizer holds it and
        the paced send is long over, so that what the test sends next is not refused as busy. */
    void waitUntilSettled()
    {
        ASSERT_TRUE (eventually ([&] { return ! synth.getReceived (ReceivedMessage::Kind::transfer).empty(); }));
        ASSERT_TRUE (eventually ([&] { return synth.getCurrentPatch() == activeWorkingPatch(); }));
        const auto busyMs = 20 + 2 * 6000 * 1000 / 33275; // a patch transfer at the default send rate
        juce::MessageManager::getInstance()->runDispatchLoopUntil (busyMs + 200);
        synth.clearRecords();
    }
};
