#pragma once

#include "LibraryItemKind.h"

/** The six librarian files: one record or a whole bank of patches, patterns or sequences, raw, without
    header or trailer. Pure functions of the file's bytes, so that the page only shows their results. */
namespace LibraryFile
{
/** What a file type is called and how big it is. */
struct Type
{
    LibraryItemKind kind;
    bool bank;
    const char* extension;        // ".bpatch"
    const char* description;      // "Bank of patches file"
    const char* titleWord;        // "patch bank": "Save patch bank", "Load patch bank"
    int size;                     // exactly, in bytes
    const char* sizeErrorText;    // "Patch bank file size error"
    const char* contentErrorText; // "Patch bank file content error"
};

const Type& typeOf (LibraryItemKind kind, bool bank) noexcept;

/** What loading a file would bring. */
struct Check
{
    enum class Verdict
    {
        good,         // every record of the kind and intact, or an empty bank row
        wrongSize,    // not exactly the type's size: nothing may change
        noItemOfKind, // a single item without its kind's tag, or a bank without one record of its kind
        doubtful      // loadable, but some rows would come out empty or carry a wrong checksum: ask first
    };

    Verdict verdict = Verdict::good;
    juce::Array<int> foreignRows;     // neither all zeros nor of the kind: they load as empty rows
    juce::Array<int> badChecksumRows; // of the kind, with a checksum that does not match
};

/** Looks at every record of the file, checksums before any upgrade of older patches rewrites them. */
Check check (const Type& type, const uint8_t* bytes, size_t size);

/** The question a doubtful file asks: which rows will be empty and which fail their checksum. */
juce::String describeDoubts (const Type& type, const Check& check);

/** Why nothing is saved when the file would hold no item of its kind (check says noItemOfKind): the
    single row or the whole bank is empty. */
juce::String describeNothingToSave (const Type& type, int row);

/** Copies a checked file (type.size bytes) into the destination: a bank's records in row order, or the
    single record. Rows not of the kind come out as zeros, patches upgraded to the current format, every
    other record as it was. */
void load (const Type& type, const uint8_t* bytes, uint8_t* destination) noexcept;

/** The bytes of the file: the whole bank (rows in order) or the record at row. type.size bytes are
    written into file. */
void save (const Type& type, const uint8_t* bank, int row, uint8_t* file) noexcept;
} // namespace LibraryFile
