/*
 * Drives the synthesizer output list box through real row components and a rendered snapshot.
 * BoxRig lists three outputs, sizes the box for four rows and shows it so that rows get
 * components, and its click sends a plain mouse-down and mouse-up to the chosen row's component.
 * The tests check that clicks toggle single rows and their ports, and how selected and empty rows
 * are painted.
 */
#include "support/InMemoryMidiPorts.h"
#include "support/TestConnection.h"

#include <gtest/gtest.h>

namespace
{
struct BoxRig
{
    InMemoryMidiPorts ports;
    TestConnection connection{ ports };
    MIDIDeviceListBox& box = *connection.getListBox (false, true);

    BoxRig()
    {
        ports.setOutputs (juce::StringArray ("Duvra-6 A", "Duvra-6 B", "Duvra-6 C"));
        connection.refreshAllDeviceLists();
        // Four rows high for three entries, so row 3 is blank space the snapshot test reads.
        box.setBounds (0, 0, 300, box.getRowHeight() * 4);
        box.setVisible (true); // as on the Settings page, where its rows get components
        box.updateContent();
    }

    /** A plain click, no modifier key, as the mouse would make it on the row. */
    void click (int row)
    {
        juce::Component* rowComponent = nullptr;
        // Looks among the viewport's children for the component placed for that row; the assertion
        // ends click early if none is found.
        for (auto* child : box.getViewport()->getViewedComponent()->getChildren())
            if (box.getRowNumberOfComponent (child) == row)
                rowComponent = child;
        ASSERT_NE (rowComponent, nullptr);
        const auto now = juce::Time::getCurrentTime();
        const juce::Point<float> at (250.0f, 2.0f);
        // A single click at x 250 in the row, with no modifier keys, from the main mouse source.
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                      0.0f, rowComponent, rowComponent, now, at, now, 1, false);
        rowComponent->mouseDown (event);
        rowComponent->mouseUp (event);
    }
};
} // namespace

TEST (MIDIDeviceListBox, AClickTogglesOneRowAndItsPort)
{
    BoxRig rig;
    // Clicks add rows rather than replacing the selection, so both ports open.
    rig.click (0);
    rig.click (2);
    EXPECT_EQ (rig.ports.getNumOpen (false, "Duvra-6 A"), 1);
    EXPECT_EQ (rig.ports.getNumOpen (false, "Duvra-6 C"), 1);
    EXPECT_EQ (rig.box.getNumSelectedRows(), 2);

    rig.click (0);
    EXPECT_EQ (rig.ports.getNumOpen (false, "Duvra-6 A"), 0);
    EXPECT_EQ (rig.ports.getNumOpen (false, "Duvra-6 C"), 1);
    EXPECT_EQ (rig.connection.getStatusLine (indexOf (PortKind::duvraOut)), "Closing device.");
}

TEST (MIDIDeviceListBox, SelectedRowsAreHighlightedAndRowsPastTheListStayBlank)
{
    BoxRig rig;
    rig.click (1);

    const auto image = rig.box.createComponentSnapshot (rig.box.getLocalBounds());
    const int rowHeight = rig.box.getRowHeight();
    // Samples near the right edge at mid-row, away from the text searched for below.
    auto pixelOfRow = [&] (int row) { return image.getPixelAt (280, row * rowHeight + rowHeight / 2).getARGB(); };

    EXPECT_EQ (pixelOfRow (1), MIDIDeviceListBox::selectedRowColour);
    EXPECT_NE (pixelOfRow (0), MIDIDeviceListBox::selectedRowColour);
    EXPECT_EQ (pixelOfRow (3), pixelOfRow (0)); // a fourth row does not exist: plain background

    // The name is drawn in black on the highlight.
    bool blackText = false;
    // Scans the left part of row 1 for a pixel in the selected text colour.
    for (int x = 5; x < 150 && ! blackText; ++x)
        for (int y = rowHeight; y < 2 * rowHeight && ! blackText; ++y)
            blackText = image.getPixelAt (x, y).getARGB() == MIDIDeviceListBox::selectedTextColour;
    EXPECT_TRUE (blackText);
}
