#pragma once

#include "support/Eventually.h"

#include "TestRecords.h"

#include "HoldingWindowComponent.h"
#include "MillisecondClock.h"
#include "PatchRecord.h"
#include "librarian/PatchPatternSequence.h"
#include "support/InMemoryMidiPorts.h"
#include "support/PatternedBytes.h"
#include "support/ScriptedDialogs.h"
#include "support/SimulatedDuvra.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

/** The whole window content, built off-screen on a settings folder of its own, with the librarian page
    under test; optionally the simulated synthesizer on the in-memory ports, connected automatically. The
    test runs on the message thread; the page's controls are found by their ids. */
struct LibrarianRig
{
    using Bytes = std::vector<uint8_t>;

    juce::File root = juce::File::createTempFile ("duvra-librarian");
    juce::File settingsFolder = root.getChildFile ("DuvraEdit");
    juce::File files = root.getChildFile ("files"); // where the tests keep their librarian files
    ScriptedDialogs dialogs;
    MillisecondClock& clock;
    InMemoryMidiPorts ports{ &clock };
    std::unique_ptr<SimulatedDuvra> synth;
    std::unique_ptr<HoldingWindowComponent> content;
    PatchPatternSequence* page = nullptr;

    /** The clock, the real one unless a test holds time in its own hands, must outlive the rig. */
    explicit LibrarianRig (bool withSynthesizer = false, std::function<void (SettingsStore&)> storedBefore = {},
                           MillisecondClock& clockToUse = MillisecondClock::getDefault()) :
        clock (clockToUse)
    {
        settingsFolder.createDirectory();
        files.createDirectory();
        if (withSynthesizer)
            synth = std::make_unique<SimulatedDuvra> (ports);
        {
            SettingsStore store (dialogs, settingsFolder);
            store.setBoolSetting (SettingId::autoConnectDuvra, withSynthesizer);
            if (storedBefore)
                storedBefore (store);
        }
        content = std::make_unique<HoldingWindowComponent> (dialogs, settingsFolder, ports, clock);
        content->setSize (1280, 720);
        page = content->getLibrarian();
        if (page == nullptr)
            throw std::runtime_error ("no librarian page");
    }

    ~LibrarianRig()
    {
        content.reset();
        synth.reset();
        root.deleteRecursively();
    }

    template <typename Type> Type& find (const juce::String& id)
    {
        auto* component = dynamic_cast<Type*> (page->findChildWithID (id));
        if (component == nullptr)
            throw std::runtime_error (("no " + id).toStdString());
        return *component;
    }

    juce::TextButton& button (const juce::String& id) { return find<juce::TextButton> (id); }
    CustomListBox& loadSaveList() { return find<CustomListBox> ("loadSaveList"); }
    CustomListBox& presetsList() { return find<CustomListBox> ("presetsList"); }
    juce::TextEditor& nameEditor() { return find<juce::TextEditor> ("nameEditor"); }
    juce::ComboBox& destinations() { return find<juce::ComboBox> ("destinationCombo"); }

    /** Runs the message loop (and with it the processor's timer) until the condition holds. */
    template <typename Predicate> static bool eventually (Predicate&& predicate)
    {
        return ::eventually (std::forward<Predicate> (predicate), true);
    }

    /** Runs the message loop until everything posted so far has been handled. */
    static void settle()
    {
        auto done = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([done] { *done = true; });
        ASSERT_TRUE (eventually ([done] { return *done; }));
    }

    /** A click as the framework delivers it, radio groups included. */
    void click (const juce::String& id)
    {
        button (id).triggerClick();
        settle();
    }

    /** Shows that kind in that mode, as the user would choose them. */
    void show (LibraryItemKind kind, bool bank)
    {
        constexpr const char* kindButtons[] = { "patchesButton", "patternButton", "sequencesButton" };
        click (kindButtons[(int) kind]);
        click (bank ? "bankButton" : "singleButton");
    }

    /** The user chooses a row of the load/save list. */
    void chooseRow (int row)
    {
        loadSaveList().selectRow (row);
        settle();
    }

    /** Fills a kind's bank as a reply of the synthesizer would, through the window content. */
    void receiveBank (LibraryItemKind kind, const Bytes& records)
    {
        switch (kind)
        {
            case LibraryItemKind::patches:
                content->receivePatchBank (records.data());
                break;
            case LibraryItemKind::patterns:
                content->receivePatternBank (records.data());
                break;
            case LibraryItemKind::sequences:
                content->receiveSequenceBank (records.data());
                break;
        }
    }

    Bytes bank (LibraryItemKind kind) const
    {
        const auto size = (size_t) LibraryKinds::layoutOf (kind).bankSize();
        return Bytes (page->getBank (kind), page->getBank (kind) + size);
    }

    Bytes item (LibraryItemKind kind, int row) const
    {
        const auto size = (size_t) LibraryKinds::layoutOf (kind).recordSize;
        return Bytes (page->getItem (kind, row), page->getItem (kind, row) + size);
    }

    SettingsStore& store() { return content->getSettings(); }
    MIDIProcessor& processor() { return *content->getMidiProcessor(); }

    /** Presses Request or Send as the framework reports a click of a plain button: at once, without the
        message loop running in between (the timer could post a status request meanwhile). */
    void press (const juce::String& id) { page->buttonClicked (&button (id)); }

    //==============================================================================
    // With the synthesizer.

    /** Waits until the synthesizer's ports are open and the start-up exchange is over: the program has
        sent its current patch after the first status reply, and every paced message is due. */
    void connectAndSettle()
    {
        const auto portName = SimulatedDuvra::defaultPortName;
        ASSERT_TRUE (eventually ([&] { return ports.getNumOpen (false, portName) == 1; }));
        ASSERT_TRUE (eventually ([&] { return ! synth->getReceived (ReceivedMessage::Kind::transfer).empty(); }));
        waitForQuietLink();
    }

    /** Waits until the last paced message sent to the synthesizer is due: the link is no longer busy. */
    void waitForQuietLink()
    {
        double lastDue = 0.0;
        for (const auto& sent : ports.getSent (SimulatedDuvra::defaultPortName))
            if (sent.timed)
                lastDue = std::max (lastDue, sent.dueMs);
        ASSERT_TRUE (eventually ([lastDue] { return juce::Time::getMillisecondCounterHiRes() > lastDue + 5.0; }));
        ASSERT_TRUE (synth->waitUntilIdle());
    }

    /** Lists the ports and opens the synthesizer's in both directions, as the Settings tab would. */
    void openSynthesizerPorts()
    {
        auto& p = processor();
        p.refreshAllDeviceLists();
        for (const bool isInput : { true, false })
            for (int row = 0; row < (isInput ? p.getNumInputDevices (true) : p.getNumOutputDevices (true)); ++row)
                if (p.getDeviceEntry (row, isInput, true)->name == SimulatedDuvra::defaultPortName)
                    p.openDevice (isInput, true, row);
    }

    std::vector<ReceivedMessage> transfersReceived() const
    {
        return synth->getReceived (ReceivedMessage::Kind::transfer);
    }

    /** The text the status bar shows for that port group now. */
    juce::String statusText (PortKind kind)
    {
        constexpr const char* ids[] = { "duvraInStatus", "duvraOutStatus", "dawInStatus", "dawOutStatus" };
        auto* label = dynamic_cast<juce::Label*> (content->findChildWithID (ids[indexOf (kind)]));
        return label != nullptr ? label->getText() : juce::String();
    }

    Bytes workingPreset (int index)
    {
        Bytes record ((size_t) PatchLayout::recordSize);
        store().copyWorkingPreset (index, record.data());
        return record;
    }

    Bytes storedPreset (int index)
    {
        Bytes record ((size_t) PatchLayout::recordSize);
        store().copyStoredPreset (index, record.data());
        return record;
    }
};
