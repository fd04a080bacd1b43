/*
 * A librarian page that keeps one byte bank per item kind: patches, patterns and sequences. It
 * shows the rows of the chosen kind in the load/save list and, for patches, a presets list backed
 * by the owner's settings store. Most buttons change the kind, the mode or a bank, then end in
 * updateModeControls, which rebuilds the rows, the button texts and the destinations. Names typed
 * in the editor go straight into the current record and its checksum is rewritten. Files pass
 * LibraryFile's check before any bank changes. Sends are encoded at the press, and replies from
 * the synthesizer land in the row last chosen for their kind.
 */
#include "PatchPatternSequence.h"

#include "FactoryBanks.h"
#include "FileReading.h"
#include "FileReplacer.h"
#include "HoldingWindowComponent.h"
#include "MIDIProcessor.h"
#include "SysExCodec.h"

#include <algorithm>
#include <cstring>

namespace
{
using Kind = LibraryItemKind;

// Gap in pixels that resized leaves around the page's edges.
constexpr int margin = 10;

/** How the destinations on the synthesizer are numbered in the combo. */
enum class Numbering
{
    digits,  // "FLASH bank: 1"
    letters, // "Location: A"
    none     // "Current RAM"
};

/** What the four action buttons say and where Send can put the items, by kind and mode. */
struct ModeTexts
{
    const char* request;
    const char* send;
    const char* save;
    const char* load;
    const char* destinationPrefix;
    // How many entries the destination combo gets. The chosen index, from 0, goes into the request
    // or send message as the destination.
    int numDestinations;
    Numbering numbering;
};

// By kind, single before bank.
constexpr ModeTexts modeTexts[] = {
    { "Request patch", "Send patch", "Save patch", "Load patch", "Preset RAM: ", 5, Numbering::digits },
    { "Request patches", "Send patches", "Save patches", "Load patches", "FLASH bank: ", 10, Numbering::digits },
    { "Request pattern", "Send pattern", "Save pattern", "Load pattern", "Location: ", 15, Numbering::letters },
    { "Request patterns", "Send patterns", "Save patterns", "Load patterns", "FLASH bank: ", 7, Numbering::digits },
    { "Request sequence", "Send sequence", "Save sequence", "Load sequence", "Current RAM", 1, Numbering::none },
    { "Request sequences", "Send sequences", "Save sequences", "Load sequences", "FLASH bank: ", 2, Numbering::digits },
};

// Entries run two per kind, single then bank. Patterns (kind 1) in bank mode read entry 1 * 2 + 1
// = 3: "Request patterns", with seven FLASH banks.
const ModeTexts& modeTextsFor (Kind kind, bool bank) noexcept
{
    return modeTexts[(size_t) kind * 2 + (bank ? 1 : 0)];
}

// Turns a zero-based destination index into combo text. Index 2 reads "FLASH bank: 3" with digits
// and "Location: C" with letters.
juce::String destinationText (const ModeTexts& texts, int index)
{
    switch (texts.numbering)
    {
        case Numbering::digits:
            return texts.destinationPrefix + juce::String (index + 1);
        case Numbering::letters:
            return texts.destinationPrefix + juce::String::charToString ((juce::juce_wchar) ('A' + index));
        case Numbering::none:
            break;
    }
    // With no numbering, the prefix alone is the whole text, as for "Current RAM".
    return texts.destinationPrefix;
}

/** What the synthesizer is asked for and sent, by kind. */
struct Transfer
{
    RequestType singleRequest, bankRequest;
    SysExCommand singleSend, bankSend;
};

// Indexed by kind, in the order of LibraryItemKind's values.
constexpr Transfer transfers[] = {
    { RequestType::requestPatch, RequestType::requestPatchBank, SysExCommand::patchData, SysExCommand::patchBankData },
    { RequestType::requestPattern, RequestType::requestPatternBank, SysExCommand::patternData,
      SysExCommand::patternBankData },
    { RequestType::requestSequence, RequestType::requestSequenceBank, SysExCommand::sequenceData,
      SysExCommand::sequenceBankData },
};

// Indexed by kind. resized puts the shown kind's entry over the load/save list.
constexpr const char* loadSaveLabelTexts[] = { "Patches to load/save", "Patterns to load/save",
                                               "Sequences to load/save" };

constexpr const char* saveInstructions = "Please choose the filename and location...";
constexpr const char* loadInstructions = "Please choose the file that you want to load...";

/** What saveBulkData offers to save. */
struct BulkFile
{
    // Compared with the command a received dump came with, to pick the entry.
    int command;
    // The exact byte count a dump must have to be offered for saving.
    int size;
    const char* titleWord;
    const char* extension;
    const char* description;
    const char* proposedName;
};

// Searched by command in saveBulkData. A command not listed here is never saved.
constexpr BulkFile bulkFiles[] = {
    { (int) SysExCommand::bulkData, PatchPatternSequence::bulkDataSize, "bulk data", ".dat", "Duvra bulk data file",
      "bulk" },
    { (int) SysExCommand::setupData, PatchPatternSequence::setupDataSize, "setup data", ".setup",
      "Duvra setup data file", "setup" },
};

/** Reads at most capacity bytes of a file; -1 when it cannot be opened or read. */
juce::int64 readFile (const juce::File& file, uint8_t* destination, size_t capacity)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return -1;

    size_t total = 0;
    while (total < capacity)
    {
        // Reads in chunks of at most 65536 bytes, since the stream's read takes an int count. A
        // 10-byte file read with a capacity of 20 gives 10, then a read of 0 ends the loop.
        const auto wanted = (int) std::min (capacity - total, (size_t) 65536);
        const int got = in.read (destination + total, wanted);
        if (got <= 0)
            break;
        total += (size_t) got;
    }
    // A short read is not an error by itself; only a failed stream status turns the count into -1.
    // The caller judges the size.
    return in.getStatus().failed() ? -1 : (juce::int64) total;
}
} // namespace

//==============================================================================
PatchPatternSequence::PatchPatternSequence (HoldingWindowComponent& ownerToUse, juce::LookAndFeel& look) :
    owner (ownerToUse), loadSaveList ("patchPatternSeq", *this, CustomListBox::ListKind::loadSave, loadSaveRows),
    presetsList ("presets", *this, CustomListBox::ListKind::presets, presetRows)
{
    // The page only points at the look and feel it was given, and the destructor lets go of it
    // again.
    setLookAndFeel (&look);

    struct Control
    {
        juce::Component& component;
        const char* id;
        const char* tooltip;
    };
    // Each control gets its component ID, its tooltip where it has one, and is made visible. A
    // component that is no SettableTooltipClient is skipped by the dynamic_cast.
    const Control controls[] = {
        { patchesButton, "patchesButton",
          "Click to switch to patch mode for saving/loading/requesting/sending patch data" },
        { patternButton, "patternButton",
          "Click to switch to pattern mode for saving/loading/requesting/sending pattern data" },
        { sequencesButton, "sequencesButton",
          "Click to switch to sequence mode for saving/loading/requesting/sending sequence data" },
        { requestButton, "requestButton",
          "Press to request from Duvra. For 'single' items the request is always for the current active item" },
        { sendButton, "sendButton", "Press to send to Duvra. Choose the destination from the combobox below" },
        { singleButton, "singleButton", "Click to set single mode" },
        { bankButton, "bankButton", "Click to move to bank mode" },
        { saveButton, "saveButton", "Click to save to disk" },
        { loadButton, "loadButton", "Click to load from disk" },
        { clearButton, "clearButton", "Click to erase list entries" },
        { copyAllToPresetsButton, "copyAllToPresetsButton",
          "Copy all the patches from the save/load patches list above to the presets list" },
        { copyAllFromPresetsButton, "copyAllFromPresetsButton",
          "Copy all the patches from the presets list above to the save/load patches list" },
        { loadSaveLabel, "loadSaveLabel",
          "Drag and drop from patch presets list (right) to make a bank for saving to disk or transferring to "
          "Duvra bank memory" },
        { presetsLabel, "presetsLabel", "Drag and drop from patches list (left) to populate the presets bank" },
        { destinationCombo, "destinationCombo", "Choose send destination on Duvra" },
        { factoryBankCombo, "factoryBankCombo", "Choose factory presets to load" },
        { nameEditor, "nameEditor", "Enter new name here" },
        { loadSaveList, "loadSaveList", nullptr },
        { presetsList, "presetsList", nullptr },
    };
    for (const auto& control : controls)
    {
        control.component.setComponentID (control.id);
        if (control.tooltip != nullptr)
            if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (&control.component))
                client->setTooltip (control.tooltip);
        addAndMakeVisible (control.component);
    }

    // Every button reports to buttonClicked, radio buttons included, which is why buttonClicked
    // ignores the one being turned off.
    for (auto* button :
         { &patchesButton, &patternButton, &sequencesButton, &requestButton, &sendButton, &singleButton, &bankButton,
           &saveButton, &loadButton, &clearButton, &copyAllToPresetsButton, &copyAllFromPresetsButton })
        button->addListener (this);

    // Group 1 holds the kind buttons and group 2 holds single/bank, so turning one on turns the
    // others in its group off.
    for (auto* button : { &patchesButton, &patternButton, &sequencesButton })
        button->setRadioGroupId (1);
    for (auto* button : { &singleButton, &bankButton })
        button->setRadioGroupId (2);
    for (auto* button : { &patchesButton, &patternButton, &sequencesButton, &singleButton, &bankButton })
        button->setClickingTogglesState (true);
    // Set without notification, so buttonClicked does not run while the page is still being built.
    patchesButton.setToggleState (true, juce::dontSendNotification);
    singleButton.setToggleState (true, juce::dontSendNotification);

    nameEditor.setMultiLine (false);
    // Limits names to nameEditorMaxLength characters. Each edit reaches the record through
    // textEditorTextChanged.
    nameEditor.setInputRestrictions (nameEditorMaxLength);
    nameEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (nameEditorBackground));
    nameEditor.setColour (juce::TextEditor::textColourId, juce::Colour (nameEditorTextColour));
    nameEditor.setFont (juce::Font (nameEditorFontHeight));
    nameEditor.setJustification (juce::Justification::centredLeft);
    nameEditor.addListener (this);

    // Each kind's bank is sized to rows times record size and filled with zeros.
    for (size_t kind = 0; kind < banks.size(); ++kind)
        banks[kind].assign ((size_t) LibraryKinds::layouts[kind].bankSize(), 0);
    encodeBuffer.assign (encodeBufferSize, 0);
    // One byte larger than the largest bank, so that loadFile can read one byte past a type's size
    // and spot a longer file.
    fileBuffer.assign ((size_t) LibraryKinds::largestBankSize + 1, 0);

    // The preset rows need the owner's settings. updateModeControls then builds the load/save
    // rows, texts and destinations for the starting kind and mode.
    fillPresetList();
    updateModeControls();

    factoryBankCombo.setTextWhenNothingSelected ("Choose factory patch bank...");
    // Combo IDs are bank + 1 because ID 0 means nothing is selected. comboBoxChanged subtracts the
    // 1 again.
    for (int bank = 0; bank < FactoryBanks::numBanks; ++bank)
        factoryBankCombo.addItem (FactoryBanks::getBankName (bank), bank + 1);
    factoryBankCombo.addListener (this);
}

PatchPatternSequence::~PatchPatternSequence()
{
    setLookAndFeel (nullptr);
}

//==============================================================================
uint8_t* PatchPatternSequence::itemAt (LibraryItemKind kind, int row) noexcept
{
    // Unchecked: the caller keeps the row within 0..rows-1 of the kind. With 100-byte records, row
    // 3 would start at byte 300 of its bank.
    return banks[(size_t) kind].data() + (size_t) LibraryKinds::layoutOf (kind).recordSize * (size_t) row;
}

// The checked form of itemAt: a row outside the kind's range gives nullptr rather than a pointer
// past the bank.
const uint8_t* PatchPatternSequence::getItem (LibraryItemKind kind, int row) const noexcept
{
    const auto& layout = LibraryKinds::layoutOf (kind);
    if (row < 0 || row >= layout.rows)
        return nullptr;
    return banks[(size_t) kind].data() + (size_t) layout.recordSize * (size_t) row;
}

int PatchPatternSequence::getDestinationIndex() const
{
    // getSelectedItemIndex gives -1 when nothing is chosen. That is read as the first destination,
    // so the destination byte never goes negative.
    return juce::jmax (0, destinationCombo.getSelectedItemIndex());
}

//==============================================================================
void PatchPatternSequence::updateModeControls()
{
    // Rebuilds everything that depends on itemKind and bankMode. The combo is emptied first, so
    // the destinations below replace those of the previous mode.
    destinationCombo.clear (juce::dontSendNotification);

    // The rows are recreated with blank names, one per row of the kind; refreshLists fills in the
    // names below.
    loadSaveRows.clear();
    for (int row = 0; row < numRows(); ++row)
        loadSaveRows.add (new ListEntry (LibraryKinds::rowText (row, {})));
    loadSaveList.setItemKind (itemKind);
    loadSaveList.updateRows();

    // Each kind keeps its own chosen row, so switching away and back returns to the same row.
    currentRow = rememberedRows[(size_t) itemKind];
    loadSaveList.selectRowQuietly (currentRow);
    // Also puts the current row's name into the editor and zeroes any row without its kind's tag.
    refreshLists();

    const auto& texts = modeTextsFor (itemKind, bankMode);
    requestButton.setButtonText (texts.request);
    sendButton.setButtonText (texts.send);
    saveButton.setButtonText (texts.save);
    loadButton.setButtonText (texts.load);
    // Destination IDs start at 1, because ComboBox ID 0 means nothing. The first entry is selected
    // without notification.
    for (int i = 0; i < texts.numDestinations; ++i)
        destinationCombo.addItem (destinationText (texts, i), i + 1);
    destinationCombo.setSelectedItemIndex (0, juce::dontSendNotification);

    // Visibility and layout come before scrolling: scrollToRow skips a list without a height, and
    // the list's height differs by kind.
    updateVisibility();
    resized();
    scrollToRow (loadSaveList, currentRow); // once the list has its height for the kind shown
}

void PatchPatternSequence::scrollToRow (CustomListBox& list, int row)
{
    // A list without a height yet would be scrolled as if no row fitted, and keep that scroll later.
    if (list.getHeight() > 0)
        list.scrollToEnsureRowIsOnscreen (row);
}

void PatchPatternSequence::updateVisibility()
{
    // The presets list and its copy buttons are shown for patches only. The editor names a single
    // record, and the factory banks load into the patch bank only.
    const bool patches = itemKind == Kind::patches;
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &presetsList, &presetsLabel, &copyAllToPresetsButton, &copyAllFromPresetsButton })
        c->setVisible (patches);
    nameEditor.setVisible (! bankMode);
    factoryBankCombo.setVisible (bankMode && patches);
}

void PatchPatternSequence::refreshLists()
{
    // Every row is redrawn first without touching the editor. The current row is then redone as
    // current, so its name reaches the editor.
    for (int row = 0; row < numRows(); ++row)
        updateListRow (row, false, false, itemKind);
    updateListRow (currentRow, false, true, itemKind);
    loadSaveList.repaint();
}

void PatchPatternSequence::refreshRows (LibraryItemKind kind)
{
    if (kind == itemKind)
    {
        refreshLists();
        return;
    }

    // Not shown: only the foreign records are cleared, so that the rows hold what they will show.
    for (int row = 0; row < LibraryKinds::layoutOf (kind).rows; ++row)
        updateListRow (row, false, false, kind);
}

void PatchPatternSequence::updateListRow (int row, bool restamp, bool showAsCurrent, LibraryItemKind kind)
{
    const auto& layout = LibraryKinds::layoutOf (kind);
    if (row < 0 || row >= layout.rows)
        return;

    // restamp together with showAsCurrent comes from an edit of the name. showAsCurrent alone only
    // shows the row as chosen and fills the editor.
    auto* record = itemAt (kind, row);
    juce::String name (" ");
    // A record without its kind's tag counts as empty. It is zeroed and shown with a blank name,
    // so the bank holds either tagged records or zeros.
    if (LibraryKinds::hasTag (kind, record))
    {
        // Only an edited name changes the record, so only then is its checksum recomputed. A
        // received or loaded record keeps the checksum it came with.
        if (showAsCurrent && restamp)
            LibraryKinds::restamp (kind, record);
        name = getRecordName (record);
    }
    else
    {
        std::memset (record, 0, (size_t) layout.recordSize);
    }

    // The bank is updated for a kind not on screen as well, but loadSaveRows holds only the shown
    // kind's rows.
    if (kind != itemKind || row >= loadSaveRows.size())
        return;

    loadSaveRows.getUnchecked (row)->text = LibraryKinds::rowText (row, name);
    loadSaveList.repaintRow (row);

    // Showing a name is no renaming: the editor is filled without telling the page. The name goes in
    // without its padding, so that what the user types at its end reaches the record.
    if (showAsCurrent && ! restamp && row == currentRow)
        nameEditor.setText (name.trimEnd(), false);
}

// Rows outside the shown kind's range are ignored.
void PatchPatternSequence::rowChosen (int row)
{
    if (row < 0 || row >= numRows())
        return;

    // The row is remembered per kind. receiveItem writes an incoming single item into this
    // remembered row.
    currentRow = row;
    rememberedRows[(size_t) itemKind] = row;
    loadSaveList.selectRowQuietly (row); // a presets row chooses the load/save row of its number
    updateListRow (row, false, true, itemKind);
}

void PatchPatternSequence::textEditorTextChanged (juce::TextEditor& editor)
{
    if (&editor != &nameEditor)
        return;

    // Each change writes the whole editor text into the current record's name. updateListRow then
    // restamps the checksum and redraws the row. The editor is not refilled, so the caret stays
    // where the user types.
    setRecordName (nameEditor.getText(), itemAt (itemKind, currentRow));
    updateListRow (currentRow, true, true, itemKind);
}

//==============================================================================
void PatchPatternSequence::fillPresetList()
{
    auto& store = owner.getSettings();
    // One row per preset of the settings store, named as the store has it.
    presetRows.clear();
    for (int i = 0; i < SettingsStore::numPresets; ++i)
        presetRows.add (new ListEntry (LibraryKinds::rowText (i, store.getPresetName (i))));

    presetsList.updateRows();
    presetsList.selectRowQuietly (1);
    scrollToRow (presetsList, 1);
    presetsList.repaint();
}

void PatchPatternSequence::refreshPresetRow (int presetIndex)
{
    // Indices outside the preset rows are ignored, which also covers a negative index.
    if (presetIndex < 0 || presetIndex >= presetRows.size())
        return;
    presetRows.getUnchecked (presetIndex)->text =
        LibraryKinds::rowText (presetIndex, owner.getSettings().getPresetName (presetIndex));
    presetsList.repaintRow (presetIndex);
}

// Copies a stored preset into a patch row. The row is redrawn only when the store reports the copy
// done.
void PatchPatternSequence::copyFromStore (int presetIndex, int row)
{
    if (row < 0 || row >= BankLayout::patchesPerBank)
        return;
    if (owner.getSettings().copyWorkingPreset (presetIndex, itemAt (Kind::patches, row)))
        updateListRow (row, false, true, Kind::patches);
}

// Returns whether the store took the record, so callers can refresh the editor's preset list once
// after several copies.
bool PatchPatternSequence::copyRowToStore (int row, int presetIndex)
{
    if (row < 0 || row >= BankLayout::patchesPerBank)
        return false;
    if (! owner.getSettings().setPresetFromData (presetIndex, itemAt (Kind::patches, row)))
        return false;
    refreshPresetRow (presetIndex);
    return true;
}

// A single copy refreshes the editor's preset list at once.
void PatchPatternSequence::copyToStore (int row, int presetIndex)
{
    if (copyRowToStore (row, presetIndex))
        owner.refreshEditorPresetList();
}

// The whole patch bank is overwritten. refreshRows then zeroes any row without a patch tag and
// redraws only when patches are shown.
void PatchPatternSequence::loadFactoryBank (int bank)
{
    if (FactoryBanks::copyUpgradedBank (bank, banks[(size_t) Kind::patches].data()))
        refreshRows (Kind::patches);
}

void PatchPatternSequence::comboBoxChanged (juce::ComboBox* combo)
{
    if (combo != &factoryBankCombo)
        return;

    // An ID of 0 (nothing selected) gives -1 and is ignored, as is the reset below, which does not
    // notify.
    const int bank = factoryBankCombo.getSelectedId() - 1;
    if (bank < 0)
        return;

    loadFactoryBank (bank);
    // Back to nothing chosen, so that the same bank can be picked again.
    factoryBankCombo.setSelectedId (0, juce::dontSendNotification);
}

//==============================================================================
void PatchPatternSequence::buttonClicked (juce::Button* button)
{
    // Request and send return here, before updateModeControls, so the destination chosen in the
    // combo stays selected.
    if (button == &requestButton)
    {
        requestFromSynthesizer();
        return;
    }
    if (button == &sendButton)
    {
        sendToSynthesizer();
        return;
    }

    // A radio button turned off by another of its group is told first; the one turned on follows.
    if (button->getRadioGroupId() != 0 && ! button->getToggleState())
        return;

    if (button == &patchesButton)
        itemKind = Kind::patches;
    else if (button == &patternButton)
        itemKind = Kind::patterns;
    else if (button == &sequencesButton)
        itemKind = Kind::sequences;
    else if (button == &bankButton)
        bankMode = true;
    else if (button == &singleButton)
        bankMode = false;
    else if (button == &copyAllFromPresetsButton)
        for (int n = 0; n < BankLayout::patchesPerBank; ++n)
            copyFromStore (n, n);
    else if (button == &copyAllToPresetsButton)
    {
        bool copied = false;
        for (int n = 0; n < BankLayout::patchesPerBank; ++n)
            copied = copyRowToStore (n, n) || copied;
        if (copied)
            owner.refreshEditorPresetList();
    }
    else if (button == &saveButton || button == &loadButton)
    {
        // In bank mode the proposed name numbers the destination from 0: with "FLASH bank: 3"
        // chosen, it proposes "bank_2".
        const auto defaultName =
            bankMode ? "bank_" + juce::String (getDestinationIndex()) : nameEditor.getText().trim();
        saveOrLoadFile (button == &saveButton, defaultName);
    }
    else if (button == &clearButton)
        std::fill (banks[(size_t) itemKind].begin(), banks[(size_t) itemKind].end(), (uint8_t) 0);

    // Each remaining button ends here, rebuilding rows, texts and destinations for the kind and
    // mode as they now stand.
    updateModeControls();
}

//==============================================================================
void PatchPatternSequence::saveOrLoadFile (bool save, const juce::String& defaultName)
{
    // The file format follows the shown kind and whether bank mode is on.
    const auto& type = LibraryFile::typeOf (itemKind, bankMode);

    // The name comes from the record or the user: it names a file in the chosen folder, never a path.
    auto fileName = juce::File::createLegalFileName (defaultName);
    // A name made only of characters that are illegal in file names comes back empty, and falls
    // back to the kind's word, such as "patch".
    if (fileName.isEmpty())
        fileName = LibraryKinds::layoutOf (itemKind).word;

    if (save)
        saveFile (type, fileName);
    else
        loadFile (type, fileName);
}

juce::File PatchPatternSequence::chooseFileToSave (const juce::String& title, const juce::String& instructions,
                                                   const juce::String& fileName, const juce::String& extension,
                                                   const juce::String& description)
{
    auto& dialogs = owner.getDialogs();
    const UserDialogs::FileRequest request{ title, instructions,
                                            owner.getDialogFolder().getChildFile (fileName + extension),
                                            "*" + extension, description };
    auto file = dialogs.chooseFileToSave (request);
    // An empty File means the user cancelled. A name that already ends in the extension is
    // returned as chosen.
    if (file == juce::File() || file.hasFileExtension (extension))
        return file;

    // The dialog asked about the name as typed; the file written carries the extension.
    file = file.getSiblingFile (file.getFileName() + extension);
    // Appending the extension can land on an existing file the dialog never warned about, so the
    // overwrite question is asked here. Cancel returns an empty File, like a cancelled dialog.
    if (file.exists() && ! dialogs.askOkCancel ("File already exists",
                                                "There's already a file called: " + file.getFullPathName() +
                                                    "\n\nAre you sure you want to overwrite it?",
                                                "Overwrite", "Cancel"))
        return {};
    return file;
}

void PatchPatternSequence::saveFile (const LibraryFile::Type& type, const juce::String& fileName)
{
    // Replies may land while the dialog is open: what is written is what the user saw at the press.
    LibraryFile::save (type, banks[(size_t) type.kind].data(), currentRow, fileBuffer.data());

    // A file without one item of its kind is one that loading refuses: such a file is never written.
    if (LibraryFile::check (type, fileBuffer.data(), (size_t) type.size).verdict ==
        LibraryFile::Check::Verdict::noItemOfKind)
    {
        owner.getDialogs().showWarning ("Warning", LibraryFile::describeNothingToSave (type, currentRow));
        return;
    }

    // The proposed file is fileName plus the type's extension, in the owner's dialog folder.
    const auto file = chooseFileToSave ("Save " + juce::String (type.titleWord), saveInstructions, fileName,
                                        type.extension, type.description);
    if (file == juce::File())
        return;

    // Writes exactly type.size bytes. On any result but written, the warning gives the reason and
    // the default folder stays as it was.
    const auto result = FileReplacer::replaceWith (file, fileBuffer.data(), (size_t) type.size);
    if (result != FileReplacer::Result::written)
    {
        owner.getDialogs().showWarning (FileReplacer::errorTitle, FileReplacer::describe (result));
        return;
    }
    owner.setDefaultPath (file.getParentDirectory().getFullPathName());
}

void PatchPatternSequence::loadFile (const LibraryFile::Type& type, const juce::String& fileName)
{
    auto& dialogs = owner.getDialogs();
    const UserDialogs::FileRequest request{ "Load " + juce::String (type.titleWord), loadInstructions,
                                            owner.getDialogFolder().getChildFile (fileName + type.extension),
                                            "*" + juce::String (type.extension), type.description };
    const auto file = dialogs.chooseFileToOpen (request);
    if (file == juce::File())
        return;
    // Anything but a regular file is refused before the default folder changes.
    if (! FileReading::isRegularFile (file))
    {
        dialogs.showWarning (FileReplacer::errorTitle, FileReading::readErrorText);
        return;
    }
    // The folder is remembered once a regular file is chosen, even if reading or checking then
    // fails.
    owner.setDefaultPath (file.getParentDirectory().getFullPathName());

    // Read whole and checked before anything changes; one byte more than the type's size is asked for,
    // so that a longer file shows as one.
    const auto bytesRead = readFile (file, fileBuffer.data(), (size_t) type.size + 1);
    if (bytesRead < 0)
    {
        dialogs.showWarning (FileReplacer::errorTitle, FileReading::readErrorText);
        return;
    }

    // check gets the byte count actually read. Any file longer than type.size arrives as type.size
    // + 1 bytes; a shorter one arrives at its own length.
    const auto check = LibraryFile::check (type, fileBuffer.data(), (size_t) bytesRead);
    using Verdict = LibraryFile::Check::Verdict;
    switch (check.verdict)
    {
        case Verdict::wrongSize:
            dialogs.showWarning (FileReplacer::errorTitle, type.sizeErrorText);
            return;
        case Verdict::noItemOfKind:
            dialogs.showWarning (FileReplacer::errorTitle, type.contentErrorText);
            return;
        // A doubtful file loads only when the user chooses Continue; the question lists what check
        // found.
        case Verdict::doubtful:
            if (! dialogs.askOkCancel ("Warning", LibraryFile::describeDoubts (type, check), "Continue", "Cancel"))
                return;
            break;
        case Verdict::good:
            break;
    }

    // A bank file overwrites the kind's whole bank; a single file goes into currentRow only.
    if (type.bank)
    {
        LibraryFile::load (type, fileBuffer.data(), banks[(size_t) type.kind].data());
        // Every row is redrawn as current, but only currentRow's name reaches the editor, since
        // updateListRow fills the editor for currentRow alone.
        for (int row = 0; row < numRows(); ++row)
            updateListRow (row, false, true, type.kind);
    }
    else
    {
        LibraryFile::load (type, fileBuffer.data(), itemAt (type.kind, currentRow));
        updateListRow (currentRow, false, true, type.kind);
    }
}

// Saves a bulk or setup dump as named by its command. An unknown command, a null pointer or a size
// other than the entry's is dropped without asking.
void PatchPatternSequence::saveBulkData (int command, const uint8_t* data, size_t size)
{
    const auto* bulkFile = std::find_if (std::begin (bulkFiles), std::end (bulkFiles),
                                         [command] (const BulkFile& f) { return f.command == command; });
    if (bulkFile == std::end (bulkFiles) || data == nullptr || size != (size_t) bulkFile->size)
        return;

    const juce::String extension (bulkFile->extension);
    const auto instructions = "Please choose the file that you want to save... (*" + extension + ")";

    // The data took the synthesizer minutes to send: a failed write asks again; only Cancel drops it.
    for (;;)
    {
        const auto file = chooseFileToSave ("Save " + juce::String (bulkFile->titleWord), instructions,
                                            bulkFile->proposedName, extension, bulkFile->description);
        if (file == juce::File())
            return;

        // The folder is remembered before writing, so it is kept even when the write then fails
        // and the loop asks again.
        owner.setDefaultPath (file.getParentDirectory().getFullPathName());
        const auto result = FileReplacer::replaceWith (file, data, size);
        if (result == FileReplacer::Result::written)
            return;
        owner.getDialogs().showWarning (FileReplacer::errorTitle, FileReplacer::describe (result));
    }
}

//==============================================================================
void PatchPatternSequence::receiveItem (LibraryItemKind kind, const uint8_t* record)
{
    // A single item lands in the row last chosen for its kind, even when another kind is shown. It
    // is copied as received, checksum included; a record without its tag is zeroed the next time
    // its row is refreshed.
    const int row = rememberedRows[(size_t) kind];
    std::memcpy (itemAt (kind, row), record, (size_t) LibraryKinds::layoutOf (kind).recordSize);
    if (kind == itemKind)
        updateListRow (row, false, true, kind);
}

void PatchPatternSequence::receiveBank (LibraryItemKind kind, const uint8_t* records)
{
    // records must hold a whole bank of the kind. refreshRows then zeroes the rows without a tag.
    std::memcpy (banks[(size_t) kind].data(), records, banks[(size_t) kind].size());
    refreshRows (kind);
}

void PatchPatternSequence::requestFromSynthesizer()
{
    // Without a MIDI processor the press does nothing.
    auto* processor = owner.getMidiProcessor();
    if (processor == nullptr)
        return;

    // A single request always asks for the item active on the synthesizer; a bank request names the bank.
    // While another request is pending the post is refused, and the press does nothing.
    const auto& transfer = transfers[(size_t) itemKind];
    // In bank mode the destination index names the bank: "FLASH bank: 1" asks for bank 0.
    if (bankMode)
        processor->postRequest (transfer.bankRequest, (uint8_t) getDestinationIndex());
    else
        processor->postRequest (transfer.singleRequest);
}

void PatchPatternSequence::sendToSynthesizer()
{
    auto* processor = owner.getMidiProcessor();
    if (processor == nullptr)
        return;

    const auto& layout = LibraryKinds::layoutOf (itemKind);
    const auto& transfer = transfers[(size_t) itemKind];
    const auto destination = (uint8_t) getDestinationIndex();
    const int channel = processor->getMidiChannel();

    // Encoded at the press, so that what is sent is what the user saw, whatever lands while asking.
    juce::Array<int> emptyRows;
    // A bank is encoded into its own vector, sized by getEncodedSysExSize; a single item uses the
    // preallocated encodeBuffer.
    std::vector<uint8_t> bankStream;
    const uint8_t* encoded = encodeBuffer.data();
    uint32_t length = 0;
    if (bankMode)
    {
        // Rows without their tag are gathered so that the user is asked before zeros overwrite the
        // synthesizer's memory.
        for (int row = 0; row < layout.rows; ++row)
            if (! LibraryKinds::hasTag (itemKind, itemAt (itemKind, row)))
                emptyRows.add (row);

        const auto& bank = banks[(size_t) itemKind];
        bankStream.resize (getEncodedSysExSize (bank.size()));
        // For a bank the destination is the first argument. For one item, the first argument marks
        // a single item and the destination comes second.
        length = encodeSysExData (bankStream.data(), bankStream.size(), bank.data(), (uint32_t) bank.size(),
                                  transfer.bankSend, { destination, 0, 0 }, MIDITransceiver::modelId, channel);
        encoded = bankStream.data();
    }
    else
    {
        const auto* item = itemAt (itemKind, currentRow);
        if (! LibraryKinds::hasTag (itemKind, item))
            emptyRows.add (currentRow);

        length = encodeSysExData (encodeBuffer.data(), encodeBuffer.size(), item, (uint32_t) layout.recordSize,
                                  transfer.singleSend, { SysExFrame::singleItemArgument, destination, 0 },
                                  MIDITransceiver::modelId, channel);
    }

    // Nothing that did not encode whole is sent; every buffer here is large enough for its item.
    jassert (length > 0);
    // A zero length, or Cancel on the empty-row question, sends nothing.
    if (length == 0 || ! confirmSendingEmptyRows (emptyRows))
        return;

    // Paced out to the synthesizer and the DAW outputs, or refused while another transfer is going out:
    // the transceiver says which on the status line.
    processor->sendSysExData (encoded, length, 0);
}

bool PatchPatternSequence::confirmSendingEmptyRows (const juce::Array<int>& emptyRows)
{
    if (emptyRows.isEmpty())
        return true;

    // An empty row goes out as a record of zeros, which the synthesizer stores over what it had.
    const auto& layout = LibraryKinds::layoutOf (itemKind);
    const bool oneRow = emptyRows.size() == 1;
    // Patch rows {1, 4, 5} in bank mode read "Rows [02], [05]-[06] of this bank are empty", and
    // the message goes on to say that sending writes "empty patches".
    const juce::String rows = (oneRow ? "Row " : "Rows ") + LibraryKinds::describeRows (emptyRows);
    const juce::String emptiness = ! bankMode ? " is empty"
                                   : oneRow   ? " of this bank is empty"
                                              : " of this bank are empty";
    const juce::String written =
        oneRow ? "an empty " + juce::String (layout.word) : "empty " + juce::String (layout.plural);
    const auto message = rows + emptiness + ": sending it writes " + written + " into the Duvra.";
    return owner.getDialogs().askOkCancel ("Warning", message + "\n\nSend anyway?", "Continue", "Cancel");
}

//==============================================================================
void PatchPatternSequence::resized()
{
    // Inner width and height, clamped at 0 so that a page smaller than its margins lays out at
    // zero size.
    const int iw = juce::jmax (getWidth() - 2 * margin, 0);
    const int ih = juce::jmax (getHeight() - 2 * margin, 0);
    // Two quarters on the left hold the controls; the right half is split between the two lists.
    // With an inner width of 800, q is 200 and each list is 200 wide.
    const int q = iw / 4;
    const int listW = (iw - 2 * q) / 2;
    // Row and control heights follow the page's height but never drop below 20 pixels.
    const int rowH = juce::jmax (ih / 25, 20);
    const int ctrlH = juce::jmax (ih / 12, 20);
    const int kindW = 2 * q / 3;
    // The kind and mode buttons are 80% of a control's height.
    const int kindH = (int) (ctrlH * 0.8);
    const bool patches = itemKind == Kind::patches;

    patchesButton.setBounds (margin, margin, kindW, kindH);
    patternButton.setBounds (kindW + margin, margin, kindW, kindH);
    sequencesButton.setBounds (2 * kindW + margin, margin, kindW, kindH);
    singleButton.setBounds (margin, ctrlH + margin, q, kindH);
    bankButton.setBounds (q + margin, ctrlH + margin, q, kindH);
    loadButton.setBounds (margin, 2 * ctrlH + margin, q, ctrlH);
    saveButton.setBounds (q + margin, 2 * ctrlH + margin, q, ctrlH);
    // nameEditor and factoryBankCombo share one slot. updateVisibility shows the editor only in
    // single mode and the combo only in bank mode, so they never overlap on screen.
    nameEditor.setBounds (margin, 3 * ctrlH + margin, 2 * q, ctrlH);
    factoryBankCombo.setBounds (margin, 3 * ctrlH + margin, q, ctrlH);
    requestButton.setBounds (margin, 4 * ctrlH + margin, q, ctrlH);
    sendButton.setBounds (q + margin, 4 * ctrlH + margin, q, ctrlH);
    destinationCombo.setBounds (margin, 5 * ctrlH + margin, 2 * q, ctrlH);
    clearButton.setBounds (margin, 6 * ctrlH + margin, q, ctrlH);

    const int listsX = 2 * q + margin;
    // The presets list starts right where the load/save list ends.
    const int presetsX = listW + 2 * q + margin;
    // Set here because every change of kind ends in resized, through updateModeControls.
    loadSaveLabel.setText (loadSaveLabelTexts[(size_t) itemKind], juce::dontSendNotification);
    loadSaveLabel.setBounds (listsX, margin, listW, rowH);
    loadSaveList.setRowHeight (rowH);
    // For patches the list stops one row short of the bottom to leave room for the copy buttons;
    // other kinds run to the page's inner bottom.
    loadSaveList.setBounds (listsX, rowH + margin, listW, patches ? ih - 2 * rowH : ih - rowH);
    presetsLabel.setBounds (presetsX, margin, listW, rowH);
    presetsList.setRowHeight (rowH);
    presetsList.setBounds (presetsX, rowH + margin, listW, ih - 2 * rowH);

    // Right under the lists, one row high: a control's height would reach past the page and hide the
    // lists' last rows.
    const int copyAllY = ih - rowH + margin;
    copyAllToPresetsButton.setBounds (listsX, copyAllY, q, rowH);
    copyAllFromPresetsButton.setBounds (presetsX, copyAllY, q, rowH);
}
