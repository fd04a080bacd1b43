#include "SysExCodec.h"

#include <vector>

// A compressed screenshot of any length must never write past the 4096-byte image.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    std::vector<uint8_t> source (data, data + size);
    std::vector<uint8_t> image (ScreenImage::imageSize);
    const auto written = decodeScreenImage (source.data(), source.size(), image.data());
    if (written > ScreenImage::imageSize || (size == 0 && written != 0))
        __builtin_trap();
    return 0;
}
