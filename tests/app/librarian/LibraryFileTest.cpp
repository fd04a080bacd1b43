/*
 * Checks the librarian's file verdicts from the raw bytes alone, for each of the six file types in
 * the files table. Each case builds a known-good file with TestRecords' makeBank: the whole bank
 * for a bank type, or row 0 sliced out for a single file. The case then changes bytes to reach
 * each verdict: wrong size, no item of the kind, or doubtful with the offending rows listed. A
 * last test checks how row indices are written: one-based, two digits, with consecutive runs
 * joined.
 */
#include "TestRecords.h"

#include "librarian/LibraryFile.h"

#include <gtest/gtest.h>

// The checks of the six librarian files, by the file's bytes alone.

namespace
{
using Kind = LibraryItemKind;
using Verdict = LibraryFile::Check::Verdict;
using Bytes = std::vector<uint8_t>;
using namespace TestRecords;

// One row per file type: the kind, whether it is a bank, its exact byte size, its extension and
// the size error text the type carries. Bank sizes are the single size times the row count, e.g.
// 204800 = 50 × 4096 for patches and 16384 = 8 × 2048 for patterns.
struct FileCase
{
    Kind kind;
    bool bank;
    int size;
    const char* extension;
    const char* sizeError;
};

constexpr FileCase files[] = {
    { Kind::patches, false, 4096, ".patch", "Patch file size error" },
    { Kind::patches, true, 204800, ".bpatch", "Patch bank file size error" },
    { Kind::patterns, false, 2048, ".patt", "Pattern file size error" },
    { Kind::patterns, true, 16384, ".bpatt", "Pattern bank file size error" },
    { Kind::sequences, false, 53248, ".seq", "Sequence file size error" },
    { Kind::sequences, true, 425984, ".bseq", "Sequence bank file size error" },
};

// Builds a bank of seeded records with the listed rows left empty; a single-item case keeps only
// row 0 of it.
Bytes fileOf (const FileCase& f, uint32_t seed, std::initializer_list<int> emptyRows = {})
{
    const auto bank = makeBank (f.kind, seed, emptyRows);
    return f.bank ? bank : slice (bank, f.kind, 0);
}
} // namespace

TEST (LibraryFile, EachTypeTakesExactlyItsSizeAndRecordsOfItsKind)
{
    for (const auto& f : files)
    {
        SCOPED_TRACE (f.extension);
        const auto& type = LibraryFile::typeOf (f.kind, f.bank);
        EXPECT_EQ (type.size, f.size);
        EXPECT_STREQ (type.extension, f.extension);
        EXPECT_STREQ (type.sizeErrorText, f.sizeError);

        auto good = fileOf (f, 3);
        EXPECT_EQ (LibraryFile::check (type, good.data(), good.size()).verdict, Verdict::good);

        for (const int delta : { -1, 1 })
        {
            // The bytes are zeros, which alone give noItemOfKind, so a wrongSize verdict here
            // shows that size is judged ahead of content.
            Bytes other ((size_t) ((int) good.size() + delta));
            EXPECT_EQ (LibraryFile::check (type, other.data(), other.size()).verdict, Verdict::wrongSize);
        }
        // A null pointer with length 0 gets the same wrongSize verdict as a wrong length.
        EXPECT_EQ (LibraryFile::check (type, nullptr, 0).verdict, Verdict::wrongSize);

        // Nothing of its kind: all zeros, or a record of another kind in its place.
        const Bytes zeros ((size_t) f.size);
        EXPECT_EQ (LibraryFile::check (type, zeros.data(), zeros.size()).verdict, Verdict::noItemOfKind);
        auto retagged = good;
        // Flips the low bit of the first byte of every record, stepping by the kind's record size.
        // A single file is one record, so only byte 0 changes; a bank of 8 sequences changes bytes
        // 0, 53248, 106496 and so on.
        for (size_t at = 0; at < retagged.size(); at += (size_t) LibraryKinds::layoutOf (f.kind).recordSize)
            retagged[at] ^= 0x01;
        EXPECT_EQ (LibraryFile::check (type, retagged.data(), retagged.size()).verdict, Verdict::noItemOfKind);

        // One byte of a record's checksummed part changed: loadable, but only after asking.
        auto damaged = good;
        // Byte 100 lies in row 0 for every type because the smallest record is 2048 bytes, so
        // exactly row 0 is reported; foreignRows stays empty because no record's first bytes are
        // touched.
        damaged[100] ^= 0x40;
        const auto check = LibraryFile::check (type, damaged.data(), damaged.size());
        EXPECT_EQ (check.verdict, Verdict::doubtful);
        EXPECT_EQ (check.badChecksumRows, juce::Array<int> ({ 0 }));
        EXPECT_TRUE (check.foreignRows.isEmpty());
    }
}

TEST (LibraryFile, ABankNamesItsForeignAndDamagedRowsAndTakesEmptyRowsAsTheyAre)
{
    for (const auto& f : files)
    {
        // Only bank types can mix good, empty, foreign and damaged rows in one file.
        if (! f.bank)
            continue;
        SCOPED_TRACE (f.extension);
        const auto& type = LibraryFile::typeOf (f.kind, f.bank);
        const int recordSize = LibraryKinds::layoutOf (f.kind).recordSize;

        // Rows 0 and 7 are made empty; empty rows alone do not make a bank doubtful, so it is
        // still good.
        auto file = fileOf (f, 9, { 0, 7 });
        EXPECT_EQ (LibraryFile::check (type, file.data(), file.size()).verdict, Verdict::good);

        // Offsets are recordSize × row plus a byte within the record; rows are zero-based here
        // while the trailing comments name them one-based, as shown.
        file[(size_t) recordSize * 1 + 2] = 0x00;   // row [02] loses its tag
        file[(size_t) recordSize * 7 + 9] = 0x01;   // row [08] was empty, now holds a stray byte
        file[(size_t) recordSize * 3 + 30] ^= 0x10; // row [04] damaged
        file[(size_t) recordSize * 4 + 5] ^= 0x10;  // row [05] with a wrong checksum
        const auto check = LibraryFile::check (type, file.data(), file.size());
        EXPECT_EQ (check.verdict, Verdict::doubtful);
        // Row 1 lost its tag and empty row 7 now holds a byte, so both count as foreign; rows 3
        // and 4 keep their tags and are reported for their checksums instead.
        EXPECT_EQ (check.foreignRows, juce::Array<int> ({ 1, 7 }));
        EXPECT_EQ (check.badChecksumRows, juce::Array<int> ({ 3, 4 }));

        // The question groups foreign rows as a comma list and the checksum rows as a run, in
        // describeRows' format.
        const auto question = LibraryFile::describeDoubts (type, check);
        EXPECT_TRUE (question.contains ("[02], [08] hold no " + juce::String (LibraryKinds::layoutOf (f.kind).word)))
            << question;
        EXPECT_TRUE (question.contains ("[04]-[05] do not match their checksums")) << question;
    }
}

TEST (LibraryFile, RowsAreNamedByTheirNumbersWithRunsJoined)
{
    const struct
    {
        juce::Array<int> rows;
        const char* text;
    } cases[] = {
        { {}, "" },
        { { 0 }, "[01]" },
        { { 0, 1 }, "[01]-[02]" },
        { { 1, 4, 5, 6, 9 }, "[02], [05]-[07], [10]" },
        { { 48, 49 }, "[49]-[50]" },
    };
    // Take {1, 4, 5, 6, 9}: each index n is shown as n + 1 in two digits, and 4, 5, 6 form one run
    // written as its first and last, giving "[02], [05]-[07], [10]".
    for (const auto& c : cases)
        EXPECT_EQ (LibraryKinds::describeRows (c.rows), c.text);
}
