#pragma once

#include "HighlightColour.h"
#include "MidiDeviceListEntry.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MIDIConnection;

/** A multi-select list of one of the four device lists, its own model: a click toggles a row, and the
    open ports follow the selection. After its list changes the connection re-synchronises it so that the
    selected rows are exactly the open ports. */
class MIDIDeviceListBox : public juce::ListBox, private juce::ListBoxModel
{
public:
    static constexpr juce::uint32 selectedRowColour = highlightColour;
    static constexpr juce::uint32 selectedTextColour = 0xFF000000;

    MIDIDeviceListBox (const juce::String& name, MIDIConnection& connection, bool isInput, bool isDuvra);
    ~MIDIDeviceListBox() override;

    /** Selects exactly the rows whose entries hold an open port, opening and closing nothing. */
    void syncSelectedRows (const juce::ReferenceCountedArray<MidiDeviceListEntry>& entries);

    bool showsInputs() const noexcept { return isInput; }
    bool showsDuvraPorts() const noexcept { return isDuvra; }

private:
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void selectedRowsChanged (int lastRowSelected) override;

    MIDIConnection& connection;
    const bool isInput, isDuvra;
    juce::SparseSet<int> lastSelectedRows;
    bool resynchronising = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MIDIDeviceListBox)
};
