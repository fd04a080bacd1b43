#include "PatchRecord.h"
#include "SynthDataLayout.h"
#include "support/PatternedBytes.h"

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

// The checksum alone over a whole-memory image: what encoding a backup and checking a received one spend on it.
static void BM_ChecksumWholeMemory (benchmark::State& state)
{
    const auto memory = patternedData (SynthDataLayout::wholeMemorySize, 3);
    for (auto _ : state)
        benchmark::DoNotOptimize (checksumSwappedWords (memory.data(), memory.size()));
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) memory.size());
}
BENCHMARK (BM_ChecksumWholeMemory);
