#include "SysExCodec.h"

#include <vector>

// Whatever a synthesizer input delivers is unpacked in place; the exactly sized copy makes any read or
// write past the received bytes visible to the address sanitizer.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    std::vector<uint8_t> received (data, data + size);
    const auto decoded = unpackSysExData (received.data(), (uint32_t) received.size());
    if (decoded > (size > 12 ? size - 12 : 0))
        __builtin_trap(); // the data can never outgrow what followed the first header
    return 0;
}
