#include "SysExCodec.h"
#include "support/SynthSysExFramer.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

// A whole-memory backup (3 MiB) and a single patch, both ways. Bytes processed count the data bytes, so
// the rate compares directly with the fastest send rate of 110000 bytes/s.
namespace
{
constexpr size_t wholeMemory = 3u * 1024u * 1024u;
constexpr size_t patch = 4096;

std::vector<uint8_t> benchData (size_t size)
{
    std::vector<uint8_t> data (size);
    uint32_t x = 12345;
    for (auto& b : data)
    {
        x = x * 1664525u + 1013904223u;
        b = (uint8_t) (x >> 24);
    }
    return data;
}

void encode (benchmark::State& state)
{
    const auto size = (size_t) state.range (0);
    const auto data = benchData (size);
    std::vector<uint8_t> out (getEncodedSysExSize (size));
    for (auto _ : state)
    {
        const auto n = encodeSysExData (out.data(), out.size(), data.data(), (uint32_t) size, SysExCommand::bulkData,
                                        {}, SysExFrame::duvraModelId, 1);
        benchmark::DoNotOptimize (n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) size);
}

// Unpacking works in place, so each pass first restores the received bytes; the copy is counted in the
// time, which makes the figure a little pessimistic.
void unpack (benchmark::State& state)
{
    const auto size = (size_t) state.range (0);
    const auto received = SynthSysExFramer (12).frameReply (benchData (size));
    std::vector<uint8_t> buffer (received.size());
    for (auto _ : state)
    {
        std::memcpy (buffer.data(), received.data(), received.size());
        const auto n = unpackSysExData (buffer.data(), (uint32_t) buffer.size());
        benchmark::DoNotOptimize (n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) size);
}
} // namespace

BENCHMARK (encode)->Name ("SysExEncode/wholeMemory")->Arg ((int64_t) wholeMemory);
BENCHMARK (encode)->Name ("SysExEncode/patch")->Arg ((int64_t) patch);
BENCHMARK (unpack)->Name ("SysExUnpack/wholeMemory")->Arg ((int64_t) wholeMemory);
BENCHMARK (unpack)->Name ("SysExUnpack/patch")->Arg ((int64_t) patch);
