#include "MIDIProcessor.h"
#include "support/InMemoryMidiPorts.h"
#include "support/ManualClock.h"
#include "support/RecordingOwner.h"
#include "support/SynthSysExFramer.h"

// The benchmark build has no test library: the in-memory ports are compiled in here.
#include "support/InMemoryMidiPorts.cpp"

#include <benchmark/benchmark.h>

#include <random>

// A whole-memory reply (3 MiB of data, about 4.3 MB on the wire) from the synthesizer's input callback
// through the input queue, the reply collector and the decoder to the hand-over, on one thread: the
// worker pass runs whenever the queue is half full. Reported in bytes on the wire per second; a USB-MIDI
// cable brings about 1 MB/s.
namespace
{
constexpr const char* duvraIn = "Duvra-6 In";

/** The processor with its hand-over opened up, so that the benchmark can take it as the timer would. */
class BenchProcessor : public MIDIProcessor
{
public:
    using MIDIProcessor::duvraInFifo;
    using MIDIProcessor::handOverData;
    using MIDIProcessor::handOverReady;
    using MIDIProcessor::MIDIProcessor;
};

void wholeMemoryReplyReceive (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    ManualClock clock (100000);
    InMemoryMidiPorts ports (&clock);
    ports.setInputs ({ duvraIn });
    RecordingOwner owner;
    owner.tab = TabIndex::settings;

    std::vector<uint8_t> memory (SynthDataLayout::wholeMemorySize);
    std::mt19937 random (12);
    for (auto& byte : memory)
        byte = (uint8_t) random();
    std::vector<juce::MidiMessage> messages;
    size_t wireBytes = 0;
    for (const auto& m :
         SynthSysExFramer ((uint8_t) SysExCommand::bulkData).frameMessages (SynthSysExFramer::withChecksum (memory)))
    {
        messages.emplace_back (m.data(), (int) m.size());
        wireBytes += m.size();
    }

    BenchProcessor processor (&owner, ports, clock, false);
    processor.refreshAllDeviceLists();
    processor.openDevice (true, true, 0);
    const auto halfQueue = MIDIConnection::inputQueueSize / 2;

    for (auto _ : state)
    {
        for (const auto& m : messages)
        {
            ports.feed (duvraIn, m);
            if (processor.duvraInFifo.getNumUsed() >= halfQueue)
                processor.serviceStep();
        }
        while (! processor.handOverReady.load())
            processor.serviceStep();

        if (processor.handOverData != memory)
        {
            state.SkipWithError ("the reply was not received whole");
            break;
        }
        processor.handOverReady = false;
    }

    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) wireBytes);
    state.counters["MB/s"] =
        benchmark::Counter ((double) state.iterations() * (double) wireBytes / 1.0e6, benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (wholeMemoryReplyReceive)->Unit (benchmark::kMillisecond)->MinTime (2.0);
