/*
 * Drives the librarian page inside the real window content through LibrarianRig, which picks a
 * kind and mode, chooses rows, clicks buttons and reads back the stored bytes, list texts and
 * dialogs. File choosers and message boxes are scripted. Each test queues files in fileAnswers and
 * OK/Cancel replies in okAnswers before the click, then checks the dialogs recorded in shown, in
 * the order they appeared. Records and banks come from TestRecords with fixed seeds, so expected
 * files and banks are built beside the action and compared byte for byte. Presets come from the
 * rig's store, and drags between the two lists go through dropRow.
 */
#include "LibrarianRig.h"

#include "FactoryBanks.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/UnwrittenPipe.h"

// The librarian page inside the real window content: its lists, modes, files, factory banks and the
// copies between its list and the presets. Files go through the scripted dialogs into a folder of the
// test's own.

namespace
{
using Kind = LibraryItemKind;
using Bytes = std::vector<uint8_t>;
using namespace TestRecords;

constexpr Kind allKinds[] = { Kind::patches, Kind::patterns, Kind::sequences };

// Reads the whole file into memory and copies it into a byte vector, so files compare directly
// with built records in EXPECT_EQ.
Bytes fileBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return Bytes ((const uint8_t*) block.getData(), (const uint8_t*) block.getData() + block.getSize());
}

void writeBytes (const juce::File& file, const Bytes& bytes)
{
    // Deleting first matters for an empty write: File::create leaves an existing file as it is, so
    // without the delete the old bytes would survive.
    file.deleteFile();
    // The framework deletes a file it is asked to fill with nothing.
    ASSERT_TRUE (bytes.empty() ? file.create().wasOk() : file.replaceWithData (bytes.data(), bytes.size()));
}

bool checksumHolds (const Bytes& record)
{
    // Recomputes the checksum on a copy; the record passes only if that leaves it unchanged, that
    // is, if its stored checksum is the one writeChecksum would write.
    auto copy = record;
    writeChecksum (copy);
    return copy == record;
}

const char* extensionOf (Kind kind, bool bank)
{
    constexpr const char* extensions[] = { ".patch", ".bpatch", ".patt", ".bpatt", ".seq", ".bseq" };
    // The indexing relies on patches, patterns and sequences casting to 0, 1 and 2: patterns as a
    // bank gives 1 × 2 + 1 = 3, ".bpatt".
    return extensions[(int) kind * 2 + (bank ? 1 : 0)];
}

int fileSizeOf (Kind kind, bool bank)
{
    constexpr int sizes[] = { 4096, 204800, 2048, 16384, 53248, 425984 };
    // Same indexing as extensionOf: single sequences give 2 × 2 + 0 = 4, so 53248 bytes.
    return sizes[(int) kind * 2 + (bank ? 1 : 0)];
}

/** The drop point on the lower or upper half of a row of a list scrolled to its top. */
juce::Point<int> pointOnRow (CustomListBox& list, int row, bool lowerHalf)
{
    // x is the middle of the list; y counts from the outline and goes a quarter or three quarters
    // of a row into the row. With rows 27 high, row 11's lower half is the outline plus 297 + 20.
    const int h = list.getRowHeight();
    return { list.getWidth() / 2, list.getOutlineThickness() + row * h + (lowerHalf ? 3 * h / 4 : h / 4) };
}

/** Offers a drag of a row of one list to the other as the drag container would, and drops it. */
bool dropRow (CustomListBox& from, CustomListBox& onto, int sourceRow, juce::Point<int> at)
{
    // A one-row selection: addRange takes a half-open range, so {r, r + 1} holds r only.
    juce::SparseSet<int> rows;
    rows.addRange ({ sourceRow, sourceRow + 1 });
    // The description comes from the source list, as a real drag would carry it, so a list that
    // describes its rows as invalid is refused here too.
    const juce::DragAndDropTarget::SourceDetails details (from.getDragSourceDescription (rows), &from, at);
    // Returning false when the target is not interested lets tests tell a refused drag from an
    // accepted drop that changed nothing.
    if (! onto.isInterestedInDragSource (details))
        return false;
    onto.itemDropped (details);
    return true;
}
} // namespace

//==============================================================================
TEST (PatchPatternSequence, StartsWithFiftyBlankPatchRowsAndThePresetsFromTheSecondRow)
{
    LibrarianRig rig;
    auto& list = rig.loadSaveList();
    // A fresh page shows patches in single mode: 50 blank rows over a patch bank of 204800 zero
    // bytes.
    ASSERT_EQ (list.getNumRows(), 50);
    for (int row : { 0, 8, 9, 49 })
        EXPECT_EQ (list.getRowText (row), expectedRow (row, " "));
    EXPECT_EQ (rig.page->getItemKind(), Kind::patches);
    EXPECT_FALSE (rig.page->isBankMode());
    EXPECT_TRUE (rig.button ("patchesButton").getToggleState());
    EXPECT_TRUE (rig.button ("singleButton").getToggleState());
    EXPECT_TRUE (rig.nameEditor().isVisible());
    EXPECT_FALSE (rig.find<juce::ComboBox> ("factoryBankCombo").isVisible());
    EXPECT_EQ (rig.bank (Kind::patches), Bytes (204800));

    // The presets are the store's: at first factory bank 1, whose names the test reads from its bytes.
    const auto* factory = FactoryBanks::getBankData (0);
    auto& presets = rig.presetsList();
    ASSERT_EQ (presets.getNumRows(), 50);
    for (int row : { 0, 1, 49 })
    {
        const Bytes record (factory + 4096 * row, factory + 4096 * (row + 1));
        EXPECT_EQ (presets.getRowText (row), expectedRow (row, nameOf (record)));
    }
    // Exactly one preset row, index 1, is selected and the view is not scrolled, so row 0 stays
    // visible above it.
    EXPECT_EQ (presets.getSelectedRows().size(), 1);
    EXPECT_EQ (presets.getSelectedRow(), 1);
    EXPECT_EQ (presets.getViewport()->getViewPositionY(), 0); // [01] in view above it
    EXPECT_EQ (list.getSelectedRow(), 0);
}

TEST (PatchPatternSequence, EachKindAndModeHasItsTextsRowsDestinationsAndControls)
{
    const struct
    {
        Kind kind;
        bool bank;
        const char *request, *send, *save, *load;
        int rows;
        // Only three items are checked: the first, the second and the last.
        std::vector<const char*> destinations; // first, second, last
        int numDestinations;
        const char* label;
    } cases[] = {
        { Kind::patches,
          false,
          "Request patch",
          "Send patch",
          "Save patch",
          "Load patch",
          50,
          { "Preset RAM: 1", "Preset RAM: 2", "Preset RAM: 5" },
          5,
          "Patches to load/save" },
        { Kind::patches,
          true,
          "Request patches",
          "Send patches",
          "Save patches",
          "Load patches",
          50,
          { "FLASH bank: 1", "FLASH bank: 2", "FLASH bank: 10" },
          10,
          "Patches to load/save" },
        { Kind::patterns,
          false,
          "Request pattern",
          "Send pattern",
          "Save pattern",
          "Load pattern",
          8,
          { "Location: A", "Location: B", "Location: O" },
          15,
          "Patterns to load/save" },
        { Kind::patterns,
          true,
          "Request patterns",
          "Send patterns",
          "Save patterns",
          "Load patterns",
          8,
          { "FLASH bank: 1", "FLASH bank: 2", "FLASH bank: 7" },
          7,
          "Patterns to load/save" },
        { Kind::sequences,
          false,
          "Request sequence",
          "Send sequence",
          "Save sequence",
          "Load sequence",
          8,
          { "Current RAM", "Current RAM", "Current RAM" },
          1,
          "Sequences to load/save" },
        { Kind::sequences,
          true,
          "Request sequences",
          "Send sequences",
          "Save sequences",
          "Load sequences",
          8,
          { "FLASH bank: 1", "FLASH bank: 2", "FLASH bank: 2" },
          2,
          "Sequences to load/save" },
    };

    LibrarianRig rig;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.save);
        // One rig goes through all six views in turn, so each view's texts and controls must also
        // replace those of the view shown before.
        rig.show (c.kind, c.bank);
        EXPECT_EQ (rig.button ("requestButton").getButtonText(), c.request);
        EXPECT_EQ (rig.button ("sendButton").getButtonText(), c.send);
        EXPECT_EQ (rig.button ("saveButton").getButtonText(), c.save);
        EXPECT_EQ (rig.button ("loadButton").getButtonText(), c.load);
        EXPECT_EQ (rig.loadSaveList().getNumRows(), c.rows);
        EXPECT_EQ (rig.loadSaveList().getRowText (c.rows - 1), expectedRow (c.rows - 1, " "));
        auto& combo = rig.destinations();
        ASSERT_EQ (combo.getNumItems(), c.numDestinations);
        EXPECT_EQ (combo.getItemText (0), c.destinations[0]);
        // jmin keeps the second index in range when there is only one destination: single
        // sequences read item 0 again, hence "Current RAM" three times.
        EXPECT_EQ (combo.getItemText (juce::jmin (1, c.numDestinations - 1)), c.destinations[1]);
        EXPECT_EQ (combo.getItemText (c.numDestinations - 1), c.destinations[2]);
        EXPECT_EQ (combo.getSelectedItemIndex(), 0);
        EXPECT_EQ (rig.find<juce::Label> ("loadSaveLabel").getText(), c.label);

        const bool patches = c.kind == Kind::patches;
        // The presets side exists only for patches, while the name editor and the factory combo
        // take turns: the editor in single mode, the combo only for a bank of patches.
        for (const char* id : { "presetsList", "presetsLabel", "copyAllToPresetsButton", "copyAllFromPresetsButton" })
            EXPECT_EQ (rig.page->findChildWithID (id)->isVisible(), patches) << id;
        EXPECT_EQ (rig.nameEditor().isVisible(), ! c.bank);
        EXPECT_EQ (rig.find<juce::ComboBox> ("factoryBankCombo").isVisible(), c.bank && patches);
    }
}

TEST (PatchPatternSequence, EveryKindKeepsItsCurrentRowWhileAnotherIsShown)
{
    LibrarianRig rig;
    // Row 30 exists only among the 50 patch rows.
    rig.chooseRow (30);
    EXPECT_EQ (rig.page->getCurrentRow(), 30);

    // 50 rows become 8: the list trims its selection, which must not move the patches' row.
    rig.show (Kind::patterns, false);
    EXPECT_EQ (rig.page->getCurrentRow(), 0);
    // Each kind remembers its own row: the trimmed selection gives patterns row 0 and leaves the
    // patches' 30 stored.
    EXPECT_EQ (rig.page->getRememberedRow (Kind::patches), 30);
    rig.chooseRow (5);
    rig.show (Kind::sequences, false);
    rig.chooseRow (7);

    rig.show (Kind::patches, false);
    EXPECT_EQ (rig.page->getCurrentRow(), 30);
    EXPECT_EQ (rig.loadSaveList().getSelectedRow(), 30);
    // Switching patterns to bank mode keeps row 5, so the row is remembered per kind, not per kind
    // and mode.
    rig.show (Kind::patterns, true);
    EXPECT_EQ (rig.page->getCurrentRow(), 5);
    EXPECT_EQ (rig.loadSaveList().getSelectedRow(), 5);
    EXPECT_EQ (rig.page->getRememberedRow (Kind::sequences), 7);

    // A preset chosen makes the patch row of its number current.
    rig.show (Kind::patches, false);
    // Presets and patch rows share their numbering, so selecting preset 12 makes patch row 12
    // current.
    rig.presetsList().selectRow (12);
    rig.settle();
    EXPECT_EQ (rig.page->getCurrentRow(), 12);
    EXPECT_EQ (rig.loadSaveList().getSelectedRow(), 12);
}

//==============================================================================
TEST (PatchPatternSequence, EveryFileTypeSavesClearsAndLoadsBackByteForByte)
{
    LibrarianRig rig;
    // seed += 20 gives each of the six file types its own bank, seeds 120 to 220, each with row 1
    // empty.
    uint32_t seed = 100;
    for (const auto kind : allKinds)
        for (const bool bank : { false, true })
        {
            SCOPED_TRACE (extensionOf (kind, bank));
            const auto records = makeBank (kind, seed += 20, { 1 });
            rig.receiveBank (kind, records);
            rig.show (kind, bank);
            constexpr int row = 2;
            // Single mode saves and loads the current row, so row 2 is chosen; bank mode works on
            // all rows.
            if (! bank)
                rig.chooseRow (row);

            const auto file = rig.files.getChildFile (juce::String ("saved") + extensionOf (kind, bank));
            rig.dialogs.fileAnswers.push_back (file);
            rig.click ("saveButton");
            // A single file is row 2 sliced from the bank; its size must equal the type's file
            // size before the bytes are compared.
            const auto expected = bank ? records : slice (records, kind, row);
            ASSERT_EQ ((int) expected.size(), fileSizeOf (kind, bank));
            EXPECT_EQ (fileBytes (file), expected);

            rig.click ("clearButton");
            // Clear zeros the whole bank of the kind, leaving row 2 blank for the load to fill.
            EXPECT_EQ (rig.bank (kind), Bytes (records.size()));
            EXPECT_EQ (rig.loadSaveList().getRowText (row), expectedRow (row, " "));

            rig.dialogs.fileAnswers.push_back (file);
            rig.click ("loadButton");
            // A bank load restores every row, empty row 1 included; a single load fills only the
            // current row, so row 0 must stay zero.
            if (bank)
            {
                EXPECT_EQ (rig.bank (kind), records);
            }
            else
            {
                EXPECT_EQ (rig.item (kind, row), expected);
                EXPECT_EQ (rig.item (kind, 0), Bytes (expected.size()));
            }
            EXPECT_EQ (rig.loadSaveList().getRowText (row), expectedRow (row, nameOf (slice (records, kind, row))));
            // Two dialogs in all, the save chooser and the open chooser: a good file raises no
            // message box.
            EXPECT_EQ (rig.dialogs.shown.size(), 2u); // the two choosers, no box
            rig.dialogs.shown.clear();
        }
}

TEST (PatchPatternSequence, LoadedPatchesOfAnOlderFormatAreUpgraded)
{
    // A version-1 patch: the old three-way EG shapes (2 in block 0, 1 in global EG 1, 7 in block 35; the
    // other shape bytes hold whatever the pattern put there) and byte 37, which the upgrade clears.
    auto old = make (Kind::patches, "Old Brass", 7, 1);
    old[229] = 2;
    old[93] = 1;
    old[229 + 108 * 35] = 7;
    old[37] = 0x55;
    // The checksum is written after the old bytes are set, so the file holds a record whose
    // checksum matches.
    writeChecksum (old);

    // Version 3: every shape byte of the global EGs and of the 36 blocks remapped (1 linear, 2 -32,
    // anything else +32), byte 37 cleared, the checksum written anew.
    auto expected = old;
    // Byte 24 becomes 3; the factory bank test reads the same offset as a 32-bit value to tell 1
    // from 3.
    expected[24] = 3;
    expected[37] = 0;
    std::vector<int> shapeBytes{ 93, 113, 133, 153 };
    for (int block = 0; block < 36; ++block)
        shapeBytes.push_back (229 + 108 * block);
    for (const int at : shapeBytes)
        expected[(size_t) at] = old[(size_t) at] == 1 ? 0x00 : old[(size_t) at] == 2 ? 0xE0 : 0x20;
    writeChecksum (expected);
    ASSERT_EQ (expected[229], 0xE0);
    ASSERT_EQ (expected[93], 0x00);

    // The same record loads as a single file, and in bank mode as row 4 of a freshly made patch
    // bank; the file is named old.patch in both modes.
    for (const bool bank : { false, true })
    {
        LibrarianRig rig;
        rig.show (Kind::patches, bank);
        Bytes file = old;
        if (bank)
        {
            file = makeBank (Kind::patches, 3);
            // The old record overwrites row 4 of the bank, bytes 16384 to 20479.
            std::copy (old.begin(), old.end(), file.begin() + 4096 * 4);
        }
        const auto path = rig.files.getChildFile ("old.patch");
        writeBytes (path, file);
        rig.dialogs.fileAnswers.push_back (path);
        rig.click ("loadButton");
        // Only the upgraded row is checked: row 4 in bank mode, and row 0, the current row, in
        // single mode.
        EXPECT_EQ (rig.item (Kind::patches, bank ? 4 : 0), expected) << bank;
        // One dialog, the open chooser: the upgrade asks nothing.
        EXPECT_TRUE (rig.dialogs.shown.size() == 1) << "no box";
    }
}

TEST (PatchPatternSequence, AFileOfTheWrongSizeOrOneThatCannotBeReadChangesNothing)
{
    LibrarianRig rig;
    // The pattern bank already held; every failed load must leave it and its list text exactly as
    // they were.
    const auto before = makeBank (Kind::patterns, 40);
    rig.receiveBank (Kind::patterns, before);
    rig.show (Kind::patterns, true);
    // A correct 16384-byte pattern bank; the short and long cases remove or add one byte, so only
    // the size is wrong.
    const auto good = makeBank (Kind::patterns, 50);

    const struct
    {
        const char* what;
        juce::File file;
        std::function<void (const juce::File&)> make;
        const char* message;
    } cases[] = {
        { "one byte short", rig.files.getChildFile ("short.bpatt"),
          [&] (const juce::File& f) { writeBytes (f, Bytes (good.begin(), good.end() - 1)); },
          "Pattern bank file size error" },
        { "one byte long", rig.files.getChildFile ("long.bpatt"),
          [&] (const juce::File& f)
          {
              auto longer = good;
              longer.push_back (0);
              writeBytes (f, longer);
          },
          "Pattern bank file size error" },
        { "empty", rig.files.getChildFile ("empty.bpatt"), [&] (const juce::File& f) { writeBytes (f, {}); },
          "Pattern bank file size error" },
        { "a folder", rig.files.getChildFile ("folder.bpatt"), [] (const juce::File& f) { f.createDirectory(); },
          "Problem reading file" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Every case here has a make function; the folder case creates a directory where the file
        // would be.
        if (c.make)
            c.make (c.file);
        rig.dialogs.shown.clear();
        rig.dialogs.fileAnswers.push_back (c.file);
        rig.click ("loadButton");
        // Two dialogs: the open chooser, then the error box at index 1.
        ASSERT_EQ (rig.dialogs.shown.size(), 2u);
        EXPECT_EQ (rig.dialogs.shown[1].kind, "warning");
        EXPECT_EQ (rig.dialogs.shown[1].title, "Error");
        EXPECT_EQ (rig.dialogs.shown[1].message, c.message);
        EXPECT_EQ (rig.bank (Kind::patterns), before);
        EXPECT_EQ (rig.loadSaveList().getRowText (0), expectedRow (0, "pattern 1       "));
    }
}

TEST (PatchPatternSequence, ANamedPipeIsRefusedBeforeItIsOpenedForEveryFileType)
{
    LibrarianRig rig;
    // A named pipe that nothing writes to: opening it for reading could block, so the load must
    // refuse it without opening it.
    const UnwrittenPipe pipe (rig.files.getChildFile ("pipe"));
    ASSERT_TRUE (pipe.isMade());
    // A folder path set as the default; a refused load must not replace it with the pipe's folder.
    const auto remembered = rig.files.getFullPathName() + "/remembered";
    rig.content->setDefaultPath (remembered);

    uint32_t seed = 300;
    for (const auto kind : allKinds)
        for (const bool bank : { false, true })
        {
            SCOPED_TRACE (extensionOf (kind, bank));
            const auto before = makeBank (kind, seed += 10);
            rig.receiveBank (kind, before);
            rig.show (kind, bank);

            rig.dialogs.shown.clear();
            rig.dialogs.fileAnswers.push_back (pipe.getFile());
            rig.click ("loadButton");

            ASSERT_EQ (rig.dialogs.shown.size(), 2u);
            EXPECT_EQ (rig.dialogs.shown[1].kind, "warning");
            EXPECT_EQ (rig.dialogs.shown[1].title, "Error");
            EXPECT_EQ (rig.dialogs.shown[1].message, "Problem reading file");
            EXPECT_EQ (rig.bank (kind), before);
            EXPECT_EQ (rig.content->getDefaultPath(), remembered);
        }
    // wasOpened stays false across all six loads, so every file type refuses the pipe before
    // opening it.
    EXPECT_FALSE (pipe.wasOpened());
}

TEST (PatchPatternSequence, FilesOfTheWrongKindAreRefusedAndDoubtfulOnesAskFirst)
{
    const auto patternBank = makeBank (Kind::patterns, 60);
    auto foreignRow = patternBank;
    // Filling row 3 with 0x5A overwrites its tag too, so the row becomes foreign rather than
    // damaged.
    std::fill (foreignRow.begin() + 2048 * 3, foreignRow.begin() + 2048 * 4, (uint8_t) 0x5A); // row [04]
    auto oneBadChecksum = patternBank;
    // One bit is flipped in row 5 at byte 100; the next case also flips byte 4 of row 6, where the
    // checksum is held, for two adjacent bad rows.
    oneBadChecksum[2048 * 5 + 100] ^= 1; // row [06]
    auto badChecksums = oneBadChecksum;
    badChecksums[2048 * 6 + 4] ^= 1; // row [07]
    auto badSingle = make (Kind::sequences, "Broken", 61);
    badSingle[3000] ^= 0x80;

    const struct
    {
        const char* what;
        Kind kind;
        bool bank;
        Bytes file;
        const char* kindOfBox; // "warning": refused; "okCancel": asked
        std::vector<const char*> messageHolds;
    } cases[] = {
        { "two patterns as a patch",
          Kind::patches,
          false,
          Bytes (patternBank.begin(), patternBank.begin() + 4096),
          "warning",
          { "Patch file content error" } },
        { "random bytes as a patch",
          Kind::patches,
          false,
          patternedData (4096, 3),
          "warning",
          { "Patch file content error" } },
        { "a pattern bank of empty rows",
          Kind::patterns,
          true,
          Bytes (16384),
          "warning",
          { "Pattern bank file content error" } },
        { "a sequence bank of patterns",
          Kind::sequences,
          true,
          [&]
          {
              Bytes b;
              // 425984 / 16384 = 26, so 26 copies of the pattern bank fill the sequence bank
              // exactly and the resize changes nothing.
              while (b.size() < 425984)
                  b.insert (b.end(), patternBank.begin(), patternBank.end());
              b.resize (425984);
              return b;
          }(),
          "warning",
          { "Sequence bank file content error" } },
        { "a foreign row",
          Kind::patterns,
          true,
          foreignRow,
          "okCancel",
          { "[04] holds no pattern and will be empty." } },
        { "one row with a wrong checksum",
          Kind::patterns,
          true,
          oneBadChecksum,
          "okCancel",
          { "[06] does not match its checksum." } },
        { "two rows with wrong checksums",
          Kind::patterns,
          true,
          badChecksums,
          "okCancel",
          { "[06]-[07] do not match their checksums." } },
        { "a single item with a wrong checksum",
          Kind::sequences,
          false,
          badSingle,
          "okCancel",
          { "does not match its checksum" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case runs once with Cancel and once with OK; a warning box offers no choice, so the
        // answer queued for it goes unused.
        for (const bool answer : { false, true })
        {
            LibrarianRig rig;
            // A fresh rig for each answer holds a bank of the case's kind from seed 70, so each
            // refusal can be compared with that starting bank.
            const auto before = makeBank (c.kind, 70);
            rig.receiveBank (c.kind, before);
            rig.show (c.kind, c.bank);
            const auto path = rig.files.getChildFile ("file");
            writeBytes (path, c.file);
            rig.dialogs.fileAnswers.push_back (path);
            rig.dialogs.okAnswers.push_back (answer);
            rig.click ("loadButton");

            ASSERT_EQ (rig.dialogs.shown.size(), 2u);
            const auto& box = rig.dialogs.shown[1];
            EXPECT_EQ (box.kind, c.kindOfBox);
            EXPECT_EQ (box.title, box.kind == "warning" ? "Error" : "Warning");
            for (const auto* text : c.messageHolds)
                EXPECT_TRUE (box.message.contains (text)) << box.message;

            // A refused file, or a doubtful one cancelled, leaves the bank as it was.
            if (box.kind == "warning" || ! answer)
            {
                EXPECT_EQ (rig.bank (c.kind), before);
                continue;
            }

            // Continue: the file as it is, a foreign row empty.
            const auto& layout = LibraryKinds::layoutOf (c.kind);
            // A bank file replaces all rows; a single file lands on row 0, the current row of a
            // fresh page, over the rest of the old bank.
            auto expected = c.bank ? c.file : before;
            if (! c.bank)
                std::copy (c.file.begin(), c.file.end(), expected.begin());
            // Rows whose first 32-bit value is not the kind's tag load as empty, while rows with
            // bad checksums load byte for byte.
            for (int row = 0; row < layout.rows; ++row)
                if (readUint32 (0, expected.data() + layout.recordSize * row) != layout.tag)
                    std::fill_n (expected.begin() + layout.recordSize * row, layout.recordSize, (uint8_t) 0);
            EXPECT_EQ (rig.bank (c.kind), expected);
        }
    }
}

TEST (PatchPatternSequence, AFailedSaveKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    LibrarianRig rig;
    rig.receiveBank (Kind::sequences, makeBank (Kind::sequences, 80));
    rig.show (Kind::sequences, true);
    const auto target = rig.files.getChildFile ("songs.bseq");
    // A full-size file of other bytes, so a partly written save would show in the comparison.
    const auto previous = patternedData (425984, 9);
    writeBytes (target, previous);

    // Files may not grow past 100000 bytes: the bank cannot be written whole, even by root.
    {
        // The limit lasts only for this block, so later writes run without it.
        const ScopedFileSizeLimit limit (100000);
        ASSERT_TRUE (limit.isApplied());
        rig.dialogs.fileAnswers.push_back (target);
        rig.click ("saveButton");
    }

    ASSERT_EQ (rig.dialogs.shown.size(), 2u);
    EXPECT_EQ (rig.dialogs.shown[1].title, "Error");
    EXPECT_EQ (rig.dialogs.shown[1].message, "Problem writing file");
    EXPECT_EQ (fileBytes (target), previous);
    // Only songs.bseq remains in the folder: the failed write left no partial or temporary file.
    EXPECT_EQ (rig.files.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    // A folder that cannot be made: a plain file stands where it should be.
    const auto blocker = rig.files.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    rig.dialogs.shown.clear();
    // The chosen file lies inside a plain file, so its folder cannot be made and opening fails
    // before anything is written.
    rig.dialogs.fileAnswers.push_back (blocker.getChildFile ("songs.bseq"));
    rig.click ("saveButton");
    ASSERT_EQ (rig.dialogs.shown.size(), 2u);
    EXPECT_EQ (rig.dialogs.shown[1].message, "Problem opening file");
    EXPECT_EQ (blocker.loadFileAsString(), "x");
    // Two entries, songs.bseq and blocker: nothing new was made.
    EXPECT_EQ (rig.files.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2);
}

TEST (PatchPatternSequence, AFileThatWouldHoldNoItemIsNotWrittenAndTheUserIsToldWhy)
{
    const struct
    {
        const char* what;
        Kind kind;
        bool bank;
        std::initializer_list<int> emptyRows;
        const char* warning; // nullptr: saved
    } cases[] = {
        { "an empty single row", Kind::patterns, false, { 3 }, "Row [04] is empty: there is no pattern to save." },
        { "an empty single patch", Kind::patches, false, { 3 }, "Row [04] is empty: there is no patch to save." },
        { "a bank of empty rows",
          Kind::sequences,
          true,
          { 0, 1, 2, 3, 4, 5, 6, 7 },
          "The sequence bank is empty: there are no sequences to save." },
        { "a bank holding one patch", Kind::patches, true, {}, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LibrarianRig rig;
        // Seed 120 with the case's empty rows; the single cases choose row 3, which is one of
        // those rows.
        auto records = makeBank (c.kind, 120, c.emptyRows);
        // Zeros everything but the last 4096 bytes, row index 49.
        if (c.warning == nullptr) // every patch row but [50] empty
            std::fill (records.begin(), records.end() - 4096, (uint8_t) 0);
        rig.receiveBank (c.kind, records);
        rig.show (c.kind, c.bank);
        rig.chooseRow (3);

        const auto file = rig.files.getChildFile (juce::String ("saved") + extensionOf (c.kind, c.bank));
        rig.dialogs.fileAnswers.push_back (file);
        rig.click ("saveButton");

        // One dialog in every case: a refused save shows its warning instead of a chooser, and a
        // good save shows only the chooser.
        ASSERT_EQ (rig.dialogs.shown.size(), 1u);
        if (c.warning == nullptr)
        {
            EXPECT_EQ (rig.dialogs.shown[0].kind, "save");
            // The bank is written whole, its 49 empty rows included.
            EXPECT_EQ (file.getSize(), 204800);
            EXPECT_EQ (fileBytes (file), records);
            continue;
        }
        EXPECT_EQ (rig.dialogs.shown[0].kind, "warning");
        EXPECT_EQ (rig.dialogs.shown[0].title, "Warning");
        EXPECT_EQ (rig.dialogs.shown[0].message, c.warning);
        // The refusal writes no file at all.
        EXPECT_EQ (rig.files.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
        EXPECT_EQ (rig.bank (c.kind), records);
    }
}

TEST (PatchPatternSequence, SavingWritesTheItemsAsTheyWereAtThePress)
{
    LibrarianRig rig;
    const auto atPress = makeBank (Kind::patterns, 90);
    const auto later = makeBank (Kind::patterns, 91);
    rig.receiveBank (Kind::patterns, atPress);
    rig.show (Kind::patterns, true);

    // The processor's timer hands a bank over while the modal chooser is open.
    rig.dialogs.whileShown = [&] (const ScriptedDialogs::Shown&) { rig.receiveBank (Kind::patterns, later); };
    const auto file = rig.files.getChildFile ("press.bpatt");
    rig.dialogs.fileAnswers.push_back (file);
    rig.click ("saveButton");
    // The file holds the bank from the press while the page now holds the later one, so the save
    // writes what it took before the chooser opened.
    EXPECT_EQ (fileBytes (file), atPress);
    EXPECT_EQ (rig.bank (Kind::patterns), later);
}

TEST (PatchPatternSequence, SendingEmptyRowsAsksFirstNamingThemInTheRightNumber)
{
    const struct
    {
        Kind kind;
        bool bank;
        std::initializer_list<int> emptyRows;
        const char* message;
    } cases[] = {
        { Kind::patterns, false, { 3 }, "Row [04] is empty: sending it writes an empty pattern into the Duvra." },
        { Kind::patterns,
          true,
          { 2 },
          "Row [03] of this bank is empty: sending it writes an empty pattern into the Duvra." },
        { Kind::sequences,
          true,
          { 2, 4 },
          "Rows [03], [05] of this bank are empty: sending it writes empty sequences into the Duvra." },
    };

    // Single mode names the current row (3, shown as [04]); bank mode names the empty rows of the
    // whole bank, worded singular or plural to match their count.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        LibrarianRig rig;
        rig.receiveBank (c.kind, makeBank (c.kind, 130, c.emptyRows));
        rig.show (c.kind, c.bank);
        rig.chooseRow (3);
        // Cancel is queued, so the box is answered and nothing is sent.
        rig.dialogs.okAnswers.push_back (false);
        rig.press ("sendButton");

        ASSERT_EQ (rig.dialogs.shown.size(), 1u);
        EXPECT_EQ (rig.dialogs.shown[0].kind, "okCancel");
        EXPECT_EQ (rig.dialogs.shown[0].title, "Warning");
        EXPECT_EQ (rig.dialogs.shown[0].message, juce::String (c.message) + "\n\nSend anyway?");
    }
}

//==============================================================================
TEST (PatchPatternSequence, TheChooserProposesALegalNameInTheLastUsedFolderOrTheHomeFolder)
{
    // The user's home folder, the fallback for a stored folder that is relative or no longer
    // exists.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const struct
    {
        const char* what;
        bool bank;
        juce::String recordName; // single mode: the current row's name
        int destination;         // bank mode
        juce::String storedFolder;
        juce::String proposed;
        bool inHome;
    } cases[] = {
        { "a name with a slash", false, "Bass/Lead", 0, {}, "BassLead.patch", true },
        { "an empty name", false, {}, 0, {}, "patch.patch", true },
        { "the third FLASH bank", true, {}, 2, {}, "bank_2.bpatch", true },
        { "a relative folder", true, {}, 0, "some/folder", "bank_0.bpatch", true },
        { "a folder gone", true, {}, 0, "/no/such/folder/here", "bank_0.bpatch", true },
        { "the folder last used", true, {}, 0, "<files>", "bank_0.bpatch", false },
    };

    // Names lose characters such as the slash ("Bass/Lead" becomes "BassLead"), an empty name
    // falls back to "patch", and a bank is proposed as bank_ plus the destination index, so the
    // third FLASH bank (index 2) gives bank_2.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        for (const bool save : { true, false })
        {
            LibrarianRig rig;
            // "<files>" stands for the rig's own folder, which is known only at run time.
            const auto folder = c.storedFolder == "<files>" ? rig.files.getFullPathName() : c.storedFolder;
            rig.content->setDefaultPath (folder);
            // A row that holds a patch, named or not: a file of empty rows is never saved.
            rig.content->receivePatch (make (Kind::patches, c.recordName, 5).data());
            rig.show (Kind::patches, c.bank);
            rig.destinations().setSelectedItemIndex (c.destination, juce::dontSendNotification);

            // No file answer is queued, so the chooser is cancelled and the only dialog recorded
            // is the chooser itself.
            rig.click (save ? "saveButton" : "loadButton");
            ASSERT_EQ (rig.dialogs.shown.size(), 1u);
            const auto& request = rig.dialogs.shown[0].file;
            EXPECT_EQ (rig.dialogs.shown[0].kind, save ? "save" : "open");
            EXPECT_EQ (request.start.getFileName(), c.proposed);
            EXPECT_EQ (request.start.getParentDirectory(), c.inHome ? home : rig.files);
            EXPECT_EQ (request.title, juce::String (save ? "Save " : "Load ") + (c.bank ? "patch bank" : "patch"));
            EXPECT_EQ (request.instructions, save ? "Please choose the filename and location..."
                                                  : "Please choose the file that you want to load...");
            EXPECT_EQ (request.patterns, c.bank ? "*.bpatch" : "*.patch");
            EXPECT_EQ (request.description, c.bank ? "Bank of patches file" : "Patch file");
            EXPECT_EQ (rig.content->getDefaultPath(), folder); // a cancelled chooser remembers nothing
        }
    }
}

TEST (PatchPatternSequence, AMissingExtensionIsAddedAndAnExistingFileIsOverwrittenOnlyWhenTheUserSaysSo)
{
    LibrarianRig rig;
    const auto records = makeBank (Kind::patches, 110);
    rig.receiveBank (Kind::patches, records);
    rig.show (Kind::patches, true);
    const auto typed = rig.files.getChildFile ("mybank");
    const auto written = rig.files.getChildFile ("mybank.bpatch");

    // The typed name lacks an extension: ".bpatch" is added, so mybank.bpatch is written and no
    // file named mybank appears.
    rig.dialogs.fileAnswers.push_back (typed);
    rig.click ("saveButton");
    EXPECT_FALSE (typed.exists());
    EXPECT_EQ (fileBytes (written), records);
    // A completed save remembers the chosen folder as the default path.
    EXPECT_EQ (rig.content->getDefaultPath(), rig.files.getFullPathName());
    EXPECT_EQ (rig.dialogs.shown.size(), 1u);

    for (const bool overwrite : { false, true })
    {
        // Each round first makes the target exist with three bytes, so the overwrite question must
        // come up.
        writeBytes (written, { 1, 2, 3 });
        rig.dialogs.shown.clear();
        rig.dialogs.fileAnswers.push_back (typed);
        rig.dialogs.okAnswers.push_back (overwrite);
        rig.click ("saveButton");
        ASSERT_EQ (rig.dialogs.shown.size(), 2u);
        EXPECT_EQ (rig.dialogs.shown[1].kind, "okCancel");
        EXPECT_EQ (rig.dialogs.shown[1].title, "File already exists");
        EXPECT_TRUE (rig.dialogs.shown[1].message.contains (written.getFullPathName()));
        // Cancel keeps the three bytes; OK replaces them with the bank.
        EXPECT_EQ (fileBytes (written), overwrite ? records : Bytes ({ 1, 2, 3 }));
    }
}

//==============================================================================
TEST (PatchPatternSequence, ReceivedMemoryAndSetupAreSavedExactlyAndAskedForAgainAfterAFailedWrite)
{
    // 3145728 bytes, three times 1048576, and 256 bytes of patterned data.
    const auto memory = patternedData (3145728, 21);
    const auto setup = patternedData (256, 22);
    const struct
    {
        int command;
        const Bytes& data;
        const char *title, *instructions, *patterns, *description, *proposed;
    } cases[] = {
        { 12, memory, "Save bulk data", "Please choose the file that you want to save... (*.dat)", "*.dat",
          "Duvra bulk data file", "bulk.dat" },
        { 45, setup, "Save setup data", "Please choose the file that you want to save... (*.setup)", "*.setup",
          "Duvra setup data file", "setup.setup" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        LibrarianRig rig;
        // "*.dat" without its first character is ".dat", the extension used in the file names
        // below.
        const auto extension = juce::String (c.patterns).substring (1);

        // Cancelled: the data is dropped, nothing is written.
        rig.content->saveBulkData (c.command, c.data.data(), c.data.size());
        ASSERT_EQ (rig.dialogs.shown.size(), 1u);
        const auto& request = rig.dialogs.shown[0].file;
        EXPECT_EQ (request.title, c.title);
        EXPECT_EQ (request.instructions, c.instructions);
        EXPECT_EQ (request.patterns, c.patterns);
        EXPECT_EQ (request.description, c.description);
        EXPECT_EQ (request.start.getFileName(), c.proposed);
        EXPECT_EQ (rig.files.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);

        // A write that fails asks again; the second file takes the data whole.
        const auto blocker = rig.files.getChildFile ("blocker");
        ASSERT_TRUE (blocker.replaceWithText ("x"));
        const auto good = rig.files.getChildFile ("backup" + extension);
        rig.dialogs.shown.clear();
        // The first answer lies inside a plain file and cannot be opened; the page shows the
        // error, then a second chooser that takes the second answer.
        rig.dialogs.fileAnswers = { blocker.getChildFile ("backup" + extension), good };
        rig.content->saveBulkData (c.command, c.data.data(), c.data.size());
        // Three dialogs: chooser, error box, chooser.
        ASSERT_EQ (rig.dialogs.shown.size(), 3u);
        EXPECT_EQ (rig.dialogs.shown[1].message, "Problem opening file");
        EXPECT_EQ (rig.dialogs.shown[2].kind, "save");
        EXPECT_EQ (fileBytes (good), c.data);
        EXPECT_EQ (rig.content->getDefaultPath(), rig.files.getFullPathName());
    }
}

TEST (PatchPatternSequence, AFactoryBankFillsThePatchRowsUpgradedAndTheComboShowsNothingChosenAgain)
{
    LibrarianRig rig;
    rig.show (Kind::patches, true);
    auto& combo = rig.find<juce::ComboBox> ("factoryBankCombo");
    ASSERT_TRUE (combo.isVisible());
    ASSERT_EQ (combo.getNumItems(), 5);
    EXPECT_EQ (combo.getItemText (2), "Factory bank 3");
    EXPECT_EQ (combo.getTextWhenNothingSelected(), "Choose factory patch bank...");

    // Combo ids start at 1, so id 3 picks "Factory bank 3", whose data getBankData gives at index
    // 2.
    combo.setSelectedId (3, juce::sendNotificationSync);
    const auto* factory = FactoryBanks::getBankData (2);
    for (int row = 0; row < 50; ++row)
    {
        const Bytes original (factory + 4096 * row, factory + 4096 * (row + 1));
        const auto record = rig.item (Kind::patches, row);
        // Factory records hold 1 at byte 24; the loaded ones hold 3 and a valid checksum, and the
        // names read from the original bytes still match.
        EXPECT_EQ (readUint32 (24, original.data()), 1u);
        EXPECT_EQ (readUint32 (24, record.data()), 3u);
        EXPECT_TRUE (checksumHolds (record)) << row;
        EXPECT_EQ (rig.loadSaveList().getRowText (row), expectedRow (row, nameOf (original)));
    }
    EXPECT_EQ (combo.getSelectedId(), 0);
    EXPECT_EQ (combo.getText(), "");
}

TEST (PatchPatternSequence, ClearSlotsEmptiesTheWholeBankOfTheKindShownInSingleModeToo)
{
    LibrarianRig rig;
    const auto patterns = makeBank (Kind::patterns, 120);
    const auto sequences = makeBank (Kind::sequences, 121);
    rig.receiveBank (Kind::patterns, patterns);
    rig.receiveBank (Kind::sequences, sequences);
    rig.show (Kind::patterns, false);
    // A row is chosen in single mode, yet clearing empties all eight pattern rows, not just row 3.
    rig.chooseRow (3);
    rig.click ("clearButton");
    EXPECT_EQ (rig.bank (Kind::patterns), Bytes (patterns.size()));
    // The other kind's bank is untouched.
    EXPECT_EQ (rig.bank (Kind::sequences), sequences);
    for (int row = 0; row < 8; ++row)
        EXPECT_EQ (rig.loadSaveList().getRowText (row), expectedRow (row, " "));
}

//==============================================================================
TEST (PatchPatternSequence, TypingRenamesTheCurrentItemAndShowingANameChangesNoByte)
{
    LibrarianRig rig;
    auto broken = make (Kind::patterns, "Groove", 130);
    // Names occupy bytes 8 to 23, so byte 12 is the fifth character, the "v" of "Groove", shown as
    // a space.
    broken[12] = 0x07; // a byte no name may hold
    broken[4] ^= 0xFF; // and a checksum that does not match
    auto bank = makeBank (Kind::patterns, 131, { 4 });
    std::copy (broken.begin(), broken.end(), bank.begin() + 2048 * 2);
    rig.receiveBank (Kind::patterns, bank);
    rig.show (Kind::patterns, false);

    // Shown, not renamed: the record keeps its bytes.
    rig.chooseRow (2);
    EXPECT_EQ (rig.nameEditor().getText(), "Groo e");
    rig.settle();
    // Showing a name with a bad byte and a bad checksum must not rewrite the record.
    EXPECT_EQ (rig.item (Kind::patterns, 2), broken);

    // Typed: 20 characters keep their first 16, and the record is stamped.
    rig.chooseRow (1);
    auto& editor = rig.nameEditor();
    editor.selectAll();
    editor.insertTextAtCaret ("Twenty characters!!!");
    rig.settle();
    const auto renamed = rig.item (Kind::patterns, 1);
    // Stored names are 16 bytes, so only the first 16 of the 20 typed characters are kept.
    EXPECT_EQ (nameOf (renamed), "Twenty character");
    EXPECT_TRUE (checksumHolds (renamed));
    EXPECT_EQ (rig.loadSaveList().getRowText (1), expectedRow (1, "Twenty character"));
    auto expected = slice (bank, Kind::patterns, 1);
    // The expected record is the old one with only bytes 8 to 23 copied in and a fresh checksum.
    std::copy (renamed.begin() + 8, renamed.begin() + 24, expected.begin() + 8);
    writeChecksum (expected);
    EXPECT_EQ (renamed, expected); // nothing but the name and the checksum

    // The editor takes 32 characters at most.
    editor.insertTextAtCaret (juce::String::repeatedString ("x", 40));
    // Text beyond 32 characters is dropped in the editor, though only 16 reach the record.
    EXPECT_EQ (editor.getText().length(), 32);
    rig.settle();

    // An empty row cannot be named.
    rig.chooseRow (4);
    editor.insertTextAtCaret ("Ghost");
    rig.settle();
    // Row 4 is empty in the bank, so typing there leaves its 2048 zero bytes and its blank text.
    EXPECT_EQ (rig.item (Kind::patterns, 4), Bytes (2048));
    EXPECT_EQ (rig.loadSaveList().getRowText (4), expectedRow (4, " "));
}

//==============================================================================
TEST (PatchPatternSequence, APresetDroppedOnTheLoadSaveListLandsOnTheRowItsPointNames)
{
    LibrarianRig rig;
    // Preset [05] edited but not stored: the drop takes the working copy, as the editor has it.
    auto& store = rig.store();
    // Preset index 4 is the one shown as [05].
    store.selectPreset (4);
    {
        // The working copy is edited under the store's preset lock.
        const juce::ScopedLock sl (store.getPresetLock());
        auto* working = store.getActiveWorking();
        std::memcpy (working + 8, "Edited pad      ", 16);
        // The checksum at byte 4 is recomputed over bytes 8 to 4095 (4088 bytes), so the edited
        // copy is still a valid patch.
        writeUint32 (4, working, checksumSwappedWords (working + 8, 4088));
    }
    // It must differ from the stored copy, or the drop could not show which one it took.
    const auto working = rig.workingPreset (4);
    ASSERT_NE (working, rig.storedPreset (4));
    auto& list = rig.loadSaveList();
    auto& presets = rig.presetsList();

    const struct
    {
        const char* what;
        juce::Point<int> at;
        int expectedRow; // -1: nothing changes
    } cases[] = {
        { "lower half of [12]", pointOnRow (list, 11, true), 11 },
        { "upper half of [12]", pointOnRow (list, 11, false), 10 },
        { "upper half of [01]", pointOnRow (list, 0, false), -1 },
        { "beside the list", { list.getWidth() + 5, list.getRowHeight() * 2 }, -1 },
    };
    // A point in a row's lower half drops on that row, one in its upper half on the row above: row
    // 11's upper half gives row 10, while row 0's upper half and a point beside the list change
    // nothing.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts from an empty patch bank, so only the dropped row can hold bytes.
        rig.click ("clearButton");
        // The drop is accepted in every case, even one that changes nothing.
        ASSERT_TRUE (dropRow (presets, list, 4, c.at));
        for (int row = 0; row < 50; ++row)
            EXPECT_EQ (rig.item (Kind::patches, row), row == c.expectedRow ? working : Bytes (4096)) << row;
        if (c.expectedRow >= 0)
        {
            EXPECT_EQ (list.getRowText (c.expectedRow), expectedRow (c.expectedRow, "Edited pad      "));
        }
    }
}

TEST (PatchPatternSequence, ARowDroppedOnThePresetsReplacesBothCopiesOnlyWhenItIsAValidPatch)
{
    LibrarianRig rig;
    // Row 5 is left empty for the refused drop below.
    auto bank = makeBank (Kind::patches, 140, { 5 });
    rig.receiveBank (Kind::patches, bank);
    auto& list = rig.loadSaveList();
    auto& presets = rig.presetsList();
    const auto record = slice (bank, Kind::patches, 2);
    const auto before = rig.storedPreset (6);

    // [06] is empty: refused without a word.
    ASSERT_TRUE (dropRow (list, presets, 5, pointOnRow (presets, 6, true)));
    // Both the stored and the working preset 6 still equal what was there before.
    EXPECT_EQ (rig.storedPreset (6), before);
    EXPECT_EQ (rig.workingPreset (6), before);

    // [03] onto [07].
    ASSERT_TRUE (dropRow (list, presets, 2, pointOnRow (presets, 6, true)));
    // A valid row replaces the stored and the working preset alike.
    EXPECT_EQ (rig.storedPreset (6), record);
    EXPECT_EQ (rig.workingPreset (6), record);
    EXPECT_EQ (presets.getRowText (6), expectedRow (6, "patch 3         "));
    EXPECT_TRUE (rig.dialogs.shown.empty());

    // Within one list: the row number would name a row of the other list.
    EXPECT_FALSE (dropRow (presets, presets, 2, pointOnRow (presets, 9, true)));
    EXPECT_FALSE (dropRow (list, list, 2, pointOnRow (list, 9, true)));

    // Patterns shown: rows can be dragged, but nothing takes them.
    rig.show (Kind::patterns, false);
    juce::SparseSet<int> rows;
    rows.addRange ({ 1, 2 });
    // While patterns are shown, the list describes dragged rows as "invalid", and the presets list
    // refuses them.
    EXPECT_EQ (list.getDragSourceDescription (rows).toString(), "invalid");
    EXPECT_FALSE (dropRow (list, presets, 1, pointOnRow (presets, 1, true)));
}

TEST (PatchPatternSequence, CopyAllMovesEveryPatchBothWays)
{
    LibrarianRig rig;
    auto bank = makeBank (Kind::patches, 150, { 10 });
    rig.receiveBank (Kind::patches, bank);
    // Row 10 is empty, so preset 10 must keep what it held before the copy.
    const auto presetTen = rig.storedPreset (10);

    rig.click ("copyAllToPresetsButton");
    for (int i = 0; i < 50; ++i)
    {
        const auto expected = i == 10 ? presetTen : slice (bank, Kind::patches, i); // an empty row is refused
        EXPECT_EQ (rig.storedPreset (i), expected) << i;
        EXPECT_EQ (rig.workingPreset (i), expected) << i;
        EXPECT_EQ (rig.presetsList().getRowText (i), expectedRow (i, nameOf (expected)));
    }

    rig.click ("clearButton");
    // After the bank is cleared, each row is filled from the preset's working copy.
    rig.click ("copyAllFromPresetsButton");
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ (rig.item (Kind::patches, i), rig.workingPreset (i)) << i;
}

//==============================================================================
TEST (PatchPatternSequence, ControlsAreLaidOutByThePageSize)
{
    LibrarianRig rig;
    for (const auto kind : { Kind::patches, Kind::patterns })
    {
        rig.show (kind, false);
        rig.page->setBounds (0, 0, 1000, 700);

        // The page's layout rules, worked out here for 1000 x 700.
        const int iw = 980, ih = 680, q = iw / 4, listW = (iw - 2 * q) / 2;
        // With integer division, rowH = max(27, 20) = 27 and ctrlH = max(56, 20) = 56; then kindW
        // = 490 / 3 = 163 and kindH = (int) 44.8 = 44.
        const int rowH = std::max (ih / 25, 20), ctrlH = std::max (ih / 12, 20);
        const int kindW = 2 * q / 3, kindH = (int) (ctrlH * 0.8);
        const bool patches = kind == Kind::patches;
        const struct
        {
            const char* id;
            juce::Rectangle<int> bounds;
        } expected[] = {
            { "patchesButton", { 10, 10, kindW, kindH } },
            { "patternButton", { kindW + 10, 10, kindW, kindH } },
            { "sequencesButton", { 2 * kindW + 10, 10, kindW, kindH } },
            { "singleButton", { 10, ctrlH + 10, q, kindH } },
            { "bankButton", { q + 10, ctrlH + 10, q, kindH } },
            { "loadButton", { 10, 2 * ctrlH + 10, q, ctrlH } },
            { "saveButton", { q + 10, 2 * ctrlH + 10, q, ctrlH } },
            { "nameEditor", { 10, 3 * ctrlH + 10, 2 * q, ctrlH } },
            { "factoryBankCombo", { 10, 3 * ctrlH + 10, q, ctrlH } },
            { "requestButton", { 10, 4 * ctrlH + 10, q, ctrlH } },
            { "sendButton", { q + 10, 4 * ctrlH + 10, q, ctrlH } },
            { "destinationCombo", { 10, 5 * ctrlH + 10, 2 * q, ctrlH } },
            { "clearButton", { 10, 6 * ctrlH + 10, q, ctrlH } },
            { "loadSaveLabel", { 2 * q + 10, 10, listW, rowH } },
            { "loadSaveList", { 2 * q + 10, rowH + 10, listW, patches ? ih - 2 * rowH : ih - rowH } },
            { "presetsLabel", { listW + 2 * q + 10, 10, listW, rowH } },
            { "presetsList", { listW + 2 * q + 10, rowH + 10, listW, ih - 2 * rowH } },
            // Under the lists, inside the page.
            { "copyAllToPresetsButton", { 2 * q + 10, ih - rowH + 10, q, rowH } },
            { "copyAllFromPresetsButton", { listW + 2 * q + 10, ih - rowH + 10, q, rowH } },
        };
        // The name editor and the factory combo share one place. The load/save list is 680 − 54 =
        // 626 high for patches, leaving a row for the copy-all buttons, and 653 for patterns.
        for (const auto& e : expected)
            EXPECT_EQ (rig.page->findChildWithID (e.id)->getBounds(), e.bounds) << e.id;
        // List rows are rowH high too, 27 for this page.
        EXPECT_EQ (rig.loadSaveList().getRowHeight(), rowH);
    }
}

TEST (PatchPatternSequence, TheCurrentRowIsDrawnInTheHighlightColourWithBlackText)
{
    LibrarianRig rig;
    rig.receiveBank (Kind::patches, makeBank (Kind::patches, 160));
    rig.chooseRow (1);
    auto& list = rig.loadSaveList();
    const int h = list.getRowHeight();
    // A transparent image 300 wide and one row high, painted as row 1 selected.
    juce::Image row (juce::Image::ARGB, 300, h, true);
    {
        juce::Graphics g (row);
        list.paintListBoxItem (1, g, 300, h, true);
    }
    // Pixel (2, 1) must carry the highlight colour 0xFFFFF12D, and the text check then looks for
    // an opaque black pixel in columns 5 to 99.
    EXPECT_EQ (row.getPixelAt (2, 1).getARGB(), 0xFFFFF12Du);
    bool hasBlack = false;
    for (int x = 5; x < 100 && ! hasBlack; ++x)
        for (int y = 0; y < h && ! hasBlack; ++y)
            hasBlack = row.getPixelAt (x, y).getARGB() == 0xFF000000u;
    EXPECT_TRUE (hasBlack);

    // Rows past the end draw nothing.
    juce::Image past (juce::Image::ARGB, 300, h, true);
    {
        juce::Graphics g (past);
        // Row 50 is one past the last of the 50 rows; painting it leaves the image fully
        // transparent.
        list.paintListBoxItem (50, g, 300, h, true);
    }
    EXPECT_EQ (past.getPixelAt (2, 1).getARGB(), 0u);
}
