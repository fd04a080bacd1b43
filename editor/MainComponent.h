#pragma once

#include "PanelControl.h"
#include "PatchEditorHost.h"
#include "PatchRecord.h"

#include <array>
#include <juce_gui_basics/juce_gui_basics.h>

/** The Edit Patch tab: the panel of 56 control groups that edits every parameter of the current patch.
    The page shown (a main parameter's section) decides which block the modulation, LFO and EG groups
    edit; every change the user makes leaves as one parameter change through the MIDI processor. */
class MainComponent : public juce::Component
{
public:
    /** The page's margin around the panel, in pixels. */
    static constexpr int panelMargin = 10;

    /** Builds the panel; the host gives the store and the processor, the look is the one the controls
        share with the rest of the window. Both outlive the page. */
    MainComponent (PatchEditorHost& host, juce::LookAndFeel& sharedLook);
    ~MainComponent() override;

    //==============================================================================
    /** What a main parameter's page button does when switched on: a fixed-address descriptor makes its
        section the page shown and itself the active descriptor, asks for a panel refresh and clears the
        selection among the groups that follow the page. The index becomes the selected main parameter. */
    void selectSection (ParameterDescriptor& descriptor, int controlIndex);

    /** Shows the active descriptor's name, value text and number. */
    void updateValueLabels();

    /** Sets a main parameter's descriptor back to the value the active stored preset holds. */
    void resetControlToPreset (ParameterDescriptor& descriptor, bool secondSlider, bool thirdSlider);

    /** Makes the descriptor the active one and queues its change for the synthesizer; a descriptor that
        follows the page is addressed to the page shown first. A change whose bytes are not all 7-bit
        is never queued. */
    void sendParameterChange (ParameterDescriptor& descriptor);

    //==============================================================================
    int getCurrentSection() const noexcept { return currentSection; }
    ParameterDescriptor* getActiveDescriptor() const noexcept { return activeDescriptor; }
    int getSelectedMainControl() const noexcept { return selectedMainControl; }

    /** The 56 groups in build order: ids 1 to 33, 39 to 56, then the presets 34 to 38. */
    const juce::OwnedArray<PanelControl>& getPanelControls() const noexcept { return panelControls; }

    /** The control of that id, or nullptr. */
    PanelControl* findControl (int controlId) const noexcept;

    MIDIProcessor* getMidiProcessor() const { return host.getMidiProcessor(); }

    const juce::Label& getNameLabel() const noexcept { return nameLabel; }
    const juce::Label& getValueLabel() const noexcept { return valueLabel; }
    const juce::Label& getRawValueLabel() const noexcept { return rawValueLabel; }

    /** The group's rectangle, in 1/10000 of the panel, at a place in the build order. */
    static juce::Rectangle<int> relativeBoundsAt (int buildIndex) noexcept;

    /** The control id built at a place in the build order. */
    static int controlIdAt (int buildIndex) noexcept;

    void resized() override;

    //==============================================================================
    // The controller mapping of the current patch (the store's active working preset), read and written
    // under the store's lock. Entries are 0..23: any other reads as 0 and is never written.

    using MappingArea = std::array<uint8_t, PatchLayout::mappingBytes>;

    int getMappingPage (int entry) const;
    int getMappingDestination (int entry) const;

    /** Writes the low 6 bits of the value into that half of the entry, restamps the patch and tells the
        processor that it changed. */
    void setMappingPage (int entry, int page);
    void setMappingDestination (int entry, int destination);

    /** A copy of the 36 mapping bytes, taken under the lock; all zero while there is no store. */
    MappingArea getMappingData() const;

    /** Shows every entry of the current patch in its row of the Edit Patch-Setup page. */
    void refreshMappingRows();

private:
    void buildPanel();
    void writeMapping (int entry, int value, void (*write) (uint8_t* area, int entry, int value));

    PatchEditorHost& host;
    juce::LookAndFeel& sharedLook;
    int currentSection = 1;
    ParameterDescriptor* activeDescriptor = nullptr;
    int selectedMainControl = 0;
    juce::Label nameLabel, rawValueLabel, valueLabel;
    juce::OwnedArray<PanelControl> panelControls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
