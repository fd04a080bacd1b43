#include "MIDIDeviceListBox.h"

#include "MIDIConnection.h"

MIDIDeviceListBox::MIDIDeviceListBox (const juce::String& name, MIDIConnection& c, bool input, bool duvra) :
    juce::ListBox (name, nullptr), connection (c), isInput (input), isDuvra (duvra)
{
    setModel (this);
    setOutlineThickness (1);
    setMultipleSelectionEnabled (true);
    setClickingTogglesRowSelection (true);
}

MIDIDeviceListBox::~MIDIDeviceListBox()
{
    // The ListBox base outlives this part of the object; it must not call back into a dead model.
    setModel (nullptr);
}

int MIDIDeviceListBox::getNumRows()
{
    return isInput ? connection.getNumInputDevices (isDuvra) : connection.getNumOutputDevices (isDuvra);
}

void MIDIDeviceListBox::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    const auto entry = connection.getDeviceEntry (row, isInput, isDuvra);
    if (entry == nullptr)
        return;

    if (rowIsSelected)
    {
        g.fillAll (juce::Colour (selectedRowColour));
        g.setColour (juce::Colour (selectedTextColour));
    }
    else
    {
        g.setColour (findColour (juce::ListBox::textColourId));
    }

    constexpr int indent = 5;
    g.setFont ((float) height * 0.7f);
    g.drawText (entry->name, indent, 0, width - indent, height, juce::Justification::centredLeft, true);
}

void MIDIDeviceListBox::selectedRowsChanged (int)
{
    // updateContent() reports a selection trimmed to a shorter list; that is no user's choice.
    if (resynchronising)
        return;

    const auto current = getSelectedRows();
    if (current == lastSelectedRows)
        return;

    const auto closeDropped = [&]
    {
        for (int i = 0; i < lastSelectedRows.size(); ++i)
            if (! current.contains (lastSelectedRows[i]))
                connection.closeDevice (isInput, isDuvra, lastSelectedRows[i]);
    };
    const auto openChosen = [&]
    {
        for (int i = 0; i < current.size(); ++i)
            if (! lastSelectedRows.contains (current[i]))
                connection.openDevice (isInput, isDuvra, current[i]);
    };

    // Outputs close before any opens. Inputs open first: stopping the last started input tells the one
    // thread that reads every input to end, and an input started before it has ended would never deliver.
    // A moment with both inputs open is harmless. Each in ascending row order.
    if (isInput)
    {
        openChosen();
        closeDropped();
    }
    else
    {
        closeDropped();
        openChosen();
    }

    lastSelectedRows = current;
}

void MIDIDeviceListBox::syncSelectedRows (const juce::ReferenceCountedArray<MidiDeviceListEntry>& entries)
{
    juce::SparseSet<int> openRows;
    for (int row = 0; row < entries.size(); ++row)
        if (entries.getObjectPointerUnchecked (row)->isOpen())
            openRows.addRange ({ row, row + 1 });

    lastSelectedRows = openRows;
    const juce::ScopedValueSetter<bool> guard (resynchronising, true);
    updateContent();
    setSelectedRows (openRows, juce::dontSendNotification);
    repaint();
}
