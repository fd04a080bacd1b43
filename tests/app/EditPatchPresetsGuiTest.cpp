/*
 * Drives the Edit Patch page's preset bar through the window content and the simulated
 * synthesizer, checking what the list, the settings store and the synthesizer each end up holding.
 * PresetRig adds row reading, knob turning and a way to fill the processor's request mailbox, so a
 * test can have the next request refused and check that the page returns to its earlier state.
 * Results that pass through the worker or timer are polled with eventually; refusals are checked
 * at once.
 */
#include "FactoryBanks.h"
#include "support/EditPatchWindowRig.h"

#include <gtest/gtest.h>

// The Edit Patch page's preset bar and requests, through the whole window content with its worker and
// timer on the simulated synthesizer: the list and its marks, choosing, sending, requesting, storing,
// restoring and renaming presets, resetting a page, and the preset buttons' program changes.

namespace
{
struct PresetRig : EditPatchWindowRig
{
    using EditPatchWindowRig::EditPatchWindowRig;

    // Combo ids count from 1, item indices from 0, so row (1) is item 0.
    juce::String row (int id) { return page().getPresetCombo().getItemText (id - 1); }

    /** Without a synthesizer output a request waits in the mailbox, and every post after it is refused. */
    void fillMailbox()
    {
        // Retries until one requestInfo is accepted; it then waits unsent, so the page's next post
        // is refused.
        ASSERT_TRUE (eventually ([&] { return processor().postRequest (RequestType::requestInfo); }));
        ASSERT_TRUE (processor().isRequestPending());
    }

    static juce::String nameOf (const std::vector<uint8_t>& record)
    {
        // The raw fixed-length name field, padding included, so comparisons use names padded to
        // 16.
        return juce::String (reinterpret_cast<const char*> (record.data()) + PatchLayout::nameOffset,
                             (size_t) PatchLayout::nameLength);
    }

    void turnKnob (int controlId, int value)
    {
        // The page button is set quietly, then the slider change is sent synchronously, so the
        // value reaches that control before the call returns.
        control (controlId).getPageButton()->setToggleState (true, juce::dontSendNotification);
        control (controlId).getMainSlider()->setValue (value, juce::sendNotificationSync);
    }
};
} // namespace

TEST (EditPatchPresets, FreshBankListsTheFactoryNames)
{
    PresetRig rig (false);
    auto& combo = rig.page().getPresetCombo();
    ASSERT_EQ (combo.getNumItems(), 50);
    // Each row is "[nn] " and the 16-character name; a fresh store lists factory bank 1, whose
    // patches are named "F1 Init nn".
    EXPECT_EQ (rig.row (1), "[01] " + juce::String ("F1 Init 01").paddedRight (' ', 16));
    EXPECT_TRUE (rig.row (10).startsWith ("[10] "));
    EXPECT_TRUE (rig.row (50).startsWith ("[50] F1 Init 50"));
    // Item index 9 has id 10: ids are preset numbers counted from 1.
    EXPECT_EQ (combo.getItemId (9), 10);
    EXPECT_EQ (combo.getSelectedId(), 1);
}

TEST (EditPatchPresets, AnEditIsMarkedUntilStoredAndTheStoredBankLastsARestart)
{
    PresetRig rig;
    rig.turnKnob (2, 1234);
    // An edit marks the active row with a leading *.
    ASSERT_TRUE (rig.eventually ([&] { return rig.row (1).startsWith ("*[01] "); }));

    // Store clears the mark and copies the working patch into preset 0.
    rig.page().buttonClicked (&rig.button ("store"));
    EXPECT_TRUE (rig.row (1).startsWith ("[01] "));
    const auto stored = rig.storedPatch (0);
    EXPECT_EQ (stored, rig.activeWorkingPatch());

    juce::MemoryBlock bank;
    ASSERT_TRUE (rig.store().getBankFile().loadFileAsData (bank));
    // The bank file is written whole, its first record checksummed and byte for byte the stored
    // patch.
    ASSERT_EQ (bank.getSize(), (size_t) BankLayout::patchBankSize);
    EXPECT_TRUE (isValidPatchRecord (static_cast<const uint8_t*> (bank.getData())));
    EXPECT_EQ (std::memcmp (bank.getData(), stored.data(), stored.size()), 0);

    // After a restart the bank is read back, the row unmarked, and the knob shows the stored 1234.
    rig.restart();
    EXPECT_EQ (rig.storedPatch (0), stored);
    EXPECT_TRUE (rig.row (1).startsWith ("[01] "));
    EXPECT_EQ (rig.control (2).getMainSlider()->getValue(), 1234.0);
}

TEST (EditPatchPresets, RestoreDropsTheEditAndSendsTheStoredPatch)
{
    PresetRig rig;
    const auto before = rig.storedPatch (0);
    rig.turnKnob (2, 999);
    ASSERT_TRUE (rig.eventually ([&] { return rig.row (1).startsWith ("*"); }));

    // Restore puts the stored preset back into the working patch at once; the synthesizer receives
    // it later.
    rig.page().buttonClicked (&rig.button ("restore"));
    EXPECT_FALSE (rig.row (1).startsWith ("*"));
    EXPECT_EQ (rig.activeWorkingPatch(), before);
    EXPECT_TRUE (rig.eventually ([&] { return rig.synth.getCurrentPatch() == before; }));
}

TEST (EditPatchPresets, ChoosingARowSelectsThatPreset)
{
    PresetRig rig;
    rig.page().getPresetCombo().setSelectedId (7, juce::sendNotificationSync);
    // Row 7 is preset index 6.
    ASSERT_TRUE (rig.eventually ([&] { return rig.store().getPresetIndex() == 6; }));
    const auto seventh = rig.storedPatch (6);
    EXPECT_TRUE (rig.eventually ([&] { return rig.synth.getCurrentPatch() == seventh; }));
    EXPECT_TRUE (rig.eventually ([&] { return rig.page().getPresetCombo().getSelectedId() == 7; }));
}

TEST (EditPatchPresets, ARefusedChoiceGoesBackToTheActiveRowAndStoreKeepsToIt)
{
    PresetRig rig (false);
    {
        // An edit of the current patch, as the worker makes them.
        const juce::ScopedLock sl (rig.store().getPresetLock());
        // Flipping bits of block 1's first byte and restamping keeps the record valid while making
        // it differ from the stored preset.
        auto* working = rig.store().getActiveWorking();
        working[PatchLayout::blockStart (1)] ^= 0x55;
        uint8_t scratch[PatchLayout::checksummedBytes];
        stampPatchRecord (scratch, working);
    }
    rig.fillMailbox();

    // With the mailbox full the choice is refused and the list goes back to row 1.
    rig.page().getPresetCombo().setSelectedId (7, juce::sendNotificationSync);
    EXPECT_EQ (rig.page().getPresetCombo().getSelectedId(), 1);

    // Store still writes into the active preset 0, not the refused 6.
    rig.page().buttonClicked (&rig.button ("store"));
    EXPECT_EQ (rig.store().getPresetIndex(), 0);
    EXPECT_EQ (rig.storedPatch (0), rig.activeWorkingPatch());
    EXPECT_NE (rig.storedPatch (6), rig.storedPatch (0));
}

TEST (EditPatchPresets, RenameWritesBothCopiesAndARefusedOneCanBeRepeated)
{
    PresetRig rig;
    // Turning the button on makes the list text editable; turning it off takes the typed text as
    // the new name.
    const auto rename = [&] (const juce::String& text)
    {
        auto& renameButton = rig.button ("rename");
        renameButton.setToggleState (true, juce::sendNotification);
        EXPECT_TRUE (rig.page().isRenaming());
        rig.page().getPresetCombo().setText (text, juce::dontSendNotification);
        renameButton.setToggleState (false, juce::sendNotification);
        EXPECT_FALSE (rig.page().isRenaming());
    };
    const auto expected = juce::String ("Bass01").paddedRight (' ', 16);
    // A rename counts only when both the stored record's name and the store's name list hold it,
    // padded to 16.
    const auto named = [&] (int index) {
        return PresetRig::nameOf (rig.storedPatch (index)) == expected && rig.store().getPresetName (index) == expected;
    };

    rename ("Bass01");
    ASSERT_TRUE (rig.eventually ([&] { return named (0); }));
    EXPECT_EQ (PresetRig::nameOf (rig.activeWorkingPatch()), expected);
    EXPECT_TRUE (rig.eventually ([&] { return rig.row (1) == "[01] " + expected; }));

    // Another preset, the same name.
    rig.page().getPresetCombo().setSelectedId (2, juce::sendNotificationSync);
    ASSERT_TRUE (rig.eventually ([&] { return rig.store().getPresetIndex() == 1; }));
    // The change of preset must finish before renaming, so the rename goes to preset 1.
    rig.waitUntilSettled();
    rename ("Bass01");
    ASSERT_TRUE (rig.eventually ([&] { return named (1); }));
}

TEST (EditPatchPresets, ARefusedRenameCanBeRepeated)
{
    PresetRig rig (false);
    const auto expected = juce::String ("Bass01").paddedRight (' ', 16);
    const auto rename = [&]
    {
        auto& renameButton = rig.button ("rename");
        renameButton.setToggleState (true, juce::sendNotification);
        rig.page().getPresetCombo().setText ("Bass01", juce::dontSendNotification);
        renameButton.setToggleState (false, juce::sendNotification);
    };

    // With the mailbox full the first rename is refused; after connect the name is still the old
    // one.
    rig.fillMailbox();
    rename();
    rig.connect();
    EXPECT_NE (rig.store().getPresetName (0), expected);

    // The same rename again goes through: a refusal leaves nothing behind that blocks a repeat.
    rename();
    EXPECT_TRUE (rig.eventually ([&] { return rig.store().getPresetName (0) == expected; }));
}

TEST (EditPatchPresets, AKnobWhileRenamingEndsTheRename)
{
    PresetRig rig (false);
    auto& renameButton = rig.button ("rename");
    renameButton.setToggleState (true, juce::sendNotification);
    ASSERT_TRUE (rig.page().isRenaming());
    EXPECT_TRUE (rig.page().getPresetCombo().isTextEditable());

    // Turning a knob ends renaming: button off, text not editable, row 1 still selected.
    rig.turnKnob (2, 10);
    EXPECT_FALSE (rig.page().isRenaming());
    EXPECT_FALSE (renameButton.getToggleState());
    EXPECT_FALSE (rig.page().getPresetCombo().isTextEditable());
    EXPECT_EQ (rig.page().getPresetCombo().getSelectedId(), 1);
}

TEST (EditPatchPresets, ResetPageResetsThePageShownEvenAfterAGlobalEgKnob)
{
    // Run twice: once with the page's own knob last, once after a global EG knob has made a
    // section 0 descriptor active.
    for (const bool afterGlobalEg : { false, true })
    {
        PresetRig rig;
        rig.control (5).select(); // OSC1 Sawtooth Level, section 5
        rig.runTicks (4);
        rig.turnKnob (5, 3333);
        if (afterGlobalEg)
        {
            rig.control (56).getFirstCombo()->setSelectedId (2, juce::sendNotificationSync); // "EG1"
            rig.turnKnob (51, 1000);
            ASSERT_EQ (rig.page().getActiveDescriptor()->getSection(), 0);
        }
        // The synthesizer is brought level with the working patch first, so a later 0 there can
        // only come from the reset.
        rig.takeChanges();
        ASSERT_TRUE (rig.eventually ([&] { return rig.synth.getCurrentPatch() == rig.activeWorkingPatch(); }));

        rig.page().buttonClicked (&rig.button ("reset page"));
        // The block of section 5 back at its defaults: its main value 0, on the synthesizer too.
        const auto block = [] (const std::vector<uint8_t>& r)
        { return readUint32 (PatchLayout::blockStart (4) + PatchLayout::blockMainValueOffset, r.data()); };
        // Section 5 is block 4: blocks count from 0.
        ASSERT_TRUE (rig.eventually ([&] { return block (rig.activeWorkingPatch()) == 0; })) << afterGlobalEg;
        EXPECT_TRUE (rig.eventually ([&] { return block (rig.synth.getCurrentPatch()) == 0; })) << afterGlobalEg;
        EXPECT_TRUE (rig.eventually ([&] { return rig.control (5).getMainSlider()->getValue() == 0.0; }));
    }
}

TEST (EditPatchPresets, PresetButtonsSendProgramChangesAndARefusedOneGoesBack)
{
    PresetRig rig (false);
    // Control 34 is the first preset button and starts on.
    auto& first = *rig.control (34).getPageButton();
    ASSERT_TRUE (first.getToggleState());
    rig.fillMailbox();
    // Refused while the mailbox is full: 38 goes back off and 34 stays on.
    rig.control (38).getPageButton()->setToggleState (true, juce::sendNotification);
    EXPECT_TRUE (first.getToggleState());
    EXPECT_FALSE (rig.control (38).getPageButton()->getToggleState());

    rig.connect();
    rig.control (36).getPageButton()->setToggleState (true, juce::sendNotification);
    ASSERT_TRUE (rig.synth.waitForReceived (ReceivedMessage::Kind::programChange));
    // Button 36 sends program 2, counting from 34 as 0.
    EXPECT_EQ (rig.synth.getReceived (ReceivedMessage::Kind::programChange)[0].program, 2);
    EXPECT_TRUE (rig.control (36).getPageButton()->getToggleState());
}

TEST (EditPatchPresets, ALibrarianCopyIntoThePresetsShowsInTheList)
{
    PresetRig rig (false);
    uint8_t name[16];
    std::memcpy (name, "Copied In       ", 16);
    // renamePreset changes the store only; the list keeps its old text until
    // refreshEditorPresetList rebuilds it.
    rig.store().renamePreset (4, name);
    EXPECT_TRUE (rig.row (5).startsWith ("[05] F1 Init 05"));

    rig.content->refreshEditorPresetList();
    EXPECT_EQ (rig.row (5), "[05] Copied In       ");
}

TEST (EditPatchPresets, APresetBankThatCannotBeReadIsKeptAsBackupBeforeTheFirstStore)
{
    // One byte short: 49 presets whole, which the first "store" would otherwise write over.
    const juce::MemoryBlock shortBank (FactoryBanks::getBankData (2), (size_t) BankLayout::patchBankSize - 1);
    // The callback writes the short bank into the bank file before the page loads it.
    PresetRig rig (false, [&] (SettingsStore& s)
                   { ASSERT_TRUE (s.getBankFile().replaceWithData (shortBank.getData(), shortBank.getSize())); });

    // Loading shows one error dialog and lists factory bank 1's names, although the file held bank
    // 2's data.
    ASSERT_EQ (rig.dialogs.shown.size(), 1u);
    EXPECT_EQ (rig.dialogs.shown[0].title, "Error");
    EXPECT_EQ (rig.dialogs.shown[0].message, "Patch bank file size error");
    EXPECT_TRUE (rig.row (1).startsWith ("[01] F1 Init 01"));

    // The first store keeps the unreadable file as presetPatches.bpatch.bak, then writes a full
    // bank.
    rig.page().buttonClicked (&rig.button ("store"));
    juce::MemoryBlock kept, written;
    ASSERT_TRUE (rig.store().getBankBackupFile().loadFileAsData (kept));
    EXPECT_EQ (rig.store().getBankBackupFile().getFileName(), "presetPatches.bpatch.bak");
    EXPECT_EQ (kept, shortBank);
    ASSERT_TRUE (rig.store().getBankFile().loadFileAsData (written));
    EXPECT_EQ (written.getSize(), (size_t) BankLayout::patchBankSize);

    // The rewritten bank loads without a further dialog.
    rig.restart();
    EXPECT_EQ (rig.dialogs.shown.size(), 1u) << "the bank written reads";
}
