#include "PatchRecord.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Any 4096 bytes loaded from a file go through validation, naming and the upgrade.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    std::vector<uint8_t> record (PatchLayout::recordSize, 0);
    std::memcpy (record.data(), data, std::min (size, record.size()));
    (void) isValidPatchRecord (record.data());
    (void) getRecordName (record.data());
    const bool wasOld = readUint32 (PatchLayout::versionOffset, record.data()) < PatchLayout::currentVersion;
    upgradePatchRecord (record.data());
    if (wasOld && std::memcmp (record.data(), patchRecordTag, 4) == 0 && ! isValidPatchRecord (record.data()))
        __builtin_trap(); // an upgraded record with the right tag must be valid
    for (int entry = -2; entry < 26; ++entry)
        setMappingEntry (record.data() + PatchLayout::mappingOffset, entry,
                         getMappingEntry (record.data() + PatchLayout::mappingOffset, entry) + 1);
    return 0;
}
