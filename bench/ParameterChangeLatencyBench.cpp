#include "LatencyProbe.h"
#include "MIDIProcessor.h"
#include "Percentile.h"
#include "SettingsStore.h"
#include "support/InMemoryMidiPorts.h"
#include "support/RecordingOwner.h"
#include "support/ScriptedDialogs.h"

// The benchmark build has no test library: the in-memory ports are compiled in here.
#include "support/InMemoryMidiPorts.cpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

// From a knob's parameter change posted on one thread to the last of its four NRPN controllers recorded
// at the synthesizer's in-memory output, with the worker thread and the output's sender thread running as
// in the program. Reported as
// the median, the 99th and 99.9th percentiles and the maximum; the aims are a p99 below 0.2 ms, 5% of the
// 3.84 ms one NRPN takes on a 31250-baud cable, and a p99.9 and maximum below 1 ms on a quiet machine.
namespace
{
using Clock = BenchClock;
constexpr const char* duvraOut = "Duvra-6 Out";
constexpr int dataEntryLsb = 38;

void parameterChangeToNrpn (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto root = juce::File::createTempFile ("duvra-bench");

    LastControllerSeen seen;
    InMemoryMidiPorts ports (&MillisecondClock::getDefault());
    ports.onMessageSent = [&seen] (const juce::String& output, const InMemoryMidiPorts::SentMessage& sent)
    {
        if (output == duvraOut && sent.message.isControllerOfType (dataEntryLsb))
            seen.record();
    };
    ports.setOutputs ({ duvraOut });

    {
        ScriptedDialogs dialogs;
        SettingsStore store (dialogs, root.getChildFile ("DuvraEdit"));
        RecordingOwner owner;
        owner.store = &store;
        owner.tab = TabIndex::settings;

        MIDIProcessor processor (&owner, ports, MillisecondClock::getDefault(), true);
        processor.refreshAllDeviceLists();
        processor.openDevice (false, true, 0);

        std::vector<double> microseconds;
        microseconds.reserve (1u << 16);
        uint64_t sentChanges = 0;

        for (auto _ : state)
        {
            // Section, code and value byte all change, so that none of the four controllers is left out as
            // already known to the synthesizer.
            const auto odd = (uint8_t) (sentChanges & 1);
            const ParameterChange change{ (uint8_t) (2 + odd), (uint8_t) (1 + 4 * odd), (uint8_t) (60 + odd),
                                          (uint8_t) (sentChanges & 0x7F) };

            // The output's record of what was sent would otherwise grow by doubling inside the timed
            // window, a copy of milliseconds at iterations 2048, 4096, 8192 and 16384.
            ports.clearSent();

            const auto start = Clock::now();
            processor.postRequest (RequestType::queueParameterChange, change);
            const auto end = seen.waitFor (++sentChanges);

            const auto elapsed = std::chrono::duration<double> (end - start).count();
            state.SetIterationTime (elapsed);
            microseconds.push_back (elapsed * 1.0e6);
        }

        state.counters["p50_us"] = percentile (microseconds, 0.50);
        state.counters["p99_us"] = percentile (microseconds, 0.99);
        state.counters["p99.9_us"] = percentile (microseconds, 0.999);
        state.counters["max_us"] = *std::max_element (microseconds.begin(), microseconds.end());
    }

    root.deleteRecursively();
}
} // namespace

BENCHMARK (parameterChangeToNrpn)->UseManualTime()->Iterations (20000)->Unit (benchmark::kMicrosecond);
