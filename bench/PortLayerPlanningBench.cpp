#include "MIDIProcessor.h"
#include "SynthDataLayout.h"
#include "support/InMemoryMidiPorts.h"
#include "support/PatternedBytes.h"
#include "support/RecordingOwner.h"

// The benchmark build has no test library: the in-memory ports are compiled in here.
#include "support/InMemoryMidiPorts.cpp"

#include <benchmark/benchmark.h>

// The worker's planning of a restore of the whole memory (about 49,000 messages) into the port layer: from
// taking the request to every message queued on the synthesizer output's sender. The output's sender keeps
// due times on the real clock, as a system port's does, so that meanwhile it sends the first messages and
// waits for the rest. The aim is under 50 ms. Counter: messages, those queued by one restore.
namespace
{
constexpr const char* duvraOut = "Duvra-6 Out";

void restoreIntoPortLayer (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto memory = patternedData (SynthDataLayout::wholeMemorySize);

    InMemoryMidiPorts ports (&MillisecondClock::getDefault(), TimedMidiSender::Timing::atDueTimes);
    ports.setOutputs ({ duvraOut });
    RecordingOwner owner;
    {
        MIDIProcessor processor (&owner, ports, MillisecondClock::getDefault(), false);
        processor.refreshAllDeviceLists();

        size_t queued = 0;
        for (auto _ : state)
        {
            state.PauseTiming();
            // A fresh output each time: the last restore would keep the synthesizer busy for minutes.
            processor.closeDevice (false, true, 0);
            processor.openDevice (false, true, 0);
            if (! processor.postRequest (RequestType::sendBulkData, memory.data(), (int32_t) memory.size()))
            {
                state.SkipWithError ("refused");
                break;
            }
            state.ResumeTiming();

            processor.processPendingRequest();

            state.PauseTiming();
            const auto unsentBefore = ports.getUnsentAtClose (duvraOut).size();
            processor.closeDevice (false, true, 0); // what is still queued is recorded as unsent
            queued = ports.getSent (duvraOut).size() + ports.getUnsentAtClose (duvraOut).size() - unsentBefore;
            ports.clearSent();
            state.ResumeTiming();
        }
        state.counters["messages"] = (double) queued;
    }
}
} // namespace

BENCHMARK (restoreIntoPortLayer)->Unit (benchmark::kMillisecond)->Iterations (10);
