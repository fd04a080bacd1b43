/*
 * Checks MIDIConnection against in-memory ports driven by a manual clock. It covers how port names
 * are sorted into synthesizer and DAW lists, how list-box selections open and close ports, and how
 * refreshes keep, move or drop open entries as ports are plugged, unplugged or reordered. It also
 * covers how incoming bytes reach the two input queues and wake the worker, and how status lines
 * and outgoing sends behave. Most tests build a Rig, set names with setPorts, act through select
 * as a user would, and read results back from the fake ports' open and opened counts. The last
 * tests cover name numbering and the JUCE-backed port system.
 */
#include "JuceMidiPortSystem.h"
#include "support/InMemoryMidiPorts.h"
#include "support/ManualClock.h"
#include "support/TestConnection.h"

#include <functional>
#include <gtest/gtest.h>

namespace
{
// Builds a selection of single-row ranges, one per listed row, so it can be compared with a box's
// getSelectedRows; {0, 2} gives the ranges [0, 1) and [2, 3).
juce::SparseSet<int> rowsOf (std::initializer_list<int> rows)
{
    juce::SparseSet<int> set;
    for (auto row : rows)
        set.addRange ({ row, row + 1 });
    return set;
}

// Keeps the given order and any duplicates, which the name-numbering cases below depend on.
juce::StringArray namesOf (std::initializer_list<const char*> names)
{
    juce::StringArray array;
    for (auto* name : names)
        array.add (name);
    return array;
}

/** What a user does: sets a box's selection and lets the box act on it. */
void select (TestConnection& connection, bool isInput, bool isDuvra, std::initializer_list<int> rows)
{
    // sendNotification lets the box's own selection-change handling run, so ports open and close
    // as they would after a mouse action.
    connection.getListBox (isInput, isDuvra)->setSelectedRows (rowsOf (rows), juce::sendNotification);
}

/** Ports and a connection with all four list boxes, the DAW ones owned here as the Settings tab would. */
struct Rig
{
    // Members are built in declaration order, each from the one above: the clock feeds the ports,
    // the ports the connection, the connection the boxes. The clock stands at 5000 ms, the time
    // the immediate sends below are stamped with.
    ManualClock clock{ 5000 };
    InMemoryMidiPorts ports{ &clock };
    TestConnection connection{ ports };
    MIDIDeviceListBox dawInBox{ "DAW in", connection, true, false };
    MIDIDeviceListBox dawOutBox{ "DAW out", connection, false, false };

    // The destructor body unregisters the DAW boxes before any member is destroyed, so the
    // connection no longer refers to them when they go.
    Rig() { connection.setDawListBoxes (&dawInBox, &dawOutBox); }
    ~Rig() { connection.setDawListBoxes (nullptr, nullptr); }

    void setPorts (const juce::StringArray& names)
    {
        // Inputs and outputs get the same names, so one list drives all four lists; the refresh
        // rebuilds them, and with automatic connection on it also opens a match.
        ports.setInputs (names);
        ports.setOutputs (names);
        connection.refreshAllDeviceLists();
    }

    // Maps the kind to the input or output side of the fake ports.
    int numOpen (PortKind kind, const juce::String& name) const { return ports.getNumOpen (isInputKind (kind), name); }
};

std::vector<uint8_t> drain (ByteFifo& fifo)
{
    // Reads up to the whole capacity in one call, then shrinks the vector to the count actually
    // read, so everything queued is taken.
    std::vector<uint8_t> bytes ((size_t) fifo.getCapacity());
    bytes.resize ((size_t) fifo.read (bytes.data(), fifo.getCapacity()));
    return bytes;
}
} // namespace

//==============================================================================
TEST (MIDIConnection, DuvraPortNamesNeedTheWholeWordInItsOwnCase)
{
    // Whole word and case-sensitive: a hyphen, space, bracket or underscore next to 'Duvra' still
    // counts as a break, a joined letter or digit does not, and other casings and the empty name
    // never match.
    const struct
    {
        const char* name;
        bool isDuvra;
    } cases[] = { { "Duvra-6 MIDI 1", true }, { "Duvra", true },   { "USB (Duvra) 2", true }, { "Duvra_6", true },
                  { "MyDuvra", false },       { "Duvra6", false }, { "duvra-6", false },      { "DUVRA-6", false },
                  { "Loop A", false },        { "", false } };

    for (const auto& c : cases)
        EXPECT_EQ (MIDIConnection::isDuvraPortName (c.name), c.isDuvra) << c.name;
}

TEST (MIDIConnection, ListsAreFilteredByHideNonDuvraInSystemOrder)
{
    // One matching name among near misses, so the hiding case shows that only 'Duvra-6 MIDI 1'
    // counts as a synthesizer port.
    const auto system = namesOf ({ "MyDuvra", "Duvra-6 MIDI 1", "Duvra6", "duvra-6", "Loop A" });
    const struct
    {
        bool hide;
        juce::StringArray duvra, daw;
    } cases[] = {
        { true, namesOf ({ "Duvra-6 MIDI 1" }), namesOf ({ "MyDuvra", "Duvra6", "duvra-6", "Loop A" }) },
        { false, system, system },
    };

    // With hiding on, each port goes to exactly one list, in system order; with it off, both lists
    // hold every port.
    for (const auto& c : cases)
    {
        Rig rig;
        // The setting is made before the ports arrive, so the refresh inside setPorts already
        // applies it.
        rig.connection.setHideNonDuvra (c.hide);
        rig.setPorts (system);
        for (const bool isInput : { true, false })
        {
            EXPECT_EQ (rig.connection.namesOf (isInput, true), c.duvra) << c.hide << isInput;
            EXPECT_EQ (rig.connection.namesOf (isInput, false), c.daw) << c.hide << isInput;
        }
    }
}

TEST (MIDIConnection, SwitchingHideNonDuvraOffListsAPortTwiceWithEntriesOfItsOwn)
{
    Rig rig;
    rig.setPorts (namesOf ({ "Duvra-6 A", "Keys" }));
    // Row 0 of the synthesizer input list is 'Duvra-6 A' whether or not other ports are hidden,
    // since it comes first in system order.
    select (rig.connection, true, true, { 0 });

    // With hiding off, the DAW input list also starts with 'Duvra-6 A', so its row 0 opens the
    // same port a second time as a separate entry.
    rig.connection.setHideNonDuvra (false);
    rig.connection.refreshAllDeviceLists();
    select (rig.connection, true, false, { 0 });

    // One port open twice: a message from it reaches both queues, each by the entry that delivered it.
    EXPECT_EQ (rig.ports.getNumOpen (true, "Duvra-6 A"), 2);
    // feed returns how many open entries took the message: two here, one per list.
    EXPECT_EQ (rig.ports.feed ("Duvra-6 A", { 0x90, 60, 100 }), 2);
    EXPECT_EQ (drain (rig.connection.duvraInFifo), (std::vector<uint8_t>{ 0x90, 60, 100 }));
    EXPECT_EQ (drain (rig.connection.dawInFifo), (std::vector<uint8_t>{ 0x90, 60, 100 }));
}

//==============================================================================
TEST (MIDIConnection, AutomaticConnectionTakesTheFirstCaseSensitiveMatchOncePerSwitchOn)
{
    Rig rig;
    rig.connection.setHideNonDuvra (false);
    // 'DUVRA-6' fails the case-sensitive match, so the first match is 'Duvra-6x Port' at row 1,
    // not the user's row 2.
    rig.setPorts (namesOf ({ "DUVRA-6", "Duvra-6x Port", "Duvra-6 B" }));
    select (rig.connection, true, true, { 2 }); // the user's own choice, replaced below
    ASSERT_EQ (rig.ports.getNumOpen (true, "Duvra-6 B"), 1);

    // Switching on takes effect at the next refresh; both input and output move to row 1 and the
    // user's row 2 is closed.
    rig.connection.setAutoConnect (true);
    rig.connection.refreshAllDeviceLists();
    for (const bool isInput : { true, false })
    {
        EXPECT_EQ (rig.ports.getNumOpen (isInput, "Duvra-6x Port"), 1) << isInput;
        EXPECT_EQ (rig.ports.getNumOpen (isInput, "Duvra-6 B"), 0) << isInput;
        // getNumOpened counts every open over the test, so zero shows 'DUVRA-6' was never even
        // tried.
        EXPECT_EQ (rig.ports.getNumOpened (isInput, "DUVRA-6"), 0) << isInput;
        EXPECT_EQ (rig.connection.getListBox (isInput, true)->getSelectedRows(), rowsOf ({ 1 })) << isInput;
    }
    EXPECT_TRUE (rig.connection.isDuvraOutputOpen());
    EXPECT_EQ (rig.connection.getStatusLine (indexOf (PortKind::duvraOut)), "Opened device.");

    // Closed by the user, it stays closed while automatic connection stays on.
    select (rig.connection, false, true, {});
    rig.connection.refreshAllDeviceLists();
    EXPECT_EQ (rig.ports.getNumOpen (false, "Duvra-6x Port"), 0);

    // Switching off leaves the ports as they are; switching on again lets the next refresh take
    // the match once more, so the output's opened count reaches 2.
    rig.connection.setAutoConnect (false);
    rig.connection.refreshAllDeviceLists();
    EXPECT_EQ (rig.ports.getNumOpen (false, "Duvra-6x Port"), 0);
    rig.connection.setAutoConnect (true);
    rig.connection.refreshAllDeviceLists();
    EXPECT_EQ (rig.ports.getNumOpen (false, "Duvra-6x Port"), 1);
    EXPECT_EQ (rig.ports.getNumOpened (false, "Duvra-6x Port"), 2);
    EXPECT_EQ (rig.ports.getNumOpened (true, "Duvra-6x Port"), 1); // still open: not opened again
}

TEST (MIDIConnection, AutomaticConnectionIsTriedAtEveryRefreshUntilAPortMatches)
{
    Rig rig;
    rig.connection.setAutoConnect (true);
    // 'Duvra Five' passes isDuvraPortName, yet automatic connection leaves it unopened and keeps
    // trying at later refreshes.
    rig.setPorts (namesOf ({ "Duvra Five" }));
    rig.connection.refreshAllDeviceLists();
    EXPECT_EQ (rig.ports.getNumOpened (true, "Duvra Five"), 0);

    // setPorts refreshes on its own, so the new match opens on both sides with no further
    // refreshAllDeviceLists call.
    rig.setPorts (namesOf ({ "Duvra Five", "Duvra-6 MIDI 1" }));
    EXPECT_EQ (rig.ports.getNumOpen (true, "Duvra-6 MIDI 1"), 1);
    EXPECT_EQ (rig.ports.getNumOpen (false, "Duvra-6 MIDI 1"), 1);
}

//==============================================================================
TEST (MIDIConnection, UnpluggingAnOpenPortClosesAndRemovesItAndTheSelectionFollowsTheRest)
{
    // One case per port kind: both rows are selected and the first port is unplugged. Each case
    // expects that port closed with its kind's status text, the kept entry moved to row 0 as the
    // same object and still open once, and the selection following it from row 1 to row 0.
    const struct
    {
        PortKind kind;
        const char* gone;
        const char* kept;
        const char* text;
    } cases[] = { { PortKind::duvraOut, "Duvra-6 A", "Duvra-6 B", "Closing device." },
                  { PortKind::dawOut, "Loop A", "Loop B", "Closing device" },
                  { PortKind::duvraIn, "Duvra-6 A", "Duvra-6 B", "Closing device" },
                  { PortKind::dawIn, "Loop A", "Loop B", "Closing device" } };

    for (const auto& c : cases)
    {
        const bool isInput = isInputKind (c.kind), isDuvra = isDuvraKind (c.kind);
        Rig rig;
        rig.setPorts (namesOf ({ c.gone, c.kept }));
        select (rig.connection, isInput, isDuvra, { 0, 1 });
        ASSERT_EQ (rig.numOpen (c.kind, c.gone), 1);
        // Taken before the unplug so row 0 afterward can be compared with it.
        const auto keptPort = rig.connection.getDeviceEntry (1, isInput, isDuvra);

        rig.setPorts (namesOf ({ c.kept }));
        EXPECT_EQ (rig.numOpen (c.kind, c.gone), 0) << c.text;
        EXPECT_EQ (rig.connection.getStatusLine (indexOf (c.kind)), c.text);
        EXPECT_EQ (rig.connection.namesOf (isInput, isDuvra), namesOf ({ c.kept }));
        EXPECT_EQ (rig.connection.getDeviceEntry (0, isInput, isDuvra), keptPort);
        EXPECT_EQ (rig.numOpen (c.kind, c.kept), 1);
        EXPECT_EQ (rig.connection.getListBox (isInput, isDuvra)->getSelectedRows(), rowsOf ({ 0 }));
        // Requests go on while a synthesizer output stays open, and stop once none does.
        EXPECT_EQ (rig.connection.isDuvraOutputOpen(), c.kind == PortKind::duvraOut);
        // An empty port list closes whatever is left, so no synthesizer output stays open for any
        // kind.
        rig.setPorts ({});
        EXPECT_FALSE (rig.connection.isDuvraOutputOpen());
    }
}

TEST (MIDIConnection, ReorderingKeepsTheOpenPortsAndMovesTheirSelection)
{
    Rig rig;
    rig.setPorts (namesOf ({ "Loop X", "Loop Y", "Loop Z" }));
    // Rows 1 and 2 open Loop Y and Loop Z for output; Loop X stays closed.
    select (rig.connection, false, false, { 1, 2 });
    // Loop Y's raw port, compared after the reorder to show the open port is kept rather than
    // reopened.
    const auto* y = rig.connection.getDeviceEntry (1, false, false)->output.get();
    // Taken before the reorder, so the check below sees that the lists were rebuilt.
    const int changes = rig.connection.listChanges;

    // In the new order Z is row 0, X row 1 and Y row 2, so the selection must become {0, 2};
    // opened counts of 1 show nothing was closed and reopened.
    rig.setPorts (namesOf ({ "Loop Z", "Loop X", "Loop Y" }));
    EXPECT_EQ (rig.connection.getDeviceEntry (2, false, false)->output.get(), y);
    EXPECT_EQ (rig.ports.getNumOpened (false, "Loop Y"), 1);
    EXPECT_EQ (rig.ports.getNumOpened (false, "Loop Z"), 1);
    EXPECT_EQ (rig.ports.getNumOpened (false, "Loop X"), 0);
    EXPECT_EQ (rig.dawOutBox.getSelectedRows(), rowsOf ({ 0, 2 }));
    EXPECT_GT (rig.connection.listChanges, changes);

    // Same names in the same order: nothing is rebuilt.
    const int afterReorder = rig.connection.listChanges;
    rig.connection.refreshAllDeviceLists();
    EXPECT_EQ (rig.connection.listChanges, afterReorder);
}

TEST (MIDIConnection, AShrinkingListNeverOpensOrClosesPortsThroughTheBoxSelection)
{
    // Rows 0 and 2 open; row 0 vanishes. The box's stale selection {0, 2} trimmed to two rows is {0}; had
    // the box acted on it, it would have closed Loop C and opened Loop B.
    Rig rig;
    rig.setPorts (namesOf ({ "Loop A", "Loop B", "Loop C" }));
    select (rig.connection, true, false, { 0, 2 });

    // After the shrink Loop C is row 1: it must still be on its first open and be the only
    // selected row, and Loop B must never have been opened.
    rig.setPorts (namesOf ({ "Loop B", "Loop C" }));
    EXPECT_EQ (rig.ports.getNumOpen (true, "Loop C"), 1);
    EXPECT_EQ (rig.ports.getNumOpened (true, "Loop C"), 1);
    EXPECT_EQ (rig.ports.getNumOpened (true, "Loop B"), 0);
    EXPECT_EQ (rig.dawInBox.getSelectedRows(), rowsOf ({ 1 }));
}

TEST (MIDIConnection, ARefusedOpenLeavesTheRowClosedAndUnselectedAfterTheNextChange)
{
    Rig rig;
    // Refusal is set before the port appears, so the open made by the selection fails.
    rig.ports.setOpenRefused ("Duvra-6 A", true);
    rig.setPorts (namesOf ({ "Duvra-6 A" }));
    // A marker text: a refused open is expected to leave the status line as it was.
    rig.connection.setStatusLine (PortKind::duvraOut, "before");
    select (rig.connection, false, true, { 0 });

    EXPECT_EQ (rig.ports.getNumOpen (false, "Duvra-6 A"), 0);
    EXPECT_FALSE (rig.connection.isDuvraOutputOpen());
    EXPECT_EQ (rig.connection.getStatusLine (indexOf (PortKind::duvraOut)), "before");

    // After the next list change the box holds no selected row, matching the port that never
    // opened.
    rig.setPorts (namesOf ({ "Duvra-6 A", "Duvra-6 B" }));
    EXPECT_TRUE (rig.connection.getListBox (false, true)->getSelectedRows().isEmpty());
}

TEST (MIDIConnection, ClosingARowWithoutAnOpenPortReportsTheDeviceRemoved)
{
    // For every kind, closing row 5, past the end of any list here, and row 0, present but never
    // opened, both report the device as removed.
    for (int kind = 0; kind < numPortKinds; ++kind)
    {
        Rig rig;
        rig.setPorts (namesOf ({ "Duvra-6 A", "Loop A" }));
        rig.connection.closeDevice (isInputKind ((PortKind) kind), isDuvraKind ((PortKind) kind), 5);
        EXPECT_EQ (rig.connection.getStatusLine (kind), "Device removed from system.") << kind;
        rig.connection.closeDevice (isInputKind ((PortKind) kind), isDuvraKind ((PortKind) kind), 0);
        EXPECT_EQ (rig.connection.getStatusLine (kind), "Device removed from system.") << kind;
    }
}

TEST (MIDIConnection, DestructionClosesEveryPortAndASafePointerForgetsADeletedDawBox)
{
    // Built without a Rig so the connection and boxes live in the inner scope while the ports
    // outlive them, letting the counts be read after the connection is destroyed.
    InMemoryMidiPorts ports;
    ports.setInputs (namesOf ({ "Duvra-6 A", "Loop A" }));
    ports.setOutputs (namesOf ({ "Duvra-6 A", "Loop A" }));
    {
        TestConnection connection (ports);
        auto dawIn = std::make_unique<MIDIDeviceListBox> ("in", connection, true, false);
        MIDIDeviceListBox dawOut ("out", connection, false, false);
        connection.refreshAllDeviceLists();
        connection.setDawListBoxes (dawIn.get(), &dawOut);

        // Registered after its list was filled, a box that had not been brought up to date would have no
        // rows to select.
        for (int kind = 0; kind < numPortKinds; ++kind)
            select (connection, isInputKind ((PortKind) kind), isDuvraKind ((PortKind) kind), { 0 });
        // The DAW selections opened Loop A once as an input and once as an output.
        EXPECT_EQ (ports.getNumOpen (true, "Loop A") + ports.getNumOpen (false, "Loop A"), 2);

        dawIn.reset(); // deleted without being unregistered
        // The refresh must close the unplugged DAW input without reaching the deleted box.
        ports.unplugInput ("Loop A");
        connection.refreshAllDeviceLists();
        EXPECT_EQ (ports.getNumOpen (true, "Loop A"), 0);
        connection.setDawListBoxes (nullptr, nullptr);
    }
    // After the connection's scope ends, every port it opened on both sides is expected closed.
    for (const bool isInput : { true, false })
        for (const auto* name : { "Duvra-6 A", "Loop A" })
            EXPECT_EQ (ports.getNumOpen (isInput, name), 0);
}

//==============================================================================
TEST (MIDIConnection, IncomingBytesLandWholeInTheirKindsQueueAndWakeTheWorker)
{
    Rig rig;
    rig.setPorts (namesOf ({ "Duvra-6 A", "Keys" }));
    select (rig.connection, true, true, { 0 });
    select (rig.connection, true, false, { 0 });
    rig.connection.wait (0); // forget earlier notifications

    // A 12-byte SysEx message fed as one message must arrive as all 12 bytes in the synthesizer
    // queue.
    const std::vector<uint8_t> sysEx{ 0xF0, 0x7D, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xF7 };
    EXPECT_EQ (rig.ports.feed ("Duvra-6 A", juce::MidiMessage (sysEx.data(), (int) sysEx.size())), 1);
    // Each delivery also wakes the worker; wait (0) reports and clears that without blocking.
    EXPECT_TRUE (rig.connection.wait (0));
    EXPECT_EQ (rig.ports.feed ("Keys", { 0xB0, 7, 100 }), 1);
    EXPECT_TRUE (rig.connection.wait (0));

    EXPECT_EQ (drain (rig.connection.duvraInFifo), sysEx);
    EXPECT_EQ (drain (rig.connection.dawInFifo), (std::vector<uint8_t>{ 0xB0, 7, 100 }));

    // Closed: nothing arrives any more.
    select (rig.connection, true, true, {});
    // Zero deliveries: the closed entry no longer receives from the port.
    EXPECT_EQ (rig.ports.feed ("Duvra-6 A", { 0x90, 1, 1 }), 0);
    EXPECT_FALSE (rig.connection.duvraInFifo.hasData());
}

TEST (MIDIConnection, AnInputChosenInPlaceOfTheOnlyOpenOneDeliversAtOnce)
{
    // One thread reads every input and ends a while after the last started one stops: an input started in
    // that while would never deliver. Each case leaves one other input open of a list that had one.
    struct Case
    {
        const char* what;
        bool isDuvra;
        std::function<void (Rig&)> change;
    };
    const Case cases[] = {
        { "another synthesizer row chosen (an arrow key)", true,
          [] (Rig& rig) { select (rig.connection, true, true, { 1 }); } },
        { "another DAW row chosen", false, [] (Rig& rig) { select (rig.connection, true, false, { 1 }); } },
        { "automatic connection takes the selection from the user's row", true,
          [] (Rig& rig)
          {
              rig.connection.setAutoConnect (true);
              rig.connection.refreshAllDeviceLists();
          } },
        { "the only input closed, another opened at once", true,
          [] (Rig& rig)
          {
              select (rig.connection, true, true, {});
              select (rig.connection, true, true, { 1 });
          } },
    };

    for (const auto& c : cases)
    {
        Rig rig;
        rig.setPorts (namesOf ({ "Duvra Five", "Duvra-6 MIDI 1", "Keys", "Pads" }));
        // first is row 0 and second row 1 of the list under test; the first feed proves the
        // starting input delivers before the change.
        const juce::String first = c.isDuvra ? "Duvra Five" : "Keys";
        const juce::String second = c.isDuvra ? "Duvra-6 MIDI 1" : "Pads";
        select (rig.connection, true, c.isDuvra, { 0 });
        ASSERT_EQ (rig.ports.feed (first, { 0x90, 60, 1 }), 1) << c.what;
        // Emptied so the final check sees only the message from the second input.
        drain (c.isDuvra ? rig.connection.duvraInFifo : rig.connection.dawInFifo);

        c.change (rig);
        // Every change must close the first input and leave the second delivering at once, without
        // a further refresh.
        EXPECT_EQ (rig.numOpen (c.isDuvra ? PortKind::duvraIn : PortKind::dawIn, first), 0) << c.what;
        EXPECT_EQ (rig.ports.feed (second, { 0x90, 61, 2 }), 1) << c.what;
        EXPECT_EQ (drain (c.isDuvra ? rig.connection.duvraInFifo : rig.connection.dawInFifo),
                   (std::vector<uint8_t>{ 0x90, 61, 2 }))
            << c.what;
    }
}

TEST (MIDIConnection, AMessageFromAnInputThatNoListHoldsIsDropped)
{
    // As from a port being closed whose delivery was already under way: taken for the DAW's, a synthesizer
    // reply would go back to the synthesizer.
    Rig rig;
    rig.setPorts (namesOf ({ "Duvra-6 A", "Keys" }));
    select (rig.connection, true, false, { 0 });
    // Opened straight from the fake ports, outside every list, and started through the start gate
    // so it delivers to the connection like a listed input.
    auto stray = rig.ports.openInput ("Duvra-6 A", rig.connection);
    ASSERT_NE (stray, nullptr);
    rig.ports.getInputStartGate().start (*stray);
    // Clears earlier wake-ups so the check below sees only what the stray message causes.
    rig.connection.wait (0);

    // The port delivers (feed returns 1) but the connection drops it: neither queue gets bytes and
    // the worker is not woken.
    EXPECT_EQ (rig.ports.feed ("Duvra-6 A", { 0xF0, 0x7D, 1, 0xF7 }), 1);
    EXPECT_FALSE (rig.connection.dawInFifo.hasData());
    EXPECT_FALSE (rig.connection.duvraInFifo.hasData());
    EXPECT_FALSE (rig.connection.wait (0));

    // Stopped by hand, as it was started by hand rather than through a list.
    rig.ports.getInputStartGate().stop (*stray);
}

TEST (MIDIConnection, AMessageThatDoesNotFitIsDroppedWholeAndCountedAndLaterOnesUntilTheWorkerTakesTheLoss)
{
    Rig rig;
    rig.setPorts (namesOf ({ "Duvra-6 A" }));
    select (rig.connection, true, true, { 0 });

    // Builds a SysEx message of exactly length bytes, framed by 0xF0 and 0xF7 around filler.
    auto sysExOfLength = [] (int length)
    {
        std::vector<uint8_t> bytes ((size_t) length, 0x11);
        bytes.front() = 0xF0;
        bytes.back() = 0xF7;
        return juce::MidiMessage (bytes.data(), length);
    };

    // Sixteen 1000-byte messages fill 16000 bytes of the synthesizer queue.
    for (int i = 0; i < 16; ++i)
        rig.ports.feed ("Duvra-6 A", sysExOfLength (1000));
    // The test takes the usable size as one less than inputQueueSize, so a message of room bytes
    // exactly fits and room + 1 does not.
    const int room = MIDIConnection::inputQueueSize - 1 - 16000;
    rig.connection.wait (0);

    // The worker is woken to report the loss; what would still fit after it is dropped too, so that the
    // loss lies at one known place: right after the bytes queued when the worker takes it.
    rig.ports.feed ("Duvra-6 A", sysExOfLength (room + 1));
    // The oversized message is dropped whole: the 16000 bytes stay as they were.
    EXPECT_EQ (rig.connection.duvraInFifo.getNumUsed(), 16000);
    EXPECT_TRUE (rig.connection.wait (0));
    // This one would fit, yet it is dropped and counted too, because a loss is pending.
    rig.ports.feed ("Duvra-6 A", sysExOfLength (room));
    EXPECT_EQ (rig.connection.duvraInFifo.getNumUsed(), 16000);

    uint32_t lost = 0;
    // Returns the bytes queued before the loss and the messages lost since the last call: 2, then
    // 0 on the next call; the 16000 bytes stay queued.
    EXPECT_EQ (rig.connection.takeQueuedBeforeLoss (true, lost), 16000);
    EXPECT_EQ (lost, 2u);
    EXPECT_EQ (rig.connection.takeQueuedBeforeLoss (true, lost), 16000);
    EXPECT_EQ (lost, 0u);

    // With the loss taken, a message of room bytes fits again and wakes the worker.
    rig.ports.feed ("Duvra-6 A", sysExOfLength (room));
    EXPECT_EQ (rig.connection.duvraInFifo.getNumUsed(), 16000 + room);
    EXPECT_TRUE (rig.connection.wait (0));
}

//==============================================================================
TEST (MIDIConnection, StatusLinesKeepTextsOfAtMost63BytesUntilTaken)
{
    InMemoryMidiPorts ports;
    TestConnection connection (ports);
    // 63 bytes is the longest text kept; a 64-byte text leaves the stored line at the 63 x's and
    // raises no new-line flag.
    const juce::String longest = juce::String::repeatedString ("x", 63);

    connection.setStatusLine (PortKind::dawIn, longest);
    juce::String taken;
    // takeNewStatusLine hands a line over once: true with the text, then false until a new line is
    // set.
    EXPECT_TRUE (connection.takeNewStatusLine (indexOf (PortKind::dawIn), taken));
    EXPECT_EQ (taken, longest);
    EXPECT_FALSE (connection.takeNewStatusLine (indexOf (PortKind::dawIn), taken));

    connection.setStatusLine (PortKind::dawIn, longest + "y");
    EXPECT_EQ (connection.getStatusLine (indexOf (PortKind::dawIn)), longest);
    EXPECT_FALSE (connection.takeNewStatusLine (indexOf (PortKind::dawIn), taken)); // still taken

    // Indexes outside the kinds' range read as a single space and never report a new line.
    for (const int index : { -1, 4 })
    {
        EXPECT_EQ (connection.getStatusLine (index), " ");
        EXPECT_FALSE (connection.takeNewStatusLine (index, taken));
    }
}

//==============================================================================
TEST (MidiPortSystem, DuplicateNamesAreNumberedWithoutClashingWithRealNames)
{
    // Later copies of a name get ' (n)' with n counting from 2, skipping a number a real port
    // already holds: in the second case the second 'A' becomes 'A (3)' because 'A (2)' exists.
    // Names that differ only in case are not duplicates.
    const struct
    {
        juce::StringArray in, out;
    } cases[] = {
        { namesOf ({ "A", "B", "A", "A" }), namesOf ({ "A", "B", "A (2)", "A (3)" }) },
        { namesOf ({ "A", "A", "A (2)" }), namesOf ({ "A", "A (3)", "A (2)" }) },
        { namesOf ({ "a", "A" }), namesOf ({ "a", "A" }) },
        { {}, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (MidiPortSystem::makeNamesUnique (c.in), c.out) << c.in.joinIntoString (",");
}

TEST (MidiPortSystem, WithoutSystemPortsTheListsStayEmpty)
{
    // This machine has no MIDI ports: the program still starts with empty lists and opens nothing.
    JuceMidiPortSystem system;
    TestConnection connection (system);
    connection.setAutoConnect (true);
    connection.refreshAllDeviceLists();

    EXPECT_EQ (connection.getNumInputDevices (true) + connection.getNumInputDevices (false), 0);
    EXPECT_EQ (connection.getNumOutputDevices (true) + connection.getNumOutputDevices (false), 0);
    // Opening by name gives nullptr when the system has no such port.
    EXPECT_EQ (system.openOutput ("Duvra-6 MIDI 1"), nullptr);
    EXPECT_EQ (system.openInput ("Duvra-6 MIDI 1", connection), nullptr);
}

TEST (MIDIConnection, OutputsOfAListAreReachedOnlyWhileOpenAndPlugged)
{
    Rig rig;
    auto& ports = rig.ports;
    auto& connection = rig.connection;
    // Only outputs are set; rows 0 and 1 of the synthesizer output list are 'Duvra-6 A' and
    // 'Duvra-6 B' in system order, and the selection opens both.
    ports.setOutputs (namesOf ({ "Duvra-6 A", "Duvra-6 B", "Loop A" }));
    connection.refreshAllDeviceLists();
    select (connection, false, true, { 0, 1 });

    juce::MidiBuffer now, paced;
    // One immediate controller message, then two notes at sample positions 0 and 500 for the paced
    // send.
    now.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 1);
    paced.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 1), 0);
    paced.addEvent (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 1), 500);

    // forEachOpenOutput returns how many open outputs it visited: the two open rows of the
    // synthesizer output list.
    EXPECT_EQ (connection.forEachOpenOutput (true, [&] (MidiOutputPort& out) { out.sendBlockOfMessagesNow (now); }), 2);
    EXPECT_EQ (ports.getSent ("Duvra-6 B").size(), 1u); // out before the cable goes
    ports.unplugOutput ("Duvra-6 B"); // open but gone: sends reach nothing until the next refresh closes it
    // The unplugged port is still visited, so the count stays 2, but nothing more is recorded for
    // it. The paced block starts at 6000 ms with 1000 samples per second, so sample 500 is due 500
    // ms later, at 6500 ms.
    EXPECT_EQ (connection.forEachOpenOutput (true, [&] (MidiOutputPort& out)
                                             { out.sendBlockOfMessages (paced, 6000.0, 1000.0); }),
               2);

    const auto sent = ports.getSent ("Duvra-6 A");
    ASSERT_EQ (sent.size(), 3u);
    EXPECT_FALSE (sent[0].timed);
    // The immediate send carries the manual clock's time, 5000 ms.
    EXPECT_EQ (sent[0].dueMs, 5000.0);
    EXPECT_TRUE (sent[1].timed);
    EXPECT_EQ (sent[1].dueMs, 6000.0);
    EXPECT_EQ (sent[2].dueMs, 6500.0);
    EXPECT_EQ (sent[2].message.getNoteNumber(), 61);
    EXPECT_EQ (ports.getSent ("Duvra-6 B").size(), 1u);
    EXPECT_TRUE (ports.getSent ("Loop A").empty());
}
