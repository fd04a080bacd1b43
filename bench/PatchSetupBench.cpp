#include "PatchSetup.h"
#include "Percentile.h"

#include <benchmark/benchmark.h>

#include <chrono>

// What showing the current patch's mapping costs the Edit Patch-Setup page, on every panel refresh (at most
// one per 40 ms tick, while the synthesizer streams changes): its 24 rows set from the patch. A row's
// destination list is made anew only when its page moves to another list; the first benchmark moves every
// row to another list on every refresh, the worst case, the second keeps the lists and changes the
// destinations. Reported per refresh of the 24 rows, with the median and the 99th percentile.

namespace
{
/** No store, no processor: only the page's own work is measured. */
struct NoHost : PatchEditorHost
{
    SettingsStore* getSettingsStore() override { return nullptr; }
    MIDIProcessor* getMidiProcessor() override { return nullptr; }
};

using Clock = std::chrono::steady_clock;

template <typename PageAndDestination> void measureRefreshes (benchmark::State& state, PageAndDestination&& entry)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    NoHost host;
    juce::LookAndFeel_V4 look;
    PatchSetup setup (host, look);
    setup.setSize (1280, 674);

    std::vector<double> microseconds;
    int refresh = 0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        for (int row = 0; row < PatchSetup::numRows; ++row)
        {
            const auto [page, destination] = entry (refresh, row);
            setup.setMappingRow (row, page, destination);
        }
        const auto elapsed = std::chrono::duration<double> (Clock::now() - start).count();
        state.SetIterationTime (elapsed);
        microseconds.push_back (elapsed * 1.0e6);
        ++refresh;
    }

    state.counters["p50_us"] = percentile (microseconds, 0.50);
    state.counters["p99_us"] = percentile (microseconds, 0.99);
}
} // namespace

static void BM_MappingRowsAllChangingList (benchmark::State& state)
{
    // "global params", a parameter page and "patch settings" in turn: every row changes list every time.
    constexpr int pages[] = { 1, 2, 35 };
    measureRefreshes (state, [&] (int refresh, int row)
                      { return std::pair<int, int> (pages[(refresh + row) % 3], (refresh + row) % 6); });
}
BENCHMARK (BM_MappingRowsAllChangingList)->UseManualTime()->Iterations (3000)->Unit (benchmark::kMicrosecond);

static void BM_MappingRowsKeepingTheirLists (benchmark::State& state)
{
    measureRefreshes (state,
                      [&] (int refresh, int row) { return std::pair<int, int> (2 + row, (refresh + row) % 49); });
}
BENCHMARK (BM_MappingRowsKeepingTheirLists)->UseManualTime()->Iterations (3000)->Unit (benchmark::kMicrosecond);
