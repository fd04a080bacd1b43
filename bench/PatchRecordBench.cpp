#include "PatchRecord.h"

#include <benchmark/benchmark.h>

#include <vector>

// A patch is restamped after every parameter change, so this is on the path of every knob move.
static void BM_StampPatchRecord (benchmark::State& state)
{
    std::vector<uint8_t> record (PatchLayout::recordSize, 0x42);
    uint8_t scratch[PatchLayout::checksummedBytes];
    for (auto _ : state)
    {
        record[100]++;
        stampPatchRecord (scratch, record.data());
        benchmark::DoNotOptimize (record.data());
    }
    state.SetBytesProcessed ((int64_t) state.iterations() * PatchLayout::checksummedBytes);
}
BENCHMARK (BM_StampPatchRecord);
