#include "librarian/LibraryFile.h"

#include <cstring>
#include <vector>

// Whatever a librarian file holds, its check reads only its bytes and names rows that exist; a file it
// lets through loads into rows that are either empty or of the kind, and one that needed no upgrade
// saves back byte for byte.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    // First byte: the type (kind and mode) and whether the rest is taken as it is or repeated to the
    // type's size, so that files of the right size are common.
    const int kind = (data[0] & 3) % numLibraryItemKinds;
    const bool bank = (data[0] & 4) != 0;
    const bool exactSize = (data[0] & 8) != 0;
    const auto& type = LibraryFile::typeOf (static_cast<LibraryItemKind> (kind), bank);
    const uint8_t* body = data + 1;
    const size_t bodySize = size - 1;

    std::vector<uint8_t> file;
    if (exactSize && bodySize > 0)
        for (size_t i = 0; i < (size_t) type.size; ++i)
            file.push_back (body[i % bodySize]);
    else
        file.assign (body, body + bodySize);

    const auto check = LibraryFile::check (type, file.data(), file.size());
    using Verdict = LibraryFile::Check::Verdict;
    if ((check.verdict == Verdict::wrongSize) != (file.size() != (size_t) type.size))
        __builtin_trap();

    const auto& layout = LibraryKinds::layoutOf (type.kind);
    const int rows = type.size / layout.recordSize;
    for (const auto* list : { &check.foreignRows, &check.badChecksumRows })
        for (const int row : *list)
            if (row < 0 || row >= rows)
                __builtin_trap();
    (void) LibraryFile::describeDoubts (type, check);

    if (check.verdict == Verdict::wrongSize || check.verdict == Verdict::noItemOfKind)
        return 0;

    std::vector<uint8_t> loaded ((size_t) type.size);
    LibraryFile::load (type, file.data(), loaded.data());

    bool upgraded = false;
    for (int row = 0; row < rows; ++row)
    {
        const auto* original = file.data() + (size_t) layout.recordSize * (size_t) row;
        const auto* record = loaded.data() + (size_t) layout.recordSize * (size_t) row;
        if (! LibraryKinds::hasTag (type.kind, record))
        {
            for (int i = 0; i < layout.recordSize; ++i)
                if (record[i] != 0)
                    __builtin_trap(); // a row not of the kind comes out empty
            continue;
        }
        if (type.kind == LibraryItemKind::patches && readUint32 (PatchLayout::versionOffset, original) < 3)
            upgraded = true;
    }

    std::vector<uint8_t> saved ((size_t) type.size);
    LibraryFile::save (type, loaded.data(), 0, saved.data());
    if (saved != loaded)
        __builtin_trap();
    if (! upgraded && check.foreignRows.isEmpty() && saved != file)
        __builtin_trap();
    return 0;
}
