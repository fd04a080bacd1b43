/*
 * Holds the six file types in one table, together with the pure steps the librarian runs on a
 * file's bytes. check sorts each record by its tag and checksum. The describe functions turn a
 * check, or a save with nothing in it, into the text the page shows. load and save copy bytes
 * between a file and a bank. typeOf finds a type by its place in the table, so the table's order
 * matters.
 */
#include "LibraryFile.h"

#include <cstring>

namespace
{
using Kind = LibraryItemKind;

// By kind, single before bank.
constexpr LibraryFile::Type types[] = {
    { Kind::patches, false, ".patch", "Patch file", "patch", PatchLayout::recordSize, "Patch file size error",
      "Patch file content error" },
    { Kind::patches, true, ".bpatch", "Bank of patches file", "patch bank", BankLayout::patchBankSize,
      "Patch bank file size error", "Patch bank file content error" },
    { Kind::patterns, false, ".patt", "Pattern file", "pattern", PatternLayout::recordSize, "Pattern file size error",
      "Pattern file content error" },
    { Kind::patterns, true, ".bpatt", "Bank of patterns file", "pattern bank", BankLayout::patternBankSize,
      "Pattern bank file size error", "Pattern bank file content error" },
    { Kind::sequences, false, ".seq", "Sequence file", "sequence", SequenceLayout::recordSize,
      "Sequence file size error", "Sequence file content error" },
    { Kind::sequences, true, ".bseq", "Bank of sequences file", "sequence bank", BankLayout::sequenceBankSize,
      "Sequence bank file size error", "Sequence bank file content error" },
};

// Zero bytes count as all zeros.
bool isAllZeros (const uint8_t* bytes, size_t size) noexcept
{
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}
} // namespace

namespace LibraryFile
{
const Type& typeOf (LibraryItemKind kind, bool bank) noexcept
{
    // The entry is found as kind × 2, plus one for a bank, so kind 1 with a bank picks entry 3.
    // This holds only while the table keeps kind order with single before bank.
    return types[(size_t) kind * 2 + (bank ? 1 : 0)];
}

Check check (const Type& type, const uint8_t* bytes, size_t size)
{
    Check result;
    // A missing buffer or any size but the exact one stops here, with both row lists empty.
    if (bytes == nullptr || size != (size_t) type.size)
    {
        result.verdict = Check::Verdict::wrongSize;
        return result;
    }

    const auto recordSize = (size_t) LibraryKinds::layoutOf (type.kind).recordSize;
    // rows counts the whole records in the file; bytes past the last whole record are never looked
    // at.
    const int rows = (int) (size / recordSize);
    int ofKind = 0;
    for (int row = 0; row < rows; ++row)
    {
        const auto* record = bytes + recordSize * (size_t) row;
        // A tagged row counts toward the kind and has its checksum checked. An untagged row that
        // is not all zeros is foreign, while an all-zero untagged row is an empty bank row and
        // raises no doubt.
        if (LibraryKinds::hasTag (type.kind, record))
        {
            ++ofKind;
            if (! LibraryKinds::hasValidChecksum (type.kind, record))
                result.badChecksumRows.add (row);
        }
        else if (! isAllZeros (record, recordSize))
        {
            result.foreignRows.add (row);
        }
    }

    // noItemOfKind wins over any foreign rows: a bank of only foreign rows reports noItemOfKind. A
    // bank with three tagged rows, one failing its checksum, plus one foreign row is doubtful,
    // with both lists filled.
    if (ofKind == 0)
        result.verdict = Check::Verdict::noItemOfKind;
    else if (! result.foreignRows.isEmpty() || ! result.badChecksumRows.isEmpty())
        result.verdict = Check::Verdict::doubtful;
    return result;
}

juce::String describeDoubts (const Type& type, const Check& check)
{
    const juce::String word = LibraryKinds::layoutOf (type.kind).word;
    // A single file can only be doubtful through its checksum, because an untagged single record
    // already gives noItemOfKind.
    if (! type.bank)
        return "The " + word + " in this file does not match its checksum: it may be damaged.\n\nLoad it anyway?";

    juce::StringArray lines;
    lines.add ("Some rows of this " + juce::String (type.titleWord) + " file may be damaged:");
    const auto one = [] (const juce::Array<int>& rows) { return rows.size() == 1; };
    if (! check.foreignRows.isEmpty())
        lines.add (LibraryKinds::describeRows (check.foreignRows) +
                   (one (check.foreignRows) ? " holds no " : " hold no ") + word + " and will be empty.");
    if (! check.badChecksumRows.isEmpty())
        lines.add (LibraryKinds::describeRows (check.badChecksumRows) +
                   (one (check.badChecksumRows) ? " does not match its checksum." : " do not match their checksums."));
    lines.add ({});
    lines.add ("Load the file anyway?");
    return lines.joinIntoString ("\n");
}

juce::String describeNothingToSave (const Type& type, int row)
{
    const auto& layout = LibraryKinds::layoutOf (type.kind);
    if (type.bank)
        return "The " + juce::String (type.titleWord) + " is empty: there are no " + layout.plural + " to save.";
    // The row goes through describeRows as a one-row list, so it reads as it does in the doubt
    // messages.
    return "Row " + LibraryKinds::describeRows ({ row }) + " is empty: there is no " + layout.word + " to save.";
}

void load (const Type& type, const uint8_t* bytes, uint8_t* destination) noexcept
{
    const auto recordSize = (size_t) LibraryKinds::layoutOf (type.kind).recordSize;
    // Steps through the file one record at a time. Untagged rows are written as zeros, so foreign
    // rows arrive as empty rows.
    for (size_t offset = 0; offset < (size_t) type.size; offset += recordSize)
    {
        if (! LibraryKinds::hasTag (type.kind, bytes + offset))
        {
            std::memset (destination + offset, 0, recordSize);
            continue;
        }
        std::memcpy (destination + offset, bytes + offset, recordSize);
        // The upgrade works on the copy, and the file's bytes stay as they were, so check had
        // already judged the raw checksums before any rewrite.
        if (type.kind == LibraryItemKind::patches)
            upgradePatchRecord (destination + offset);
    }
}

void save (const Type& type, const uint8_t* bank, int row, uint8_t* file) noexcept
{
    // A bank file starts at the bank's first byte; a single file starts at the record at row,
    // which the caller must keep within the bank.
    const auto* first = type.bank ? bank : bank + (size_t) LibraryKinds::layoutOf (type.kind).recordSize * (size_t) row;
    std::memcpy (file, first, (size_t) type.size);
}
} // namespace LibraryFile
