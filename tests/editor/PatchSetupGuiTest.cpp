/*
 * Tests the 24 controller mappings of the current patch and the setup component that shows them.
 * Each mapping is a 12-bit entry, a 6-bit page above a 6-bit destination, packed big-endian into
 * the patch's 36-byte mapping area. The editor page's setters write into the store's working
 * record and restamp it at once, so the record is valid before any worker pass. The worker's next
 * serviceStep marks the preset changed and sends what Send posted. Each row shows its entry with
 * the destination list chosen by its page: 60 global rows for pages 0 and 1, 6 patch settings for
 * page 35, and 49 page rows otherwise.
 */
#include "support/EditorRig.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>

// The controller mapping of the current patch and the Edit Patch-Setup page that shows and edits it, on the
// unstarted processor rig: what the page writes is in the store at once, what it posts goes out when the
// test runs the worker.

namespace
{
using Area = std::array<uint8_t, PatchLayout::mappingBytes>;
constexpr int mappingStart = PatchLayout::mappingOffset;

/** The current patch's 36 mapping bytes. */
Area areaOf (const std::vector<uint8_t>& record)
{
    // 24 entries of 12 bits fill 288 bits, which is exactly the 36 bytes.
    Area area{};
    std::copy_n (record.begin() + mappingStart, area.size(), area.begin());
    return area;
}

/** Writes bytes into the current patch as a received patch would bring them, stamped. */
void putIntoCurrentPatch (EditorRig& editor, int offset, std::vector<uint8_t> bytes)
{
    auto& store = *editor.rig.store;
    uint8_t scratch[PatchLayout::checksummedBytes];
    // The copy and the restamp happen under the store's preset lock. The scratch buffer is sized
    // to the checksummed part of the record, for stampPatchRecord's use.
    const juce::ScopedLock sl (store.getPresetLock());
    std::copy (bytes.begin(), bytes.end(), store.getActiveWorking() + offset);
    stampPatchRecord (scratch, store.getActiveWorking());
}

/** Entry n of a mapping area, read as the 12 bits from bit 12n of a 288-bit big-endian number. */
int entryOf (const Area& area, int n)
{
    // Bit b is bit 7 - b % 8 of byte b / 8, counting from the top. For n = 1, the loop reads bits
    // 12 to 23: the low nibble of byte 1, then all of byte 2.
    int value = 0;
    for (int bit = 12 * n; bit < 12 * n + 12; ++bit)
        value = (value << 1) | ((area[(size_t) (bit / 8)] >> (7 - bit % 8)) & 1);
    return value;
}

/** A choice in a list as the user makes it: the list tells its listeners later, from the message loop. */
void choose (juce::ComboBox& combo, int index)
{
    // An async notification followed by settle matches a real pick. Listeners run later from the
    // message loop, so their writes are visible only after settle.
    combo.setSelectedItemIndex (index, juce::sendNotificationAsync);
    EditorRig::settle();
}
} // namespace

//==============================================================================
TEST (PatchSetupMapping, EntriesAreWrittenIntoTheCurrentPatchStampedAtOnceAndMarkItModified)
{
    EditorRig editor;
    auto& page = *editor.page;
    auto& store = *editor.rig.store;
    putIntoCurrentPatch (editor, mappingStart, std::vector<uint8_t> (PatchLayout::mappingBytes, 0));
    // The worker pass and the timer tick absorb whatever the rig changed while starting. The first
    // pollChanged then clears the flag, so the test starts from a quiet store.
    editor.rig.p().serviceStep();
    editor.rig.p().timerCallback(); // takes the page's first panel refresh
    store.pollChanged();
    ASSERT_FALSE (store.pollChanged());

    // Entry 0 = 2 * 64 + 5 = 0x085 and entry 1 = 35 * 64 + 63 = 0x8FF. Packed, they give the bytes
    // 0x08 0x58 0xFF at the start of the area, which is byte 4044.
    page.setMappingPage (0, 2);
    page.setMappingDestination (0, 5);
    page.setMappingPage (1, 35);
    page.setMappingDestination (1, 63);

    // No worker pass yet: the record already carries its new checksum.
    const auto patch = editor.rig.currentPatch();
    EXPECT_EQ (patch[4044], 0x08);
    EXPECT_EQ (patch[4045], 0x58);
    EXPECT_EQ (patch[4046], 0xFF);
    EXPECT_TRUE (isValidPatchRecord (patch.data()));
    EXPECT_EQ (page.getMappingPage (0), 2);
    EXPECT_EQ (page.getMappingDestination (0), 5);
    EXPECT_EQ (page.getMappingPage (1), 35);
    EXPECT_EQ (page.getMappingDestination (1), 63);
    EXPECT_EQ (page.getMappingData(), areaOf (patch));

    // The worker's next pass marks the preset as changed.
    editor.rig.p().serviceStep();
    EXPECT_TRUE (store.pollChanged());
    EXPECT_TRUE (store.isPresetEdited (store.getPresetIndex()));
}

TEST (PatchSetupMapping, EachSetterChangesOnlyItsOwnBits)
{
    const struct
    {
        const char* what;
        bool page; // else the destination
        int entry, value;
        uint8_t before;
        std::array<uint8_t, 3> after; // bytes 4044..4046
    } cases[] = {
        { "page of entry 1 to 0", true, 1, 0, 0xFF, { 0xFF, 0xF0, 0x3F } },
        { "page of entry 1 to 63", true, 1, 63, 0x00, { 0x00, 0x0F, 0xC0 } },
        { "destination of entry 0 to 0", false, 0, 0, 0xFF, { 0xFC, 0x0F, 0xFF } },
        { "destination of entry 0 to 63", false, 0, 63, 0x00, { 0x03, 0xF0, 0x00 } },
        { "page of entry 1 past 6 bits", true, 1, 64 + 5, 0x00, { 0x00, 0x01, 0x40 } },
    };

    // Each case fills the area with a single byte value, so any changed bit stands out. The page
    // of entry 1 is bits 12 to 17: the low nibble of byte 4045 and the top two bits of 4046.
    // Writing 0 over 0xFF therefore gives F0 3F. A page of 69 keeps only its low six bits, 5, so
    // entry 1 becomes 0x140.
    for (const auto& c : cases)
    {
        EditorRig editor;
        putIntoCurrentPatch (editor, mappingStart, std::vector<uint8_t> (PatchLayout::mappingBytes, c.before));
        const auto before = editor.rig.currentPatch();

        if (c.page)
            editor.page->setMappingPage (c.entry, c.value);
        else
            editor.page->setMappingDestination (c.entry, c.value);

        const auto after = editor.rig.currentPatch();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (after[(size_t) (4044 + i)], c.after[(size_t) i]) << c.what << ", byte " << 4044 + i;
        // From byte 8 to the end of the record, only the three area bytes may differ. The first
        // eight bytes are not compared.
        for (int i = 8; i < PatchLayout::recordSize; ++i)
        {
            if (i < 4044 || i > 4046)
            {
                ASSERT_EQ (after[(size_t) i], before[(size_t) i]) << c.what << ", byte " << i;
            }
        }
        EXPECT_TRUE (isValidPatchRecord (after.data())) << c.what;
    }
}

TEST (PatchSetupMapping, EntriesOutsideTheTwentyFourChangeNothingAndReadZero)
{
    EditorRig editor;
    // Every byte around the area set, so a read or write just outside it would show.
    putIntoCurrentPatch (editor, mappingStart - 8, std::vector<uint8_t> (PatchLayout::mappingBytes + 16, 0xFF));
    const auto before = editor.rig.currentPatch();

    // Entry 24 is one past the last entry. The negative and extreme indexes check that nothing
    // lands in the area or its neighbours. Reads of these entries give 0, and the setup
    // component's setMappingRow must ignore them too.
    for (const int entry : { 24, -1, -2, 100, INT_MIN, INT_MAX })
    {
        editor.page->setMappingPage (entry, 0);
        editor.page->setMappingDestination (entry, 0);
        EXPECT_EQ (editor.page->getMappingPage (entry), 0) << entry;
        EXPECT_EQ (editor.page->getMappingDestination (entry), 0) << entry;
        editor.setup->setMappingRow (entry, 2, 5);
    }
    EXPECT_EQ (editor.rig.currentPatch(), before);
}

TEST (PatchSetupMapping, AMappingStoredBeforeAnyWorkerPassIsAValidPatchAfterARestart)
{
    EditorRig editor; // the worker never runs here
    auto& store = *editor.rig.store;
    const int preset = store.getPresetIndex();
    const auto name = store.getPresetName (preset);
    // A blank name would make the check after reloading meaningless.
    ASSERT_NE (name, " ");

    editor.page->setMappingPage (7, 20);
    editor.page->setMappingDestination (7, 44);
    store.storePreset (preset);
    ASSERT_TRUE (store.savePresetBank());

    // A second store opened on the same directory reads the bank back from disk. Entry 7 must then
    // read 20 * 64 + 44 = 1324.
    SettingsStore restarted (editor.rig.dialogs, store.getBankFile().getParentDirectory());
    std::vector<uint8_t> record ((size_t) PatchLayout::recordSize);
    ASSERT_TRUE (restarted.copyStoredPreset (preset, record.data()));
    EXPECT_TRUE (isValidPatchRecord (record.data()));
    EXPECT_EQ (restarted.getPresetName (preset), name);
    EXPECT_EQ (entryOf (areaOf (record), 7), 20 * 64 + 44);
}

//==============================================================================
TEST (PatchSetup, RowsAreBuiltWithTheirListsAndTips)
{
    EditorRig editor;
    auto& setup = *editor.setup;
    EXPECT_EQ (setup.getTitleLabel().getText(), "Parameter mapping");
    EXPECT_EQ (setup.getTitleLabel().getName(), "Parameter mapping");
    EXPECT_EQ (setup.getSendButton().getButtonText(), "Send");
    EXPECT_EQ (setup.getSendButton().getTooltip(), "Send patch settings to Duvra");

    // Row 5 shows CC #6, and only its three tooltips carry this note.
    const juce::String note =
        " (N.B. CC#6 is used for NRPNs so functionality may be restricted to internal control only)";
    for (int row = 0; row < 24; ++row)
    {
        const auto n = juce::String (row + 1);
        const auto rowNote = row == 5 ? note : juce::String();
        auto& controller = setup.getControllerCombo (row);
        auto& page = setup.getPageCombo (row);
        auto& destination = setup.getDestinationCombo (row);

        ASSERT_EQ (controller.getNumItems(), 1);
        EXPECT_EQ (controller.getText(), "CC #" + n);
        EXPECT_EQ (controller.getSelectedId(), 1);
        EXPECT_EQ (controller.getTooltip(), "Parameter/CC mapping" + rowNote);
        EXPECT_EQ (page.getTooltip(), "Choose page for mapping #" + n + rowNote);
        EXPECT_EQ (destination.getTooltip(), "Choose destination for mapping #" + n + rowNote);

        // Every entry in this rig reads page 0 and destination 0. So each row shows OFF, with the
        // 60-row global list at LFO1 WAVEFORM. Page names appear in capitals, with ids from 1.
        ASSERT_EQ (page.getNumItems(), 36);
        EXPECT_EQ (page.getItemText (1), "GLOBAL PARAMS");
        EXPECT_EQ (page.getItemText (7), "OSC-1:PULSE MOD.");
        EXPECT_EQ (page.getItemText (35), "PATCH SETTINGS");
        EXPECT_EQ (page.getItemId (35), 36);
        EXPECT_EQ (page.getText(), "OFF");

        ASSERT_EQ (destination.getNumItems(), 60);
        EXPECT_EQ (destination.getItemText (5), "LFO1 PITCH TRACK");
        EXPECT_EQ (destination.getItemText (59), "EG4 RESPONSE");
        EXPECT_EQ (destination.getItemId (59), 60);
        EXPECT_EQ (destination.getText(), "LFO1 WAVEFORM");
    }
}

TEST (PatchSetup, AUsersChoiceIsWrittenIntoTheCurrentPatch)
{
    const struct
    {
        const char* what;
        int row, page, destination; // what the row shows before
        bool choosePage;            // else the destination
        int choice;
        int pageAfter, destinationAfter; // in the patch
        int destinationItems;
        const char* destinationShown;
    } cases[] = {
        { "a page the lists lack: the destination's bits stay", 3, 50, 60, true, 4, 4, 60, 49, "" },
        { "a page in the same list keeps the destination", 7, 3, 3, true, 4, 4, 3, 49, "NOTE DEPTH" },
        { "a page of another list starts at its first row", 11, 1, 7, true, 35, 35, 0, 6, "PORT. MODE" },
        { "off keeps the global list and destination", 15, 1, 7, true, 0, 0, 7, 60, "LFO2 FREQUENCY" },
        { "from patch settings to a parameter page", 19, 35, 2, true, 20, 20, 0, 49, "OFFSET" },
        { "a destination", 23, 1, 7, false, 25, 1, 25, 60, "EG1 ATTACK" },
        { "a destination in a row whose page the lists lack", 0, 40, 63, false, 48, 40, 48, 49, "EG RESPONSE" },
    };

    EditorRig editor;
    auto& setup = *editor.setup;
    // Every case uses its own row, so setting them all up before one refresh gives each row its
    // starting state.
    for (const auto& c : cases)
    {
        editor.page->setMappingPage (c.row, c.page);
        editor.page->setMappingDestination (c.row, c.destination);
    }
    editor.page->refreshMappingRows();

    // Page 50 is past the 36 page names, so row 3's page list has nothing selected. Destination 60
    // is past the 49 page rows, so the destination shows blank as well.
    EXPECT_EQ (setup.getPageCombo (3).getSelectedItemIndex(), -1);
    EXPECT_EQ (setup.getPageCombo (3).getText(), "");
    EXPECT_EQ (setup.getDestinationCombo (3).getNumItems(), 49);
    EXPECT_EQ (setup.getDestinationCombo (3).getText(), "");

    for (const auto& c : cases)
    {
        const auto before = editor.page->getMappingData();
        auto& page = setup.getPageCombo (c.row);
        auto& destination = setup.getDestinationCombo (c.row);
        // For example, row 11 moves from global params to patch settings. The 6-row list replaces
        // the 60, so the destination resets to row 0, "PORT. MODE", and the entry becomes 35 * 64.
        choose (c.choosePage ? page : destination, c.choice);

        const auto after = editor.page->getMappingData();
        EXPECT_EQ (entryOf (after, c.row), c.pageAfter * 64 + c.destinationAfter) << c.what;
        for (int other = 0; other < 24; ++other)
        {
            if (other != c.row)
            {
                EXPECT_EQ (entryOf (after, other), entryOf (before, other)) << c.what << ", entry " << other;
            }
        }
        EXPECT_EQ (destination.getNumItems(), c.destinationItems) << c.what;
        EXPECT_EQ (destination.getText(), c.destinationShown) << c.what;
        EXPECT_TRUE (isValidPatchRecord (editor.rig.currentPatch().data())) << c.what;
    }
}

TEST (PatchSetup, ARowShowsTheEntryAndTheDestinationListOfItsPageWithoutWriting)
{
    const struct
    {
        int page, destination;
        const char* pageShown;
        int destinationItems;
        const char* destinationShown;
    } steps[] = {
        { 2, 5, "MASTER PITCH", 49, "NOTE 2ND DEPTH" },
        { 3, 48, "OSC-1:LEVEL", 49, "EG RESPONSE" },
        { 35, 5, "PATCH SETTINGS", 6, "LFO SYNC" },
        { 35, 6, "PATCH SETTINGS", 6, "" },
        { 0, 59, "OFF", 60, "EG4 RESPONSE" },
        { 63, 0, "", 49, "OFFSET" },
        { 1, 60, "GLOBAL PARAMS", 60, "" },
        { 1, 0, "GLOBAL PARAMS", 60, "LFO1 WAVEFORM" },
        { 34, 9, "OUTPUT", 49, "VEL. 2ND DEPTH" },
        { 36, 49, "", 49, "" },
    };

    EditorRig editor;
    auto& setup = *editor.setup;
    const auto patch = editor.rig.currentPatch();
    for (const auto& s : steps)
    {
        // setMappingRow only updates the row's display. The patch compared after the loop must be
        // unchanged byte for byte. Destination 6 on page 35 is past the six settings, so it shows
        // blank. Pages 63 and 36 show no page name but still get the 49-row list.
        setup.setMappingRow (9, s.page, s.destination);
        const auto where = juce::String (s.page) + "/" + juce::String (s.destination);
        EXPECT_EQ (setup.getPageCombo (9).getText(), s.pageShown) << where;
        EXPECT_EQ (setup.getDestinationCombo (9).getNumItems(), s.destinationItems) << where;
        EXPECT_EQ (setup.getDestinationCombo (9).getText(), s.destinationShown) << where;
        // The selected index equals the destination when it is inside the list, and -1 when the
        // shown text is blank.
        EXPECT_EQ (setup.getDestinationCombo (9).getSelectedItemIndex(), *s.destinationShown ? s.destination : -1)
            << where;
    }
    EXPECT_EQ (editor.rig.currentPatch(), patch);
}

TEST (PatchSetup, SendPostsTheChosenPresetOr255AndTheSynthesizerGetsTheCurrentPatch)
{
    const struct
    {
        int chosen; // in the Edit Patch page's list
        int activeAfter;
    } cases[] = { { -1, 3 }, { 7, 7 }, { 3, 3 } };

    for (const auto& c : cases)
    {
        EditorRig editor;
        auto& store = *editor.rig.store;
        store.selectPreset (3);
        editor.selectedPreset = c.chosen;
        // The worker pass applies the preset selection. The synthesizer's records are then
        // cleared, so only what Send causes is seen.
        editor.rig.p().serviceStep();
        editor.synth.clearRecords();
        editor.page->setMappingPage (2, 17);

        EditorRig::click (editor.setup->getSendButton());
        editor.rig.p().serviceStep();
        ASSERT_TRUE (editor.synth.waitUntilIdle());

        EXPECT_EQ (store.getPresetIndex(), c.activeAfter) << c.chosen;
        const auto sent = editor.synth.getCurrentPatch();
        EXPECT_EQ (sent, editor.rig.currentPatch()) << c.chosen;
        EXPECT_TRUE (isValidPatchRecord (sent.data())) << c.chosen;
        if (c.activeAfter == 3)
        {
            // The change was made to preset 3, so it is looked for only when 3 stays current.
            // Shifting the entry right by 6 leaves its page.
            EXPECT_EQ (entryOf (areaOf (sent), 2) >> 6, 17) << c.chosen;
        }
    }
}

TEST (PatchSetup, RowsAreLaidOutInTwentySixSlicesOfTheHeight)
{
    using R = juce::Rectangle<int>;
    const struct
    {
        int width, height;
        float rowHeight;
        R send, title, controller0, page0, destination23;
    } cases[] = {
        // clang-format off
        // w = 1260, h = 654: rows 654 / 26 = 25.15 high, the column unit 1260 / 3 = 420.
        { 1280, 674, 654.0f / 26,
          { 10, 10, 86, 25 }, { 10, 35, 210, 25 }, { 10, 60, 140, 25 }, { 150, 60, 210, 25 }, { 360, 635, 210, 25 } },
        // h = 1180 would give 45.4: a row above 40 is 30 high.
        { 1280, 1200, 30.0f,
          { 10, 10, 86, 30 }, { 10, 40, 210, 30 }, { 10, 70, 140, 30 }, { 150, 70, 210, 30 }, { 360, 760, 210, 30 } },
        // w = 1880, h = 994: 38.2 high; the button (int) (1880 * 0.138) / 2 wide, the unit 626.
        { 1900, 1014, 994.0f / 26,
          { 10, 10, 129, 38 }, { 10, 48, 313, 38 }, { 10, 86, 208, 38 }, { 218, 86, 313, 38 }, { 531, 960, 313, 38 } },
        // w = 40, h = 180: rows 6 high, the unit 13.
        { 60, 200, 180.0f / 26,
          { 10, 10, 2, 6 }, { 10, 16, 6, 6 }, { 10, 22, 4, 6 }, { 14, 22, 6, 6 }, { 20, 160, 6, 6 } },
        // clang-format on
    };

    EditorRig editor;
    auto& setup = *editor.setup;
    // Rows step by the row height cut to an int. Destination 23 sits on row 25, after the send,
    // title and 23 earlier rows, so its y is 10 + 25 * 25 = 635 in the first case and 10 + 25 * 6
    // = 160 in the last. The controller is a third of the column unit; the title and page are half
    // of it.
    for (const auto& c : cases)
    {
        setup.setSize (c.width, c.height);
        const auto size = juce::String (c.width) + " x " + juce::String (c.height);
        EXPECT_FLOAT_EQ (setup.getRowHeight(), c.rowHeight) << size;
        EXPECT_EQ (setup.getSendButton().getBounds(), c.send) << size;
        EXPECT_EQ (setup.getTitleLabel().getBounds(), c.title) << size;
        EXPECT_EQ (setup.getControllerCombo (0).getBounds(), c.controller0) << size;
        EXPECT_EQ (setup.getPageCombo (0).getBounds(), c.page0) << size;
        EXPECT_EQ (setup.getDestinationCombo (23).getBounds(), c.destination23) << size;
    }
}

TEST (PatchSetup, TheDiagramBesideTheRowsIsDrawnInTheLooksTextColour)
{
    EditorRig editor (1280, 674);
    auto& setup = *editor.setup;
    const int rowsRight = setup.getDestinationCombo (0).getRight();

    // Two unlike colours show that the diagram follows the look's label text colour rather than a
    // fixed one. More than 1000 matching pixels right of the rows counts as drawn.
    for (const auto colour : { juce::Colour (0xFF00FF00), juce::Colour (0xFFFF00FF) })
    {
        editor.look.setColour (juce::Label::textColourId, colour);
        const auto image = setup.createComponentSnapshot (setup.getLocalBounds());
        int beside = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = rowsRight; x < image.getWidth(); ++x)
                beside += image.getPixelAt (x, y) == colour ? 1 : 0;
        EXPECT_GT (beside, 1000) << colour.toString();
    }
}
