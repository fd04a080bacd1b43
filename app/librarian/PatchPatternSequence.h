#pragma once

#include "CustomListBox.h"
#include "HighlightColour.h"
#include "LibraryFile.h"
#include "LibraryItemKind.h"
#include "ListEntry.h"
#include "SynthDataLayout.h"

#include <array>
#include <juce_gui_basics/juce_gui_basics.h>
#include <vector>

class HoldingWindowComponent;

/** The Patch/Pattern/Sequence tab, the librarian. It keeps one bank of each kind of item in memory (50
    patches, 8 patterns, 8 sequences), shows the bank of the chosen kind as a numbered list, and moves
    items between that list and files, the editor's presets (the list beside it), the factory patch banks
    and the synthesizer. Everything runs on the message thread, the items received from the synthesizer
    included (the processor's timer hands them over there). */
class PatchPatternSequence : public juce::Component,
                             public juce::Button::Listener,
                             public juce::TextEditor::Listener,
                             public juce::DragAndDropContainer,
                             public juce::ComboBox::Listener
{
public:
    static constexpr size_t encodeBufferSize = 1048576;
    static constexpr int nameEditorMaxLength = 32;
    static constexpr juce::uint32 nameEditorBackground = 0xFF000000;
    static constexpr juce::uint32 nameEditorTextColour = highlightColour;
    static constexpr float nameEditorFontHeight = 24.0f;

    /** The received data saveBulkData takes: the synthesizer's whole memory, or its global setup. */
    static constexpr int bulkDataSize = (int) SynthDataLayout::wholeMemorySize;
    static constexpr int setupDataSize = (int) SynthDataLayout::setupSize;

    /** The owner gives the store, the MIDI processor, the dialogs and the last used folder. */
    PatchPatternSequence (HoldingWindowComponent& owner, juce::LookAndFeel& look);
    ~PatchPatternSequence() override;

    //==============================================================================
    /** Shows the names of the store's 50 presets again, row [02] selected. */
    void fillPresetList();

    /** Shows every row of the kind shown again, then the current one as current. */
    void refreshLists();

    /** Shows a row of that kind again: a record without its kind's tag is cleared to zeros and shows a
        blank name. restamp with showAsCurrent writes the record's checksum first; showAsCurrent alone
        also puts the current row's name into the name editor. Rows of a kind not shown are only
        cleared when foreign. */
    void updateListRow (int row, bool restamp, bool showAsCurrent, LibraryItemKind kind);

    /** Offers to save data received from the synthesizer: command 12 with the 3145728 bytes of its
        memory, or 45 with the 256 bytes of its setup. A cancelled dialog drops the data; a failed write
        says so and asks again. */
    void saveBulkData (int command, const uint8_t* data, size_t size);

    /** Copies the working copy of a preset into a patch row, and a patch row into both copies of a
        preset (a valid patch only). Indexes outside 0..49 do nothing. */
    void copyFromStore (int presetIndex, int row);
    void copyToStore (int row, int presetIndex);

    /** Items received from the synthesizer: a single item lands at its kind's current row (and shows
        there while its kind is shown), a bank replaces every row of its kind. */
    void receivePatch (const uint8_t* record) { receiveItem (LibraryItemKind::patches, record); }
    void receivePattern (const uint8_t* record) { receiveItem (LibraryItemKind::patterns, record); }
    void receiveSequence (const uint8_t* record) { receiveItem (LibraryItemKind::sequences, record); }
    void receivePatchBank (const uint8_t* records) { receiveBank (LibraryItemKind::patches, records); }
    void receivePatternBank (const uint8_t* records) { receiveBank (LibraryItemKind::patterns, records); }
    void receiveSequenceBank (const uint8_t* records) { receiveBank (LibraryItemKind::sequences, records); }

    /** A list's row was chosen by the user: it becomes the current row of the kind shown (a presets row
        chooses the load/save row of the same number). */
    void rowChosen (int row);

    //==============================================================================
    LibraryItemKind getItemKind() const noexcept { return itemKind; }
    bool isBankMode() const noexcept { return bankMode; }
    int getCurrentRow() const noexcept { return currentRow; }
    int getRememberedRow (LibraryItemKind kind) const noexcept { return rememberedRows[(size_t) kind]; }
    const uint8_t* getBank (LibraryItemKind kind) const noexcept { return banks[(size_t) kind].data(); }
    const uint8_t* getItem (LibraryItemKind kind, int row) const noexcept;

    /** The position of the destination chosen, from 0. */
    int getDestinationIndex() const;

    //==============================================================================
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void textEditorTextChanged (juce::TextEditor& editor) override;
    void comboBoxChanged (juce::ComboBox* combo) override;

private:
    uint8_t* itemAt (LibraryItemKind kind, int row) noexcept;
    int numRows() const noexcept { return LibraryKinds::layoutOf (itemKind).rows; }

    void updateModeControls();
    void updateVisibility();
    static void scrollToRow (CustomListBox& list, int row);
    void refreshRows (LibraryItemKind kind);
    void refreshPresetRow (int presetIndex);
    bool copyRowToStore (int row, int presetIndex);
    void loadFactoryBank (int bank);

    void saveOrLoadFile (bool save, const juce::String& defaultName);
    void saveFile (const LibraryFile::Type& type, const juce::String& defaultName);
    void loadFile (const LibraryFile::Type& type, const juce::String& defaultName);
    juce::File chooseFileToSave (const juce::String& title, const juce::String& instructions,
                                 const juce::String& fileName, const juce::String& extension,
                                 const juce::String& description);

    void receiveItem (LibraryItemKind kind, const uint8_t* record);
    void receiveBank (LibraryItemKind kind, const uint8_t* records);

    void requestFromSynthesizer();
    void sendToSynthesizer();
    bool confirmSendingEmptyRows (const juce::Array<int>& emptyRows);

    HoldingWindowComponent& owner;

    LibraryItemKind itemKind = LibraryItemKind::patches;
    bool bankMode = false;
    int currentRow = 0;
    std::array<int, numLibraryItemKinds> rememberedRows{}; // the patches', patterns' and sequences' current rows

    // One bank of each kind, its rows back to back: the bank file and the bank transfer as they are.
    std::array<std::vector<uint8_t>, numLibraryItemKinds> banks;
    std::vector<uint8_t> encodeBuffer; // single sends are encoded here
    std::vector<uint8_t> fileBuffer;   // a file to save as it was at the press, or one read but not yet taken

    ListEntries loadSaveRows, presetRows;

    juce::TextButton patchesButton{ "Patches" }, patternButton{ "Pattern" }, sequencesButton{ "Sequences" };
    juce::TextButton singleButton{ "Single" }, bankButton{ "Bank" };
    juce::TextButton loadButton{ "Load" }, saveButton{ "Save" }, requestButton{ "Request" }, sendButton{ "Send" };
    juce::TextButton clearButton{ "Clear slots" };
    juce::TextButton copyAllToPresetsButton{ "Copy all -->" }, copyAllFromPresetsButton{ "<-- Copy all" };
    juce::Label loadSaveLabel{ {}, "Patches to load/save" }, presetsLabel{ {}, "Patch presets" };
    juce::TextEditor nameEditor;
    juce::ComboBox destinationCombo, factoryBankCombo;
    CustomListBox loadSaveList, presetsList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchPatternSequence)
};
