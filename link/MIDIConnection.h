#pragma once

#include "ByteFifo.h"
#include "DeviceStatusLine.h"
#include "MIDIDeviceListBox.h"
#include "MidiDeviceListEntry.h"
#include "MidiPortSystem.h"
#include "PortKind.h"

#include <atomic>
#include <vector>

/** The lowest layer of the MIDI processor: finds the system's MIDI ports, keeps them in the four device
    lists, opens and closes them as the list boxes' selections change, connects to the synthesizer
    automatically, copies incoming MIDI into the input queues and holds the four status lines. The worker
    thread is this object's thread base; a derived class supplies run() and must stop the thread in its
    own destructor.

    Locks, in the one order they may nest: a device list's lock, then statusLock. Nothing holds a list's
    lock while a port is opened, started, stopped or deleted: an input delivers under a lock of its own that
    stopping it takes too, and its delivery takes the synthesizer input list's lock. */
class MIDIConnection : public MidiInputPortCallback, public juce::Thread
{
public:
    /** Half a second of USB-MIDI at 1 MB/s (and room for a whole patch bank reply): a queue of 16 KiB
        overflowed, losing reply bytes, whenever the worker was held up for 16 ms while a reply streamed in. */
    static constexpr int inputQueueSize = 524288;
    static constexpr int editorQueueSize = 1024;
    static constexpr const char* autoConnectMatch = "Duvra-6";

    explicit MIDIConnection (MidiPortSystem& ports);
    ~MIDIConnection() override;

    //==============================================================================
    /** The synthesizer boxes are this object's; the DAW boxes are the Settings tab's, which registers them
        here after creating them and registers nullptrs before deleting them. */
    MIDIDeviceListBox* getListBox (bool isInput, bool isDuvra) const noexcept;
    void setDawListBoxes (MIDIDeviceListBox* inputBox, MIDIDeviceListBox* outputBox);

    //==============================================================================
    /** Message thread, about once a second: re-reads every list from the system, then makes the automatic
        connections that are due. */
    void refreshAllDeviceLists();
    void refreshDeviceList (bool isInput, bool isDuvra);

    /** A row's entry with a reference of the caller's own; nullptr for a row out of range. */
    MidiDeviceListEntry::Ptr getDeviceEntry (int row, bool isInput, bool isDuvra) const;
    MidiDeviceListEntry::Ptr findDeviceEntry (const juce::String& name, bool isInput, bool isDuvra) const;
    int getNumInputDevices (bool isDuvra) const;
    int getNumOutputDevices (bool isDuvra) const;

    /** Message thread. Opening an open row keeps its port; rows out of range open nothing. */
    void openDevice (bool isInput, bool isDuvra, int row);
    void closeDevice (bool isInput, bool isDuvra, int row);

    //==============================================================================
    /** "hideNonDuvra": on, the synthesizer lists hold the ports whose name has the whole word "Duvra" and
        the DAW lists all others; off, every list holds every port. Takes effect at the next refresh. */
    void setHideNonDuvra (bool shouldHide) noexcept { hideNonDuvra = shouldHide; }
    bool getHideNonDuvra() const noexcept { return hideNonDuvra; }

    /** "autoConnectDuvra": switching it off lets the next switch-on connect each direction once more. */
    void setAutoConnect (bool shouldConnect) noexcept;
    bool getAutoConnect() const noexcept { return autoConnect; }

    /** Whether at least one synthesizer output is open: the worker carries out requests only then. */
    bool isDuvraOutputOpen() const noexcept { return duvraOutputOpen; }

    static bool isDuvraPortName (const juce::String& name);
    static juce::StringArray filterPortNames (const juce::StringArray& systemNames, bool isDuvra, bool hideNonDuvra);

    //==============================================================================
    /** Any thread. A text longer than DeviceStatusLine::maxLength bytes is not stored. A warning stays,
        and later texts are not stored, until the status bar has taken it. */
    void setStatusLine (PortKind kind, const juce::String& text);
    void setStatusWarning (PortKind kind, const juce::String& text);
    /** The text of line 0 to 3, " " for any other index. */
    juce::String getStatusLine (int index) const;
    /** For the status bar: the line's text if it is new since the last take, marking it taken. */
    bool takeNewStatusLine (int index, juce::String& text);

    //==============================================================================
    /** An input port's thread: copies the message's bytes whole into the synthesizer or DAW input queue
        and wakes the worker; a message that does not fit is dropped, and so is one from a port that neither
        input list holds. */
    void handleIncomingMidiMessage (MidiInputPort& source, const juce::MidiMessage& message) override;

protected:
    using DeviceList = juce::ReferenceCountedArray<MidiDeviceListEntry, juce::CriticalSection>;

    /** Message thread, after a list was rebuilt and its box re-synchronised: the processor repaints the
        Settings page here. */
    virtual void deviceListChanged() {}

    /** Message thread, with no lock held: the last open synthesizer output was closed, and with it went
        whatever was still queued on it. */
    virtual void lastDuvraOutputClosed() {}

    /** Calls send (MidiOutputPort&) for every open output of the synthesizer or DAW output list, under that
        list's lock so that no output can be closed meanwhile; returns how many there were. send must not
        open, start, stop or delete a port. */
    template <typename Function> int forEachOpenOutput (bool isDuvra, Function&& send) const
    {
        const auto& list = deviceLists[indexOf (portKindFor (false, isDuvra))];
        const juce::ScopedLock sl (list.getLock());
        int count = 0;
        for (auto* entry : list)
        {
            if (entry->output != nullptr)
            {
                send (*entry->output);
                ++count;
            }
        }
        return count;
    }

    bool hasDeviceListChanged (const juce::StringArray& names, bool isInput, bool isDuvra) const;
    void closeVanishedDevices (const juce::StringArray& names, bool isInput, bool isDuvra);

    DeviceList deviceLists[numPortKinds];

    ByteFifo duvraInFifo{ inputQueueSize };
    ByteFifo dawInFifo{ inputQueueSize };
    ByteFifo editorMidiFifo{ editorQueueSize };
    ByteFifo parameterFifo{ editorQueueSize };
    ByteFifo spareFifo{ editorQueueSize }; // never written; the timer drains it

    /** Serialise the writes of several input callbacks into duvraInFifo (0) and dawInFifo (1). */
    juce::CriticalSection inputQueueLocks[2];

    /** Worker: the bytes now in the synthesizer (or DAW) input queue, and in lost the messages dropped by
        it since the last call. Once a message is dropped, every later one is dropped too until this call,
        so the bytes returned are all that came before the loss, and whatever is queued after them came
        after it. */
    int32_t takeQueuedBeforeLoss (bool fromDuvra, uint32_t& lost) noexcept;

    /** Filled and swapped by the reply collector. */
    std::vector<uint8_t> receiveBuffers[2];
    std::vector<uint8_t>* collectingReceiveBuffer = &receiveBuffers[0];
    std::vector<uint8_t>* completeReceiveBuffer = &receiveBuffers[1];

private:
    DeviceList& listFor (bool isInput, bool isDuvra) noexcept
    {
        return deviceLists[indexOf (portKindFor (isInput, isDuvra))];
    }
    const DeviceList& listFor (bool isInput, bool isDuvra) const noexcept
    {
        return deviceLists[indexOf (portKindFor (isInput, isDuvra))];
    }
    void closeEntry (PortKind kind, MidiDeviceListEntry* entry);
    void syncListBox (bool isInput, bool isDuvra);
    void connectAutomatically (bool isInput);

    MidiPortSystem& ports;

    std::unique_ptr<MIDIDeviceListBox> duvraInListBox, duvraOutListBox;
    juce::Component::SafePointer<MIDIDeviceListBox> dawInListBox, dawOutListBox;

    mutable juce::CriticalSection statusLock;
    DeviceStatusLine statusLines[numPortKinds];

    // Counted under inputQueueLocks by the input callbacks, taken by the worker, so that no loss goes
    // unreported.
    std::atomic<uint32_t> droppedInputMessages[2]{ { 0 }, { 0 } };

    std::atomic<bool> duvraOutputOpen{ false };
    std::atomic<bool> autoConnectedIn{ false }, autoConnectedOut{ false };
    std::atomic<bool> hideNonDuvra{ true };
    std::atomic<bool> autoConnect{ false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MIDIConnection)
};
