/*
 * Keeps the four MIDI device lists (synthesizer and DAW, each in and out), rebuilds them from the
 * port system's names, opens and closes their ports on request, and queues incoming messages for
 * the connection's own thread. refreshAllDeviceLists handles changes in the system: a list is
 * rebuilt only when its names differ, vanished devices are closed first, then its box is synced
 * and, with auto-connect on, a matching synthesizer port is selected once per direction. Each
 * list's lock guards its entries' ports. A port is moved out under the lock but destroyed outside
 * it, and inputs are stopped through the start gate first, so closing does not hold a lock that an
 * input callback may be waiting for.
 */
#include "MIDIConnection.h"

namespace
{
constexpr const char* openedText = "Opened device.";
constexpr const char* closingText = "Closing device";
// Differs from closingText only by its full stop; closeEntry uses it for the synthesizer output.
constexpr const char* closingDuvraOutText = "Closing device.";
constexpr const char* removedText = "Device removed from system.";

// Indexes into inputQueueLocks and droppedInputMessages: each input side has its own queue lock
// and loss counter.
constexpr int duvraInQueueLock = 0;
constexpr int dawInQueueLock = 1;
} // namespace

// The synthesizer boxes are owned here from the start; all four lists stay empty until the first
// refresh.
MIDIConnection::MIDIConnection (MidiPortSystem& portSystem) : juce::Thread ("DuvraMIDIThread"), ports (portSystem)
{
    duvraInListBox = std::make_unique<MIDIDeviceListBox> ("Midi Input Selector Duvra", *this, true, true);
    duvraInListBox->setTooltip ("Choose MIDI Duvra input(s) to connect to");
    duvraOutListBox = std::make_unique<MIDIDeviceListBox> ("Midi Output Selector Duvra", *this, false, true);
    duvraOutListBox->setTooltip ("Choose MIDI Duvra output(s) to connect to");
}

MIDIConnection::~MIDIConnection()
{
    // Inputs still open stop through the gate, so that a connection made next on the same ports knows when.
    for (const auto kind : { PortKind::duvraIn, PortKind::dawIn })
    {
        // Entries are copied under the lock and stopped outside it, because stopping waits for a
        // delivery that may itself be waiting for this lock.
        juce::ReferenceCountedArray<MidiDeviceListEntry> entries;
        {
            const auto& list = deviceLists[indexOf (kind)];
            const juce::ScopedLock sl (list.getLock());
            entries.addArray (list);
        }
        for (auto* entry : entries)
            if (entry->input != nullptr)
                ports.getInputStartGate().stop (*entry->input);
    }

    // Every entry's last reference goes here, outside the list's lock, so that closing its port can never
    // wait for an input callback that waits for that lock.
    for (int kind = numPortKinds; --kind >= 0;)
    {
        // Swapping with a local empties the list under its lock; the entries, and any ports they
        // still hold, are released when the local goes out of scope.
        DeviceList released;
        deviceLists[kind].swapWith (released);
    }

    // The DAW boxes belong to the page and are only forgotten here; the synthesizer boxes are
    // owned and deleted, output first.
    dawInListBox = nullptr;
    dawOutListBox = nullptr;
    duvraOutListBox.reset();
    duvraInListBox.reset();
}

//==============================================================================
MIDIDeviceListBox* MIDIConnection::getListBox (bool isInput, bool isDuvra) const noexcept
{
    if (isDuvra)
        return isInput ? duvraInListBox.get() : duvraOutListBox.get();
    // The DAW boxes are read through getComponent, which is null if they were never registered or
    // are already deleted.
    return isInput ? dawInListBox.getComponent() : dawOutListBox.getComponent();
}

void MIDIConnection::setDawListBoxes (MIDIDeviceListBox* inputBox, MIDIDeviceListBox* outputBox)
{
    // The page passes two nulls when it goes; syncListBox then returns at once for both.
    dawInListBox = inputBox;
    dawOutListBox = outputBox;

    // A box registered after its list was filled would otherwise show nothing until the list changes.
    syncListBox (true, false);
    syncListBox (false, false);
}

//==============================================================================
bool MIDIConnection::isDuvraPortName (const juce::String& name)
{
    // The match must be a whole word: "Duvra MIDI 1" matches, "DuvraX" does not.
    return name.containsWholeWord ("Duvra");
}

juce::StringArray MIDIConnection::filterPortNames (const juce::StringArray& systemNames, bool isDuvra, bool hide)
{
    // With hide on, the synthesizer lists keep only matching names and the DAW lists only the
    // rest: {"Duvra In", "Synth"} gives ["Duvra In"] and ["Synth"].
    if (! hide)
        return systemNames;

    juce::StringArray kept;
    for (const auto& name : systemNames)
        if (isDuvraPortName (name) == isDuvra)
            kept.add (name);
    return kept;
}

void MIDIConnection::refreshAllDeviceLists()
{
    // All four lists are rebuilt before auto-connect looks for a synthesizer port.
    refreshDeviceList (true, false);
    refreshDeviceList (false, false);
    refreshDeviceList (true, true);
    refreshDeviceList (false, true);

    // Each direction connects at most once, until setAutoConnect(false) clears its flag.
    if (autoConnect)
    {
        connectAutomatically (true);
        connectAutomatically (false);
    }
}

void MIDIConnection::refreshDeviceList (bool isInput, bool isDuvra)
{
    // The current hideNonDuvra is applied, so changing it alters the names and triggers a rebuild
    // on the next refresh.
    const auto names =
        filterPortNames (isInput ? ports.getInputNames() : ports.getOutputNames(), isDuvra, hideNonDuvra);

    // If the names are the same and in the same order, nothing happens: no closing, no box sync
    // and no deviceListChanged.
    if (! hasDeviceListChanged (names, isInput, isDuvra))
        return;

    closeVanishedDevices (names, isInput, isDuvra);

    DeviceList rebuilt;
    // The list is rebuilt in the system's order. A known name reuses its existing entry, so an
    // open port carries over; a new name gets a fresh, closed entry.
    for (const auto& name : names)
    {
        auto entry = findDeviceEntry (name, isInput, isDuvra);
        rebuilt.add (entry != nullptr ? entry : MidiDeviceListEntry::Ptr (new MidiDeviceListEntry (name)));
    }

    listFor (isInput, isDuvra).swapWith (rebuilt); // under the list's lock
    // rebuilt now holds the old contents; only entries already closed can lose their last reference here.

    syncListBox (isInput, isDuvra);
    deviceListChanged();
}

// Names are compared position by position, so a reordering alone also counts as a change.
bool MIDIConnection::hasDeviceListChanged (const juce::StringArray& names, bool isInput, bool isDuvra) const
{
    const auto& list = listFor (isInput, isDuvra);
    const juce::ScopedLock sl (list.getLock());

    if (list.size() != names.size())
        return true;

    for (int i = 0; i < names.size(); ++i)
        if (list.getObjectPointerUnchecked (i)->name != names[i])
            return true;

    return false;
}

void MIDIConnection::closeVanishedDevices (const juce::StringArray& names, bool isInput, bool isDuvra)
{
    auto& list = listFor (isInput, isDuvra);
    // Entries are collected from the last row up under the lock and closed after the lock is
    // released.
    juce::ReferenceCountedArray<MidiDeviceListEntry> vanished;
    {
        const juce::ScopedLock sl (list.getLock());
        for (int i = list.size(); --i >= 0;)
            if (! names.contains (list.getObjectPointerUnchecked (i)->name))
                vanished.add (list.getObjectPointerUnchecked (i));
    }

    // Last row first; each closes outside the lock and only then leaves the list.
    for (auto* entry : vanished)
    {
        // closeEntry takes the list lock itself, so the entry is closed before the lock is taken
        // for removal.
        if (entry->isOpen())
            closeEntry (portKindFor (isInput, isDuvra), entry);

        const juce::ScopedLock sl (list.getLock());
        list.removeObject (entry);
    }
}

MidiDeviceListEntry::Ptr MIDIConnection::findDeviceEntry (const juce::String& name, bool isInput, bool isDuvra) const
{
    const auto& list = listFor (isInput, isDuvra);
    const juce::ScopedLock sl (list.getLock());
    // Returns the first entry with that name.
    for (auto* entry : list)
        if (entry->name == name)
            return entry;
    return nullptr;
}

MidiDeviceListEntry::Ptr MIDIConnection::getDeviceEntry (int row, bool isInput, bool isDuvra) const
{
    // A row that is negative or past the end gives a null entry, which openDevice and closeEntry
    // both handle.
    return listFor (isInput, isDuvra)[row];
}

int MIDIConnection::getNumInputDevices (bool isDuvra) const
{
    return listFor (true, isDuvra).size();
}

int MIDIConnection::getNumOutputDevices (bool isDuvra) const
{
    return listFor (false, isDuvra).size();
}

void MIDIConnection::syncListBox (bool isInput, bool isDuvra)
{
    auto* box = getListBox (isInput, isDuvra);
    if (box == nullptr)
        return;

    // The box is synced from a copy, so its work runs without the list's lock held.
    juce::ReferenceCountedArray<MidiDeviceListEntry> copy;
    {
        const auto& list = listFor (isInput, isDuvra);
        const juce::ScopedLock sl (list.getLock());
        copy.addArray (list);
    }
    box->syncSelectedRows (copy);
}

void MIDIConnection::setAutoConnect (bool shouldConnect) noexcept
{
    // Turning auto-connect off clears both flags, so turning it on again connects at the next
    // refresh.
    autoConnect = shouldConnect;
    if (! shouldConnect)
    {
        autoConnectedIn = false;
        autoConnectedOut = false;
    }
}

void MIDIConnection::connectAutomatically (bool isInput)
{
    auto& done = isInput ? autoConnectedIn : autoConnectedOut;
    if (done)
        return;

    int row = -1;
    {
        const auto& list = listFor (isInput, true);
        const juce::ScopedLock sl (list.getLock());
        // Finds the first row of the synthesizer list whose name contains autoConnectMatch.
        for (int i = 0; i < list.size() && row < 0; ++i)
            if (list.getObjectPointerUnchecked (i)->name.contains (autoConnectMatch))
                row = i;
    }
    if (row < 0)
        return;

    // The box's own selection handling closes the rows it drops and opens the chosen one.
    juce::SparseSet<int> only;
    only.addRange ({ row, row + 1 });
    // The synthesizer boxes exist from the constructor on, so this box is never null here.
    getListBox (isInput, true)->setSelectedRows (only, juce::sendNotification);
    // The flag is set only after a match; with no match, the next refresh tries again.
    done = true;
}

//==============================================================================
void MIDIConnection::openDevice (bool isInput, bool isDuvra, int row)
{
    const auto entry = getDeviceEntry (row, isInput, isDuvra);
    // Does nothing for a bad row or an entry that is already open.
    if (entry == nullptr || entry->isOpen())
        return;

    const auto kind = portKindFor (isInput, isDuvra);
    auto& list = listFor (isInput, isDuvra);

    if (isInput)
    {
        // This connection is the port's callback. On failure the entry stays closed and the status
        // line is unchanged.
        auto port = ports.openInput (entry->name, *this);
        if (port == nullptr)
            return;

        // The raw pointer is taken before the port moves into the entry under the lock.
        auto* opened = port.get();
        {
            const juce::ScopedLock sl (list.getLock());
            entry->input = std::move (port);
        }
        setStatusLine (kind, openedText);
        // Only this thread takes ports out of entries, so opened stays valid without the lock.
        ports.getInputStartGate().start (*opened);
    }
    else
    {
        auto port = ports.openOutput (entry->name);
        if (port == nullptr)
            return;

        {
            const juce::ScopedLock sl (list.getLock());
            entry->output = std::move (port);
        }
        setStatusLine (kind, openedText);
        // Set whenever any synthesizer output opens; closeEntry clears it only when none are left.
        if (isDuvra)
            duvraOutputOpen = true;
    }
}

void MIDIConnection::closeDevice (bool isInput, bool isDuvra, int row)
{
    const auto entry = getDeviceEntry (row, isInput, isDuvra);
    closeEntry (portKindFor (isInput, isDuvra), entry.get());
}

void MIDIConnection::closeEntry (PortKind kind, MidiDeviceListEntry* entry)
{
    const bool isInput = isInputKind (kind);
    // A null entry, or one with no port on its side, only sets the "removed" status line.
    const bool holdsPort = entry != nullptr && (isInput ? entry->input != nullptr : entry->output != nullptr);
    if (! holdsPort)
    {
        setStatusLine (kind, removedText);
        return;
    }

    auto& list = deviceLists[indexOf (kind)];
    if (isInput)
    {
        // Stopping waits for a delivery under way, which may be waiting for the list's lock.
        ports.getInputStartGate().stop (*entry->input);

        // The port is moved out under the lock and destroyed after the lock is released.
        std::unique_ptr<MidiInputPort> closed;
        {
            const juce::ScopedLock sl (list.getLock());
            closed = std::move (entry->input);
        }
        closed.reset();
        setStatusLine (kind, closingText);
    }
    else
    {
        std::unique_ptr<MidiOutputPort> closed;
        {
            const juce::ScopedLock sl (list.getLock());
            closed = std::move (entry->output);
        }
        closed.reset();
        setStatusLine (kind, kind == PortKind::duvraOut ? closingDuvraOutText : closingText);

        // Requests go on while any synthesizer output is still open: closing one of two must not stop them.
        if (kind == PortKind::duvraOut && forEachOpenOutput (true, [] (MidiOutputPort&) {}) == 0)
        {
            // This test runs after this entry's output is gone, so only other synthesizer outputs
            // still open can keep the flag set.
            duvraOutputOpen = false;
            lastDuvraOutputClosed();
        }
    }
}

//==============================================================================
void MIDIConnection::handleIncomingMidiMessage (MidiInputPort& source, const juce::MidiMessage& message)
{
    // Each list is searched under its own lock; this is the lock that the close paths avoid
    // holding while they stop an input.
    const auto holds = [this, &source] (PortKind kind)
    {
        const auto& list = deviceLists[indexOf (kind)];
        const juce::ScopedLock sl (list.getLock());
        for (auto* entry : list)
            if (entry->input.get() == &source)
                return true;
        return false;
    };

    // A port that no list holds is one being closed: what it still delivers is nobody's, and taken for the
    // DAW's it would go back to the synthesizer.
    const bool fromDuvra = holds (PortKind::duvraIn);
    // The synthesizer list is checked first. A port held by neither list returns before anything
    // is queued or notified.
    if (! fromDuvra && ! holds (PortKind::dawIn))
        return;

    auto& fifo = fromDuvra ? duvraInFifo : dawInFifo;
    const int queue = fromDuvra ? duvraInQueueLock : dawInQueueLock;
    {
        // After a loss nothing is queued until the worker has taken it, so that the loss has one place.
        const juce::ScopedLock sl (inputQueueLocks[queue]);
        // Once the loss count is above zero, every later message also counts as lost, even if the
        // fifo has room, until takeQueuedBeforeLoss clears it. If the fifo fills on message 3,
        // then messages 3, 4 and 5 give a count of 3.
        if (droppedInputMessages[queue].load() > 0 || ! fifo.write (message.getRawData(), message.getRawDataSize()))
            droppedInputMessages[queue].fetch_add (1);
    }

    // Woken after a loss too, so that it is reported at once.
    notify();
}

// The count is read and cleared under the same lock the writer uses. The fifo's used amount at
// that moment is what was queued before the loss, and writing resumes because the count is now
// zero.
int32_t MIDIConnection::takeQueuedBeforeLoss (bool fromDuvra, uint32_t& lost) noexcept
{
    const int queue = fromDuvra ? duvraInQueueLock : dawInQueueLock;
    const juce::ScopedLock sl (inputQueueLocks[queue]);
    lost = droppedInputMessages[queue].exchange (0);
    return (fromDuvra ? duvraInFifo : dawInFifo).getNumUsed();
}

//==============================================================================
void MIDIConnection::setStatusLine (PortKind kind, const juce::String& text)
{
    // Written under statusLock, since readers copy the line under that same lock.
    const juce::ScopedLock sl (statusLock);
    statusLines[indexOf (kind)].set (text);
}

void MIDIConnection::setStatusWarning (PortKind kind, const juce::String& text)
{
    const juce::ScopedLock sl (statusLock);
    statusLines[indexOf (kind)].set (text, true);
}

juce::String MIDIConnection::getStatusLine (int index) const
{
    // An out-of-range index gives a single space.
    if (! juce::isPositiveAndBelow (index, numPortKinds))
        return " ";

    // The fixed buffer is copied under the lock and decoded outside it, so a writer waits only for
    // the memcpy.
    char text[sizeof (DeviceStatusLine::text)];
    {
        const juce::ScopedLock sl (statusLock);
        std::memcpy (text, statusLines[index].text, sizeof (text));
    }
    return juce::String::fromUTF8 (text);
}

// Returns false for an out-of-range index or a line already shown. Otherwise it copies the text,
// marks the line shown and returns true.
bool MIDIConnection::takeNewStatusLine (int index, juce::String& text)
{
    if (! juce::isPositiveAndBelow (index, numPortKinds))
        return false;

    char copy[sizeof (DeviceStatusLine::text)];
    {
        const juce::ScopedLock sl (statusLock);
        auto& line = statusLines[index];
        if (line.shown)
            return false;

        std::memcpy (copy, line.text, sizeof (copy));
        line.shown = true;
    }
    text = juce::String::fromUTF8 (copy);
    return true;
}
