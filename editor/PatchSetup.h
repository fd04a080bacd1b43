#pragma once

#include "ParameterVocabulary.h"
#include "PatchEditorHost.h"
#include "PatchRecord.h"

#include <array>
#include <juce_gui_basics/juce_gui_basics.h>

/** The Edit Patch-Setup tab: what MIDI controllers 1 to 24 change on the synthesizer, as the current
    patch's 24 mapping entries, one row each of controller, page and destination lists. A user's choice is
    written into the current patch at once; "Send" sends the patch, mapping and all, to the synthesizer. */
class PatchSetup : public juce::Component, private juce::ComboBox::Listener, private juce::Button::Listener
{
public:
    static constexpr int numRows = PatchLayout::numMappingEntries;

    /** The destination lists: a page's list class picks one. */
    enum ListClass
    {
        globalList = 0,  // pages 0 "off" and 1 "global params": globalParamNames
        pageList = 1,    // the parameter pages, and any page the synthesizer does not name
        settingsList = 2 // the last page, "patch settings": patchSettingNames
    };

    static constexpr const char* titleText = "Parameter mapping";
    static constexpr const char* sendText = "Send";
    static constexpr const char* sendTooltip = "Send patch settings to Duvra";
    static constexpr const char* controllerTooltip = "Parameter/CC mapping";
    static constexpr const char* pageTooltip = "Choose page for mapping #";
    static constexpr const char* destinationTooltip = "Choose destination for mapping #";
    static constexpr int nrpnDataRow = 5; // controller 6, the NRPN data entry
    static constexpr const char* nrpnDataNote =
        " (N.B. CC#6 is used for NRPNs so functionality may be restricted to internal control only)";

    /** The preset byte of "Send" when no preset is chosen: the processor then keeps the active one. */
    static constexpr uint8_t noPresetSelected = 255;

    /** The owner gives the store, the processor and the Edit Patch page; the look is the one the window's
        pages share. Both outlive the page. Built before the Edit Patch page, which it reaches only later. */
    PatchSetup (PatchEditorHost& owner, juce::LookAndFeel& sharedLook);
    ~PatchSetup() override;

    static ListClass listClassOf (int page) noexcept;
    static NameTable destinationNamesOf (ListClass listClass) noexcept;

    /** Shows one entry of the current patch: the page's destination list (made anew only when the row's
        list class changes), then the page and destination selected by index. A page or destination the
        lists do not have shows no text. Writes nothing. Rows outside 0..23 are ignored. */
    void setMappingRow (int row, int page, int destination);

    juce::ComboBox& getControllerCombo (int row) const { return *ccCombos[row]; }
    juce::ComboBox& getPageCombo (int row) const { return *pageCombos[row]; }
    juce::ComboBox& getDestinationCombo (int row) const { return *destinationCombos[row]; }
    juce::TextButton& getSendButton() noexcept { return sendButton; }
    const juce::Label& getTitleLabel() const noexcept { return titleLabel; }
    float getRowHeight() const noexcept { return rowHeight; }

    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    /** A row's page was set: by the user (fromUser) or from the patch. A change of list class gives the
        row the new destination list; a user's change then writes the page and the destination shown into
        the current patch, destination 0 when the list was made anew. */
    void setMapping (int row, bool fromUser, int page);

    void comboBoxChanged (juce::ComboBox* comboBox) override;
    void buttonClicked (juce::Button* button) override;

    PatchEditorHost& owner;
    juce::LookAndFeel& sharedLook;

    // Kept by resized() for paint().
    float rowHeight = 0.0f;
    juce::Rectangle<int> layoutArea;
    float areaHeight = 0.0f;
    int halfWidth = 0;
    int columnUnit = 0;
    int rowsRight = 0;

    juce::Label titleLabel{ titleText, titleText };
    juce::TextButton sendButton{ sendText };
    std::array<int, numRows> rowPages{};
    // Destroyed in reverse: controller, destination, then page lists.
    juce::OwnedArray<juce::ComboBox> pageCombos, destinationCombos, ccCombos;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchSetup)
};
